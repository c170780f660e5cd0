// The new-settings wizard: the answers of its eight pages -> the settings, the buttons each page
// offers (the folder validation above all), the title copied into the background title, the
// language list, the pattern controls by window style, the document taking the settings (or
// turning the wizard off), start-up asking for it, and the screens of the eight pages.
#include "patch/app/newwizard.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <filesystem>

#include "common/fileutil.h"
#include "common/ui/instdirsrc.h"
#include "fennick_testutil.h"
#include "patch/app/app.h"
#include "patch/app/document.h"
#include "patch/app/mainframe.h"
#include "patch/app/prefsdlg.h"
#include "patch/app/sheet.h"
#include "patch/app/view.h"
#include "platform/drives.h"
#include "platform/launcher.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "realinput.h"
#include "resources/fennick/resource.h"
#include "scopedenv.h"

namespace kyp::fennick {
namespace {

namespace fs = std::filesystem;
using W = CWizSheet;

class NewWizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::App();
    root = dir.str();
    for (const char* d : {"old", "new", "templ/Templ"}) fs::create_directories(root + d);
  }
  // A click on the wizard's button; false when the button is not offered (hidden or grey).
  static bool ClickButton(W& wizard, int button) {
    QPushButton* b = wizard.Button(button);
    if (!b || !b->isVisible() || !b->isEnabled()) return false;
    kyptest::Click(b);
    return true;
  }
  kyptest::ScratchDir dir;
  kyptest::ScopedEnv xdgData{"XDG_DATA_HOME", dir / "xdg"};
  std::string root;
  test::ScratchProfile profile;
  ScopedProgramDirForTemplates templates{dir / "templ"};
};

