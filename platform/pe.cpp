/*
 * Validates a PE executable's DOS header, PE signature, file and optional headers, data
 * directories and section table, and keeps parsed copies of them. Only a pointer to the caller's
 * bytes is kept, so those bytes must outlive the image. Parse must succeed before the queries:
 * data_ is set only at the end of a successful parse, and ExportNames, ExportsName, ImportedDlls
 * and ReadResources check it. Every lookup maps an RVA through the sections with SectionOfRva and
 * RvaToOffset. ComputeChecksum works on raw bytes on its own.
 */
#include "platform/pe.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/text.h"

namespace kyp::pe {

namespace {

// Always returns false, so that `return Fail(...)` serves as the failing return. `error` may be
// null.
bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// Zero is excluded. For 0x1000, 0x1000 & 0x0FFF is 0.
bool IsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// AlignUp(0x3100, 0x1000) is 0x4000. The divisor must not be zero.
uint64_t AlignUp(uint64_t v, uint64_t a) { return (v + a - 1) / a * a; }

}  // namespace

bool PeImage::Parse(const uint8_t* data, size_t size, std::string* error) {
  *this = PeImage();
  // 64 bytes covers the DOS fields read at offsets 0, 24 and 60.
  if (!data || size < 64) return Fail(error, "the file is too small to be an executable");
  // Every field is read only after `has` found its header whole: the reader raises nothing here.
  ByteReader b(data, size, "executable");
  dos_.magic = b.GetU16At(0);
  dos_.relocTableOffset = b.GetU16At(24);
  dos_.newHeaderOffset = b.GetU32At(60);
  if (dos_.magic != 0x5A4D) return Fail(error, "the file does not begin with \"MZ\"");
  // The 32-bit offset is widened to 64 bits, so nt + 4 and the later sums cannot wrap.
  const uint64_t nt = dos_.newHeaderOffset;
  if (!b.Has(nt, 4)) return Fail(error, "the new-header offset lies outside the file");
  if (b.GetU32At(nt) != 0x00004550) return Fail(error, "no PE signature at the new-header offset");

  const uint64_t fh = nt + 4;
  if (!b.Has(fh, 20)) return Fail(error, "the file header is truncated");
  b.Seek(fh);
  file_.machine = b.ReadU16();
  file_.numberOfSections = b.ReadU16();
  file_.timeDateStamp = b.ReadU32();
  file_.pointerToSymbolTable = b.ReadU32();
  file_.numberOfSymbols = b.ReadU32();
  file_.sizeOfOptionalHeader = b.ReadU16();
  file_.characteristics = b.ReadU16();

  const uint64_t oh = fh + 20;
  const uint32_t soh = file_.sizeOfOptionalHeader;
  // At least 2 bytes are required so the magic can be read even when the stated size is smaller;
  // the size is checked against the fixed part below.
  if (!b.Has(oh, std::max<uint32_t>(soh, 2))) return Fail(error, "the optional header is truncated");
  opt_.magic = b.ReadU16();
  uint32_t fixed;
  // The two layouts differ in the width of the image base and of the stack and heap sizes, which
  // makes the fixed part 96 or 112 bytes.
  if (opt_.magic == kMagicPe32) fixed = 96;
  else if (opt_.magic == kMagicPe32Plus) fixed = 112;
  else return Fail(error, "unknown optional header magic " + Format("0x%X", opt_.magic));
  if (soh < fixed) return Fail(error, "the optional header is too small");
  b.Skip(2);  // linker version
  opt_.sizeOfCode = b.ReadU32();
  opt_.sizeOfInitializedData = b.ReadU32();
  opt_.sizeOfUninitializedData = b.ReadU32();
  opt_.addressOfEntryPoint = b.ReadU32();
  opt_.baseOfCode = b.ReadU32();
  if (!Is64()) b.Skip(4);  // base of data
  opt_.imageBase = Is64() ? b.ReadU64() : b.ReadU32();
  opt_.sectionAlignment = b.ReadU32();
  opt_.fileAlignment = b.ReadU32();
  b.Skip(16);  // operating system, image and subsystem versions, Win32 version value
  opt_.sizeOfImage = b.ReadU32();
  opt_.sizeOfHeaders = b.ReadU32();
  opt_.checkSum = b.ReadU32();
  opt_.subsystem = b.ReadU16();
  opt_.dllCharacteristics = b.ReadU16();
  b.Seek(oh + fixed - 4);  // past the stack and heap sizes and the loader flags
  opt_.numberOfRvaAndSizes = b.ReadU32();

  offsets_.fileHeader = static_cast<uint32_t>(fh);
  offsets_.optionalHeader = static_cast<uint32_t>(oh);
  // The checksum lies 64 bytes into the optional header in both layouts. In PE32 the base of data
  // (4) plus a 4-byte image base equals the 8-byte image base of PE32+.
  offsets_.checkSum = static_cast<uint32_t>(oh + 64);
  offsets_.dataDirectories = static_cast<uint32_t>(oh + fixed);

  // Only the entries that fit in the optional header count, 16 at most.
  const uint32_t ndirs = std::min<uint32_t>({opt_.numberOfRvaAndSizes, kNumDirectories, (soh - fixed) / 8});
  for (uint32_t i = 0; i < ndirs; ++i) dirs_.push_back({b.ReadU32(), b.ReadU32()});  // a braced list reads in order

  // These checks also guarantee that AlignUp below never divides by zero.
  if (!IsPowerOfTwo(opt_.fileAlignment)) return Fail(error, "the file alignment is not a power of two");
  if (!IsPowerOfTwo(opt_.sectionAlignment)) return Fail(error, "the section alignment is not a power of two");
  if (opt_.sectionAlignment < opt_.fileAlignment)
    return Fail(error, "the section alignment is smaller than the file alignment");

  // The section table follows the optional header's stated size, not its fixed part.
  const uint64_t st = oh + soh;
  const uint32_t count = file_.numberOfSections;
  if (count == 0) return Fail(error, "the image has no sections");
  if (!b.Has(st, 40ull * count)) return Fail(error, "the section table lies outside the file");
  offsets_.sectionTable = static_cast<uint32_t>(st);
  b.Seek(st);
  // A section may reach up to the image size rounded up to the section alignment: 0x3100 with
  // alignment 0x1000 allows 0x4000.
  const uint64_t imageEnd = AlignUp(opt_.sizeOfImage, opt_.sectionAlignment);
  uint64_t prevEnd = 0;
  for (uint32_t i = 0; i < count; ++i) {
    SectionHeader s;
    const auto name = b.ReadView(8);
    // A name fills up to 8 bytes and ends at the first NUL, if there is one.
    s.name.assign(name.begin(), std::find(name.begin(), name.end(), 0));
    s.virtualSize = b.ReadU32();
    s.virtualAddress = b.ReadU32();
    s.sizeOfRawData = b.ReadU32();
    s.pointerToRawData = b.ReadU32();
    b.Skip(12);  // relocations, line numbers and their counts
    s.characteristics = b.ReadU32();
    // Only sections with raw data need bytes in the file.
    if (s.sizeOfRawData && !b.Has(s.pointerToRawData, s.sizeOfRawData))
      return Fail(error, "the data of section " + std::to_string(i + 1) + " lies outside the file");
    const uint64_t end = static_cast<uint64_t>(s.virtualAddress) + s.MemorySize();
    // Sections must come in rising address order without overlap. prevEnd is the memory end of the
    // section before.
    if (s.virtualAddress < prevEnd)
      return Fail(error, "section " + std::to_string(i + 1) + " overlaps or precedes the one before");
    if (end > imageEnd) return Fail(error, "section " + std::to_string(i + 1) + " lies beyond the size of the image");
    prevEnd = end;
    sections_.push_back(std::move(s));
  }
  // Set only here, so a failed parse leaves data_ null from the reset at the top.
  data_ = data;
  size_ = size;
  return true;
}

DataDirectory PeImage::Dir(int index) const {
  // An index outside the parsed entries gives a value-initialized entry.
  if (index < 0 || index >= static_cast<int>(dirs_.size())) return {};
  return dirs_[index];
}

int PeImage::SectionOfRva(uint32_t rva) const {
  for (size_t i = 0; i < sections_.size(); ++i) {
    const auto& s = sections_[i];
    // Comparing rva − virtualAddress instead of adding the size to the address avoids overflow.
    if (rva >= s.virtualAddress && rva - s.virtualAddress < s.MemorySize()) return static_cast<int>(i);
  }
  return -1;
}

std::optional<uint32_t> PeImage::RvaToOffset(uint32_t rva, uint32_t length) const {
  const int i = SectionOfRva(rva);
  if (i < 0) return std::nullopt;
  const auto& s = sections_[i];
  const uint64_t off = rva - s.virtualAddress;
  // Bytes past the raw data exist only in memory and have no file offset. With raw size 0x200, a
  // read at offset 0x180 of length 0x100 ends at 0x280 and is refused. A read never crosses into
  // the next section.
  const uint64_t limit = std::min(s.sizeOfRawData, s.MemorySize());
  if (off + length > limit) return std::nullopt;
  return static_cast<uint32_t>(s.pointerToRawData + off);
}

const uint8_t* PeImage::RvaToPointer(uint32_t rva, uint32_t length) const {
  const auto off = RvaToOffset(rva, length);
  return off ? data_ + *off : nullptr;
}

std::optional<ByteReader> PeImage::Reader(uint64_t rva, uint32_t length) const {
  // RVAs above 32 bits cannot name a section. The parameter is 64-bit so callers can add offsets
  // without wrapping.
  const uint8_t* p = rva <= 0xFFFFFFFF ? RvaToPointer(static_cast<uint32_t>(rva), length) : nullptr;
  if (!p) return std::nullopt;
  return ByteReader(p, length, "PE image");
}

std::optional<std::string> PeImage::StringAt(uint32_t rva, size_t maxLength) const {
  const int i = SectionOfRva(rva);
  if (i < 0) return std::nullopt;
  const auto& s = sections_[i];
  const uint64_t off = rva - s.virtualAddress;
  const uint64_t limit = std::min(s.sizeOfRawData, s.MemorySize());
  if (off >= limit) return std::nullopt;
  // At most maxLength + 1 bytes are scanned. If no NUL is found in them, the string is too long or
  // runs off the section's data, and nullopt is returned.
  const uint64_t avail = std::min<uint64_t>(limit - off, maxLength + 1);
  const char* p = reinterpret_cast<const char*>(data_ + s.pointerToRawData + off);
  const size_t n = strnlen(p, avail);
  if (n == avail) return std::nullopt;
  return std::string(p, n);
}

uint64_t PeImage::EndOfSectionData() const {
  // Starts from the headers' size and is clamped to the file's length.
  uint64_t end = opt_.sizeOfHeaders;
  for (const auto& s : sections_)
    if (s.sizeOfRawData) end = std::max<uint64_t>(end, uint64_t(s.pointerToRawData) + s.sizeOfRawData);
  return std::min<uint64_t>(end, size_);
}

namespace {

// The export name table: one u32 RVA per name; none for an image without exports.
bool FindExportNames(const PeImage& img, std::optional<ByteReader>* names, std::string* error) {
  const DataDirectory d = img.Dir(kDirExport);
  if (d.rva == 0) return true;
  // The export directory is 40 bytes. The name count is at offset 24 and the name table's RVA at
  // offset 32.
  const auto dir = img.Reader(d.rva, 40);
  if (!dir) return Fail(error, "the export directory lies outside the file");
  const uint32_t count = dir->GetU32At(24);
  if (count == 0) return true;
  // The limit keeps count * 4 within 32 bits: 0x3FFFFFFF * 4 is 0xFFFFFFFC.
  if (count > 0x3FFFFFFF) return Fail(error, "the export name count is out of range");
  *names = img.Reader(dir->GetU32At(32), count * 4);
  if (!*names) return Fail(error, "the export name table lies outside the file");
  return true;
}

}  // namespace

bool PeImage::ExportNames(std::vector<std::string>* names, std::string* error) const {
  names->clear();
  if (!data_) return Fail(error, "not a PE image");
  std::optional<ByteReader> t;
  if (!FindExportNames(*this, &t, error)) return false;
  // Bounds the work on a hostile table whose entries all point at one long name.
  uint64_t budget = 64u << 20;
  for (uint32_t i = 0; t && !t->AtEnd(); ++i) {
    auto s = StringAt(t->ReadU32());
    if (!s) return Fail(error, "export name " + std::to_string(i + 1) + " lies outside the file");
    if (s->size() + 1 > budget) return Fail(error, "the export names are too long");
    budget -= s->size() + 1;
    names->push_back(std::move(*s));
  }
  return true;
}

bool PeImage::ExportsName(const std::string& name) const {
  if (!data_) return false;
  std::optional<ByteReader> t;
  if (!FindExportNames(*this, &t, nullptr)) return false;
  // The length includes the NUL, so "Foo" matches only a name that ends right after it, and never
  // "Foobar".
  const uint32_t len = static_cast<uint32_t>(name.size()) + 1;
  while (t && !t->AtEnd()) {
    // A table entry too close to its section's end for the whole length yields null and is
    // skipped.
    const uint8_t* p = RvaToPointer(t->ReadU32(), len);
    if (p && std::equal(name.begin(), name.end(), p) && p[len - 1] == 0) return true;
  }
  return false;
}

bool PeImage::ImportedDlls(std::vector<std::string>* names, std::string* error) const {
  names->clear();
  if (!data_) return Fail(error, "not a PE image");
  const DataDirectory d = Dir(kDirImport);
  if (d.rva == 0) return true;
  bool complete = true;
  // Descriptors are 20 bytes each. The list ends at the first descriptor whose name RVA is 0, or
  // at one that lies outside the file.
  for (uint64_t rva = d.rva;; rva += 20) {
    const auto descriptor = Reader(rva, 20);
    if (!descriptor) {
      complete = Fail(error, "an import descriptor lies outside the file");
      break;
    }
    const uint32_t nameRva = descriptor->GetU32At(12);
    if (nameRva == 0) break;
    auto s = StringAt(nameRva, 512);
    if (!s) {
      complete = Fail(error, "an imported library name lies outside the file");
      // A bad name marks the result incomplete, but the walk goes on so later names are still
      // collected. `error` keeps the last failure.
      continue;
    }
    if (!s->empty()) names->push_back(std::move(*s));
  }
  return complete;
}

namespace {

// Walks the three levels of the resource tree: type, name and language. One leaf is filled in as
// the walk descends and is copied out at each language entry. All offsets are relative to the
// resource directory's RVA.
class ResourceWalker {
 public:
  ResourceWalker(const PeImage& img, uint32_t base, std::vector<ResourceLeaf>* out)
      : img_(img), base_(base), out_(out) {}

