// The new-project wizard's last pages: information and licence texts, install directory, icons,
// finish-page actions, uninstaller, next version and end.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include "answers_testutil.h"
#include "installer/app/newwizard/setuppages.h"
#include "installer/app/pathvarmenu.h"
#include "installer/build/testinstaller.h"
#include "newwizard_testutil.h"
#include "platform/resources.h"
#include "platform/ui/prompts.h"
#include "realinput.h"
#include "resources/kyp/resource.h"

namespace kyp {
namespace {

namespace wp = wizpage;
// Short names for the button bits compared against WizardButtons.
constexpr int kBack = wizbtn::kBack, kNext = wizbtn::kNext;

// A wizard whose first version installs src/ (app.exe, readme.txt, app.ico, sub/tool.exe,
// sub/sub.ico); outside/ holds files that are not the version's.
class SetupPages : public testing::Test {
 protected:
  // Every file holds "x" because only existence and location matter to the scans. src ends in '/',
  // so src + "app.exe" forms a full path.
  SetupPages() {
    for (const char* f : {"src/app.exe", "src/readme.txt", "src/app.ico", "src/sub/tool.exe", "src/sub/sub.ico",
                          "outside/x.exe", "outside/x.ico"})
      kyptest::WriteFile(w.dir / f, "x");
    src = w.dir.str() + "src/";
    w.Version(0).sourceFolders = {src};
  }

  // An ASSERT failure inside a void helper returns from the helper only; the test carries on and
  // is marked failed.
  void Show(int index) { ASSERT_TRUE(w.sheet.SetActivePage(index)); }
  ui::ControlMap& C() { return w.Active().Controls(); }
  bool Enabled(int id) { return C().Item(id)->isEnabled(); }
  CWizAnswers& Answers() { return w.Version(0).answers; }
  // Multi-line text boxes are filled with setPlainText; any other control goes through w.Type.
  void TypeText(int id, const std::string& text) {
    QWidget* edit = C().Item(id);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(edit)) plain->setPlainText(QString::fromStdString(text));
    else if (auto* rich = qobject_cast<QTextEdit*>(edit)) rich->setPlainText(QString::fromStdString(text));
    else w.Type(id, text);
  }
  // Keeps only prompt calls of kind "message", so file dialogs opened by browse clicks do not
  // count.
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const auto& c : prompts.calls)
      if (c.kind == "message") out.push_back(c.text);
    return out;
  }

  wiztest::Wizard w;
  ui::ScriptedPrompts prompts;
  // Declared after prompts, so it is constructed after it and destroyed before it.
  ui::ScopedPrompts scopedPrompts{&prompts};
  std::string src;
  std::vector<std::string> started;
  // Records each started test installer's path and reports success without running anything.
  ScopedTestRunStarter starter{[this](const std::string& path, std::string*) {
    started.push_back(path);
    return true;
  }};

  // The start page of the test installer written last, as the independent reader sees it.
  std::string PreviewStart() {
    std::string json;
    EXPECT_EQ(kyptest::RunReader("installer_blocks.py", {TheApp().testFile}, &json), 0) << json;
    const size_t at = json.find("\"start_page\": ");
    // 14 is the length of "\"start_page\": ". The value runs to the next ',' or '}', so
    // "\"start_page\": 3," gives "3". If the key is missing the result is an empty string.
    return at == std::string::npos ? std::string() : json.substr(at + 14, json.find_first_of(",}", at) - at - 14);
  }
};

TEST_F(SetupPages, InformationAndLicenceTextsAreStoredAsTypedAndPreviewNeedsText) {
  // Each entry gives the page, the [group][entry] slot it fills in Version(0).texts, and the start
  // page its preview is expected to write.
  const struct { int page, group, entry, kind; } pages[] = {{wp::kInfo, 1, 2, 1}, {wp::kLicence, 2, 3, 2}};
  for (const auto& p : pages) {
    SCOPED_TRACE(p.page);
    Show(p.page);
    EXPECT_EQ(w.sheet.WizardButtons(), kBack | kNext);
    const struct {
      std::string typed;
      bool preview;
    } cases[] = {{"", false}, {"  \n\t\n ", false}, {"第一行\n第二行\n", true}, {" x ", true}};
    for (const auto& c : cases) {
      TypeText(IDC_NEWWIZ_TEXT, c.typed);
      EXPECT_EQ(w.Version(0).texts[p.group][p.entry], c.typed);
      EXPECT_EQ(Enabled(IDC_NEWWIZ_PREVIEW), c.preview) << c.typed;
    }
    // Shown again after another version became current: that version's text.
    w.Version(0).texts[p.group][p.entry] = "stored";
    Show(p.page);
    EXPECT_EQ(C().GetText(IDC_NEWWIZ_TEXT), "stored");
    started.clear();
    // Cleared so that the count below covers this preview alone.
    w.Click(IDC_NEWWIZ_PREVIEW);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(PreviewStart(), std::to_string(p.kind));
    // No current version: no preview.
    w.Project().currentVersion = 3;
    w.Click(IDC_NEWWIZ_PREVIEW);
    EXPECT_EQ(started.size(), 1u);
    w.Project().currentVersion = 0;
  }
}

