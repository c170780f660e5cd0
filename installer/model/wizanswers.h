// The new-project wizard's answers applied to the project made from the wizard's own project:
// folders scanned, start-menu icon and desktop shortcut, finish-page actions, uninstaller.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kyp {

class CData;
class CDataArray;

// An answer that the project could not take, or a folder the scan could not read.
struct CUnappliedAnswer {
  enum Kind { kStartMenuIcon, kDesktopIcon, kDocumentToView, kProgramToRun, kFolderNotRead, kScanCancelled };
  size_t version = 0;
  Kind kind = kStartMenuIcon;
  std::string path;  // the file or folder named by the answer
  bool operator==(const CUnappliedAnswer&) const = default;
};

// The item name (backslashes, relative to the folder) a scan of `folder` gives the file at
// `path`; nothing when the path does not lie inside the folder, or lies in a subfolder while
// subfolders are not scanned.
std::optional<std::string> ScannedItemName(const std::string& path, const std::string& folder, bool includeSubfolders);
// The same for the version's source folders: the first folder whose scan takes the file.
std::optional<std::string> ScannedItemName(const CData& version, const std::string& path,
                                           size_t* folderIndex = nullptr);

// For every version in order: its file groups are read from its source folders (whatever the
// no-re-scan switch says: a new project has nothing else to go on); the start-menu icon,
// document-to-view and program-to-run answers are matched against the files of each source
// folder and given to the item found, each answer emptied once applied; then the
// create-uninstaller answer fills the uninstaller's start-menu folder and shortcut name, or
// removes the uninstaller. The build-after-wizard answer stays for the Files page.
// Returns what could not be applied (answers naming no scanned file, a desktop icon that is not
// among the scanned files, folders that could not be read), in version order.
std::vector<CUnappliedAnswer> ApplyWizardAnswers(CDataArray& project);

// One line per entry, naming the version when the project has more than one.
std::vector<std::string> UnappliedAnswersReport(const CDataArray& project,
                                                const std::vector<CUnappliedAnswer>& unapplied);

}  // namespace kyp
