// The Files page: the source folders of the current version, every file found in them with a
// summary of its options, and the file options sheet that edits the options of the selected files.
#pragma once

#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "installer/app/sheet.h"
#include "installer/model/fileitem.h"
#include "resources/kyp/resource.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace kyp {

namespace ui {
class EditList;
class EditListBox;
}  // namespace ui
class COptSheet;

// The selection rules the option pages rely on, over the selected file items in list order.
namespace filesel {
struct Flags {
  uint32_t common = 0;  // bits set in every selected file
  uint32_t mask = 0;    // bits the pages may offer: all when something is selected
};
// The first flag word; shared-library counting is not offered when a file goes to the install folder.
Flags GetFlags(const std::vector<const CFileItem*>& items);
Flags GetFlags2(const std::vector<const CFileItem*>& items);
struct Destination {
  bool any = false;   // something is selected
  int32_t kind = -1;  // shared by all, else -1
  std::string path;   // the first file's custom path; empty for "other" paths that differ
};
Destination GetDestination(const std::vector<const CFileItem*>& items);
}  // namespace filesel

// Order of the file list: names directly in their folder first, by name; then by subfolder
// (ignoring case), then by file name (ignoring case). The same order in every locale.
bool FileRowLess(const std::string& a, const std::string& b);

// The Windows name ("sub\icon.ico") of a host file below the first source folder that contains it
// (whole path components), or nothing when no folder does.
std::optional<std::string> NameInSourceFolders(const std::vector<std::string>& folders, const std::string& hostPath);

class CFilesPage : public CBasePage {
  Q_OBJECT
 public:
  static constexpr int kFolderRole = Qt::UserRole, kItemRole = Qt::UserRole + 1;
  static constexpr int kRefreshDelayMs = 20, kBuildDelayMs = 100;

  explicit CFilesPage(CKSBSheet* sheet);
  ~CFilesPage() override;

  bool OnInitPage() override;
  void UpdateFromData() override;
  void OnPrefsChanged() override;
  std::vector<ui::LAYOUTITEM>* GetLayoutTable() override { return &table_; }
  void OnCommand(int id, ui::Notify code) override;

  // Re-reads the folders into the version, keeping the options of `previous`; with `report` the
  // added and removed files are shown. Then the folder list and the file list are refilled.
  // `scan` false: the folders were just read; only the folder list and its checks are redone.
  // The arguments may be the version's own folders and groups; only a scan copies them.
  void Rescan(const std::vector<std::string>& folders, const CFileGroupArray& previous, bool report, bool scan = true);
  void FillFileList();
  // Every row of that folder selected, every other row deselected.
  void SelectDirectoryFiles(int folder);
  // The option summary of one row shown again (after a page changed that item).
  void UpdateItemOptionsText(int folder, int item);

  // Selection services of the option pages. The Get... ones return false without a current version.
  std::vector<CFileItem*> SelectedItems() const;
  bool GetSelectedFlags(uint32_t& common, uint32_t& mask) const;
  void SetSelectedFlags(uint32_t set, uint32_t clear);
  bool GetSelectedFlags2(uint32_t& common, uint32_t& mask) const;
  void SetSelectedFlags2(uint32_t set, uint32_t clear);
  bool GetSelectedDestination(int32_t& kind, std::string& path) const;
  void SetSelectedDestination(int32_t kind, const std::string& path);
  // The file of the only selected row (folder and item index when asked); null otherwise.
  CFileItem* SingleSelected(int* folder = nullptr, int* item = nullptr) const;
  // The item a row stands for, null when the row is outside the current groups.
  CFileItem* ItemOfRow(const QTreeWidgetItem* row, int* folder = nullptr, int* item = nullptr) const;

  QTreeWidget* FileList() const;
  ui::EditList* Folders() const;
  COptSheet* OptionSheet() const { return optSheet_; }

  // Source-folder list hooks (user actions).
  void OnFolderAdded(int row, const std::string& text);
  void OnFolderRenamed(int row, const std::string& text);
  void OnFolderRemoved(int row);
  bool OnNewFolder();
  std::optional<std::string> OnBrowseFolder(int row, bool isNew);

  // The deferred refresh of the option sheet after selection changes.
  bool RefreshPending() const { return refreshPending_; }
  void OnRefreshTimer();
  int SheetRefreshCount() const { return sheetRefreshes_; }
  // The automatic build after the wizard or "/B".
  bool BuildTimerActive() const { return buildTimer_.isActive(); }
  void StopBuildTimer() { buildTimer_.stop(); }
  void OnBuildTimer();
  // Posts the exit command after an automatic build of a "/B" run (replaceable).
  std::function<void()> postExit;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  CData* Data() const;
  // Fills every control; `rescan` re-reads the folders first.
  void Fill(bool rescan);
  std::vector<const CFileItem*> SelectedConst() const;
  void OnContextMenu(const QPoint& pos);
  void PlaceOptionSheet();
  void SetColumnWidths();
  void RemoveFolderEntry(int row);
  // Applies `change` to every selected file, shows its new summary, marks the document modified.
  void ChangeSelected(const std::function<void(CFileItem&)>& change);

  std::vector<ui::LAYOUTITEM> table_{{IDC_FILES_LIST, ui::kSizeX | ui::kSizeY},
                                     {IDC_FILES_FOLDERS, ui::kMoveX | ui::kSizeY},
                                     {IDC_FILES_OPTIONS_GROUP, ui::kMoveX | ui::kMoveY},
                                     {IDC_FILES_OPTIONS, ui::kMoveX | ui::kMoveY}};
  COptSheet* optSheet_ = nullptr;
  ui::EditListBox* folderBox_ = nullptr;
  bool refreshPending_ = false;
  int sheetRefreshes_ = 0;
  QTimer refreshTimer_;  // timer 5
  QTimer buildTimer_;    // timer 11
  int listWidth_ = 0;
};

}  // namespace kyp