TEST_F(SetupPages, InstallDirectoryVariablesSourcesAndPreview) {
  Show(wp::kInstallDir);
  // The default directory is a path variable in # signs followed by the product name.
  EXPECT_EQ(C().GetText(IDC_NEWWIZ_INSTALL_DIR), "#Program Files#\\我的产品");
  EXPECT_EQ(w.sheet.WizardButtons(), kBack | kNext);
  w.Type(IDC_NEWWIZ_INSTALL_DIR, "D:\\Apps\\");
  EXPECT_EQ(w.Version(0).installDir, "D:\\Apps\\");

  // ">" appends the chosen variable of popup 7; a command outside it appends nothing.
  prompts.popupCommands = {ID_PATHVAR_APP_DATA, ID_PATHVAR_INSTALL_DIR, 0};
  w.Click(IDC_NEWWIZ_DIR_VARS);
  EXPECT_EQ(w.Version(0).installDir, "D:\\Apps\\#AppData#");
  EXPECT_EQ(C().GetText(IDC_NEWWIZ_INSTALL_DIR), "D:\\Apps\\#AppData#");
  w.Click(IDC_NEWWIZ_DIR_VARS);
  w.Click(IDC_NEWWIZ_DIR_VARS);
  EXPECT_EQ(w.Version(0).installDir, "D:\\Apps\\#AppData#");

  // Dialogs are answered in the order they open: registry, INI, then a second registry dialog that
  // is rejected.
  dialogtest::DialogAnswers dialogs;
  dialogs.Add([](ui::TemplateDialog& d) {
    // The registry dialog opens on root index 2. The change to 1 is followed by a SelChange
    // notification so the dialog handles it as a user's choice.
    EXPECT_EQ(d.Controls().ItemAs<QComboBox>(IDC_SRC_REG_ROOT)->currentIndex(), 2);
    d.Controls().ItemAs<QComboBox>(IDC_SRC_REG_ROOT)->setCurrentIndex(1);
    d.OnCommand(IDC_SRC_REG_ROOT, ui::Notify::SelChange);
    d.Controls().SetText(IDC_SRC_REG_KEY, "Software\\Maker\\Product");
    d.Controls().SetText(IDC_SRC_REG_VALUE, "Dir");
    d.OnOK();
    return int(QDialog::Accepted);
  });
  dialogs.Add([](ui::TemplateDialog& d) {
    // Typed without an extension; the version is expected to store product.ini.
    d.Controls().SetText(IDC_SRC_INI_FILE, "product");
    d.Controls().SetText(IDC_SRC_INI_SECTION, "Paths");
    d.Controls().SetText(IDC_SRC_INI_ENTRY, "Install");
    d.OnOK();
    return int(QDialog::Accepted);
  });
  // The rejected dialog's key must not reach the version, which keeps the key from the first
  // dialog.
  dialogs.Add([](ui::TemplateDialog& d) {
    d.Controls().SetText(IDC_SRC_REG_KEY, "Cancelled");
    return int(QDialog::Rejected);
  });
  w.Click(IDC_NEWWIZ_DIR_REGISTRY);
  w.Click(IDC_NEWWIZ_DIR_INI);
  w.Click(IDC_NEWWIZ_DIR_REGISTRY);
  EXPECT_TRUE(dialogs.Empty());
  const CData& v = w.Version(0);
  EXPECT_EQ(v.dirSourceRoot, 1);
  EXPECT_EQ(v.dirSourceKey, "Software\\Maker\\Product");
  EXPECT_EQ(v.dirSourceValue, "Dir");
  EXPECT_EQ(v.dirSourceIniFile, "product.ini");
  EXPECT_EQ(v.dirSourceIniSection, "Paths");
  EXPECT_EQ(v.dirSourceIniEntry, "Install");

  w.Click(IDC_NEWWIZ_PREVIEW);
  ASSERT_EQ(started.size(), 1u);
  // The install-directory preview is expected to start at page 3.
  EXPECT_EQ(PreviewStart(), "3");
}

