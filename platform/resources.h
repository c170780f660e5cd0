// Registry of embedded resources by program, type and id, and the string tables.
// Generated code registers each program's compiled resources; tests may replace entries.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kyp {

enum class Program { Kyp = 0, Fennick = 1 };

// Windows resource type numbers used by the programs.
namespace rt {
constexpr uint16_t Cursor = 1, Bitmap = 2, Icon = 3, Menu = 4, Dialog = 5, String = 6, Accelerator = 9, RcData = 10,
                   GroupIcon = 14, Version = 16, Manifest = 24;
}  // namespace rt

struct ResourceKey {
  Program program;
  uint16_t type;
  uint32_t id;
  auto operator<=>(const ResourceKey&) const = default;
};

class ResourceRegistry {
 public:
  static ResourceRegistry& Instance();

  // Adds or replaces a resource (the bytes are copied).
  void Add(Program program, uint16_t type, uint32_t id, std::vector<uint8_t> bytes);
  void Remove(Program program, uint16_t type, uint32_t id);
  // The bytes of a resource, or null when it is not registered.
  const std::vector<uint8_t>* Find(Program program, uint16_t type, uint32_t id) const;

  void AddString(Program program, uint32_t id, std::string utf8);
  void RemoveString(Program program, uint32_t id);
  const std::string* FindString(Program program, uint32_t id) const;
  const std::map<uint32_t, std::string>& Strings(Program program) const;

  // The program whose string table LoadResString reads (set at start-up).
  void SetCurrentProgram(Program program) { current_ = program; }
  Program CurrentProgram() const { return current_; }

 private:
  std::map<ResourceKey, std::vector<uint8_t>> blobs_;
  std::map<uint32_t, std::string> strings_[2];
  Program current_ = Program::Kyp;
};

// Loads a string of the current program's table; false (and empty) when it does not exist.
bool LoadResString(uint32_t id, std::string& out);
// The string, or an empty string when it does not exist.
std::string ResString(uint32_t id);

}  // namespace kyp
