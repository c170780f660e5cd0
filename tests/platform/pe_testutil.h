// Helpers shared by the PE reader and resource updater tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pe.h"
#include "platform/text.h"
#include "testutil.h"

namespace petest {

inline std::string Fixture(const std::string& name) { return std::string(KYP_PE_FIXTURES) + "/" + name; }

inline std::vector<uint8_t> Load(const std::string& path) {
  const std::string s = kyptest::ReadFile(path);
  // The bytes are copied from the string ReadFile returns, embedded zeros included.
  return {s.begin(), s.end()};
}

inline void Save(const std::string& path, const std::vector<uint8_t>& bytes) {
  kyptest::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// FNV-1a, 64 bits, as tests/readers/pe_dump.py prints it.
inline std::string Fnv(const uint8_t* p, size_t n) {
  uint64_t h = 0xcbf29ce484222325ull;
  // These are the standard 64-bit FNV offset basis and prime; xoring the byte in before the
  // multiply is what makes this the 1a variant.
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return kyp::Format("%016llx", static_cast<unsigned long long>(h));
}

// The lines tests/readers/pe_dump.py prints, made with our reader. Empty when it rejects the bytes.
inline std::string Dump(const std::vector<uint8_t>& bytes) {
  using namespace kyp;
  pe::PeImage img;
  if (!img.Parse(bytes)) return {};
  const auto& oh = img.optionalHeader();
  const auto& fh = img.fileHeader();
  std::string o;
  o += Format("magic 0x%x\nmachine 0x%x\n", oh.magic, fh.machine);
  o += Format("sizeofimage 0x%x\nsizeofheaders 0x%x\n", oh.sizeOfImage, oh.sizeOfHeaders);
  o += Format("initdata 0x%x\nalignment 0x%x 0x%x\n", oh.sizeOfInitializedData, oh.sectionAlignment, oh.fileAlignment);
  o += Format("symbols 0x%x %u\n", fh.pointerToSymbolTable, fh.numberOfSymbols);
  // Both the stored and the computed checksum are printed, so a stale stored value shows as a
  // difference on one line.
  o += Format("checksum 0x%x computed 0x%x\n", oh.checkSum,
              pe::ComputeChecksum(bytes.data(), bytes.size(), img.offsets().checkSum));
  for (const auto& s : img.sections())
    o += Format("section %s va=0x%x vsize=0x%x raw=0x%x ptr=0x%x flags=0x%x\n", s.name.c_str(), s.virtualAddress,
                s.virtualSize, s.sizeOfRawData, s.pointerToRawData, s.characteristics);
  for (int i = 0; i < pe::kNumDirectories; ++i) {
    const auto d = img.Dir(i);
    // Directories with both rva and size zero produce no line.
    if (d.rva || d.size) o += Format("dir %d 0x%x 0x%x\n", i, d.rva, d.size);
  }
  std::vector<std::string> names;
  img.ExportNames(&names);
  for (const auto& n : names) o += "export " + n + "\n";
  img.ImportedDlls(&names);
  for (const auto& n : names) o += "import " + n + "\n";
  std::vector<pe::ResourceLeaf> leaves;
  img.ReadResources(&leaves);
  for (const auto& l : leaves) {
    const uint8_t* d = img.ResourceData(l);
    // A leaf whose data cannot be located prints "-" instead of a hash.
    o += Format("resource %s %s %u size=%u cp=%u fnv=%s rva=0x%x\n", l.type.ToString().c_str(),
                l.name.ToString().c_str(), l.language, l.size, l.codePage, d ? Fnv(d, l.size).c_str() : "-", l.dataRva);
  }
  // Bytes past the end of the section data form the overlay; a file 3 bytes longer than
  // EndOfSectionData prints "overlay 3" and the hash of those bytes.
  const uint64_t end = img.EndOfSectionData();
  if (end < bytes.size())
    o += Format("overlay %zu fnv=%s\n", static_cast<size_t>(bytes.size() - end),
                Fnv(bytes.data() + end, bytes.size() - end).c_str());
  return o;
}

// pefile's view of a file (tests/readers/pe_dump.py); `check` adds the layout checks.
inline int PefileDump(const std::string& path, std::string* out, bool check = false) {
  // --check goes before the path; callers treat a return value of 0 as success.
  std::vector<std::string> args;
  if (check) args.push_back("--check");
  args.push_back(path);
  return kyptest::RunReader("pe_dump.py", args, out);
}

}  // namespace petest

namespace petest {

// One field of a header or directory: its file offset and width in bytes.
struct Field {
  // File offset of the field's first byte.
  size_t offset;
  // Width in bytes: 1, 2, 4 or 8.
  int width;
  // Label shown in failure traces.
  std::string what;
};

// Every field of the DOS, file and optional headers, the data directories, the section headers,
// the export directory and name table, the import descriptors and the resource directories
// (every 2-byte step of the directory part of the tree), located in a well-formed image.
inline std::vector<Field> HeaderFields(const std::vector<uint8_t>& bytes) {
  using namespace kyp;
  std::vector<Field> f;
  pe::PeImage img;
  if (!img.Parse(bytes)) return f;
  // The DOS header is covered as 2-byte words up to offset 60; e_lfanew there gets its own 4-byte
  // entry.
  for (size_t o = 0; o < 60; o += 2) f.push_back({o, 2, "dos"});
  f.push_back({60, 4, "dos e_lfanew"});
  f.push_back({img.dos().newHeaderOffset, 4, "signature"});
  size_t o = img.offsets().fileHeader;
  // The 20-byte COFF file header: machine, section count, timestamp, symbol table pointer, symbol
  // count, optional header size and characteristics.
  for (int w : {2, 2, 4, 4, 4, 2, 2}) {
    f.push_back({o, w, "file header"});
    o += w;
  }
  o = img.offsets().optionalHeader;
  // The PE32 widths run field by field through NumberOfRvaAndSizes and total 96 bytes; the PE32+
  // list drops BaseOfData and widens ImageBase and the four stack and heap sizes to 8 bytes,
  // totalling 112.
  const std::vector<int> pe32 = {2, 1, 1, 4, 4, 4, 4, 4, 4, 4, 4, 4, 2, 2, 2,
                                 2, 2, 2, 4, 4, 4, 4, 2, 2, 4, 4, 4, 4, 4, 4};
  const std::vector<int> pe64 = {2, 1, 1, 4, 4, 4, 4, 4, 8, 4, 4, 2, 2, 2, 2, 2, 2, 4, 4, 4, 4, 2, 2, 8, 8, 8, 8, 4, 4};
  for (int w : img.Is64() ? pe64 : pe32) {
    f.push_back({o, w, "optional header"});
    o += w;
  }
  // DirectoryCount is read from the header, so an image declaring fewer than 16 directories yields
  // fewer entries.
  for (int i = 0; i < img.DirectoryCount(); ++i) {
    f.push_back({img.offsets().dataDirectories + 8u * i, 4, "directory rva"});
    f.push_back({img.offsets().dataDirectories + 8u * i + 4, 4, "directory size"});
  }
  for (size_t i = 0; i < img.sections().size(); ++i) {
    // Each section header is 40 bytes; its 8-byte name is listed as two 4-byte fields.
    o = img.offsets().sectionTable + 40 * i;
    for (int w : {4, 4, 4, 4, 4, 4, 4, 4, 4, 2, 2, 4}) {
      f.push_back({o, w, "section header"});
      o += w;
    }
  }
  // The 40-byte export directory is listed only when its RVA is nonzero and maps to file bytes.
  if (auto e = img.RvaToOffset(img.Dir(pe::kDirExport).rva, 40); e && img.Dir(pe::kDirExport).rva) {
    o = *e;
    for (int w : {4, 4, 2, 2, 4, 4, 4, 4, 4, 4, 4}) {
      f.push_back({o, w, "export directory"});
      o += w;
    }
    // Offset 24 of the export directory holds the number of names and offset 32 the RVA of the
    // 4-byte name pointer table.
    const uint32_t n = GetU32(bytes.data() + *e + 24);
    if (auto names = img.RvaToOffset(GetU32(bytes.data() + *e + 32), n * 4))
      for (uint32_t i = 0; i < n; ++i) f.push_back({*names + 4 * i, 4, "export name pointer"});
  }
  if (const auto d = img.Dir(pe::kDirImport); d.rva)
    for (uint32_t i = 0;; ++i) {
      const auto p = img.RvaToOffset(d.rva + 20 * i, 20);
      if (!p) break;
      for (int k = 0; k < 5; ++k) f.push_back({*p + 4u * k, 4, "import descriptor"});
      if (GetU32(bytes.data() + *p + 12) == 0) break;
    }
  std::vector<pe::ResourceLeaf> leaves;
  if (const auto d = img.Dir(pe::kDirResource); d.rva && img.ReadResources(&leaves)) {
    // The directory part of the tree is taken to end at the lowest leaf data RVA, so only tables,
    // entries and name strings before it are listed.
    uint32_t end = d.rva + d.size;
    for (const auto& l : leaves) end = std::min(end, l.dataRva);
    const auto start = img.RvaToOffset(d.rva);
    // Every 2-byte step yields both a 2-byte and a 4-byte field, so each count, id and offset is
    // hit at its own width; a step needs 4 bytes before the end.
    for (uint32_t k = 0; start && d.rva + k + 4 <= end; k += 2) {
      f.push_back({*start + k, 2, "resource tree"});
      f.push_back({*start + k, 4, "resource tree"});
    }
  }
  return f;
}

// Hostile values for a field of the given width.
inline std::vector<uint64_t> HostileValues(int width, size_t fileSize) {
  // Width 8 is handled apart because shifting a 64-bit 1 by 64 bits is undefined; for width 2 the
  // maximum is 0xFFFF.
  const uint64_t max = width == 8 ? ~0ull : (1ull << (8 * width)) - 1;
  // The two halves of max sit on either side of the sign boundary; the mask below truncates the
  // larger constants, so for width 2 the value 0x7FFFFFF0 becomes 0xFFF0.
  std::vector<uint64_t> v = {0, 1, 3, 0x40, max, max >> 1, (max >> 1) + 1, fileSize, fileSize - 1, 0x10000, 0x7FFFFFF0};
  for (auto& x : v) x &= max;
  return v;
}

inline void SetField(std::vector<uint8_t>& b, const Field& f, uint64_t v) {
  // Writes little-endian; bytes past the end of the buffer are dropped, so a field at the tail of
  // a short copy is only partly written.
  for (int i = 0; i < f.width && f.offset + i < b.size(); ++i) b[f.offset + i] = uint8_t(v >> (8 * i));
}

}  // namespace petest