// Next needs the program's name once a program is given, though a name alone is allowed. The
// program must be a file, not a folder, inside the source folder, and in a subfolder only when
// subfolders are scanned. Relative paths resolve against the current directory. A desktop icon is
// checked only when the shortcut is on, relative to the source folder with backslashes.
TEST_F(SetupPages, IconsNextOnlyForANamedScannedFile) {
  const std::string cwd = std::filesystem::current_path().string();
  const std::string relative = std::filesystem::relative(src + "app.exe", cwd).string();
  const struct {
    std::string file, name;
    int shortcut;
    std::string desktopIcon;
    int subfolders, buttons;
  } cases[] = {
      {"", "", 0, "", 1, kBack | kNext},
      {"", "Name only", 1, "", 1, kBack | kNext},
      {src + "app.exe", "", 0, "", 1, kBack},  // no name yet
      {src + "app.exe", "App", 0, "", 1, kBack | kNext},
      {relative, "App", 0, "", 1, kBack | kNext},
      {src + "gone.exe", "App", 0, "", 1, kBack},
      {src, "App", 0, "", 1, kBack},
      {w.dir.str() + "outside/x.exe", "App", 0, "", 1, kBack},
      {src + "sub/tool.exe", "App", 0, "", 1, kBack | kNext},
      {src + "sub/tool.exe", "App", 0, "", 0, kBack},  // subfolder not scanned
      {src + "app.exe", "App", 1, "", 1, kBack | kNext},
      {src + "app.exe", "App", 1, "app.ico", 1, kBack | kNext},
      {src + "app.exe", "App", 1, "sub\\sub.ico", 1, kBack | kNext},
      {src + "app.exe", "App", 1, "sub\\sub.ico", 0, kBack},
      {src + "app.exe", "App", 1, "none.ico", 1, kBack},
      {src + "app.exe", "App", 0, "none.ico", 1, kBack | kNext},  // no shortcut: the icon is not used
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " | " + c.name + " | " + c.desktopIcon);
    // Project state is set before Show, so the page reads it when shown.
    w.Version(0).includeSubfolders = c.subfolders;
    Answers().desktopShortcut = c.shortcut;
    Show(wp::kIcons);
    w.Type(IDC_NEWWIZ_ICON_FILE, c.file);
    w.Type(IDC_NEWWIZ_ICON_NAME, c.name);
    w.Type(IDC_NEWWIZ_DESKTOP_ICON, c.desktopIcon);
    EXPECT_EQ(Answers().startMenuIconFile, c.file);
    EXPECT_EQ(Answers().startMenuIconName, c.name);
    EXPECT_EQ(Answers().desktopIconFile, c.desktopIcon);
    EXPECT_EQ(w.sheet.WizardButtons(), c.buttons);
    EXPECT_EQ(C().GetCheck(IDC_NEWWIZ_DESKTOP), c.shortcut);
    // The desktop box follows whether the program text is empty, not whether that program is
    // valid.
    EXPECT_EQ(Enabled(IDC_NEWWIZ_DESKTOP), !c.file.empty());
    EXPECT_EQ(Enabled(IDC_NEWWIZ_DESKTOP_ICON), !c.file.empty() && c.shortcut);
    EXPECT_EQ(Enabled(IDC_NEWWIZ_DESKTOP_BROWSE), !c.file.empty() && c.shortcut);
  }
  // The box follows the user; a relative path is stored absolute when the page is left.
  w.Version(0).includeSubfolders = 1;
  Show(wp::kIcons);
  w.Type(IDC_NEWWIZ_ICON_FILE, relative);
  w.Type(IDC_NEWWIZ_ICON_NAME, "App");
  Answers().desktopShortcut = 0;
  w.Click(IDC_NEWWIZ_DESKTOP);
  EXPECT_EQ(Answers().desktopShortcut, 1);
  EXPECT_TRUE(Enabled(IDC_NEWWIZ_DESKTOP_ICON));
  w.Click(IDC_NEWWIZ_DESKTOP);
  EXPECT_EQ(Answers().desktopShortcut, 0);
  EXPECT_FALSE(Enabled(IDC_NEWWIZ_DESKTOP_ICON));
  // Leaving by Next stores the relative program path as an absolute one, src + "app.exe", without
  // raising a message.
  w.sheet.PressNext();
  EXPECT_EQ(w.Index(), wp::kEndOptions);
  EXPECT_EQ(Answers().startMenuIconFile, src + "app.exe");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(SetupPages, IconsBrowseRefusesFilesTheProjectWillNotHold) {
  Show(wp::kIcons);
  const std::string notInSources = ResString(IDS_FOPT_NOT_IN_SOURCES);
  const std::string notScanned = ResString(IDS_WIZ_NOT_SCANNED);
  // The program: a file outside the folder or in a subfolder left out is refused and not taken.
  w.Version(0).includeSubfolders = 0;
  // Four clicks: the outside file and the tool in an unscanned subfolder are refused with their
  // two messages, app.exe is taken, and the cancelled fourth dialog (nullopt) keeps app.exe.
  prompts.paths = {w.dir.str() + "outside/x.exe", src + "sub/tool.exe", src + "app.exe", std::nullopt};
  for (int i = 0; i < 4; ++i) w.Click(IDC_NEWWIZ_ICON_BROWSE);
  EXPECT_EQ(Messages(), (std::vector<std::string>{notInSources, notScanned}));
  EXPECT_EQ(Answers().startMenuIconFile, src + "app.exe");
  EXPECT_EQ(C().GetText(IDC_NEWWIZ_ICON_FILE), src + "app.exe");
  ASSERT_GE(prompts.calls.size(), 1u);

  // The desktop icon: relative to the source folder, emptied when refused.
  w.Type(IDC_NEWWIZ_ICON_NAME, "App");
  // The shortcut box is turned on to enable desktop browsing, and subfolders are turned on so
  // sub/sub.ico is scanned. The icon is stored relative, with a backslash.
  w.Click(IDC_NEWWIZ_DESKTOP);
  w.Version(0).includeSubfolders = 1;
  prompts.calls.clear();
  prompts.paths = {src + "sub/sub.ico", w.dir.str() + "outside/x.ico"};
  w.Click(IDC_NEWWIZ_DESKTOP_BROWSE);
  EXPECT_EQ(Answers().desktopIconFile, "sub\\sub.ico");
  EXPECT_EQ(C().GetText(IDC_NEWWIZ_DESKTOP_ICON), "sub\\sub.ico");
  EXPECT_EQ(w.sheet.WizardButtons(), kBack | kNext);
  // A refused icon empties the field. A refused program, by contrast, kept its earlier value.
  w.Click(IDC_NEWWIZ_DESKTOP_BROWSE);
  EXPECT_EQ(Answers().desktopIconFile, "");
  EXPECT_EQ(C().GetText(IDC_NEWWIZ_DESKTOP_ICON), "");
  EXPECT_EQ(Messages(), std::vector<std::string>{notInSources});
}

