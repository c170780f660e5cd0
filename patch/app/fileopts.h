// The file options sheet under the Files page's list: the general page (what the patch does when
// a file is missing, of unknown version, or removed and still installed) and the advanced page
// (where the installed file is looked for, and the excluded zones of one file). Every change
// applies at once to the selected files.
#pragma once

#include <QTabWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "patch/app/filespage.h"
#include "platform/ui/dialogmanager.h"

class QTreeWidget;

namespace kyp::fennick {

class CPatchData;
class CFileItem;
class CFileOptUsual;
class CFileOptAdv;

class COptSheet : public QTabWidget {
  Q_OBJECT
 public:
  explicit COptSheet(QWidget* parent);
  ~COptSheet() override;

  // Creates the general and the advanced page, in that order, over the Files page.
  void AddPages(CFilesPage* files);
  CFilesPage* GetFilesPage() const { return files_; }
  CPatchData* GetData() const;
  CFilesPage::SelectionOptions GetOptions() const;
  // Sets one option on every selected file (-1 changes nothing).
  void SetOption(fileopt::Option option, int32_t value, const char* subdirectory = nullptr);
  template <fileopt::Value V>
  void SetOption(V value, const char* subdirectory = nullptr) {
    SetOption(fileopt::Traits<V>::kOption, fileopt::Raw(value), subdirectory);
  }
  // Refills the active page from the selection.
  void UpdateActivePage();
  // Refills the zone list when the advanced page is showing.
  void RefreshAdvanced();
  CFileOptUsual* UsualPage() const { return usual_; }
  CFileOptAdv* AdvancedPage() const { return advanced_; }

 private:
  CFilesPage* files_ = nullptr;
  CFileOptUsual* usual_ = nullptr;
  CFileOptAdv* advanced_ = nullptr;
  bool initialised_ = false;
};

// General page (dialog 162).
class CFileOptUsual : public ui::TemplatePage {
  Q_OBJECT
 public:
  explicit CFileOptUsual(COptSheet* sheet);
  void UpdateControls();
  void OnCommand(int id, ui::Notify code) override;

 private:
  void OnListChanged();
  void OnSubdirChanged();

  COptSheet* sheet_;
  CFilesPage* files_;
  bool guard_ = false;  // set while the page writes its own controls
};

// Advanced page (dialog 164).
class CFileOptAdv : public ui::TemplatePage {
  Q_OBJECT
 public:
  explicit CFileOptAdv(COptSheet* sheet);
  void UpdateControls();
  void FillZoneList();
  void UpdateButtons(bool listDisabled);
  void OnCommand(int id, ui::Notify code) override;

  // The zone commands: add (a new zone through the dialog), edit (the first selected zone),
  // delete (every selected zone).
  void OnAddZone();
  void OnEditZone();
  void OnDeleteZones();
  void ShowZoneMenu(const QPoint& globalPos);
  QTreeWidget* ZoneList() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The entry of the first selected row of the Files list, null without one.
  CFileItem* FirstSelectedEntry() const;
  void OnLookInClicked(int id);

  COptSheet* sheet_;
  CFilesPage* files_;
};

}  // namespace kyp::fennick
