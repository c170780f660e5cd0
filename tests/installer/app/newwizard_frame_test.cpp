// The new-project wizard's frame: page order and skipping by window kind, the version loop, the
// title synchronisation, the buttons, Finish and Cancel, and the previews.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include "installer/build/testinstaller.h"
#include "newwizard_testutil.h"
#include "platform/resources.h"
#include "platform/ui/modal.h"
#include "resources/kyp/resource.h"

namespace kyp {
namespace {

using wiztest::Wizard;
namespace wp = wizpage;

// Leaves the source-folder page of the current version with an existing folder.
void PassSourcePage(Wizard& w) {
  ASSERT_EQ(w.Index(), wp::kSourceDir);
  w.Type(IDC_NEWWIZ_SOURCE, w.dir.str());
  w.sheet.PressNext();
}

TEST(NewWizardFrame, StartsWithOneDefaultVersionOnTheWelcomePage) {
  Wizard w;
  ASSERT_EQ(w.Project().versions.size(), 1u);
  EXPECT_EQ(w.Project().currentVersion, 0);
  EXPECT_EQ(w.Version(0).name, ResString(IDS_TEMPLATE_DEFAULT));
  EXPECT_EQ(w.Index(), wp::kWelcome);
  EXPECT_EQ(w.sheet.WizardButtons(), wizbtn::kNext);
  EXPECT_FALSE(w.sheet.Button(wizbtn::kBack)->isEnabled());
  EXPECT_EQ(w.sheet.windowTitle(), QString("欢迎"));
  // Every page has its dialog and the side picture once shown.
  for (int i = 0; i < wp::kCount; ++i) {
    EXPECT_EQ(w.sheet.Page(i)->GetIDD(), wp::kDialogs[i]) << i;
    EXPECT_TRUE(w.sheet.Page(i)->IsValid()) << i;
  }
  EXPECT_TRUE(w.Active().Header().Error().empty()) << w.Active().Header().Error();
  EXPECT_EQ(w.Active().Header().BitmapId(), 156u);
  EXPECT_EQ(w.Active().Header().ControlRect().size(), QSize(96, 240));
}

TEST(NewWizardFrame, NextAndBackSkipThePagesTheWindowKindLeavesOut) {
  const struct {
    int kind;
    std::vector<int> path;
  } cases[] = {
      {windowkind::kSmall, {4, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {windowkind::kFullScreen, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {windowkind::kNone, {4, 9, 10, 11, 12, 14}},
  };
  for (const auto& c : cases) {
    Wizard w;
    w.sheet.PressNext();
    PassSourcePage(w);
    ASSERT_TRUE(w.NextUntil(wp::kWindow));
    // The kind chosen on the Window page decides at the next press.
    w.Project().windowKind = c.kind;
    EXPECT_EQ(w.NextPath(), c.path) << c.kind;
    EXPECT_EQ(w.sheet.WizardButtons(), wizbtn::kBack | wizbtn::kFinish);
    EXPECT_TRUE(w.sheet.Button(wizbtn::kNext)->isHidden());
    EXPECT_FALSE(w.sheet.Button(wizbtn::kFinish)->isHidden());
    std::vector<int> back(c.path.rbegin(), c.path.rend());
    back.insert(back.end(), {3, 2, 1, 0});
    EXPECT_EQ(w.BackPath(), back) << c.kind;
  }
}

TEST(NewWizardFrame, AnotherVersionLoopsBackToTheSourcePageWithoutTheLookPages) {
  Wizard w;
  w.sheet.PressNext();
  PassSourcePage(w);
  w.Version(0).answers.startMenuIconName = "Tool";
  ASSERT_TRUE(w.NextUntil(wp::kNextVersion));
  ASSERT_TRUE(w.sheet.DefineAnotherVersion());
  ASSERT_EQ(w.Project().versions.size(), 2u);
  EXPECT_EQ(w.Project().currentVersion, 1);
  EXPECT_EQ(w.Index(), wp::kSourceDir);
  EXPECT_EQ(w.Version(1).name, "版本 2");
  // A copy of the version before it, answers included; the page shows its folder.
  EXPECT_EQ(w.Version(1).sourceFolders, w.Version(0).sourceFolders);
  EXPECT_EQ(w.Version(1).answers.startMenuIconName, "Tool");
  EXPECT_EQ(w.Active().Controls().GetText(IDC_NEWWIZ_SOURCE), w.dir.str());
  EXPECT_EQ(w.sheet.WizardButtons(), wizbtn::kBack | wizbtn::kNext);

  std::vector<int> path = w.NextPath();
  EXPECT_EQ(std::vector<int>(path.begin(), path.begin() + 5), (std::vector<int>{1, 2, 3, 7, 8}));

  // Back on the second version's source page removes it and returns to the next-version page.
  ASSERT_TRUE(w.sheet.SetActivePage(wp::kSourceDir));
  w.sheet.PressBack();
  EXPECT_EQ(w.Project().versions.size(), 1u);
  EXPECT_EQ(w.Project().currentVersion, 0);
  EXPECT_EQ(w.Index(), wp::kNextVersion);
  // With the first version current, Back goes to the Welcome page and removes nothing.
  ASSERT_TRUE(w.sheet.SetActivePage(wp::kSourceDir));
  w.sheet.PressBack();
  EXPECT_EQ(w.Index(), wp::kWelcome);
  EXPECT_EQ(w.Project().versions.size(), 1u);
}

TEST(NewWizardFrame, SixteenVersionsAtMost) {
  Wizard w;
  for (int n = 2; n <= 16; ++n) {
    ASSERT_TRUE(w.sheet.SetActivePage(wp::kNextVersion));
    ASSERT_TRUE(w.sheet.DefineAnotherVersion()) << n;
  }
  ASSERT_EQ(w.Project().versions.size(), 16u);
  EXPECT_EQ(w.Version(15).name, "版本 16");
  ASSERT_TRUE(w.sheet.SetActivePage(wp::kNextVersion));
  EXPECT_FALSE(w.sheet.DefineAnotherVersion());
  EXPECT_EQ(w.Project().versions.size(), 16u);
  EXPECT_EQ(w.Project().currentVersion, 15);
  EXPECT_EQ(w.Index(), wp::kNextVersion);
  ASSERT_EQ(w.host.host.messages.size(), 1u);
  EXPECT_EQ(w.host.host.messages[0].text, "抱歉，你不能有多于 16 个不同的版本。");
}

TEST(NewWizardFrame, PagesEditTheVersionThatIsCurrentNow) {
  // Versions are added while the pages live (the vector of versions moves): every page looks the
  // current version up when it uses it.
  Wizard w;
  w.sheet.PressNext();
  PassSourcePage(w);
  w.Type(IDC_NEWWIZ_TITLE, "First");
  w.sheet.PressNext();
  for (int n = 2; n <= 9; ++n) {
    ASSERT_TRUE(w.sheet.SetActivePage(wp::kNextVersion));
    ASSERT_TRUE(w.sheet.DefineAnotherVersion());
  }
  const std::string other = (w.dir.path() / "other").string();
  std::filesystem::create_directories(other);
  w.Type(IDC_NEWWIZ_SOURCE, other);
  w.sheet.PressNext();
  ASSERT_EQ(w.Index(), wp::kTitle);
  EXPECT_EQ(w.Active().Controls().GetText(IDC_NEWWIZ_TITLE), "First");
  w.Type(IDC_NEWWIZ_TITLE, "Ninth");
  w.sheet.PressNext();
  w.Type(IDC_NEWWIZ_VERSION_NAME, "Pro");
  EXPECT_EQ(w.Version(8).productTitle, "Ninth");
  EXPECT_EQ(w.Version(8).name, "Pro");
  EXPECT_EQ(w.Version(8).sourceFolders, std::vector<std::string>{other + "/"});
  EXPECT_EQ(w.Version(0).productTitle, "First");
  EXPECT_EQ(w.Version(0).name, ResString(IDS_TEMPLATE_DEFAULT));
  EXPECT_EQ(w.Version(0).sourceFolders, std::vector<std::string>{w.dir.str()});
}

TEST(NewWizardFrame, TitleSynchronisation) {
  const struct {
    std::string background, dir, oldTitle, newTitle, wantBackground, wantDir;
    bool firstVersion = true;
  } cases[] = {
      // The defaults follow the title.
      {"我的产品", "#Program Files#\\我的产品", "我的产品", "Foo", "Foo", "#Program Files#\\Foo"},
      // Case does not matter; only the end of the directory is replaced.
      {"my tool", "D:\\Tools\\MY TOOL", "My Tool", "Bar", "Bar", "D:\\Tools\\Bar"},
      // What no longer holds the old title stays.
      {"Welcome", "C:\\Other", "我的产品", "Foo", "Welcome", "C:\\Other"},
      // The old title longer than the directory.
      {"", "C:\\A", "Longer title", "X", "", "C:\\A"},
      // After an empty old title the new one goes after a closing "\" only.
      {"", "C:\\Apps", "", "Foo", "Foo", "C:\\Apps"},
      {"Back", "C:\\Apps", "", "Foo", "Back", "C:\\Apps"},
      {"", "#Program Files#\\", "", "Bar", "Bar", "#Program Files#\\Bar"},
      // Multi-byte text: characters, not bytes, are replaced.
      {"x", "#Program Files#\\产品", "产品", "新产品", "x", "#Program Files#\\新产品"},
      // A later version's title leaves the project's background text alone.
      {"First", "#Program Files#\\First", "First", "Second", "First", "#Program Files#\\Second", false},
  };
  for (const auto& c : cases) {
    CDataArray project;
    project.backgroundText = c.background;
    CData version;
    version.installDir = c.dir;
    version.productTitle = c.newTitle;
    SyncTitle(project, version, c.oldTitle, c.firstVersion);
    EXPECT_EQ(project.backgroundText, c.wantBackground) << c.dir << " / " << c.oldTitle;
    EXPECT_EQ(version.installDir, c.wantDir) << c.dir << " / " << c.oldTitle;
  }
}

TEST(NewWizardFrame, TitlePageSynchronisesThePagesAlreadyShown) {
  Wizard w;
  w.sheet.PressNext();
  PassSourcePage(w);
  ASSERT_TRUE(w.NextUntil(wp::kInstallDir));
  EXPECT_EQ(w.Active().Controls().GetText(IDC_NEWWIZ_INSTALL_DIR), "#Program Files#\\我的产品");
  ASSERT_TRUE(w.sheet.SetActivePage(wp::kTitle));
  w.Type(IDC_NEWWIZ_TITLE, "Foo");
  w.sheet.PressNext();  // leaving the page stores the title
  EXPECT_EQ(w.Version(0).productTitle, "Foo");
  EXPECT_EQ(w.Version(0).installDir, "#Program Files#\\Foo");
  EXPECT_EQ(w.Project().backgroundText, "Foo");
  EXPECT_EQ(w.sheet.Page(wp::kInstallDir)->Controls().GetText(IDC_NEWWIZ_INSTALL_DIR), "#Program Files#\\Foo");
  EXPECT_EQ(w.sheet.Page(wp::kWindow)->Controls().GetText(IDC_NEWWIZ_BKGND_TEXT), "Foo");
}

TEST(NewWizardFrame, DoModalReportsFinishOrCancel) {
  {
    Wizard w;
    ScopedModalRunner runner([&w](QDialog&) {
      w.sheet.PressNext();
      PassSourcePage(w);
      EXPECT_TRUE(w.NextUntil(wp::kEnd));
      w.sheet.PressFinish();
      return int(QDialog::Accepted);
    });
    EXPECT_EQ(w.sheet.DoModal(), ID_WIZFINISH);
    EXPECT_TRUE(w.sheet.applyAnswers);
  }
  {
    Wizard w;
    ScopedModalRunner runner([&w](QDialog&) {
      w.sheet.PressNext();
      w.sheet.PressCancel();
      return int(QDialog::Rejected);
    });
    EXPECT_EQ(w.sheet.DoModal(), IDCANCEL);
  }
  {
    // Next while the page offers only Back does nothing; Finish only where offered.
    Wizard w;
    w.sheet.PressNext();
    w.Type(IDC_NEWWIZ_SOURCE, (w.dir.path() / "missing").string());
    EXPECT_EQ(w.sheet.WizardButtons(), wizbtn::kBack);
    w.sheet.PressNext();
    w.sheet.PressFinish();
    EXPECT_EQ(w.Index(), wp::kSourceDir);
    EXPECT_EQ(w.sheet.result(), 0);
  }
}

TEST(NewWizardFrame, EnterPressesTheOfferedButtonAndEscCancels) {
  auto key = [](QWidget& to, int k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(&to, &press);
  };
  {
    Wizard w;
    key(w.sheet, Qt::Key_Return);
    EXPECT_EQ(w.Index(), wp::kSourceDir);
    // Next is not offered without an existing folder: Enter stays.
    key(w.sheet, Qt::Key_Return);
    EXPECT_EQ(w.Index(), wp::kSourceDir);
    w.Type(IDC_NEWWIZ_SOURCE, w.dir.str());
    key(w.sheet, Qt::Key_Enter);
    EXPECT_EQ(w.Index(), wp::kTitle);
    ASSERT_TRUE(w.sheet.SetActivePage(wp::kEnd));
    key(w.sheet, Qt::Key_Return);
    EXPECT_TRUE(w.sheet.Finished());
    EXPECT_EQ(w.sheet.result(), int(QDialog::Accepted));
  }
  {
    Wizard w;
    key(w.sheet, Qt::Key_Escape);
    EXPECT_FALSE(w.sheet.Finished());
    EXPECT_EQ(w.sheet.result(), int(QDialog::Rejected));
    EXPECT_EQ(w.Index(), wp::kWelcome);
  }
}

TEST(NewWizardFrame, PreviewWritesTheTestInstallerOfTheWizardProject) {
  Wizard w;
  std::vector<std::string> started;
  ScopedTestRunStarter starter([&started](const std::string& path, std::string*) {
    started.push_back(path);
    return true;
  });
  w.sheet.PressNext();
  PassSourcePage(w);
  w.sheet.PressNext();
  ASSERT_EQ(w.Index(), wp::kVersionName);
  w.Click(IDC_NEWWIZ_PREVIEW);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], TheApp().testFile);
  EXPECT_GT(std::filesystem::file_size(TheApp().testFile), 0u);
  // Without a current version the preview does nothing.
  w.Project().currentVersion = 5;
  w.Click(IDC_NEWWIZ_PREVIEW);
  EXPECT_EQ(started.size(), 1u);
}

}  // namespace
}  // namespace kyp

namespace kyp {
namespace {

// Every page in the frame, as the user sees it (build/screens/newwizard_<index>.png).
TEST(NewWizardFrame, Screenshots) {
  wiztest::Wizard w;
  w.Project().windowKind = windowkind::kFullScreen;
  for (int i = 0; i < wizpage::kCount; ++i) {
    ASSERT_TRUE(w.sheet.SetActivePage(i));
    w.sheet.adjustSize();
    dialogtest::SaveScreen(w.sheet, QString("newwizard_%1").arg(i, 2, 10, QChar('0')));
  }
}

}  // namespace
}  // namespace kyp