// Full paths typed as a person types them: a desktop icon inside the first source folder is taken
// as the browse button takes it (its name in the folder once the page is left), and the note
// under the fields says why Next is off for a file the scan does not take.
TEST_F(SetupPages, TypedFullPathsAreTakenAndTheNoteSaysWhyNextIsOff) {
  const std::string notInSources = ResString(IDS_FOPT_NOT_IN_SOURCES);
  const std::string notScanned = ResString(IDS_WIZ_NOT_SCANNED);
  // The sheet is actually shown so that the note's isVisible check is meaningful.
  ASSERT_TRUE(kyptest::ShowActive(&w.sheet));
  const struct {
    int page, field;
    std::string typed;
    int subfolders, buttons;
    std::string note;
  } cases[] = {
      {wp::kIcons, IDC_NEWWIZ_DESKTOP_ICON, src + "app.ico", 1, kBack | kNext, ""},
      {wp::kIcons, IDC_NEWWIZ_DESKTOP_ICON, src + "sub/sub.ico", 1, kBack | kNext, ""},
      {wp::kIcons, IDC_NEWWIZ_DESKTOP_ICON, src + "sub/sub.ico", 0, kBack, "桌面图标文件: " + notScanned},
      {wp::kIcons, IDC_NEWWIZ_DESKTOP_ICON, w.dir.str() + "outside/x.ico", 1, kBack, "桌面图标文件: " + notInSources},
      {wp::kIcons, IDC_NEWWIZ_DESKTOP_ICON, src + "none.ico", 1, kBack, ""},  // missing: no word
      {wp::kIcons, IDC_NEWWIZ_ICON_FILE, w.dir.str() + "outside/x.exe", 1, kBack, "程序文件: " + notInSources},
      {wp::kIcons, IDC_NEWWIZ_ICON_FILE, src + "sub/tool.exe", 0, kBack, "程序文件: " + notScanned},
      {wp::kEndOptions, IDC_NEWWIZ_VIEW_DOC, src + "readme.txt", 1, kBack | kNext, ""},
      {wp::kEndOptions, IDC_NEWWIZ_VIEW_DOC, w.dir.str() + "outside/x.exe", 1, kBack, "要查看的文档: " + notInSources},
      {wp::kEndOptions, IDC_NEWWIZ_RUN_PROGRAM, w.dir.str() + "outside/x.exe", 1, kBack,
       "要运行的程序: " + notInSources},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    w.Version(0).includeSubfolders = c.subfolders;
    // Answers are reset for every case. Icon cases preset a valid program, name and shortcut, so
    // only the typed field decides the buttons.
    Answers() = {};
    if (c.page == wp::kIcons) {
      Answers().startMenuIconFile = src + "app.exe";
      Answers().startMenuIconName = "App";
      Answers().desktopShortcut = 1;
    }
    Show(c.page);
    kyptest::TypeIntoField(C().Item(c.field), QString::fromStdString(c.typed), false);
    EXPECT_EQ(w.sheet.WizardButtons(), c.buttons);
    EXPECT_EQ(C().GetText(IDC_NEWWIZ_FILE_NOTE), c.note);
    // The note stays visible even when its text is empty.
    EXPECT_EQ(C().Item(IDC_NEWWIZ_FILE_NOTE)->isVisible(), true);
  }
  // Next takes the typed desktop icon as its name in the folder.
  w.Version(0).includeSubfolders = 1;
  Answers() = {};
  Answers().startMenuIconFile = src + "app.exe";
  Answers().startMenuIconName = "App";
  Answers().desktopShortcut = 1;
  Show(wp::kIcons);
  // Next is pressed through the real button, so the full typed path is turned into its name in the
  // folder, "sub\\sub.ico".
  kyptest::TypeIntoField(C().Item(IDC_NEWWIZ_DESKTOP_ICON), QString::fromStdString(src + "sub/sub.ico"), false);
  kyptest::Click(w.sheet.Button(wizbtn::kNext));
  EXPECT_EQ(w.Index(), wp::kEndOptions);
  EXPECT_EQ(Answers().desktopIconFile, "sub\\sub.ico");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(SetupPages, EndActionsNextOnlyForScannedFiles) {
  const struct {
    std::string view, run;
    int buttons;
  } cases[] = {
      {"", "", kBack | kNext},
      {src + "readme.txt", "", kBack | kNext},
      {"", src + "app.exe", kBack | kNext},
      {src + "readme.txt", src + "app.exe", kBack | kNext},
      {src + "missing.txt", src + "app.exe", kBack},  // a missing document withholds Next
      {src + "readme.txt", src + "missing.exe", kBack},
      {w.dir.str() + "outside/x.exe", "", kBack},
      {"", w.dir.str() + "outside/x.exe", kBack},
      {src + "sub", "", kBack},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.view + " | " + c.run);
    Show(wp::kEndOptions);
    w.Type(IDC_NEWWIZ_VIEW_DOC, c.view);
    w.Type(IDC_NEWWIZ_RUN_PROGRAM, c.run);
    EXPECT_EQ(Answers().documentToView, c.view);
    EXPECT_EQ(Answers().programToRun, c.run);
    EXPECT_EQ(w.sheet.WizardButtons(), c.buttons);
  }
  // Browse: refused outside the folder, taken inside it.
  prompts.paths = {w.dir.str() + "outside/x.exe", src + "readme.txt", src + "sub/tool.exe"};
  w.Click(IDC_NEWWIZ_VIEW_BROWSE);
  w.Click(IDC_NEWWIZ_VIEW_BROWSE);
  w.Click(IDC_NEWWIZ_RUN_BROWSE);
  EXPECT_EQ(Messages(), std::vector<std::string>{ResString(IDS_FOPT_NOT_IN_SOURCES)});
  EXPECT_EQ(Answers().documentToView, src + "readme.txt");
  EXPECT_EQ(Answers().programToRun, src + "sub/tool.exe");
  EXPECT_EQ(C().GetText(IDC_NEWWIZ_RUN_PROGRAM), src + "sub/tool.exe");
  EXPECT_EQ(w.sheet.WizardButtons(), kBack | kNext);
  // Four calls: three file dialogs and the one refusal message.
  ASSERT_EQ(prompts.calls.size(), 4u);
}

