// The wizard options page: what it shows for the settings, which controls each window style
// enables, how each edit is stored (case rules, the INI extension), the flags, the directory
// macros, the icon preview, the pickers and the preview at the install-directory page.
#include "patch/app/optionspage.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <filesystem>

#include "fennick_testutil.h"
#include "patch/app/app.h"
#include "patch/app/document.h"
#include "patch/app/mainframe.h"
#include "patch/app/sheet.h"
#include "patch/app/view.h"
#include "platform/launcher.h"
#include "platform/ui/prompts.h"
#include "realinput.h"
#include "resources/fennick/resource.h"
#include "scopedenv.h"

namespace kyp::fennick {
namespace {

namespace fs = std::filesystem;

class OptionsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::App();
    root = dir.str();
  }
  // Opens settings saved from `settings` and shows the options page.
  COptionsPage* Open(CFennickApp& app, const CPatchData& settings) {
    test::SaveSettings(settings, root + "o.fns");
    EXPECT_TRUE(app.InitInstance({root + "o.fns"}));
    app.Frame()->resize(900, 620);
    EXPECT_TRUE(kyptest::ShowActive(app.Frame()));
    auto* page = static_cast<COptionsPage*>(app.View()->Sheet()->Page(IDD_OPTIONS_PAGE));
    app.View()->Sheet()->setCurrentWidget(page);
    QApplication::processEvents();
    return page;
  }
  kyptest::ScratchDir dir;
  kyptest::ScopedEnv xdgData{"XDG_DATA_HOME", dir / "xdg"};
  std::string root;
  test::ScratchProfile profile;
};

TEST_F(OptionsPageTest, ShowsTheSettingsAndEnablesByWindowStyle) {
  CPatchData s;
  s.windowStyle = 0;
  s.wizardBitmap = "/pics/side.bmp";
  s.backgroundPattern = "/pics/tile.bmp";
  s.backgroundTitle = "Title";
  s.installDir = "#Program Files#\\App";
  s.regRoot = CPatchData::kLocalMachine;
  s.regKey = "Software\\App";
  s.regValue = "Path";
  s.iniFile = "app.ini";
  s.iniSection = "Setup";
  s.iniEntry = "Dir";
  s.flags = CPatchData::kFlagAsInvoker | CPatchData::kFlagInstallDirReadOnly;
  CFennickApp app(&profile.Get());
  COptionsPage* page = Open(app, s);
  ui::ControlMap& c = page->Controls();
  EXPECT_EQ(c.GetCheck(IDC_OPT_STYLE_SMALL), 1);
  EXPECT_EQ(c.GetCheck(IDC_OPT_STYLE_FULL), 0);
  const std::pair<int, std::string> shown[] = {{IDC_OPT_WIZARD_BITMAP, "/pics/side.bmp"},
                                               {IDC_OPT_PATTERN, "/pics/tile.bmp"},
                                               {IDC_OPT_BACKGROUND_TITLE, "Title"},
                                               {IDC_OPT_FONT_NAME, "Arial"},
                                               {IDC_OPT_INSTALL_DIR, "#Program Files#\\App"},
                                               {IDC_OPT_REG_KEY, "Software\\App"},
                                               {IDC_OPT_REG_VALUE, "Path"},
                                               {IDC_OPT_INI_FILE, "app.ini"},
                                               {IDC_OPT_INI_SECTION, "Setup"},
                                               {IDC_OPT_INI_ENTRY, "Dir"}};
  for (const auto& [id, text] : shown) EXPECT_EQ(c.GetText(id), text) << id;
  auto* roots = c.ItemAs<QComboBox>(IDC_OPT_REG_ROOT);
  ASSERT_EQ(roots->count(), 4);
  EXPECT_EQ(roots->itemText(3), "HKEY_USERS");
  EXPECT_EQ(roots->currentIndex(), 2);
  EXPECT_EQ(c.GetCheck(IDC_OPT_AS_ADMIN), 0);
  EXPECT_EQ(c.GetCheck(IDC_OPT_DIR_READONLY), 1);
  EXPECT_FALSE(app.Doc()->IsModified());

  // Small style: pattern, title and font name are off; the font button keeps its state.
  auto enabled = [&](int id) { return c.Item(id)->isEnabled(); };
  EXPECT_FALSE(enabled(IDC_OPT_PATTERN));
  EXPECT_FALSE(enabled(IDC_OPT_BACKGROUND_TITLE));
  EXPECT_FALSE(enabled(IDC_OPT_FONT_NAME));
  EXPECT_TRUE(enabled(IDC_OPT_FONT_BROWSE));
  // Either radio sets all four together.
  kyptest::Click(page->Controls().Item(IDC_OPT_STYLE_FULL));
  EXPECT_EQ(app.Doc()->Data()->windowStyle, 1u);
  for (int id : {IDC_OPT_PATTERN, IDC_OPT_BACKGROUND_TITLE, IDC_OPT_FONT_NAME, IDC_OPT_FONT_BROWSE})
    EXPECT_TRUE(enabled(id)) << id;
  EXPECT_TRUE(app.Doc()->IsModified());
  kyptest::Click(page->Controls().Item(IDC_OPT_STYLE_SMALL));
  EXPECT_EQ(app.Doc()->Data()->windowStyle, 0u);
  for (int id : {IDC_OPT_PATTERN, IDC_OPT_BACKGROUND_TITLE, IDC_OPT_FONT_NAME, IDC_OPT_FONT_BROWSE})
    EXPECT_FALSE(enabled(id)) << id;

  // The two check boxes and their flag bits (the first inverted).
  kyptest::Click(page->Controls().Item(IDC_OPT_AS_ADMIN));
  EXPECT_EQ(app.Doc()->Data()->flags, CPatchData::kFlagInstallDirReadOnly);
  kyptest::Click(page->Controls().Item(IDC_OPT_DIR_READONLY));
  EXPECT_EQ(app.Doc()->Data()->flags, 0u);
  kyptest::Click(page->Controls().Item(IDC_OPT_AS_ADMIN));
  EXPECT_EQ(app.Doc()->Data()->flags, CPatchData::kFlagAsInvoker);

  // The registry root follows the list.
  QTest::keyClick(roots, Qt::Key_Up);
  EXPECT_EQ(app.Doc()->Data()->regRoot, 1u);
  test::SaveScreen(*app.Frame(), "options-page");
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}

