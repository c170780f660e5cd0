// The Files page: the new-version folder, the old-version folders and the compared files with
// their option letters, in the colours of the preferences; the options of the selected files are
// set through the list's context menu.
#pragma once

#include <QTimer>
#include <array>
#include <string>
#include <vector>

#include "patch/app/sheet.h"
#include "patch/engine/fileoptions.h"

class QTreeWidget;

namespace kyp::fennick {

class COptSheet;

class CFilesPage : public CPlainPatchPage {
  Q_OBJECT
 public:
  explicit CFilesPage(CPatchSheet* sheet);

  bool OnInitPage() override;
  void UpdateFromData() override;
  // The rows are drawn again in the colours of the preferences.
  void OnPrefsChanged() override;
  void OnCommand(int id, ui::Notify code) override;

  // Fills the list of compared files from the settings, sorted as the page sorts them.
  void FillFileList();
  // Rewrites the option letters of every row from its entry.
  void RefreshOptionCodes();
  // The file options sheet under the list.
  COptSheet* OptionSheet() const { return optSheet_; }
  // The order of two names in the list: root files first, then by folder and name, ignoring case.
  static bool NameLess(const std::string& a, const std::string& b);

  // Compares `newDir` with the old-version folders (reporting missing folders) and shows the
  // result. False when the comparison was given up (Esc, a failed scan): the list stays as it was.
  bool ScanVersions(const std::string& newDir);

  // The common value of each option over the selected files (-1 where they differ or it does not
  // apply), whether each option applies to all of them, and their common media subfolder.
  struct SelectionOptions {
    fileopt::Values values = fileopt::Values::Filled(-1);
    std::array<bool, fileopt::kCount> applicable{};
    std::string subdirectory;

    bool Applies(fileopt::Option option) const { return applicable[fileopt::Index(option)]; }
    // Whether every selected file has this value.
    template <fileopt::Value V>
    bool AllHave(V value) const {
      return values.Get<V>() == value;
    }
    // Whether every selected file asks for the folder of the unpatched files.
    bool AsksForOriginals() const {
      return Applies(fileopt::Option::kIfUnknown) && AllHave(fileopt::IfUnknown::kAskOriginals);
    }
  };
  SelectionOptions GetSelectionOptions() const;
  // Sets one option on every selected file (-1 changes nothing); `subdirectory` (when not null)
  // goes with asking for the unpatched files.
  void SetSelectionOption(fileopt::Option option, int32_t value, const char* subdirectory);
  template <fileopt::Value V>
  void SetSelectionOption(V value, const char* subdirectory = nullptr) {
    SetSelectionOption(fileopt::Traits<V>::kOption, fileopt::Raw(value), subdirectory);
  }

  // The commands of the files list's context menu (select, options, refresh) and of the
  // old-version folders (add, edit, remove).
  void OnFilesCommand(int id);
  // The context menus, shown at `globalPos`.
  void ShowFilesMenu(const QPoint& globalPos);
  void ShowOldDirsMenu(const QPoint& globalPos);

  QTreeWidget* FileList() const;
  QTreeWidget* OldDirList() const;
  // The entry indexes of the selected rows.
  std::vector<int> SelectedEntries() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void OnBrowseNewDir();
  void OnNewDirEdited();
  void OnSubdirsClicked();
  void OnAddOldDir();
  void OnEditOldDir();
  void OnRemoveOldDirs();
  void FillOldDirs();
  void UpdateRemoveButton();
  void Rescan();
  void OnBuildTimer();
  void PlaceOptionSheet();
  // The option sheet follows the selection of the file list.
  void RefreshOptionSheet();

  QTimer buildTimer_;
  COptSheet* optSheet_ = nullptr;
  int listWidth_ = 0;  // client width of the file list at the last resize
};

}  // namespace kyp::fennick
