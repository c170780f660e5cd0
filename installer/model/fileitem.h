// File items (one file of a source folder with its install options) and file groups (the
// items of one source folder with a case-insensitive name index), folder scanning and re-scans.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/windowsnames.h"

namespace kyp {

class CArchive;
class CFolderTrail;

// Bits of CFileItem::flags.
namespace fileflag {
constexpr uint32_t kInUseBlocks = 0x1;     // installation does not start while the file is in use
constexpr uint32_t kSkipIfNewer = 0x2;     // skip when a newer version is installed
constexpr uint32_t kNoCancelAfter = 0x10;  // no cancel once this file is installed
constexpr uint32_t kKeepExternal = 0x20;
constexpr uint32_t kSkipIfExists = 0x40;
constexpr uint32_t kUninstallLeaves = 0x80;
constexpr uint32_t kDoNotInstall = 0x100;
constexpr uint32_t kFolderOnly = 0x200;  // do not install, create the folder
constexpr uint32_t kSharedCount = 0x400;
constexpr uint32_t kScreenSaver = 0x800;
constexpr uint32_t kSelfRegister = 0x1000;
constexpr uint32_t kWin95 = 0x2000, kWin98 = 0x4000, kWinME = 0x8000, kWinNT = 0x10000, kWin2000 = 0x20000,
                   kWinXP = 0x40000, kWinVista = 0x80000;
constexpr uint32_t kAllWindows = 0xFE000;
constexpr uint32_t kDownload = 0x200000;
constexpr uint32_t kStartMenuAllUsers = 0x400000;
constexpr uint32_t kShortcutAllUsers = 0x800000;
constexpr uint32_t kTimingMask = 0x7000000;  // bits 24-26, view/run timing
constexpr int kTimingShift = 24;
constexpr uint32_t kView = 0x8000000;  // the action views the file (clear: runs it)
constexpr uint32_t kWait = 0x10000000;
constexpr uint32_t kDeleteAfterRun = 0x20000000;
constexpr uint32_t kAskFirst = 0x40000000;
constexpr uint32_t kAfterRestart = 0x80000000;
constexpr uint32_t kDefault = 0xCFE000;
}  // namespace fileflag

// Bits of CFileItem::flags2.
namespace fileflag2 {
constexpr uint32_t kStartMenuShowMask = 0x3;  // window state of the start-menu icon
constexpr uint32_t kShortcutShowMask = 0xC;   // window state of the desktop shortcut
constexpr uint32_t kKeepPathNames = 0x10;     // destination keeps the relative subfolders
constexpr uint32_t kRunConditionMask = 0x700000;
constexpr int kRunConditionShift = 20;
}  // namespace fileflag2

// Destination kinds of CFileItem::destKind.
namespace destkind {
constexpr int32_t kInstallDir = 0, kWindows = 1, kSystem = 2, kFonts = 3, kCommonFiles = 4, kDesktop = 5,
                  kCommonDesktop = 6, kTemplates = 7, kOther = 8, kMyDocuments = 9, kAppData = 10;
}  // namespace destkind

class CFileItem {
 public:
  static constexpr uint32_t kSchema = 0x700A;

  CFileItem() = default;
  // An item for a file found by a scan; ".dll" and ".ocx" files keep a shared-DLL use count.
  explicit CFileItem(std::string relativeName);

  void SetFlags(uint32_t set, uint32_t clear) { flags = set | (flags & ~clear); }
  void SetFlags2(uint32_t set, uint32_t clear) { flags2 = set | (flags2 & ~clear); }
  // Kind stored; the custom destination becomes the path, or empty when none is given.
  void SetDestination(int32_t kind, const std::string* path = nullptr);
  std::string GetCustomPath() const { return customDest; }
  uint32_t Timing() const { return (flags & fileflag::kTimingMask) >> fileflag::kTimingShift; }

  // The one-line option summary of the Files list (twelve columns, "." when off).
  std::string GetFlagSummary() const;

  // The record: name first, then the schema word. Reading accepts any word.
  void Serialize(CArchive& ar);

