// Alt and a label's letter on real pages of the program: the focus moves to the control after the
// label, and the letter is never typed into the field that had the focus.
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "dialogs_testutil.h"
#include "installer/app/document.h"
#include "installer/app/prefsdlg.h"
#include "installer/app/sheet.h"
#include "installer/app/uninstpage.h"
#include "newwizard_testutil.h"
#include "resources/kyp/resource.h"

namespace kyp {
namespace {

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
  QTest::mouseClick(c.Item(1114), Qt::LeftButton);
  AltPress(Qt::Key_I);
  EXPECT_EQ(QApplication::focusWidget(), c.Item(1064));
  AltPress(Qt::Key_F);
  EXPECT_EQ(QApplication::focusWidget(), c.Item(1114));
  EXPECT_EQ(c.GetText(1114), "Uninstal.exe");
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

}  // namespace
}  // namespace kyp