TEST_F(SetupPages, UninstallerBoxAndEndPage) {
  Show(wp::kUninstall);
  // The uninstaller box starts checked. Clearing it stores 0, and the page still shows 0 after
  // going to End and back.
  EXPECT_EQ(C().GetCheck(IDC_NEWWIZ_UNINSTALLER), 1);
  EXPECT_EQ(w.sheet.WizardButtons(), kBack | kNext);
  w.Click(IDC_NEWWIZ_UNINSTALLER);
  EXPECT_EQ(Answers().createUninstaller, 0);
  Show(wp::kEnd);
  EXPECT_EQ(w.sheet.WizardButtons(), kBack | wizbtn::kFinish);
  Show(wp::kUninstall);
  EXPECT_EQ(C().GetCheck(IDC_NEWWIZ_UNINSTALLER), 0);

  // Finish: version 0 becomes current; its build-after-wizard answer is the box's opposite.
  for (int noBuild : {1, 0}) {
    wiztest::Wizard fresh;
    fresh.sheet.DefineAnotherVersion();
    ASSERT_TRUE(fresh.sheet.SetActivePage(wp::kEnd));
    if (noBuild) fresh.Click(IDC_NEWWIZ_NO_BUILD);
    fresh.sheet.PressFinish();
    EXPECT_EQ(fresh.sheet.result(), int(QDialog::Accepted));
    EXPECT_EQ(fresh.Project().currentVersion, 0);
    EXPECT_EQ(fresh.Version(0).answers.buildAfterWizard, noBuild ? 0 : 1);
    EXPECT_EQ(fresh.Version(1).answers.buildAfterWizard, 0);
  }
}