// The page answers -> settings table, walking the wizard as a user does.
TEST_F(NewWizardTest, AnswersBecomeTheSettings) {
  W wizard;
  wizard.CreatePages();
  ASSERT_EQ(wizard.PageCount(), 8);
  std::vector<uint32_t> ids;
  for (int i = 0; i < wizard.PageCount(); ++i) ids.push_back(wizard.Page(i)->GetIDD());
  EXPECT_EQ(ids, (std::vector<uint32_t>{142, 143, 144, 167, 145, 146, 150, 152}));
  ASSERT_TRUE(kyptest::ShowActive(&wizard));
  EXPECT_EQ(wizard.WizardButtons(), W::kNext);
  EXPECT_FALSE(ClickButton(wizard, W::kBack));
  ASSERT_TRUE(ClickButton(wizard, W::kNext));

  CWizPage* dirs = wizard.ActivePage();
  EXPECT_EQ(wizard.WizardButtons(), W::kBack);
  test::TypeInto(dirs->Controls(), IDC_WIZ_OLD_DIR, root + "old");
  test::TypeInto(dirs->Controls(), IDC_WIZ_NEW_DIR, root + "new");
  dirs->Click(IDC_FILES_SUBDIRS);
  EXPECT_EQ(wizard.WizardButtons(), W::kBack | W::kNext);
  ASSERT_TRUE(ClickButton(wizard, W::kNext));

  CWizPage* title = wizard.ActivePage();
  EXPECT_EQ(title->GetIDD(), uint32_t(IDD_WIZ_TITLE));
  EXPECT_EQ(wizard.WizardButtons(), W::kBack | W::kNext);
  test::TypeInto(title->Controls(), IDC_WIZ_PRODUCT_TITLE, "Fennick Demo");
  ASSERT_TRUE(ClickButton(wizard, W::kNext));

  CWizPage* info = wizard.ActivePage();
  test::TypeInto(info->Controls(), IDC_WIZ_INFO_TEXT, "First line\nSecond line");
  ASSERT_TRUE(ClickButton(wizard, W::kNext));

  CWizPage* window = wizard.ActivePage();
  // The background title followed the product title.
  EXPECT_EQ(window->Controls().GetText(IDC_OPT_BACKGROUND_TITLE), "Fennick Demo");
  window->Click(IDC_OPT_STYLE_SMALL);
  ASSERT_TRUE(ClickButton(wizard, W::kNext));

  CWizPage* bitmaps = wizard.ActivePage();
  test::TypeInto(bitmaps->Controls(), IDC_OPT_WIZARD_BITMAP, root + "side.bmp");
  ASSERT_TRUE(ClickButton(wizard, W::kNext));

  CWizPage* install = wizard.ActivePage();
  {
    ScopedModalRunner runner([](QDialog& d) {
      if (auto* reg = dynamic_cast<ui::CRegSourceDlg*>(&d)) {
        reg->Initialize();
        EXPECT_TRUE(kyptest::ShowActive(reg));
        auto* roots = reg->Controls().ItemAs<QComboBox>(IDC_SRC_REG_ROOT);
        EXPECT_EQ(roots->count(), 4);
        EXPECT_EQ(roots->currentIndex(), 0);
        kyptest::ChooseWithArrows(roots, 2);
        kyptest::TypeIntoField(reg->Controls().Item(IDC_SRC_REG_KEY), "Software\\Demo");
        kyptest::TypeIntoField(reg->Controls().Item(IDC_SRC_REG_VALUE), "Path");
        kyptest::Click(reg->Controls().Item(IDOK));
      } else if (auto* ini = dynamic_cast<ui::CIniSourceDlg*>(&d)) {
        ini->Initialize();
        EXPECT_TRUE(kyptest::ShowActive(ini));
        kyptest::TypeIntoField(ini->Controls().Item(IDC_SRC_INI_FILE), "demo");
        kyptest::TypeIntoField(ini->Controls().Item(IDC_SRC_INI_SECTION), "Setup");
        kyptest::TypeIntoField(ini->Controls().Item(IDC_SRC_INI_ENTRY), "Dir");
        kyptest::Click(ini->Controls().Item(IDOK));
      }
      return d.result();
    });
    kyptest::Click(install->Controls().Item(IDC_WIZ_REGISTRY));
    kyptest::Click(install->Controls().Item(IDC_WIZ_INI));
  }
  // Typed while another window is the active one and left with a click on Next: no focus-out
  // reaches the field, and leaving the page stores it all the same.
  {
    QWidget elsewhere;
    ASSERT_TRUE(kyptest::ShowActive(&elsewhere));
    QWidget* dir = install->Controls().Item(IDC_WIZ_INSTALL_DIR);
    QTest::keyClick(dir, Qt::Key_A, Qt::ControlModifier);
    kyptest::Type(dir, "#Program Files#\\Demo");
    QTest::mouseClick(wizard.Button(W::kNext), Qt::LeftButton);
  }

  CWizPage* end = wizard.ActivePage();
  ASSERT_EQ(end->GetIDD(), uint32_t(IDD_WIZ_END));
  EXPECT_EQ(wizard.WizardButtons(), W::kBack | W::kFinish);
  EXPECT_FALSE(ClickButton(wizard, W::kNext));
  ASSERT_TRUE(ClickButton(wizard, W::kFinish));
  EXPECT_EQ(wizard.result(), QDialog::Accepted);

  const CPatchData& s = *wizard.Settings();
  EXPECT_EQ(s.oldDirs, (std::vector<std::string>{root + "old/"}));
  EXPECT_EQ(s.newDir, root + "new/");
  EXPECT_EQ(s.includeSubdirs, 0u);
  EXPECT_EQ(s.productTitle, "Fennick Demo");
  EXPECT_EQ(s.backgroundTitle, "Fennick Demo");
  EXPECT_EQ(s.texts[CPatchData::kInformation][1], "First line\nSecond line");
  EXPECT_EQ(s.windowStyle, 0u);
  EXPECT_EQ(s.wizardBitmap, root + "side.bmp");
  EXPECT_EQ(s.installDir, "#Program Files#\\Demo");
  EXPECT_EQ(s.regRoot, uint32_t(CPatchData::kLocalMachine));
  EXPECT_EQ(s.regKey, "Software\\Demo");
  EXPECT_EQ(s.regValue, "Path");
  EXPECT_EQ(s.iniFile, "demo.ini");
  EXPECT_EQ(s.iniSection, "Setup");
  EXPECT_EQ(s.iniEntry, "Dir");
  EXPECT_EQ(s.buildAfterOpen, 1u);
  EXPECT_EQ(wizard.useWizard, 1);
  // What the wizard does not ask keeps its default.
  const CPatchData defaults;
  EXPECT_EQ(s.titleFont, defaults.titleFont);
  EXPECT_EQ(s.texts[CPatchData::kWelcome], defaults.texts[CPatchData::kWelcome]);
}

