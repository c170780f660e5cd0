// Install-time write operations: a string written into a file, an INI entry and a registry
// value, with their arrays, project-file records and setup blocks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive.h"

namespace kyp {

class CBlockWriter;

// A string written into a file at an offset, after a byte pattern or at the end.
class CFileInfo {
 public:
  static constexpr uint32_t kSchema = 0x3001;
  // Flags.
  static constexpr uint32_t kAppend = 0x8;       // write at the end (the position is ignored)
  static constexpr uint32_t kAddNewline = 0x10;  // add an end-of-line when the text lacks one
  static constexpr uint32_t kInsert = 0x20;      // insert (clear: overwrite)

  std::string file;          // target file, may hold path variables
  std::string positionText;  // a number (kind 0) or a byte list (kind 1)
  std::string text;          // the string to write
  int32_t positionKind = 0;  // 0 numeric offset, 1 after the first match of the pattern
  int32_t extra = 512;       // carried into the setup data
  uint32_t flags = 0;

  void Serialize(CArchive& ar);
  bool operator==(const CFileInfo&) const = default;
};

// An entry written into an INI file.
class CIniInfo {
 public:
  static constexpr uint32_t kSchema = 0x3001;
  static constexpr uint32_t kNoOverwrite = 0x1;

  std::string file, section, entry, value;
  uint32_t flags = 0;

  void Serialize(CArchive& ar);
  bool operator==(const CIniInfo&) const = default;
};

// A value written into (or deleted from) the registry.
class CRegInfo {
 public:
  static constexpr uint32_t kSchema = 0x3002;
  static constexpr uint32_t kNoOverwrite = 0x1;
  static constexpr uint32_t kDword = 0x2;
  static constexpr uint32_t kDelete = 0x4;

  int32_t root = 0;  // RegRootName numbering
  std::string key, valueName, data;
  uint32_t flags = 0;

  // Root display name, a backslash, then the key.
  std::string GetDisplayKey() const;
  void Serialize(CArchive& ar);
  bool operator==(const CRegInfo&) const = default;
};

// Display names of registry roots 0..4; any other value shows as root 0.
constexpr int kRegRootCount = 5;
const char* RegRootName(int root);

// Arrays owned by a version. Serialize: count + records. WriteToSetup: one block (option 8)
// when not empty; more than 65,535 items cannot be written (cCustomException).
class CFileInfoArray : public std::vector<CFileInfo> {
 public:
  using std::vector<CFileInfo>::vector;
  static constexpr uint16_t kBlockId = 0x1442;
  void Serialize(CArchive& ar) { SerializeArray(ar, *this); }
  std::vector<uint8_t> SetupPayload() const;
  void WriteToSetup(CBlockWriter& writer) const;
};

class CIniInfoArray : public std::vector<CIniInfo> {
 public:
  using std::vector<CIniInfo>::vector;
  static constexpr uint16_t kBlockId = 0x1440;
  void Serialize(CArchive& ar) { SerializeArray(ar, *this); }
  std::vector<uint8_t> SetupPayload() const;
  void WriteToSetup(CBlockWriter& writer) const;
};

class CRegInfoArray : public std::vector<CRegInfo> {
 public:
  using std::vector<CRegInfo>::vector;
  static constexpr uint16_t kBlockId = 0x1441;
  void Serialize(CArchive& ar) { SerializeArray(ar, *this); }
  std::vector<uint8_t> SetupPayload() const;
  void WriteToSetup(CBlockWriter& writer) const;
};

// Position-text parsers. ParseNumber: decimal or "0X" hex, blanks around ignored, 0 on any
// other character, wraps modulo 2^32.
int32_t ParseNumber(std::string_view text);
// Whether ParseNumber reads the text as a number: blanks around, then "0X" (any case) and at least
// one hexadecimal digit, or decimal digits only. An empty text is not a number.
bool IsNumberText(std::string_view text);
// Comma-separated list of quoted texts ("..." or '...'), "0X" hex bytes and decimal bytes.
// Returns the byte count, 0 on any error. With a buffer the bytes are stored; exceeding the
// capacity is an error. Quoted texts are taken in code page 936.
size_t ParseByteList(std::string_view text, uint8_t* buffer = nullptr, size_t capacity = 0);
// Both calls in one: the bytes; *ok is false on error.
std::vector<uint8_t> ParseByteListAll(std::string_view text, bool* ok = nullptr);

}  // namespace kyp
