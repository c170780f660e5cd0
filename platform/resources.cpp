/*
 * Holds one process-wide registry: blobs in a map keyed by program, type and id, and one string
 * table per program in an array indexed by the enum value.
 */
#include "platform/resources.h"

namespace kyp {

ResourceRegistry& ResourceRegistry::Instance() {
  static ResourceRegistry registry;
  return registry;
}

void ResourceRegistry::Add(Program program, uint16_t type, uint32_t id, std::vector<uint8_t> bytes) {
  // Assignment through operator[] replaces any existing blob with the same key.
  blobs_[ResourceKey{program, type, id}] = std::move(bytes);
}

void ResourceRegistry::Remove(Program program, uint16_t type, uint32_t id) {
  blobs_.erase(ResourceKey{program, type, id});
}

const std::vector<uint8_t>* ResourceRegistry::Find(Program program, uint16_t type, uint32_t id) const {
  const auto it = blobs_.find(ResourceKey{program, type, id});
  // The pointer refers into the map, and removing that key invalidates it.
  return it == blobs_.end() ? nullptr : &it->second;
}

void ResourceRegistry::AddString(Program program, uint32_t id, std::string utf8) {
  // The enum value selects the table, so only 0 and 1 fit the two-entry array.
  strings_[static_cast<int>(program)][id] = std::move(utf8);
}

void ResourceRegistry::RemoveString(Program program, uint32_t id) { strings_[static_cast<int>(program)].erase(id); }

const std::string* ResourceRegistry::FindString(Program program, uint32_t id) const {
  const auto& table = strings_[static_cast<int>(program)];
  const auto it = table.find(id);
  return it == table.end() ? nullptr : &it->second;
}

const std::map<uint32_t, std::string>& ResourceRegistry::Strings(Program program) const {
  return strings_[static_cast<int>(program)];
}

bool LoadResString(uint32_t id, std::string& out) {
  const auto& reg = ResourceRegistry::Instance();
  const std::string* s = reg.FindString(reg.CurrentProgram(), id);
  // The output is cleared on a miss, so callers that ignore the result get an empty string, as
  // ResString does.
  if (!s) {
    out.clear();
    return false;
  }
  out = *s;
  return true;
}

std::string ResString(uint32_t id) {
  std::string s;
  LoadResString(id, s);
  return s;
}

}  // namespace kyp