// Next is offered only while both folders are given and exist; folders get their trailing '/'.
// Text typed on the information page and left with a click on Next that takes no focus away from
// the text (another window is the active one, so no focus-out reaches the page) is stored: leaving
// the page takes the field as losing the focus would.
TEST_F(NewWizardTest, InformationTypedAndLeftWithNextIsStored) {
  W wizard;
  wizard.CreatePages();
  wizard.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
  ASSERT_TRUE(wizard.PressButton(W::kNext));
  test::TypeInto(wizard.ActivePage()->Controls(), IDC_WIZ_OLD_DIR, root + "old");
  test::TypeInto(wizard.ActivePage()->Controls(), IDC_WIZ_NEW_DIR, root + "new");
  ASSERT_TRUE(wizard.PressButton(W::kNext));
  test::TypeInto(wizard.ActivePage()->Controls(), IDC_WIZ_PRODUCT_TITLE, "Demo");
  ASSERT_TRUE(wizard.PressButton(W::kNext));
  CWizPage* info = wizard.ActivePage();
  ASSERT_EQ(info->GetIDD(), uint32_t(IDD_WIZ_INFO));
  QWidget* text = info->Controls().Item(IDC_WIZ_INFO_TEXT);
  // Another window is the active one: the click on Next below moves no focus out of the text.
  QWidget elsewhere;
  elsewhere.show();
  elsewhere.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
  QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(text, "News");
  QTest::keyClick(text, Qt::Key_Return);
  QTest::keyClicks(text, "more");
  QTest::mouseClick(wizard.Button(W::kNext), Qt::LeftButton);
  ASSERT_NE(wizard.ActivePage(), info) << "Next was clicked";
  EXPECT_EQ(wizard.Settings()->texts[CPatchData::kInformation][1], "News\nmore");
  wizard.hide();
}

TEST_F(NewWizardTest, DirectoriesPageValidation) {
  const std::string old = root + "old", fresh = root + "new", missing = root + "missing";
  kyptest::WriteFile(root + "file", "a file, not a folder");
  struct Row {
    std::string oldDir, newDir;
    int buttons;
  };
  const Row rows[] = {
      {"", "", W::kBack},
      {"", fresh, W::kBack},  // the new folder alone is not enough
      {old, fresh, W::kBack | W::kNext},
      {old + "/", fresh + "/", W::kBack | W::kNext},
      {missing, fresh, W::kBack},
      {old, missing, W::kBack},
      {old, "", W::kBack},
      {root + "file", fresh, W::kBack},
  };
  for (const Row& r : rows) {
    W wizard;
    wizard.CreatePages();
    wizard.PressButton(W::kNext);
    CWizPage* page = wizard.ActivePage();
    test::TypeInto(page->Controls(), IDC_WIZ_OLD_DIR, r.oldDir);
    test::TypeInto(page->Controls(), IDC_WIZ_NEW_DIR, r.newDir);
    EXPECT_EQ(wizard.WizardButtons(), r.buttons) << r.oldDir << " | " << r.newDir;
    const CPatchData& s = *wizard.Settings();
    if (!r.newDir.empty()) {
      EXPECT_EQ(s.newDir, hostpath::WithSlash(r.newDir));
    }
    if (!r.oldDir.empty()) {
      EXPECT_EQ(s.oldDirs, std::vector<std::string>{hostpath::WithSlash(r.oldDir)});
    } else {
      EXPECT_TRUE(s.oldDirs.empty());
    }
  }

  // The folder pickers fill the edits and validate the choice; coming back revalidates.
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts scoped(&prompts);
  W wizard;
  wizard.CreatePages();
  wizard.PressButton(W::kNext);
  CWizPage* page = wizard.ActivePage();
  prompts.paths = {fresh, old};
  page->Click(IDC_WIZ_NEW_DIR_BROWSE);
  EXPECT_EQ(wizard.WizardButtons(), W::kBack);
  page->Click(IDC_WIZ_OLD_DIR_BROWSE);
  EXPECT_EQ(page->Controls().GetText(IDC_WIZ_OLD_DIR), old + "/");
  EXPECT_EQ(wizard.WizardButtons(), W::kBack | W::kNext);
  ASSERT_TRUE(wizard.PressButton(W::kNext));
  ASSERT_TRUE(wizard.PressButton(W::kBack));
  EXPECT_EQ(wizard.WizardButtons(), W::kBack | W::kNext);
  fs::remove_all(fresh);
  ASSERT_TRUE(wizard.PressButton(W::kBack));
  ASSERT_TRUE(wizard.PressButton(W::kNext));
  EXPECT_EQ(wizard.WizardButtons(), W::kBack);
}

