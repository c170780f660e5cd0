#include "common/fileversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/pe.h"
#include "platform/pe_exefile.h"

namespace kyp {

namespace {

// The next node of a version tree, cut to the bytes `in` holds: u16 length, u16 value length,
// u16 type, a zero-terminated UTF-16 key (ASCII only is compared) and padding to 4. Gives the
// node's reader placed after the key, or none when no whole node header is left; `in` moves past
// the node.
std::optional<ByteReader> NextNode(ByteReader& in, std::string* key, size_t* valueLength) {
  if (in.Remaining() < 6) return std::nullopt;
  const size_t length = in.GetU16At(in.Pos());
  if (length < 6) return std::nullopt;
  ByteReader node(in.ReadView(std::min(length, in.Remaining())), "version resource");
  in.AlignTo(4);
  *valueLength = node.GetU16At(2);
  node.Seek(6);
  key->clear();
  while (node.Remaining() >= 2) {
    const uint16_t c = node.ReadU16();
    if (c == 0) break;
    key->push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  node.AlignTo(4);
  return node;
}

}  // namespace

uint32_t ParseVersionResource(std::span<const uint8_t> resource, std::array<uint8_t, 20>& out) {
  ByteReader in(resource, "version resource");
  std::string key;
  size_t valueLength;
  auto root = NextNode(in, &key, &valueLength);
  if (!root) return 0;
  uint32_t result = 0;
  const size_t value = root->Pos();
  if (valueLength >= 52 && root->Has(value, 52) && root->GetU32At(value) == 0xFEEF04BD) {
    // dwFileVersionMS, dwFileVersionLS, dwProductVersionMS, dwProductVersionLS.
    root->Skip(8);
    const auto versions = root->ReadView(16);
    std::copy(versions.begin(), versions.end(), out.begin());
    result |= kVersionHasFixed;
  }
  root->Seek(value);
  root->Skip(std::min(valueLength, root->Remaining()));
  root->AlignTo(4);
  // Children: StringFileInfo and VarFileInfo.
  while (auto child = NextNode(*root, &key, &valueLength)) {
    if (key != "VarFileInfo") continue;
    while (auto var = NextNode(*child, &key, &valueLength)) {
      if (key == "Translation" && valueLength >= 4 && var->Remaining() >= 4) {
        const auto translation = var->ReadView(4);
        std::copy(translation.begin(), translation.end(), out.begin() + 16);
        return result | kVersionHasTranslation;
      }
    }
  }
  return result;
}

namespace {

// Seconds between 1601-01-01 and 1970-01-01.
constexpr int64_t kFileTimeEpochSeconds = 11644473600LL;

void PutFileTime(uint8_t* out, int64_t seconds, int64_t nanoseconds) {
  const uint64_t ticks =
      static_cast<uint64_t>(std::max<int64_t>(0, (seconds + kFileTimeEpochSeconds) * 10000000LL + nanoseconds / 100));
  for (int k = 0; k < 8; ++k) out[k] = static_cast<uint8_t>(ticks >> (8 * k));
}

}  // namespace

uint32_t GetFileVersionData(const std::string& path, std::array<uint8_t, 20>& out) {
  out.fill(0);
  CMappedFile file;
  if (!file.Open(path)) return 0;
  return GetImageVersionData({file.view(), file.size()}, out);
}

uint32_t GetImageVersionData(std::span<const uint8_t> file, std::array<uint8_t, 20>& out) {
  out.fill(0);
  if (file.size() < 2 || file[0] != 'M' || file[1] != 'Z') return 0;
  pe::PeImage pe;
  if (!pe.Parse(file.data(), file.size())) return 0;
  std::vector<pe::ResourceLeaf> leaves;
  pe.ReadResources(&leaves);
  for (const pe::ResourceLeaf& leaf : leaves) {
    if (!leaf.type.isOrdinal || leaf.type.ordinal != pe::kRtVersion) continue;
    const uint8_t* data = pe.ResourceData(leaf);
    if (!data) return 0;
    std::array<uint8_t, 20> found{};
    const uint32_t result = ParseVersionResource({data, leaf.size}, found);
    if (result) out = found;
    return result;
  }
  return 0;
}

bool ProgramFileVersion(Program program, uint32_t& most, uint32_t& least) {
  most = least = 0;
  const std::vector<uint8_t>* res = ResourceRegistry::Instance().Find(program, rt::Version, 1);
  std::array<uint8_t, 20> fixed{};
  if (!res || !(ParseVersionResource(*res, fixed) & kVersionHasFixed)) return false;
  most = GetU32(fixed.data());
  least = GetU32(fixed.data() + 4);
  return true;
}

bool GetFileTimes(const std::string& path, std::array<uint8_t, 24>& out) {
  out.fill(0);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const bool ok = GetOpenFileTimes(fd, out);
  ::close(fd);
  return ok;
}

bool GetOpenFileTimes(int fd, std::array<uint8_t, 24>& out) {
  out.fill(0);
  struct statx sx;
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  const struct statx_timestamp& created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime;
  PutFileTime(out.data(), created.tv_sec, created.tv_nsec);
  PutFileTime(out.data() + 8, sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
  PutFileTime(out.data() + 16, sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  return true;
}

}  // namespace kyp