TEST_F(OptionsPageTest, EditsAreStoredByTheirCaseRules) {
  CPatchData s;
  s.backgroundTitle = "My Title";
  s.installDir = "C:\\Apps\\Mine";
  s.regKey = "Software\\Mine";
  s.iniFile = "old.ini";
  CFennickApp app(&profile.Get());
  COptionsPage* page = Open(app, s);
  ui::ControlMap& c = page->Controls();
  CPatchData* d = app.Doc()->Data();
  struct Row {
    int id;
    std::string typed;
    std::string CPatchData::*field;
    std::string stored;  // the field afterwards
    std::string shown;   // the edit afterwards
    bool modified;
  };
  const Row rows[] = {
      // Letter case alone is no change for titles and paths...
      {IDC_OPT_BACKGROUND_TITLE, "MY TITLE", &CPatchData::backgroundTitle, "My Title", "MY TITLE", false},
      {IDC_OPT_INSTALL_DIR, "c:\\apps\\MINE", &CPatchData::installDir, "C:\\Apps\\Mine", "c:\\apps\\MINE", false},
      // ...but it is for registry and INI names.
      {IDC_OPT_REG_KEY, "SOFTWARE\\Mine", &CPatchData::regKey, "SOFTWARE\\Mine", "SOFTWARE\\Mine", true},
      {IDC_OPT_REG_VALUE, "InstallPath", &CPatchData::regValue, "InstallPath", "InstallPath", true},
      // An INI file without a dot gets ".ini"; a dot anywhere keeps the name as typed.
      {IDC_OPT_INI_FILE, "setup", &CPatchData::iniFile, "setup.ini", "setup.ini", true},
      {IDC_OPT_INI_FILE, "my.dir\\setup", &CPatchData::iniFile, "my.dir\\setup", "my.dir\\setup", true},
      {IDC_OPT_INI_FILE, "", &CPatchData::iniFile, "", "", true},
      {IDC_OPT_INI_SECTION, "Paths", &CPatchData::iniSection, "Paths", "Paths", true},
      {IDC_OPT_INI_ENTRY, "Home", &CPatchData::iniEntry, "Home", "Home", true},
      {IDC_OPT_WIZARD_BITMAP, "/p/side.bmp", &CPatchData::wizardBitmap, "/p/side.bmp", "/p/side.bmp", true},
      {IDC_OPT_PATTERN, "/p/tile.bmp", &CPatchData::backgroundPattern, "/p/tile.bmp", "/p/tile.bmp", true},
  };
  for (const Row& r : rows) {
    app.Doc()->SetModifiedFlag(false);
    // Pasted over the old text: one change, as the rows mean it (typed key by key, each key is
    // a change of its own).
    kyptest::PasteIntoField(c.Item(r.id), QString::fromStdString(r.typed));
    EXPECT_EQ(d->*r.field, r.stored) << r.typed;
    EXPECT_EQ(c.GetText(r.id), r.shown) << r.typed;
    EXPECT_EQ(app.Doc()->IsModified(), r.modified) << r.typed;
  }
  // A text is kept as typed even before the focus leaves, so a save right away has it.
  kyptest::TypeIntoField(c.Item(IDC_OPT_INI_ENTRY), "Typed", false);
  EXPECT_EQ(d->iniEntry, "Typed");
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}