TEST_F(SetupPages, AnotherVersionStartsWithTheAnswersOfThePreviousOne) {
  Show(wp::kIcons);
  w.Type(IDC_NEWWIZ_ICON_FILE, src + "app.exe");
  w.Type(IDC_NEWWIZ_ICON_NAME, "App");
  w.Click(IDC_NEWWIZ_DESKTOP);
  Show(wp::kEndOptions);
  w.Type(IDC_NEWWIZ_VIEW_DOC, src + "readme.txt");
  Show(wp::kUninstall);
  w.Click(IDC_NEWWIZ_UNINSTALLER);

  Show(wp::kNextVersion);
  EXPECT_EQ(w.sheet.WizardButtons(), kBack | kNext);
  // Adds a version, jumps back to the source-folder page and copies version 0's answers.
  w.Click(IDC_NEWWIZ_OTHER_VERSION);
  ASSERT_EQ(w.Project().versions.size(), 2u);
  EXPECT_EQ(w.Index(), wp::kSourceDir);
  EXPECT_EQ(w.Version(1).answers, w.Version(0).answers);

  Show(wp::kIcons);
  EXPECT_EQ(C().GetText(IDC_NEWWIZ_ICON_FILE), src + "app.exe");
  EXPECT_EQ(C().GetText(IDC_NEWWIZ_ICON_NAME), "App");
  EXPECT_EQ(C().GetCheck(IDC_NEWWIZ_DESKTOP), 1);
  EXPECT_EQ(w.sheet.WizardButtons(), kBack | kNext);
  // Editing the copy leaves version 0 unchanged, so the two versions' answers are independent.
  w.Type(IDC_NEWWIZ_ICON_NAME, "App 2");
  EXPECT_EQ(w.Version(1).answers.startMenuIconName, "App 2");
  EXPECT_EQ(w.Version(0).answers.startMenuIconName, "App");
  Show(wp::kEndOptions);
  EXPECT_EQ(C().GetText(IDC_NEWWIZ_VIEW_DOC), src + "readme.txt");
  Show(wp::kUninstall);
  EXPECT_EQ(C().GetCheck(IDC_NEWWIZ_UNINSTALLER), 0);

  // The button stops at sixteen versions with the message, on this page.
  for (int n = 3; n <= 16; ++n) {
    Show(wp::kNextVersion);
    w.Click(IDC_NEWWIZ_OTHER_VERSION);
  }
  ASSERT_EQ(w.Project().versions.size(), 16u);
  Show(wp::kNextVersion);
  // The seventeenth is refused: the count and the page stay, and the host, not the prompts, shows
  // one message.
  w.Click(IDC_NEWWIZ_OTHER_VERSION);
  EXPECT_EQ(w.Project().versions.size(), 16u);
  EXPECT_EQ(w.Index(), wp::kNextVersion);
  ASSERT_EQ(w.host.host.messages.size(), 1u);
  EXPECT_EQ(w.host.host.messages[0].text, ResString(IDS_TOO_MANY_VERSIONS));
}

