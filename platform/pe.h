// Bounds-checked reader of PE images (PE32 and PE32+) held in memory: headers, sections, RVA
// mapping, export names, imported libraries, the resource tree and the image checksum.
//
// Every read is checked against the buffer; every count, offset and size read from the image is
// validated before use. Damaged or hostile input gives a false result with an error text, never a
// read outside the buffer. Nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/resname.h"

namespace kyp::pe {

constexpr uint16_t kMagicPe32 = 0x10B;
constexpr uint16_t kMagicPe32Plus = 0x20B;
constexpr int kNumDirectories = 16;

// Data directory indices.
enum Directory : int {
  kDirExport = 0,
  kDirImport = 1,
  kDirResource = 2,
  kDirException = 3,
  kDirSecurity = 4,
  kDirBaseReloc = 5,
  kDirDebug = 6,
};

// Section characteristics used here.
constexpr uint32_t kScnCntInitializedData = 0x00000040;

// Standard resource types.
enum ResourceType : uint16_t {
  kRtCursor = 1,
  kRtBitmap = 2,
  kRtIcon = 3,
  kRtMenu = 4,
  kRtDialog = 5,
  kRtString = 6,
  kRtRcData = 10,
  kRtGroupCursor = 12,
  kRtGroupIcon = 14,
  kRtVersion = 16,
  kRtManifest = 24,
};

struct DosHeader {
  uint16_t magic = 0;             // "MZ"
  uint16_t relocTableOffset = 0;  // e_lfarlc, offset 24
  uint32_t newHeaderOffset = 0;   // e_lfanew, offset 60
};

struct FileHeader {
  uint16_t machine = 0;
  uint16_t numberOfSections = 0;
  uint32_t timeDateStamp = 0;
  uint32_t pointerToSymbolTable = 0;
  uint32_t numberOfSymbols = 0;
  uint16_t sizeOfOptionalHeader = 0;
  uint16_t characteristics = 0;
};

struct OptionalHeader {
  uint16_t magic = 0;
  uint32_t sizeOfCode = 0;
  uint32_t sizeOfInitializedData = 0;
  uint32_t sizeOfUninitializedData = 0;
  uint32_t addressOfEntryPoint = 0;
  uint32_t baseOfCode = 0;
  uint64_t imageBase = 0;
  uint32_t sectionAlignment = 0;
  uint32_t fileAlignment = 0;
  uint32_t sizeOfImage = 0;
  uint32_t sizeOfHeaders = 0;
  uint32_t checkSum = 0;
  uint16_t subsystem = 0;
  uint16_t dllCharacteristics = 0;
  uint32_t numberOfRvaAndSizes = 0;  // as stored; at most 16 are used
};

struct DataDirectory {
  uint32_t rva = 0;
  uint32_t size = 0;
};

struct SectionHeader {
  std::string name;  // up to 8 bytes, without trailing zeros
  uint32_t virtualSize = 0;
  uint32_t virtualAddress = 0;
  uint32_t sizeOfRawData = 0;
  uint32_t pointerToRawData = 0;
  uint32_t characteristics = 0;
  // The extent the section occupies in memory: the virtual size, or the raw size when that is 0.
  uint32_t MemorySize() const { return virtualSize ? virtualSize : sizeOfRawData; }
};

// File offsets of the header fields a writer changes.
struct HeaderOffsets {
  uint32_t fileHeader = 0;
  uint32_t optionalHeader = 0;
  uint32_t checkSum = 0;
  uint32_t dataDirectories = 0;
  uint32_t sectionTable = 0;
};

// One data entry of the resource tree (type / name / language).
struct ResourceLeaf {
  NameOrOrdinal type;
  NameOrOrdinal name;
  uint16_t language = 0;
  uint32_t dataRva = 0;
  uint32_t size = 0;
  uint32_t codePage = 0;
};

// The parsed headers of an image. Holds a pointer to the caller's bytes, which must outlive it.
class PeImage {
 public:
  // Parses the headers and the section table. False with an error text when the bytes are not a
  // PE image this reader accepts (the test for "loadable as a module").
  bool Parse(const uint8_t* data, size_t size, std::string* error = nullptr);
  bool Parse(const std::vector<uint8_t>& bytes, std::string* error = nullptr) {
    return Parse(bytes.data(), bytes.size(), error);
  }

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool Is64() const { return opt_.magic == kMagicPe32Plus; }
  const DosHeader& dos() const { return dos_; }
  const FileHeader& fileHeader() const { return file_; }
  const OptionalHeader& optionalHeader() const { return opt_; }
  const HeaderOffsets& offsets() const { return offsets_; }
  const std::vector<SectionHeader>& sections() const { return sections_; }
  // The directory entry; zeros for an index the image does not have.
  DataDirectory Dir(int index) const;
  // How many data directory entries the image has (at most 16).
  int DirectoryCount() const { return static_cast<int>(dirs_.size()); }

  // The index of the section whose memory range holds the RVA, or -1.
  int SectionOfRva(uint32_t rva) const;
  // The file offset of [rva, rva + length) when the whole range lies in the file data of one
  // section; none otherwise.
  std::optional<uint32_t> RvaToOffset(uint32_t rva, uint32_t length = 1) const;
  // The bytes at an RVA (length bytes available), or null.
  const uint8_t* RvaToPointer(uint32_t rva, uint32_t length) const;
  // The same bytes as a reader of exactly `length` bytes; none where RvaToPointer gives null (or
  // the RVA exceeds 32 bits).
  std::optional<ByteReader> Reader(uint64_t rva, uint32_t length) const;
  // The zero-terminated ASCII string at an RVA within its section's file data (at most maxLength
  // characters); none when it does not end in time.
  std::optional<std::string> StringAt(uint32_t rva, size_t maxLength = 4096) const;
  // The end of the last section's file data (or of the headers); bytes beyond are overlay.
  uint64_t EndOfSectionData() const;

  // Names exported by name, in table order. False with an error when the export directory is
  // damaged; an image without exports gives true and no names.
  bool ExportNames(std::vector<std::string>* names, std::string* error = nullptr) const;
  bool ExportsName(const std::string& name) const;

  // Names of the imported libraries, one per import descriptor, in table order, up to the first
  // descriptor with a zero name. A descriptor outside the file ends the walk and a name that maps
  // nowhere is skipped; false is returned when either happened (the names found are kept).
  bool ImportedDlls(std::vector<std::string>* names, std::string* error = nullptr) const;

  // The resource tree, in file order of the three levels. False with an error when the tree is
  // damaged or not of the three-level form; an image without resources gives true and no leaves.
  bool ReadResources(std::vector<ResourceLeaf>* leaves, std::string* error = nullptr) const;
  // The data of a resource leaf, or null when it does not lie in a section's file data.
  const uint8_t* ResourceData(const ResourceLeaf& leaf) const { return RvaToPointer(leaf.dataRva, leaf.size); }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  DosHeader dos_;
  FileHeader file_;
  OptionalHeader opt_;
  HeaderOffsets offsets_;
  std::vector<DataDirectory> dirs_;
  std::vector<SectionHeader> sections_;
};

// The standard PE checksum of the bytes, the 4 bytes at checkSumOffset counted as zero.
uint32_t ComputeChecksum(const uint8_t* data, size_t size, size_t checkSumOffset);

}  // namespace kyp::pe