TEST_F(NewWizardTest, WelcomeStopBoxTitleCopyPatternAndInformationPreview) {
  W wizard;
  wizard.CreatePages();
  CWizPage* welcome = wizard.ActivePage();
  welcome->Click(IDC_WIZ_STOP);
  EXPECT_EQ(wizard.useWizard, 0);
  EXPECT_EQ(wizard.WizardButtons(), W::kFinish);
  welcome->Click(IDC_WIZ_STOP);
  EXPECT_EQ(wizard.useWizard, 1);
  EXPECT_EQ(wizard.WizardButtons(), W::kNext);

  // Walk to the title page through real folders.
  wizard.PressButton(W::kNext);
  test::TypeInto(wizard.ActivePage()->Controls(), IDC_WIZ_OLD_DIR, root + "old");
  test::TypeInto(wizard.ActivePage()->Controls(), IDC_WIZ_NEW_DIR, root + "new");
  wizard.PressButton(W::kNext);
  CWizPage* title = wizard.ActivePage();
  test::TypeInto(title->Controls(), IDC_WIZ_PRODUCT_TITLE, "One");
  EXPECT_EQ(wizard.Settings()->backgroundTitle, "One");
  wizard.PressButton(W::kNext);
  // The information page's preview needs a text that is more than white space.
  CWizPage* info = wizard.ActivePage();
  EXPECT_FALSE(info->Controls().Item(IDC_WIZ_PREVIEW)->isEnabled());
  test::TypeInto(info->Controls(), IDC_WIZ_INFO_TEXT, " \n\t");
  EXPECT_FALSE(info->Controls().Item(IDC_WIZ_PREVIEW)->isEnabled());
  test::TypeInto(info->Controls(), IDC_WIZ_INFO_TEXT, " x ");
  EXPECT_TRUE(info->Controls().Item(IDC_WIZ_PREVIEW)->isEnabled());
  wizard.PressButton(W::kNext);
  CWizPage* window = wizard.ActivePage();
  EXPECT_EQ(window->Controls().GetText(IDC_OPT_BACKGROUND_TITLE), "One");
  EXPECT_TRUE(window->Controls().Item(IDC_OPT_BACKGROUND_TITLE)->isEnabled());
  // Once edited by hand, the background title no longer follows.
  test::TypeInto(window->Controls(), IDC_OPT_BACKGROUND_TITLE, "Own background");
  wizard.PressButton(W::kBack);
  wizard.PressButton(W::kBack);
  test::TypeInto(title->Controls(), IDC_WIZ_PRODUCT_TITLE, "Two");
  EXPECT_EQ(wizard.Settings()->backgroundTitle, "Own background");
  wizard.PressButton(W::kNext);
  wizard.PressButton(W::kNext);
  EXPECT_EQ(window->Controls().GetText(IDC_OPT_BACKGROUND_TITLE), "Own background");

  // The pattern controls show for the full-screen style only.
  auto patternShown = [&](CWizPage* page) {
    bool all = true, none = true;
    for (int id : {IDC_WIZ_PATTERN_LABEL, IDC_OPT_PATTERN, IDC_OPT_PATTERN_BROWSE}) {
      const bool shown = !page->Controls().Item(id)->isHidden();
      all = all && shown;
      none = none && !shown;
    }
    return all ? 1 : none ? 0 : -1;
  };
  wizard.PressButton(W::kNext);
  EXPECT_EQ(patternShown(wizard.ActivePage()), 1);
  wizard.PressButton(W::kBack);
  window->Click(IDC_OPT_STYLE_SMALL);
  EXPECT_FALSE(window->Controls().Item(IDC_OPT_BACKGROUND_TITLE)->isEnabled());
  wizard.PressButton(W::kNext);
  EXPECT_EQ(patternShown(wizard.ActivePage()), 0);

  // "Do not build" on the last page.
  wizard.PressButton(W::kNext);
  wizard.PressButton(W::kNext);
  wizard.ActivePage()->Click(IDC_WIZ_NO_BUILD);
  ASSERT_TRUE(wizard.PressButton(W::kFinish));
  EXPECT_EQ(wizard.Settings()->buildAfterOpen, 0u);
}

