// The preview under a real window manager: above the page-options dialog and a maximised main
// window from the start, after clicks in the dialog, and after the dialog was minimised and
// restored. The order is the window manager's own (_NET_CLIENT_LIST_STACKING).
#include <QListWidget>

#include "designer_testutil.h"
#include "windowmanager.h"

using namespace kyp;
using namespace kyp::designer;
using namespace kyp::designertest;
using kyptest::StackIndex;
using kyptest::StackingOrder;
using kyptest::WaitForWm;
using kyptest::WmState;

namespace {

using PreviewTest = DesignerTest;

// The dialog and the preview above the main window, all three managed; with `aboveDialog` the
// preview above the dialog too.
::testing::AssertionResult PreviewOnTop(QWidget* main, QWidget* dlg, QWidget* preview, bool aboveDialog) {
  const std::vector<WId> order = StackingOrder();
  const int m = StackIndex(order, main), d = StackIndex(order, dlg), p = StackIndex(order, preview);
  if (m >= 0 && d > m && p > m && (!aboveDialog || p > d)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "stacking positions: main " << m << ", dialog " << d << ", preview " << p
                                       << " of " << order.size() << "; main " << kyptest::Described(main) << "; dialog "
                                       << kyptest::Described(dlg) << "; preview " << kyptest::Described(preview) << "; "
                                       << kyptest::XState();
}

// Each change of the window that has the keyboard, with the stacking order the window manager had
// then, for a failure's message.
class FocusTrail {
 public:
  FocusTrail() {
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, &context_, [this](QWindow* w) {
      trail_ += "\n  focus " + (w ? w->title().toStdString() : std::string("(none)")) + "; stacking ";
      for (WId id : StackingOrder()) trail_ += "0x" + QString::number(id, 16).toStdString() + " ";
    });
  }
  const std::string& str() const { return trail_; }

 private:
  QObject context_;
  std::string trail_ = "focus changes:";
};

TEST_F(PreviewTest, StaysAboveTheDialogAndAMaximisedMainWindowUnderWindowManager) {
  KYP_REQUIRE_WINDOW_MANAGER();
  FocusTrail focus;
  QWidget mainWindow;
  mainWindow.setWindowTitle("main");
  ui::SetMainWindow(&mainWindow);
  mainWindow.showMaximized();
  ASSERT_TRUE(kyptest::WaitForExposed(&mainWindow));

  // Opened as the Tools menu opens it: modal over the main window.
  CPageOptDlg dlg(&project, &project.versions[0], 0, &mainWindow);
  dlg.setWindowModality(Qt::ApplicationModal);
  dlg.show();
  CWizPreviewDlg* preview = dlg.Preview();
  ASSERT_TRUE(kyptest::WaitForExposed(&dlg));
  ASSERT_TRUE(kyptest::WaitForExposed(preview));
  EXPECT_TRUE(WaitForWm([&] { return bool(PreviewOnTop(&mainWindow, &dlg, preview, true)); }))
      << PreviewOnTop(&mainWindow, &dlg, preview, true).message() << "\n"
      << focus.str();

  // Clicks in the dialog (the page list, the option sheet) raise the main window with the
  // dialog, and the preview with them. (The window manager keeps a modal dialog above the other
  // windows of its owner, so it may then cover the preview; the two do not overlap.)
  QListWidget* list = dlg.PageList();
  for (QWidget* target : {static_cast<QWidget*>(list->viewport()), static_cast<QWidget*>(dlg.Sheet())}) {
    ASSERT_TRUE(kyptest::XClick(target, QPoint(target->width() / 2, target->height() - 4)));
    EXPECT_TRUE(PreviewOnTop(&mainWindow, &dlg, preview, false)) << focus.str();
  }

  // Minimised, the dialog takes the preview with it; restored, it brings the preview back.
  kyptest::XTool("xdotool", {"windowminimize", kyptest::XId(&dlg)});
  EXPECT_TRUE(WaitForWm([&] { return WmState(&dlg) == "Iconic"; }));
  EXPECT_TRUE(WaitForWm([&] { return !kyptest::Viewable(preview); }));
  kyptest::XTool("xdotool", {"windowactivate", kyptest::XId(&dlg)});
  EXPECT_TRUE(WaitForWm([&] { return WmState(&dlg) == "Normal"; }));
  EXPECT_TRUE(WaitForWm([&] { return WmState(preview) == "Normal" && kyptest::Viewable(preview); }))
      << "preview state '" << WmState(preview).toStdString() << "'";
  EXPECT_TRUE(WaitForWm([&] { return bool(PreviewOnTop(&mainWindow, &dlg, preview, false)); }))
      << PreviewOnTop(&mainWindow, &dlg, preview, false).message() << "\n"
      << focus.str();
  ASSERT_TRUE(kyptest::XClick(list->viewport(), QPoint(list->viewport()->width() / 2, list->viewport()->height() - 4)));
  EXPECT_TRUE(PreviewOnTop(&mainWindow, &dlg, preview, false)) << focus.str();

  dlg.reject();
  EXPECT_FALSE(preview->isVisible());
  ui::SetMainWindow(nullptr);
}

}  // namespace
