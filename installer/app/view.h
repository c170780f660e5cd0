// The installer builder's view: the version bar across the top and the project sheet below it.
#pragma once

#include <QWidget>

#include "common/ui/dlglayout.h"
#include "platform/ui/dialogmanager.h"
#include "resources/kyp/resource.h"

namespace kyp {

class CKSBDoc;
class CKSBSheet;
class CKSBView;
namespace ui {
class CommandTable;
}

class CVersionBar : public ui::TemplatePage {
  Q_OBJECT
 public:
  explicit CVersionBar(QWidget* parent = nullptr);
  void SetDocument(CKSBDoc* doc) { doc_ = doc; }
  // Refills the versions; refreshes the document's view unless it is `view`.
  void FillVersions(CKSBView* view);
  void OnCommand(int id, ui::Notify code) override;
  // Edit (ID_EDIT_VERSIONS): the versions dialog on a copy of the project; on OK the project is replaced,
  // the bar refilled (which refreshes the pages) and the document marked modified.
  void OnEditVersions();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  int TemplateBuilderHeight() const;
  CKSBDoc* doc_ = nullptr;
  ui::CDlgLayout layout_;
  std::vector<ui::LAYOUTITEM> table_{{IDC_VB_VERSION, ui::kSizeX}, {ID_EDIT_VERSIONS, ui::kMoveX}};
};

class CKSBView : public QWidget {
  Q_OBJECT
 public:
  CKSBView(CKSBDoc* doc, QWidget* parent = nullptr);
  ~CKSBView() override;
  // The document is going: the view, its bar and its sheet let go of it.
  void DetachDocument();

  CVersionBar& VersionBar() { return *bar_; }
  CKSBSheet* Sheet() const { return sheet_; }
  CKSBDoc* GetDocument() const { return doc_; }

  void UpdateAllPages();
  void OnPrefsChanged();
  void OnTestWizard();
  void OnBuild();
  // Tools > page options: the wizard page designer on the project's template.
  void OnPageOptions();

  // Binds the view's commands (Tools > Test wizard, Tools > Build, F1) into the frame's table.
  void BindCommands(ui::CommandTable& commands);
  // FALSE while a long operation runs: every command reports disabled.
  bool commandsEnabled = true;
  // The help context of F1: the active page's, 0 when no page is active.
  uint32_t HelpContext() const;

 private:
  CKSBDoc* doc_;
  CVersionBar* bar_;
  CKSBSheet* sheet_;
};

}  // namespace kyp