// The language list: each text file of the templates folder once, plus the built-in language,
// which is selected; choosing a language reads its file over the default texts.
TEST_F(NewWizardTest, LanguagesComeFromTheTemplatesFolder) {
  const std::string templ = GetTemplatesDir();
  CPatchData english;
  english.texts[CPatchData::kWelcome][1] = "Welcome to #title";
  english.WriteWizardTextFile(templ + "English.txt");
  CPatchData german;
  german.texts[CPatchData::kWelcome][1] = "Willkommen";
  german.WriteWizardTextFile(templ + "Deutsch.TXT");
  kyptest::WriteFile(templ + "中文.txt", "");  // the built-in name is listed once
  kyptest::WriteFile(templ + "notes.doc", "");
  fs::create_directories(templ + "folder.txt");
  W wizard;
  wizard.CreatePages();
  wizard.PressButton(W::kNext);
  test::TypeInto(wizard.ActivePage()->Controls(), IDC_WIZ_OLD_DIR, root + "old");
  test::TypeInto(wizard.ActivePage()->Controls(), IDC_WIZ_NEW_DIR, root + "new");
  wizard.PressButton(W::kNext);
  CWizPage* page = wizard.ActivePage();
  auto* list = page->Controls().ItemAs<QComboBox>(IDC_WIZ_LANGUAGE);
  ASSERT_NE(list, nullptr);
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
  items.sort();
  EXPECT_EQ(items, (QStringList{"Deutsch", "English", QString::fromUtf8("中文")}));
  EXPECT_EQ(list->currentText(), QString::fromUtf8("中文"));

  auto choose = [list](const QString& language) { kyptest::ChooseWithArrows(list, list->findText(language)); };
  choose("English");
  EXPECT_EQ(wizard.Settings()->texts[CPatchData::kWelcome][1], "Welcome to #title");
  // Back to the built-in language: the defaults again.
  choose(QString::fromUtf8("中文"));
  EXPECT_EQ(list->currentText(), QString::fromUtf8("中文"));
  EXPECT_EQ(wizard.Settings()->texts, CPatchData().texts);
}

