// One version of the installation: name, source folders and their file items, product title,
// wizard pages and texts, install directory, uninstaller settings and write operations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "installer/model/fileitem.h"
#include "installer/model/wiztexts.h"
#include "installer/model/writeops.h"
#include "platform/scoped.h"

namespace kyp {

class CArchive;
class CDataArray;

// Bits of CData::installOptions.
namespace installopt {
constexpr uint32_t kMinimumCheck = 0x1;
constexpr uint32_t kUserMayChangeDir = 0x2;
constexpr uint32_t kWriteDirToRegistry = 0x4;
constexpr uint32_t kWriteDirToIni = 0x8;
constexpr uint32_t kAddToExistingUninstaller = 0x10;
constexpr uint32_t kControlPanelEntry = 0x20;
constexpr uint32_t kUninstallMenuAllUsers = 0x100;
constexpr uint32_t kDefault = 0x122;
}  // namespace installopt

// Page kinds of the wizard (also the text groups and the template's page layouts).
namespace pagekind {
constexpr uint8_t kWelcome = 0, kInformation = 1, kLicence = 2, kDirectory = 3, kConfirm = 4, kInstalling = 5,
                  kFinish = 6, kVersionChoice = 10;
constexpr uint8_t kEnd = 0xFF;                // terminator of a page sequence
constexpr uint32_t kShowTitles = 0x20000000;  // bit 29 of the page-hide mask
}  // namespace pagekind

// The new-project wizard's answers for one version; in memory only.
struct CWizAnswers {
  int32_t buildAfterWizard = 0;
  std::string startMenuIconFile;
  std::string startMenuIconName;
  std::string desktopIconFile;
  int32_t desktopShortcut = 0;
  int32_t createUninstaller = 1;
  std::string documentToView;
  std::string programToRun;
  std::string languageFile;
  bool operator==(const CWizAnswers&) const = default;
};

// Folder scans of RescanFolders, and the repair of missing source folders on open, are skipped
// for the whole run (the command line's "/Z"). Returns the previous setting.
bool SetNoRescan(bool on);
bool IsNoRescan();
using ScopedNoRescan = ScopedSeam<&SetNoRescan>;

class CData {
 public:
  static constexpr uint32_t kSchema = 0x1000E;
  static constexpr uint32_t kOldestSchema = 0x10000;

  CData();

  // Default texts and descriptions, then the default-text file of the templates folder.
  void LoadDefaultTexts();

  // The first item of that name in groups 0, 1, ... (as many as there are source folders);
  // *folderIndex gets its group, 0 when none is found.
  CFileItem* FindItem(const std::string& relativeName, int* folderIndex = nullptr);
  std::string GetSourceDir(size_t i) const { return i < sourceFolders.size() ? sourceFolders[i] : std::string(); }

  // Re-reads the folders from disk into new groups that keep the per-file settings of
  // `previous`; then the folders and groups become the version's. Names of new and vanished
  // files go to `added` and `removed`; folders that could not be read (the group then stays as
  // it was) and names a Windows machine cannot take go to the `notes` (RescanGroup), folders
  // whose scan was cancelled to `cancelled` (when given, else to the unreadable ones). Nothing
  // happens under SetNoRescan(true).
  void RescanFolders(const std::vector<std::string>& folders, const CFileGroupArray& previous,
                     std::vector<std::string>* added = nullptr, std::vector<std::string>* removed = nullptr,
                     ScanNotes* notes = nullptr, std::vector<std::string>* cancelled = nullptr);

  // The page kinds this version shows, then 0xFF.
  void GetPageSequence(const CDataArray& project, std::vector<uint8_t>& out) const;

  void Serialize(CArchive& ar);

  bool operator==(const CData&) const = default;

  std::string name;
  int32_t includeSubfolders = 1;
  std::vector<std::string> sourceFolders;  // host paths with a trailing '/'
  CFileGroupArray fileGroups;              // parallel to sourceFolders
  std::string productTitle;
  uint32_t pageHideMask = 0;
  CWizTextArray texts;
  CWizTextArray descriptions;   // never saved
  uint32_t uninstallFlags = 0;  // bit 0: wait for the program run before uninstalling
  std::string uninstallFile;    // empty = no uninstaller
  std::string uninstallStartMenu;
  std::string uninstallShortcut;
  std::string uninstallOtherFiles;
  std::string runBeforeUninstall;
  std::string urlAfterUninstall;
  std::vector<std::string> registryKeysToDelete;
  std::string installDir;
  uint32_t installOptions = installopt::kDefault;
  int32_t dirSourceRoot = 2;
  std::string dirSourceKey;
  std::string dirSourceValue;
  std::string dirSourceIniFile;
  std::string dirSourceIniSection;
  std::string dirSourceIniEntry;
  CIniInfoArray iniOps;
  CRegInfoArray regOps;
  CFileInfoArray fileOps;
  CWizAnswers answers;  // never saved

 private:
  friend class CDataArray;
  // Texts stored in an older layout, copied over the defaults.
  void ReadStoredTexts(CArchive& ar, bool oldGroups, bool oldEntries, bool oldMessages);
};

// Shows the message (string id) and raises the user exception: the load stops silently.
[[noreturn]] void RefuseLoad(uint32_t messageId);

}  // namespace kyp