  bool Dir(uint32_t off, int level, ResourceLeaf* leaf, std::string* error) {
    const auto h = At(off, 16);
    if (!h) return Fail(error, "a resource directory lies outside the file");
    // Every directory offset is recorded, so a revisit fails. This bounds the walk on a tree with
    // cycles.
    if (!dirs_.insert(off).second) return Fail(error, "the resource directories form a loop or share a subdirectory");
    // The named and id counts are each 16-bit, so there are at most 131070 entries of 8 bytes.
    const uint32_t total = uint32_t(h->GetU16At(12)) + h->GetU16At(14);
    if (total == 0) return true;
    auto e = At(uint64_t(off) + 16, total * 8);
    if (!e) return Fail(error, "a resource directory's entries lie outside the file");
    while (!e->AtEnd()) {
      const uint32_t nameField = e->ReadU32(), dataField = e->ReadU32();
      NameOrOrdinal id;
      // With the high bit set, the low bits give the offset of a string: a 16-bit length followed
      // by that many UTF-16 units.
      if (nameField & 0x80000000u) {
        const uint32_t so = nameField & 0x7FFFFFFFu;
        const auto s = At(so, 2);
        const uint16_t len = s ? s->GetU16At(0) : 0;
        auto chars = len ? At(uint64_t(so) + 2, uint32_t(len) * 2) : s;
        if (!chars) return Fail(error, "a resource name lies outside the file");
        id.isOrdinal = false;
        for (uint16_t c = 0; c < len; ++c) id.name.push_back(static_cast<char16_t>(chars->ReadU16()));
      } else {
        if (nameField > 0xFFFF) return Fail(error, "a resource id is out of range");
        id = NameOrOrdinal::Ordinal(static_cast<uint16_t>(nameField));
      }
      const bool isDir = (dataField & 0x80000000u) != 0;
      // Lower levels overwrite these fields on the shared leaf, so each copy pushed out carries
      // its own type and name.
      if (level == 0) leaf->type = id;
      if (level == 1) leaf->name = id;
      if (level < 2) {
        if (!isDir) return Fail(error, "a resource data entry stands where a directory belongs");
        if (!Dir(dataField & 0x7FFFFFFFu, level + 1, leaf, error)) return false;
        continue;
      }
      if (isDir) return Fail(error, "the resource tree has more than three levels");
      if (!id.isOrdinal) return Fail(error, "a resource language is a name");
      auto d = At(dataField, 16);
      if (!d) return Fail(error, "a resource data entry lies outside the file");
      // Each data entry may be used by only one leaf.
      if (!entries_.insert(dataField).second) return Fail(error, "resource data entries are shared");
      leaf->language = id.ordinal;
      // The data RVA is stored as read, not relative to the resource base, and it is not checked
      // here.
      leaf->dataRva = d->ReadU32();
      leaf->size = d->ReadU32();
      leaf->codePage = d->ReadU32();
      out_->push_back(*leaf);
    }
    return true;
  }

