// Small file functions shared by the model, the exchange files and the builds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/scoped.h"

namespace kyp {

// The folder of the running program followed by "Templ/".
std::string GetTemplatesDir();
// Overrides the program folder used by GetTemplatesDir (tests); empty restores the default.
// Returns the previous override.
std::string SetProgramDirForTemplates(std::string folder);
using ScopedProgramDirForTemplates = ScopedSeam<&SetProgramDirForTemplates>;
// The path of the file `title` + `extension` in `folder`, the extension's letter case aside (the
// listings of the templates folder offer "Zulu" for "Zulu.TXT"): the exact name when it exists,
// else the first such file, else the exact name.
std::string TitledFilePath(const std::string& folder, const std::string& title, std::string_view extension);

// The rotating checksum of a file and its length, and (when `hash` is not null) the strong hash of
// the same bytes (DataHash). False (checksum and length 0) when the file cannot be opened or read.
// A termination signal during a build stops it (CUserException).
bool ComputeFileChecksum(const std::string& path, uint32_t& checksum, uint64_t& length, uint64_t* hash = nullptr);
// The checksum of a memory buffer, continuing from `seed`.
uint32_t ChecksumBytes(const void* data, size_t size, uint32_t seed = 0);
// The file's length, 0 when it cannot be opened.
uint64_t GetFileLength(const std::string& path);

// The 6-byte marker: 0x77 0x77 followed by the tag (u32, little-endian).
constexpr size_t kTaggedMarkerSize = 6;
// The first marker with this tag in the buffer, or null.
const uint8_t* FindTaggedMarker(const uint8_t* buffer, size_t size, uint32_t tag);
// The tag of the installer data marker "wwgT)H".
constexpr uint32_t kInstallerMarkerTag = 0x48295467;  // bytes "gT)H"

// One string as an element of object lists.
class CStringObj {
 public:
  CStringObj() = default;
  explicit CStringObj(std::string s) : m_str(std::move(s)) {}
  CStringObj& operator=(const std::string& s) {
    m_str = s;
    return *this;
  }
  bool operator==(const CStringObj&) const = default;

  std::string m_str;
};

}  // namespace kyp
