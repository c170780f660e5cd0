// Fennick's view: hosts the settings sheet, keeps the window from shrinking below the sheet's
// first size, and runs the Tools commands (test the wizard, build).
#pragma once

#include <QWidget>
#include <string>

namespace kyp::ui {
class CommandTable;
}

namespace kyp::fennick {

class CFennickDoc;
class CPatchSheet;

class CFennickView : public QWidget {
  Q_OBJECT
 public:
  explicit CFennickView(CFennickDoc* doc, QWidget* parent = nullptr);
  ~CFennickView() override;
  // The document is going: the view and its sheet let go of it.
  void DetachDocument();

  CPatchSheet* Sheet() const { return sheet_; }
  CFennickDoc* GetDocument() const { return doc_; }

  // Refreshes every page that has a window, then empties the build report.
  void UpdateAllPages();
  void OnPrefsChanged();
  // Ctrl+T: the test patch of the whole wizard, written to the reserved file and started.
  void OnTestWizard();
  // Ctrl+B: the build on the Build page.
  void OnBuild();
  // The help context of F1: the active page's, 0 when no page is active.
  uint32_t HelpContext() const;
  // Binds the view's commands into the frame's table.
  void BindCommands(ui::CommandTable& commands);

  // The file reserved at start-up for test patches.
  std::string testFile;

 private:
  CFennickDoc* doc_;
  CPatchSheet* sheet_;
};

}  // namespace kyp::fennick