 private:
  std::optional<ByteReader> At(uint64_t off, uint32_t len) const { return img_.Reader(uint64_t(base_) + off, len); }

  const PeImage& img_;
  uint32_t base_;
  std::vector<ResourceLeaf>* out_;
  std::unordered_set<uint32_t> dirs_, entries_;
};

}  // namespace

bool PeImage::ReadResources(std::vector<ResourceLeaf>* leaves, std::string* error) const {
  leaves->clear();
  if (!data_) return Fail(error, "not a PE image");
  const DataDirectory d = Dir(kDirResource);
  if (d.rva == 0) return true;
  ResourceWalker w(*this, d.rva, leaves);
  ResourceLeaf leaf;
  if (!w.Dir(0, 0, &leaf, error)) {
    // On failure the leaves are cleared, so the caller never sees a partial list.
    leaves->clear();
    return false;
  }
  return true;
}

uint32_t ComputeChecksum(const uint8_t* data, size_t size, size_t checkSumOffset) {
  // The 4 checksum bytes count as zero: [lo, hi) is masked.
  const size_t lo = std::min(checkSumOffset, size);
  // When fewer than 4 bytes remain, masking runs to the end of the data.
  const size_t hi = size - lo >= 4 ? lo + 4 : size;
  auto byte = [&](size_t i) -> uint64_t { return (i >= lo && i < hi) ? 0 : data[i]; };
  // One's-complement sum of the little-endian 16-bit words, folded at the end.
  uint64_t sum = 0;
  size_t i = 0;
  for (; i + 1 < size; i += 2) {
    // Only words that touch the masked range go through byte(); all others are read directly.
    if (i + 1 >= lo && i < hi) sum += byte(i) | (byte(i + 1) << 8);
    else sum += data[i] | (uint32_t(data[i + 1]) << 8);
  }
  // An odd final byte is added as a low byte.
  if (i < size) sum += byte(i);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  // The file's length is added after folding, and the result is not folded again.
  return static_cast<uint32_t>(sum + size);
}

}  // namespace kyp::pe
