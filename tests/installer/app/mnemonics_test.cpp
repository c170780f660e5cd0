// Alt and a control's letter on real pages of the program: after a label the focus moves to the
// control after it, and the letter is never typed into the field that had the focus; a button or
// check box whose letter no other control of the page gives is clicked, even when the menu bar or
// the version bar gives the letter too.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <optional>
#include <string>

#include "dialogs_testutil.h"
#include "installer/app/app.h"
#include "installer/app/document.h"
#include "installer/app/mainframe.h"
#include "installer/app/prefsdlg.h"
#include "installer/app/sheet.h"
#include "installer/app/textspage.h"
#include "installer/app/uninstpage.h"
#include "installer/app/view.h"
#include "installer/model/project.h"
#include "newwizard_testutil.h"
#include "platform/profile.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "realinput.h"
#include "resources/kyp/resource.h"
#include "scopedenv.h"
#include "testutil.h"

namespace kyp {
namespace {

void ClickTab(QTabWidget* tabs, int index) {
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
}

void AltPress(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier); }

bool ShowActive(QWidget& w) {
  w.show();
  w.activateWindow();
  return QTest::qWaitForWindowActive(&w);
}

TEST(Mnemonics, WizardPicturePage) {
  wiztest::Wizard w;
  w.Project().windowKind = windowkind::kFullScreen;
  w.Project().windowFlags &= ~(winflag::kStretch | winflag::kTile);  // the alignment lists take the focus
  ASSERT_TRUE(w.sheet.SetActivePage(wizpage::kBitmap));
  ASSERT_TRUE(ShowActive(w.sheet));
  ui::ControlMap& c = w.Active().Controls();
  QWidget* picture = c.Item(IDC_NEWWIZ_PICTURE);
  QTest::mouseClick(picture, Qt::LeftButton);
  QTest::keyClicks(picture, "bg800.bmp");
  AltPress(Qt::Key_H);
  EXPECT_EQ(QApplication::focusWidget(), c.Item(IDC_NEWWIZ_HALIGN));
  AltPress(Qt::Key_F);
  EXPECT_EQ(QApplication::focusWidget(), picture);
  AltPress(Qt::Key_E);
  EXPECT_EQ(QApplication::focusWidget(), c.Item(IDC_NEWWIZ_VALIGN));
  EXPECT_EQ(c.GetText(IDC_NEWWIZ_PICTURE), "bg800.bmp");
  ASSERT_EQ(w.Project().pictures.size(), 1u);
  EXPECT_EQ(w.Project().pictures.front().path, "bg800.bmp");
}

TEST(Mnemonics, UninstallerPage) {
  dialogtest::AppReady ready;
  CKSBDoc doc;
  doc.OnNewDocument();
  CKSBSheet sheet;
  sheet.CreatePages(&doc);
  sheet.resize(sheet.DesignedSize());
  auto* page = dynamic_cast<CUninstPage*>(sheet.Page(IDD_PAGE_UNINSTALL));
  ASSERT_NE(page, nullptr);
  sheet.setCurrentWidget(page);
  page->OnSetActive();
  ASSERT_TRUE(ShowActive(sheet));
  ui::ControlMap& c = page->Controls();
  QTest::mouseClick(c.Item(IDC_UNINST_FILE), Qt::LeftButton);
  AltPress(Qt::Key_I);
  EXPECT_EQ(QApplication::focusWidget(), c.Item(IDC_UNINST_ICON));
  AltPress(Qt::Key_F);
  EXPECT_EQ(QApplication::focusWidget(), c.Item(IDC_UNINST_FILE));
  EXPECT_EQ(c.GetText(IDC_UNINST_FILE), "Uninstal.exe");
  EXPECT_EQ(doc.project.versions[0].uninstallFile, "Uninstal.exe");
}

TEST(Mnemonics, PreferencesRunner) {
  dialogtest::AppReady ready;
  dialogtest::ScratchProfile profile;
  CPrefsDlg dlg;
  ASSERT_TRUE(ShowActive(dlg));
  QWidget* runner = dlg.Controls().Item(IDC_PREF_RUNNER);
  ASSERT_NE(QApplication::focusWidget(), runner);
  AltPress(Qt::Key_U);
  ASSERT_EQ(QApplication::focusWidget(), runner);
  QTest::keyClicks(runner, "wine");
  AltPress(Qt::Key_U);
  EXPECT_EQ(QApplication::focusWidget(), runner);
  EXPECT_EQ(dlg.Controls().GetText(IDC_PREF_RUNNER), "wine");
  dlg.reject();
}

// In the program's window: the menu bar has 查看(&V), 帮助(&H) and the version bar 编辑(&E).
TEST(Mnemonics, APageLetterClicksItsControlBeforeTheMenuBar) {
  dialogtest::AppSandbox sandbox;
  GeneralSettings().SetInt(kPrefWizard, 0);
  std::vector<std::string> dialogs;
  ScopedModalRunner modal([&](QDialog& d) {
    dialogs.push_back(d.metaObject()->className());
    return int(QDialog::Rejected);
  });
  TheApp() = AppFlags{};
  CKSBApp app;
  ASSERT_TRUE(app.InitInstance({}));
  CMainFrame* frame = app.Frame();
  frame->resize(900, 700);
  ASSERT_TRUE(kyptest::ShowActive(frame));
  CKSBSheet* sheet = app.View()->Sheet();
  auto show = [&](uint32_t idd) {
    ui::CSheetPage* page = sheet->Page(idd);
    ClickTab(sheet, sheet->indexOf(page));
    page->EnsureCreated();
    return page;
  };
  app.Doc()->SetModifiedFlag(false);

  // Window page, its tab clicked in the window as it opened: Alt+E opens the page designer, not
  // the versions dialog of the version bar.
  show(IDD_PAGE_WINDOW);
  dialogs.clear();
  AltPress(Qt::Key_E);
  EXPECT_EQ(dialogs, std::vector<std::string>{"kyp::designer::CPageOptDlg"});

  // Options page: Alt+V ticks "Vista/7 : 以系统管理员身份运行(&V)" and the project follows.
  ui::CSheetPage* options = show(IDD_PAGE_OPTIONS);
  QTest::mouseClick(options->Controls().Item(IDC_OPTIONS_INSTALL_DIR), Qt::LeftButton);
  const int before = options->Controls().GetCheck(IDC_OPTIONS_RUN_AS_ADMIN);
  AltPress(Qt::Key_V);
  EXPECT_EQ(options->Controls().GetCheck(IDC_OPTIONS_RUN_AS_ADMIN), 1 - before);
  EXPECT_EQ((app.Doc()->project.generalFlags & genflag::kAsInvoker) == 0, 1 - before == 1);
  EXPECT_TRUE(app.Doc()->IsModified());
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

  // Wizard texts page: Alt+H ticks 隐藏(&H) for the selected page kind.
  auto* texts = dynamic_cast<CWizardPagesPage*>(show(IDD_PAGE_TEXTS));
  kyptest::ClickRow(texts->PageList()->List(), 0);
  ASSERT_TRUE(texts->Controls().Item(IDC_TEXTS_HIDE)->isEnabled());
  const int hidden = texts->Controls().GetCheck(IDC_TEXTS_HIDE);
  AltPress(Qt::Key_H);
  EXPECT_EQ(texts->Controls().GetCheck(IDC_TEXTS_HIDE), 1 - hidden);
  EXPECT_EQ((app.Doc()->project.versions[0].pageHideMask & 1u) != 0, 1 - hidden == 1);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

  app.Doc()->SetModifiedFlag(false);
  frame->close();
  app.ExitInstance(0);
  TheApp() = AppFlags{};
}

}  // namespace
}  // namespace kyp
