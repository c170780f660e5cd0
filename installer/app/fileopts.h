// The file options sheet under the Files page's list: five pages that edit the install options of
// the selected files at once (start menu, shortcut, view/run, Windows, misc).
#pragma once

#include <QTabWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "installer/app/pathvarmenu.h"
#include "platform/ui/dialogmanager.h"
#include "resources/kyp/resource.h"

namespace kyp {

class CFilesPage;
class CFileItem;
class CData;
class COptPage;

class COptSheet : public QTabWidget {
  Q_OBJECT
 public:
  static constexpr uint32_t kPageIds[5] = {IDD_FILEOPT_ICON, IDD_FILEOPT_SHORTCUT, IDD_FILEOPT_RUN, IDD_FILEOPT_WINDOWS,
                                           IDD_FILEOPT_MISC};

  explicit COptSheet(CFilesPage* files);

  // Creates the five pages in tab order.
  void AddPages();
  CFilesPage* Files() const { return files_; }
  CData* GetCurrentData() const;
  const std::vector<COptPage*>& Pages() const { return pages_; }
  COptPage* Page(uint32_t idd) const;
  COptPage* ActivePage() const;
  // Refills the active page from the selection.
  void UpdateActivePage();
  // The help context of F1: the active page's.
  uint32_t HelpContext() const;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  CFilesPage* files_;
  std::vector<COptPage*> pages_;
  bool initialised_ = false;
};

// Base of the option pages: filled from the selection, writing through the Files page.
class COptPage : public ui::TemplatePage {
  Q_OBJECT
 public:
  COptPage(COptSheet* sheet, uint32_t idd);

  virtual void UpdateFromData() {}
  virtual void OnInitPage() {}
  uint32_t GetIDD() const { return idd_; }
  void EnsureCreated();
  void OnSetActive();
  CFilesPage* Files() const;
  CData* Data() const;

 protected:
  // Whether Controls() id is checked.
  bool Checked(int id) { return Controls().GetCheck(id) == 1; }
  // Enables the box when the mask has its bit and checks it from the common bits; else off.
  void ShowBit(int id, uint32_t bit, uint32_t common, uint32_t mask);
  void SetSelection(int comboId, int index);
  int Selection(int comboId);
  void MarkModified();
  // Redraws the summary of one file (given by its item pointer) in the file list.
  void Redraw(const CFileItem* item);

  COptSheet* sheet_;
  bool guard_ = false;  // set while the page writes its own controls

 private:
  uint32_t idd_;
  bool created_ = false;
};

// Start menu (430).
class CFileOptIcon : public COptPage {
  Q_OBJECT
 public:
  explicit CFileOptIcon(COptSheet* sheet) : COptPage(sheet, 430) {}
  void OnInitPage() override;
  void UpdateFromData() override;
  void OnCommand(int id, ui::Notify code) override;

 private:
  CPathVarButtons vars_;
};

// Desktop shortcut (442).
class CFileOptShortCut : public COptPage {
  Q_OBJECT
 public:
  explicit CFileOptShortCut(COptSheet* sheet) : COptPage(sheet, 442) {}
  void OnInitPage() override;
  void UpdateFromData() override;
  void OnCommand(int id, ui::Notify code) override;
};

// View/run (20021).
class CFileOptEndPage : public COptPage {
  Q_OBJECT
 public:
  explicit CFileOptEndPage(COptSheet* sheet) : COptPage(sheet, IDD_FILEOPT_RUN) {}
  void OnInitPage() override;
  void UpdateFromData() override;
  void OnCommand(int id, ui::Notify code) override;

 private:
  void OnTiming(bool view, int d);
  CPathVarButtons vars_;
};

// Windows (428).
class CFileOptAdv : public COptPage {
  Q_OBJECT
 public:
  explicit CFileOptAdv(COptSheet* sheet) : COptPage(sheet, 428) {}
  void OnInitPage() override;
  void UpdateFromData() override;
  void OnCommand(int id, ui::Notify code) override;

 private:
  void OnDestination();
  void RefreshKeepPaths(int32_t kind);
  int kindIndex_[11] = {};
  CPathVarButtons vars_;
};

// Misc (427).
class CFileOptMisc : public COptPage {
  Q_OBJECT
 public:
  explicit CFileOptMisc(COptSheet* sheet) : COptPage(sheet, 427) {}
  void UpdateFromData() override;
  void OnCommand(int id, ui::Notify code) override;
};

// Asks for an icon file below the version's source folders and puts its Windows name into the
// field `target` of `page` (an empty name, with a message, for a file outside them).
void BrowseIconFile(COptPage& page, int target);

}  // namespace kyp
