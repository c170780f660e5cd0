#include "common/fileversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/pe.h"
#include "platform/pe_exefile.h"

namespace kyp {

namespace {

// The UTF-16 key of a version-resource node at `at` (ASCII keys only are compared).
std::string NodeKey(const uint8_t* base, size_t end, size_t at, size_t* after) {
  std::string key;
  size_t p = at;
  while (p + 2 <= end) {
    const uint16_t c = GetU16(base + p);
    p += 2;
    if (c == 0) break;
    key.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  *after = p;
  return key;
}

size_t Align4(size_t v) { return (v + 3) & ~size_t(3); }

// Parses a VS_VERSIONINFO tree: fills the fixed information and the first translation.
uint32_t ParseVersionResource(const uint8_t* res, size_t size, std::array<uint8_t, 20>& out) {
  uint32_t result = 0;
  if (size < 6) return 0;
  const size_t total = std::min<size_t>(GetU16(res), size);
  const size_t valueLength = GetU16(res + 2);
  size_t p;
  NodeKey(res, total, 6, &p);
  p = Align4(p);
  if (valueLength >= 52 && p + 52 <= total && GetU32(res + p) == 0xFEEF04BD) {
    // dwFileVersionMS, dwFileVersionLS, dwProductVersionMS, dwProductVersionLS.
    std::memcpy(out.data(), res + p + 8, 16);
    result |= kVersionHasFixed;
  }
  p = Align4(p + valueLength);
  // Children: StringFileInfo and VarFileInfo.
  while (p + 6 <= total) {
    const size_t childLength = GetU16(res + p);
    if (childLength < 6) break;
    const size_t childEnd = std::min(total, p + childLength);
    size_t q;
    const std::string key = NodeKey(res, childEnd, p + 6, &q);
    if (key == "VarFileInfo") {
      q = Align4(q);
      while (q + 6 <= childEnd) {
        const size_t varLength = GetU16(res + q);
        const size_t varValue = GetU16(res + q + 2);
        if (varLength < 6) break;
        const size_t varEnd = std::min(childEnd, q + varLength);
        size_t v;
        const std::string varKey = NodeKey(res, varEnd, q + 6, &v);
        v = Align4(v);
        if (varKey == "Translation" && varValue >= 4 && v + 4 <= varEnd) {
          std::memcpy(out.data() + 16, res + v, 4);
          return result | kVersionHasTranslation;
        }
        q = Align4(q + varLength);
      }
    }
    p = Align4(p + childLength);
  }
  return result;
}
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
  if (!file.Open(path) || file.size() < 2 || file.view()[0] != 'M' || file.view()[1] != 'Z') return 0;
  pe::PeImage pe;
  if (!pe.Parse(file.view(), file.size())) return 0;
  std::vector<pe::ResourceLeaf> leaves;
  pe.ReadResources(&leaves);
  for (const pe::ResourceLeaf& leaf : leaves) {
    if (!leaf.type.isOrdinal || leaf.type.ordinal != pe::kRtVersion) continue;
    const uint8_t* data = pe.ResourceData(leaf);
    if (!data) return 0;
    std::array<uint8_t, 20> found{};
    const uint32_t result = ParseVersionResource(data, leaf.size, found);
    if (result) out = found;
    return result;
  }
  return 0;
}

bool ProgramFileVersion(Program program, uint32_t& most, uint32_t& least) {
  most = least = 0;
  const std::vector<uint8_t>* res = ResourceRegistry::Instance().Find(program, rt::Version, 1);
  std::array<uint8_t, 20> fixed{};
  if (!res || !(ParseVersionResource(res->data(), res->size(), fixed) & kVersionHasFixed)) return false;
  most = GetU32(fixed.data());
  least = GetU32(fixed.data() + 4);
  return true;
}

bool GetFileTimes(const std::string& path, std::array<uint8_t, 24>& out) {
  out.fill(0);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct statx sx;
  const bool ok = ::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0;
  ::close(fd);
  if (!ok) return false;
  const struct statx_timestamp& created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime;
  PutFileTime(out.data(), created.tv_sec, created.tv_nsec);
  PutFileTime(out.data() + 8, sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
  PutFileTime(out.data() + 16, sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  return true;
}

}  // namespace kyp
