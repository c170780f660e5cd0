// File data and file tables of the installer: the file entry record, and the facts about a source
// file that go into it (version resource, times, equality with another file).
//
// File entry record (little-endian, no alignment), appended to its version's file table:
//   u16 entry size, u16 data kind, u16 icon index, u32 data offset (the package number for a
//   download-package file; 0xFFFFFFFF none), u32 stored size, u32 0, u32 source size,
//   u32 checksum, u32 flags, u32 flags2, u32 0, u16 reference version, u16 reference entry,
//   u16 destination kind; when flags & 6 the 20-byte version data; when flags & 8 the 24-byte
//   file times; then zero-terminated strings (code page 936): name, start-menu folder,
//   start-menu icon name, start-menu arguments, icon file, desktop shortcut name, desktop
//   arguments, desktop icon file, view/run command line and, for destination kind 8, the custom
//   destination.
// File table block 0x143A: u32 entry count, then the entries.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/fileversion.h"

namespace kyp {

class CFileItem;
class CFileTable;

// A data offset meaning "no data".
constexpr uint32_t kNoDataOffset = 0xFFFFFFFF;
// Bytes of the fixed part of a file entry.
constexpr size_t kFileEntryFixedSize = 44;

namespace datakind {
constexpr uint16_t kPlain = 0, kDelta = 1, kUninstaller = 2;
}  // namespace datakind

// Flags of a file entry that only the build sets.
namespace entryflag {
constexpr uint32_t kHasFixedVersion = kVersionHasFixed, kHasTranslation = kVersionHasTranslation, kHasTimes = 0x8;
constexpr uint32_t kVersionMask = 0x6;
// flags2: the source's attributes and the kind of registration.
constexpr uint32_t kHidden2 = 0x800, kReadOnly2 = 0x1000, kRegScript2 = 0x2000, kTypeLib2 = 0x4000;
// An entry without data keeps the item's flags except these.
constexpr uint32_t kNoDataMask = 0xFFDFE3B1;
}  // namespace entryflag

// One file entry before the string rules are applied.
struct FileEntry {
  std::string name;
  std::string startMenuFolder;
  std::string startMenuName;  // empty: no start-menu icon (folder, arguments, icon file dropped)
  std::string startMenuArgs;
  std::string iconFile;
  std::string shortcutName;  // empty: no desktop shortcut (arguments, icon file dropped)
  std::string shortcutArgs;
  std::string shortcutIconFile;
  std::string commandLine;
  std::string customDest;  // written for destination kind 8 only
  uint16_t iconIndex = 0;
  int32_t destKind = 0;
  uint16_t dataKind = datakind::kPlain;
  uint32_t dataOffset = kNoDataOffset;
  uint32_t storedSize = 0;
  uint32_t sourceSize = 0;
  uint32_t checksum = 0;
  uint32_t flags = 0;
  uint32_t flags2 = 0;
  std::array<uint8_t, 20> versionData{};  // written when flags & 6
  std::array<uint8_t, 24> fileTimes{};    // written when flags & 8
  uint16_t refVersion = 0;
  uint16_t refEntry = 0;
};

// Whether a version's item has an entry in its file table: not unless it is installed, or has an
// icon or an action.
bool HasFileEntry(const CFileItem& item);

// The item's strings, icon index and destination kind.
FileEntry EntryFromItem(const CFileItem& item);

// Appends the record to the table and counts it; returns its index in the table. Shortcut names
// get ".lnk"; "#title"/"#Title" in the start-menu folder, the icon names and the custom
// destination become the product title. A text code page 936 cannot hold, or a record longer
// than a u16 can say, raises cCustomException naming the file.
uint32_t WriteFileEntry(CFileTable& table, const FileEntry& entry, std::string_view productTitle);

// Stops the build: the source file changed while the build read it (cCustomException).
[[noreturn]] void RefuseChangedSource(const std::string& source);

// 0 when both files open and have the same bytes; 1 otherwise (also when either cannot be read).
// `eachMegabyte`, when set, is called after every megabyte compared (what it raises passes). A
// termination signal during a build stops it (CUserException).
int FilesDiffer(const std::string& a, const std::string& b, const std::function<void()>& eachMegabyte = {});

}  // namespace kyp
