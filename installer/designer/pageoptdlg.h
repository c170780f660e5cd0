// The page designer: the page list, the four option pages and the preview above the dialog. It
// edits a copy of the project's wizard template, which goes back to the project only on OK.
#pragma once

#include <QFont>
#include <QTabWidget>
#include <memory>
#include <string>
#include <vector>

#include "installer/designer/core/session.h"
#include "platform/ui/dialogmanager.h"
#include "resources/kyp/resource.h"

class QListWidget;

namespace kyp {
class CDataArray;
class CData;
}  // namespace kyp

namespace kyp::designer {

class CWizPreviewDlg;
class CPageOptDlg;
class CColorButton;

// One option page; it refills itself from the dialog when it becomes active.
class CPageOptPage : public ui::TemplatePage {
  Q_OBJECT
 public:
  CPageOptPage(CPageOptDlg* dlg, uint32_t idd);
  virtual void UpdateFromData() {}
  uint32_t GetIDD() const { return idd_; }
  CColorButton* ColorButton(int id) const;

 protected:
  // Wires a colour button to a setter; `automatic` is the system colour of -1 there.
  void BindColor(int id, void (CPageOptDlg::*setter)(uint32_t), QPalette::ColorRole automatic);
  void BrowseBitmap(bool left);
  // The bitmap path field: refilled from the page, edited, left. True when the notification was
  // the field's.
  void RefillBitmap(const std::string& path);
  bool OnBitmapField(int id, ui::Notify code, bool left);
  CPageOptDlg* dlg_;
  int refilling_ = 0;
  std::string reported_;  // the field's path when it was last filled, chosen or left

 private:
  uint32_t idd_;
};

class CPageOptDlg : public ui::TemplateDialog {
  Q_OBJECT
 public:
  static constexpr uint32_t IDD = IDD_PAGEOPTIONS;
  CPageOptDlg(CDataArray* project, CData* version, int startKind, QWidget* parent = nullptr);
  ~CPageOptDlg() override;

  void OnInitDialog() override;
  void OnOK() override;
  void OnCommand(int id, ui::Notify code) override;

  DesignSession& Session() { return session_; }
  CWizTemplate& GetTemplate() { return session_.Template(); }
  CPageLayout& GetCurrentLayout() { return session_.Current(); }
  int CurrentKind() const { return session_.CurrentKind(); }
  bool IsMultiSelection() const { return session_.IsMultiSelection(); }
  CDataArray* GetProject() const { return project_; }
  CData* GetVersion() const { return version_; }
  CWizPreviewDlg* Preview() const { return preview_; }
  QTabWidget* Sheet() const { return sheet_; }
  CPageOptPage* Page(int tab) const { return pages_[tab]; }
  QListWidget* PageList() const;
  const QFont& GetFontHandle();

  // Getters of the shown page and the template.
  int GetTopHeight() const { return session_.Current().topHeight; }
  int GetLeftWidth() const { return session_.Current().leftWidth; }
  int GetBarHeight() const { return session_.Template().buttonBarHeight; }

  // Setters for the selected pages (and the preview's refresh).
  void SetTopHeight(int h) { session_.SetTopHeight(h); }
  void SetLeftWidth(int w) { session_.SetLeftWidth(w); }
  void SetTopBkColor(uint32_t c);
  void SetTopTextColor(uint32_t c);
  void SetLeftColor(uint32_t c);
  void SetMainBkColor(uint32_t c);
  void SetMainTextColor(uint32_t c);
  void SetMainEditColor(uint32_t c);
  void SetBarColor(uint32_t c);
  void SetFont(const LOGFONT& f);
  void SetPageFlag(uint32_t mask, bool on);
  void SetTemplateFlag(uint32_t mask, bool on);
  void SetLeftBitmap(const std::string& path, bool typed);
  void SetTopBitmap(const std::string& path, bool typed);
  // Tells the author when the picture at this path, typed or chosen for the left column (top
  // row), is damaged, whether or not the shown page has that column (row).
  void ReportBitmap(const std::string& path, bool left);

  void ActivatePage(int tab);
  // The page list's selection as a user changes it (rows in list order).
  void SelectRows(const std::vector<int>& rows);
  void OnSelChangePageList();

 protected:
  uint32_t HelpContext() const override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void UpdateActivePage();

  CDataArray* project_;
  CData* version_;
  DesignSession session_;
  CWizPreviewDlg* preview_ = nullptr;
  QTabWidget* sheet_ = nullptr;
  std::vector<CPageOptPage*> pages_;
  std::unique_ptr<QFont> font_;
  bool filling_ = false;
  bool previewShown_ = false;  // shown since the dialog was last on screen
};

// Runs the designer on the project; true when OK put the edited template into the project.
bool RunPageOptions(CDataArray& project, CData* version, int startKind, QWidget* parent);

// The wizard font as the preview draws it.
QFont FontFromLogFont(const LOGFONT& lf);

}  // namespace kyp::designer