// Each page's Preview writes the test patch of the wizard's settings (its edits stored first) and
// starts the applier's wizard at the page the page is about.
TEST_F(NewWizardTest, PreviewsStartTheAppliersWizardAtTheirPage) {
  const std::string runner = Launcher::Instance().Runner();
  Launcher::Instance().SetRunner("true");  // stands in for the Windows program runner
  W wizard;
  wizard.testFile = root + "test.exe";
  kyptest::WriteFile(wizard.testFile, "");
  wizard.CreatePages();
  ASSERT_TRUE(kyptest::ShowActive(&wizard));
  const std::pair<uint32_t, int> rows[] = {
      {IDD_WIZ_TITLE, 0}, {IDD_WIZ_INFO, 1}, {IDD_WIZ_WINDOW, 0}, {IDD_WIZ_BITMAP, 0}, {IDD_WIZ_INSTALL_DIR, 2}};
  for (const auto& [idd, start] : rows) {
    int index = 0;
    while (wizard.Page(index)->GetIDD() != idd) ++index;
    wizard.SetActivePage(index);
    CWizPage* page = wizard.ActivePage();
    if (idd == IDD_WIZ_INFO) test::TypeInto(page->Controls(), IDC_WIZ_INFO_TEXT, "News");
    if (idd == IDD_WIZ_TITLE)
      kyptest::TypeIntoField(page->Controls().Item(IDC_WIZ_PRODUCT_TITLE), "Typed, focus kept", false);
    page->Click(IDC_WIZ_PREVIEW);
    for (int i = 0; i < 500 && Launcher::Instance().IsRunning(wizard.testFile); ++i) QThread::msleep(10);
    const std::string bytes = kyptest::ReadFile(wizard.testFile);
    const std::string tail =
        std::string("\x43\x12\0\0\x02\0\0\0", 8) + char(start) + std::string("\0\x7F\x7F\0\0\0\0\0\0", 9);
    ASSERT_GE(bytes.size(), tail.size()) << idd;
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail) << idd;
  }
  EXPECT_EQ(wizard.Settings()->productTitle, "Typed, focus kept");
  Launcher::Instance().SetRunner(runner);
}

class NewWizardAppTest : public NewWizardTest {
 protected:
  // Drives the wizard the document runs: `script` answers it (and any dialog it opens).
  static ModalRunner Answer(std::function<void(W&)> script) {
    return [script](QDialog& d) {
      if (auto* w = dynamic_cast<W*>(&d)) script(*w);
      return d.result();
    };
  }
};

TEST_F(NewWizardAppTest, DocumentTakesTheSettingsOrTurnsTheWizardOff) {
  test::MakeVersions(root);
  CFennickApp app(&profile.Get());
  ASSERT_TRUE(app.InitInstance({}));
  // Started without a file while the preference is on: File > New comes again with the window.
  EXPECT_TRUE(app.NewWizardPending());
  app.Frame()->resize(900, 620);
  app.Frame()->show();
  QApplication::processEvents();
  ui::CommandTable& commands = app.Frame()->Commands();

  // Cancel: nothing changes.
  {
    ScopedModalRunner runner(Answer([](W& w) { w.reject(); }));
    ASSERT_TRUE(commands.Execute(ID_FILE_NEW));
  }
  EXPECT_FALSE(app.Doc()->IsModified());
  EXPECT_TRUE(app.Doc()->Data()->newDir.empty());

  // Finish without building: the settings are the wizard's, the Files page compares them.
  {
    ScopedModalRunner runner(Answer([&](W& w) {
      w.PressButton(W::kNext);
      test::TypeInto(w.ActivePage()->Controls(), IDC_WIZ_OLD_DIR, root + "old1");
      test::TypeInto(w.ActivePage()->Controls(), IDC_WIZ_NEW_DIR, root + "new");
      for (int i = 0; i < 6; ++i) w.PressButton(W::kNext);
      w.ActivePage()->Click(IDC_WIZ_NO_BUILD);
      w.PressButton(W::kFinish);
    }));
    ASSERT_TRUE(commands.Execute(ID_FILE_NEW));
  }
  EXPECT_TRUE(app.Doc()->IsModified());
  EXPECT_EQ(app.Doc()->Data()->newDir, root + "new/");
  EXPECT_EQ(app.Doc()->Data()->oldDirs, std::vector<std::string>{root + "old1/"});
  EXPECT_EQ(app.View()->Sheet()->currentIndex(), 0);
  auto* files = app.View()->Sheet()->Page(IDD_FILES_PAGE)->Controls().ItemAs<QTreeWidget>(IDC_FILES_LIST);
  EXPECT_EQ(files->topLevelItemCount(), 4);

  // The stop box: the preference goes off, the new settings stay empty, no wizard comes again.
  app.Doc()->SetModifiedFlag(false);
  {
    ScopedModalRunner runner(Answer([](W& w) {
      w.ActivePage()->Click(IDC_WIZ_STOP);
      w.PressButton(W::kFinish);
    }));
    ASSERT_TRUE(commands.Execute(ID_FILE_NEW));
  }
  EXPECT_EQ(GeneralSettings().GetInt(kPrefWizard), 0);
  EXPECT_TRUE(app.Doc()->Data()->newDir.empty());
  EXPECT_FALSE(app.Doc()->IsModified());
  int runs = 0;
  {
    ScopedModalRunner runner([&](QDialog& d) {
      ++runs;
      return d.result();
    });
    ASSERT_TRUE(commands.Execute(ID_FILE_NEW));
  }
  EXPECT_EQ(runs, 0);
  app.ExitInstance(0);
}