TEST_F(OptionsPageTest, MacrosPickersAndIconPreview) {
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts scoped(&prompts);
  CPatchData s;
  s.installDir = "";
  CFennickApp app(&profile.Get());
  COptionsPage* page = Open(app, s);
  ui::ControlMap& c = page->Controls();
  CPatchData* d = app.Doc()->Data();

  // The ">" menu offers the three folders; "#System#" chosen twice is appended twice.
  prompts.popupCommands = {ID_INSTALLDIR_PROGRAMS, ID_INSTALLDIR_SYSTEM, ID_INSTALLDIR_SYSTEM, 0};
  for (int i = 0; i < 4; ++i) kyptest::Click(page->Controls().Item(IDC_OPT_DIR_MACROS));
  EXPECT_EQ(d->installDir, "#Program Files##System##System#");
  EXPECT_EQ(c.GetText(IDC_OPT_INSTALL_DIR), d->installDir);
  EXPECT_TRUE(app.Doc()->IsModified());

  // Bitmap pickers: a choice is stored and shown; Cancel changes nothing.
  prompts.paths = {root + "side.bmp", std::nullopt};
  kyptest::Click(page->Controls().Item(IDC_OPT_WIZARD_BITMAP_BROWSE));
  kyptest::Click(page->Controls().Item(IDC_OPT_PATTERN_BROWSE));
  EXPECT_EQ(d->wizardBitmap, root + "side.bmp");
  EXPECT_EQ(c.GetText(IDC_OPT_WIZARD_BITMAP), root + "side.bmp");
  EXPECT_EQ(d->backgroundPattern, "");

  // The font dialog works on a copy; its choice replaces the font and names it.
  LOGFONT font = d->titleFont;
  font.SetFaceName("宋体");
  font.lfHeight = -40;
  prompts.fonts = {font, std::nullopt};
  kyptest::Click(page->Controls().Item(IDC_OPT_FONT_BROWSE));
  EXPECT_EQ(d->titleFont, font);
  EXPECT_EQ(c.GetText(IDC_OPT_FONT_NAME), "宋体");
  kyptest::Click(page->Controls().Item(IDC_OPT_FONT_BROWSE));
  EXPECT_EQ(d->titleFont, font);

  // The icon preview: the program's icon without a file, the file's icon at 32 x 32, nothing for
  // a file that holds no icon.
  EXPECT_FALSE(page->ShownIcon().isNull());
  QImage red(48, 48, QImage::Format_ARGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(ui::Q(root + "red.ico"), "ICO"));
  prompts.paths = {root + "red.ico"};
  kyptest::Click(page->Controls().Item(IDC_OPT_ICON_BROWSE));
  EXPECT_EQ(d->icon, root + "red.ico");
  EXPECT_EQ(c.GetText(IDC_OPT_ICON), root + "red.ico");
  ASSERT_FALSE(page->ShownIcon().isNull());
  EXPECT_EQ(page->ShownIcon().size(), QSize(32, 32));
  EXPECT_EQ(page->ShownIcon().toImage().pixelColor(16, 16), QColor(Qt::red));
  kyptest::WriteFile(root + "bad.ico", "not an icon");
  kyptest::TypeIntoField(c.Item(IDC_OPT_ICON), QString::fromStdString(root + "bad.ico"));
  EXPECT_TRUE(page->ShownIcon().isNull());
  kyptest::TypeIntoField(c.Item(IDC_OPT_ICON), QString::fromStdString(""));
  EXPECT_FALSE(page->ShownIcon().isNull());
  EXPECT_NE(page->ShownIcon().toImage().pixelColor(16, 16), QColor(Qt::red));
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}

// The preview writes the test patch that starts the applier's wizard at its page 2.
TEST_F(OptionsPageTest, PreviewStartsAtTheInstallDirectoryPage) {
  const std::string runner = Launcher::Instance().Runner();
  // The runner of the preferences; "true" stands in for the Windows program runner.
  profile.Get().WriteString("General", "runner", "true");
  CFennickApp app(&profile.Get());
  COptionsPage* page = Open(app, CPatchData());
  kyptest::Click(page->Controls().Item(IDC_OPT_PREVIEW));
  Launcher::Instance().SetRunner(runner);
  const std::string bytes = kyptest::ReadFile(app.TestFile());
  // The block before the end block: id 0x1243, flags 0, length 2, page 2.
  const std::string tail("\x43\x12\0\0\x02\0\0\0\x02\0\x7F\x7F\0\0\0\0\0\0", 18);
  ASSERT_GE(bytes.size(), tail.size());
  EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
  app.ExitInstance(0);
}

}  // namespace
}  // namespace kyp::fennick
