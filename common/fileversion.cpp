#include "common/fileversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/bytes.h"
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

namespace {

// The record of an image's bytes. With `partial` the image holds the file data of some sections
// only: a resource walk that failed, or version data that lies in none of them, gives none, since
// the whole file might say otherwise.
std::optional<uint32_t> ImageVersion(std::span<const uint8_t> file, std::array<uint8_t, 20>& out, bool partial) {
  out.fill(0);
  if (file.size() < 2 || file[0] != 'M' || file[1] != 'Z') return 0;
  pe::PeImage pe;
  if (!pe.Parse(file.data(), file.size())) return 0;
  std::vector<pe::ResourceLeaf> leaves;
  if (!pe.ReadResources(&leaves) && partial) return std::nullopt;
  for (const pe::ResourceLeaf& leaf : leaves) {
    if (!leaf.type.isOrdinal || leaf.type.ordinal != pe::kRtVersion) continue;
    const uint8_t* data = pe.ResourceData(leaf);
    if (!data) return partial ? std::nullopt : std::optional<uint32_t>(0);
    std::array<uint8_t, 20> found{};
    const uint32_t result = ParseVersionResource({data, leaf.size}, found);
    if (result) out = found;
    return result;
  }
  return 0;
}

// Headers larger than this are not kept as they stream past.
constexpr uint64_t kHeadLimit = uint64_t{16} << 20;
constexpr size_t kSectionSize = 40;

}  // namespace

uint32_t GetImageVersionData(std::span<const uint8_t> file, std::array<uint8_t, 20>& out) {
  return *ImageVersion(file, out, false);
}

void CVersionRecorder::NeedMore() {
  const ByteReader b(head_, "executable");
  const auto at16 = [&](uint64_t at) { return static_cast<uint64_t>(b.GetU16At(at)); };
  if (head_[0] != 'M' || head_[1] != 'Z') {
    notImage_ = true;
    return;
  }
  // The DOS header, the signature and file header, the optional header, the section table.
  const uint64_t nt = b.GetU32At(60);
  uint64_t need = nt + 24;
  if (head_.size() >= need) need += std::max<uint64_t>(at16(nt + 20), 2);
  if (head_.size() >= need) need = nt + 24 + at16(nt + 20) + kSectionSize * at16(nt + 6);
  if (need > kHeadLimit) {
    tooLarge_ = true;
    return;
  }
  if (need > head_.size()) {
    headEnd_ = need;
    return;
  }
  headWhole_ = true;
  // The section whose memory holds the resource directory (as the image reader finds it).
  const uint64_t oh = nt + 24;
  const uint64_t soh = at16(nt + 20);
  const uint64_t fixed = at16(oh) == pe::kMagicPe32Plus ? 112 : 96;
  if (soh < fixed + 8 * (pe::kDirResource + 1) || b.GetU32At(oh + fixed - 4) <= pe::kDirResource) return;
  const uint32_t rva = b.GetU32At(oh + fixed + 8 * pe::kDirResource);
  for (uint64_t i = 0, count = at16(nt + 6); i < count; ++i) {
    const uint64_t entry = oh + soh + kSectionSize * i;
    const uint32_t virtualSize = b.GetU32At(entry + 8), address = b.GetU32At(entry + 12);
    const uint32_t rawSize = b.GetU32At(entry + 16), pointer = b.GetU32At(entry + 20);
    const uint32_t memorySize = virtualSize ? virtualSize : rawSize;
    if (rva < address || rva - address >= memorySize) continue;
    section_ = static_cast<int>(i);
    keepFrom_ = pointer;
    keepTo_ = uint64_t{pointer} + rawSize;
    // What of it lies among the headers has gone past already.
    for (uint64_t k = keepFrom_; k < std::min<uint64_t>(keepTo_, head_.size()); ++k) kept_.push_back(head_[k]);
    return;
  }
}

void CVersionRecorder::Add(const uint8_t* data, size_t n) {
  const uint64_t start = seen_;
  seen_ += n;
  if (notImage_ || tooLarge_) return;
  size_t used = 0;
  while (!headWhole_ && used < n && !notImage_ && !tooLarge_) {
    const size_t take = static_cast<size_t>(std::min<uint64_t>(n - used, headEnd_ - head_.size()));
    head_.insert(head_.end(), data + used, data + used + take);
    used += take;
    if (head_.size() == headEnd_) NeedMore();
  }
  if (section_ < 0) return;
  const uint64_t from = std::max(keepFrom_ + kept_.size(), start), to = std::min(keepTo_, seen_);
  if (from < to && from == keepFrom_ + kept_.size())
    kept_.insert(kept_.end(), data + (from - start), data + (to - start));
}

std::optional<uint32_t> CVersionRecorder::Finish(uint64_t length, std::array<uint8_t, 20>& out) const {
  out.fill(0);
  if (tooLarge_) return std::nullopt;
  // Not an image, or one whose headers the file does not hold.
  if (notImage_ || !headWhole_ || length < head_.size()) return 0;
  // The headers, then the kept section's data; the other sections keep their place in memory but
  // have no data in this image. A section whose data lies beyond the file's end fails the image.
  std::vector<uint8_t> image = head_;
  const uint64_t nt = GetU32(image.data() + 60);
  const uint64_t table = nt + 24 + GetU16(image.data() + nt + 20);
  for (uint64_t i = 0, count = GetU16(image.data() + nt + 6); i < count; ++i) {
    uint8_t* entry = image.data() + table + kSectionSize * i;
    const uint32_t rawSize = GetU32(entry + 16), pointer = GetU32(entry + 20);
    if (rawSize && uint64_t{pointer} + rawSize > length) return 0;
    if (static_cast<int>(i) == section_) {
      PutU32(entry + 20, static_cast<uint32_t>(head_.size()));
    } else {
      if (GetU32(entry + 8) == 0) PutU32(entry + 8, rawSize);
      PutU32(entry + 16, 0);
    }
  }
  if (section_ >= 0) {
    if (kept_.size() != keepTo_ - keepFrom_) return std::nullopt;
    image.insert(image.end(), kept_.begin(), kept_.end());
  }
  return ImageVersion(image, out, true);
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