TEST_F(NewWizardTest, EightPagesOnScreen) {
  W wizard;
  wizard.CreatePages();
  wizard.show();
  for (int i = 0; i < wizard.PageCount(); ++i) {
    if (i == 1) {
      test::TypeInto(wizard.ActivePage()->Controls(), IDC_WIZ_OLD_DIR, root + "old");
      test::TypeInto(wizard.ActivePage()->Controls(), IDC_WIZ_NEW_DIR, root + "new");
    }
    QApplication::processEvents();
    // The banner is there on every page.
    EXPECT_TRUE(wizard.ActivePage()->Banner().Error().empty());
    test::SaveScreen(wizard, QString("wizard-%1").arg(i));
    if (wizard.ActivePage()->GetIDD() == IDD_WIZ_WINDOW) {
      // The two style previews: a desktop with a task bar, and a blue gradient with two marks.
      CWizPage* page = wizard.ActivePage();
      const QImage shot = page->grab().toImage();
      const QColor light = page->palette().color(QPalette::Light).rgb(),
                   face = page->palette().color(QPalette::Button).rgb(),
                   shadow = page->palette().color(QPalette::Dark).rgb();
      const QRect small = page->Controls().Item(IDC_WIZ_SMALL_PREVIEW)->geometry();
      EXPECT_EQ(shot.pixelColor(small.left() + 1, small.top() + 1), QColor(0x3A, 0x6E, 0xA5));
      EXPECT_EQ(shot.pixelColor(small.left() + 1, small.bottom() - 5), light);
      EXPECT_EQ(shot.pixelColor(small.left() + 1, small.bottom() - 2), face);
      // The sunken frame: shadow at the top, highlight at the bottom.
      EXPECT_EQ(shot.pixelColor(small.left() + 3, small.top()), shadow);
      EXPECT_EQ(shot.pixelColor(small.left() + 3, small.bottom()), light);
      const QRect full = page->Controls().Item(IDC_WIZ_FULL_PREVIEW)->geometry();
      const int h = full.height();
      for (int line : {1, h / 2, h - 2})
        EXPECT_EQ(shot.pixelColor(full.left() + 1, full.top() + line), QColor(0, 0, 255 - 255 * line / h)) << line;
      EXPECT_EQ(shot.pixelColor(full.left() + 6, full.top() + 4), light);
      EXPECT_EQ(shot.pixelColor(full.left() + 17, full.top() + 5), light);
      EXPECT_EQ(shot.pixelColor(full.left() + 11, full.top() + 4), QColor(0, 0, 255 - 255 * 4 / h));
      // The window picture sits in the middle.
      EXPECT_NE(shot.pixelColor(full.center()), QColor(0, 0, 255 - 255 * (full.center().y() - full.top()) / h));
    }
    if (i + 1 < wizard.PageCount()) {
      ASSERT_TRUE(wizard.PressButton(W::kNext)) << i;
    }
  }
  wizard.reject();
}

}  // namespace
}  // namespace kyp::fennick