  bool operator==(const CFileItem&) const = default;

  std::string name;  // relative to the source folder, backslashes (sub\readme.txt)
  uint32_t flags = fileflag::kDefault;
  uint32_t flags2 = 0;
  int32_t destKind = destkind::kInstallDir;
  std::string customDest;  // used by kind 8
  std::string startMenuFolder;
  std::string startMenuName;  // empty = no start-menu icon
  std::string startMenuArgs;
  int32_t iconIndex = 0;
  std::string iconFile;      // empty = the file itself
  std::string shortcutName;  // empty = no desktop shortcut
  std::string shortcutArgs;
  std::string shortcutIconFile;
  std::string commandLine;  // arguments of the view/run action
};

class CFileGroup {
 public:
  CFileGroup() = default;
  CFileGroup(const CFileGroup& other) { *this = other; }
  CFileGroup& operator=(const CFileGroup& other);
  CFileGroup(CFileGroup&&) = default;
  CFileGroup& operator=(CFileGroup&&) = default;

  // Discards any index and builds a new one from all items; returns the item count.
  size_t BuildIndex();
  void FreeIndex();
  bool HasIndex() const { return hasIndex_; }
  // Builds the index with room for n items in it and in the array (a scan that expects about
  // n files).
  void Reserve(size_t n) {
    BuildIndex();
    items.reserve(n);
    index_.reserve(n);
  }
  // The item of that name (case-insensitive), or null.
  CFileItem* Find(const std::string& name);
  const CFileItem* Find(const std::string& name) const;

  // Scans `folder` (inside `root`; host paths) in sorted order and appends an item for every
  // file whose relative name is new. Folders that cannot be listed add nothing and go to the
  // `notes`, when given, as unreadable. Names met that a Windows machine cannot take
  // (WindowsNameCheck) go to the `notes`, those a build stops on to nameFindings as well: a name
  // that differs only in case from an item's, or from a file or folder found before it, gets no
  // item of its own, except that a file spelled as an item of `spelling` (the group a rescan
  // replaces) is the one that keeps its name. Esc empties the group and raises CUserException.
  void AddFolder(const std::string& root, const std::string& folder, bool recursive, ScanNotes* notes = nullptr,
                 const CFileGroup* spelling = nullptr);

  // Count, then each item's record; reading builds the index afterwards.
  void Serialize(CArchive& ar);

  // Items only; the index is a cache.
  bool operator==(const CFileGroup& other) const { return items == other.items; }

  std::vector<CFileItem> items;
  // The names of the scans that made the items which a build stops on; never saved, not compared.
  std::vector<NameFinding> nameFindings;

 private:
  static std::string Key(const std::string& name);
  void AddFolderImpl(const std::string& root, const std::string& folder, bool recursive, ScanNotes* notes,
                     CFolderTrail& trail, std::vector<std::string>& names);

  std::unordered_map<std::string, size_t> index_;
  bool hasIndex_ = false;
};

using CFileGroupArray = std::vector<CFileGroup>;

void SerializeGroups(CArchive& ar, CFileGroupArray& groups);

// Re-reads one source folder: a new group whose items keep the settings of the item of the same
// name (case-insensitive) in `previous`, under the name found on disk. New names go to `added`,
// vanished ones to `removed` (each without duplicates, when given). A folder that cannot be
// listed (the source folder itself or one below it) keeps the previous items inside it, and goes
// to the `notes` as unreadable; the rest is taken from the scan. A cancelled scan keeps the
// previous group whole and appends the folder to `cancelled` when that is given (else to the
// unreadable ones). Names the scan found that a Windows machine cannot take go to the `notes`
// (see AddFolder). An empty folder name gives an empty group.
CFileGroup RescanGroup(const std::string& folder, bool recursive, const CFileGroup& previous,
                       std::vector<std::string>* added, std::vector<std::string>* removed, ScanNotes* notes,
                       std::vector<std::string>* cancelled = nullptr);

}  // namespace kyp