// The eight pages as a user sees them with answers filled in (build/screens/newwizard_setup_*.png).
TEST_F(SetupPages, Screenshots) {
  w.Version(0).texts[1][2] = "欢迎使用本产品。\n安装前请关闭所有正在运行的程序。";
  w.Version(0).texts[2][3] = "最终用户许可协议\n\n1. 本软件按“原样”提供。\n2. 未经许可不得转售。";
  w.Version(0).dirSourceKey = "Software\\Maker\\Product";
  Answers().startMenuIconFile = src + "app.exe";
  Answers().startMenuIconName = "我的产品";
  Answers().desktopShortcut = 1;
  Answers().desktopIconFile = "app.ico";
  Answers().documentToView = src + "readme.txt";
  Answers().programToRun = src + "app.exe";
  // Page indexes kInfo through kEnd are taken as consecutive. Names are zero-padded to two digits,
  // so index 5 gives newwizard_setup_05.
  for (int i = wp::kInfo; i <= wp::kEnd; ++i) {
    Show(i);
    w.sheet.adjustSize();
    dialogtest::SaveScreen(w.sheet, QString("newwizard_setup_%1").arg(i, 2, 10, QChar('0')));
  }
}

// Finish hands the wizard's project to the document: the answers applied, one message for what
// could not be, the document modified.
TEST(NewWizardApply, TheDocumentListsTheAnswersItCouldNotApply) {
  dialogtest::AppReady app;
  kyptest::HeadlessScope host;
  kyptest::ScratchDir dir;
  kyptest::WriteFile(dir / "src/app.exe", "x");
  // A wizard result built by hand with one version whose start-menu program exists in its source
  // folder.
  CDataArray wizard;
  wizard.versions.emplace_back();
  CData& v = wizard.versions[0];
  v.sourceFolders = {dir.str() + "src/"};
  v.answers.startMenuIconFile = dir / "src/app.exe";
  v.answers.startMenuIconName = "App";

  // With everything applicable, the document is marked modified, no message appears and the
  // start-menu name reaches the scanned item.
  CKSBDoc clean;
  clean.ApplyWizard(wizard);
  EXPECT_TRUE(clean.IsModified());
  EXPECT_TRUE(host.host.messages.empty());
  ASSERT_NE(clean.project.versions[0].FindItem("app.exe"), nullptr);
  EXPECT_EQ(clean.project.versions[0].FindItem("app.exe")->startMenuName, "App");

  // A missing document and a program outside the source folder cannot be applied. Both are listed
  // in one message with the same reason, and the start-menu name is still applied.
  v.answers.documentToView = dir / "src/missing.txt";
  v.answers.programToRun = dir / "elsewhere/run.exe";
  CKSBDoc doc;
  doc.ApplyWizard(wizard);
  EXPECT_EQ(doc.project.versions[0].FindItem("app.exe")->startMenuName, "App");
  ASSERT_EQ(host.host.messages.size(), 1u);
  EXPECT_EQ(host.host.messages[0].text,
            "新方案已经创建，但下列向导设置没有应用:\n要查看的文件: " + dir / "src/missing.txt" +
                "（源目录中没有扫描到这个文件）\n要运行的程序: " + dir / "elsewhere/run.exe" +
                "（源目录中没有扫描到这个文件）");
}

}  // namespace
}  // namespace kyp
