// The installer builder on a Linux desktop: dialogs over the main window (start-up ones too),
// exchange dialogs in the templates folder, the runner of Windows programs in the preferences and
// the test wizard and user tools started through it, the desktop's own tools, F1 in dialogs,
// messages that name their file, and the versions dialog's in-place editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <QTranslator>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "common/fileutil.h"
#include "dialogs_testutil.h"
#include "installer/app/app.h"
#include "installer/app/buildengine.h"
#include "installer/app/customizedlg.h"
#include "installer/app/document.h"
#include "installer/app/mainframe.h"
#include "installer/app/prefsdlg.h"
#include "installer/app/smalldlgs.h"
#include "installer/app/versionsdlg.h"
#include "installer/build/testinstaller.h"
#include "platform/launcher.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "platform/ui/help.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "platform/ui/qthost.h"
#include "platform/ui/qtsetup.h"
#include "resources/kyp/resource.h"
#include "scopedenv.h"
#include "testutil.h"

namespace kyp {
namespace {

class DesktopTest : public ::testing::Test, protected dialogtest::AppSandbox {
 protected:
  void SetUp() override {
    TheApp() = AppFlags{};
    runner_ = Launcher::Instance().Runner();
  }
  void TearDown() override {
    TheApp() = AppFlags{};
    Launcher::Instance().SetRunner(runner_);
  }
  // A project whose only source folder does not exist (or `folder`).
  std::string MakeProject(const std::string& folder) {
    CKSBDoc doc;
    doc.OnNewDocument();
    doc.project.versions[0].sourceFolders = {folder};
    const std::string path = dir / "p.kpj";
    EXPECT_TRUE(doc.OnSaveDocument(path));
    return path;
  }

  std::unique_ptr<ui::QtHost> host = std::make_unique<ui::QtHost>();
  ScopedHost useHost{host.get()};
  ScopedNoRescan rescan{false};
  std::vector<std::pair<std::string, QWidget*>> modalSeen;  // class name, parent
  ScopedModalRunner modal{[this](QDialog& d) {
    modalSeen.emplace_back(d.metaObject()->className(), d.parentWidget());
    return static_cast<int>(QDialog::Rejected);
  }};
  std::string runner_;
};

// Dialogs belong to the main window, also those of the opening at start-up; the exchange
// dialogs start in the templates folder, with a title, and export offers its default name.
TEST_F(DesktopTest, DialogsBelongToTheMainWindow) {
  const std::string project = MakeProject(dir / "gone/");
  ScopedProgramDirForTemplates programDir(dir.str());
  CKSBApp app;
  ASSERT_TRUE(app.InitInstance({project}));
  QWidget* frame = app.Frame();
  EXPECT_EQ(ui::MainWindow(), frame);
  ASSERT_FALSE(modalSeen.empty());
  EXPECT_EQ(modalSeen[0].first, "kyp::CDirNotFoundDlg");
  EXPECT_EQ(modalSeen[0].second, frame);

  const struct {
    int command;
    const char* kind;
    const char* name;
  } cases[] = {{ID_EXPORT_TEXTS, "save", "Untitled.txt"},
               {ID_IMPORT_TEXTS, "open", ""},
               {ID_EXPORT_TEMPLATE, "save", "Untitled.ktm"},
               {ID_IMPORT_TEMPLATE, "open", ""}};
  for (const auto& c : cases) {
    prompts.calls.clear();
    prompts.paths = {std::nullopt};
    EXPECT_TRUE(app.Frame()->Commands().Execute(c.command));
    ASSERT_EQ(prompts.calls.size(), 1u) << c.command;
    const auto& call = prompts.calls[0];
    EXPECT_EQ(call.kind, c.kind);
    EXPECT_EQ(call.parent, frame) << c.command;
    EXPECT_EQ(call.options.initialFolder, GetTemplatesDir()) << c.command;
    EXPECT_EQ(call.options.initialFolder, dir / "Templ/");
    EXPECT_EQ(call.options.initialName, c.name) << c.command;
    EXPECT_FALSE(call.options.title.empty()) << c.command;
  }
  modalSeen.clear();
  EXPECT_TRUE(app.Frame()->Commands().Execute(ID_PREFERENCES));
  ASSERT_EQ(modalSeen.size(), 1u);
  EXPECT_EQ(modalSeen[0].second, frame);
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}

// The runner is a preference: the dialog's field (with its browse button) is stored with the
// others, the launcher takes it, and the test wizard and Windows user tools start through it.
TEST_F(DesktopTest, RunnerPreferenceStartsTheTestWizardAndTools) {
  kyptest::StayingRunner staying(dir.str());
  prompts.paths = {staying.command()};
  EXPECT_TRUE(RunPreferences(nullptr, [](CPrefsDlg& dlg) {
    dlg.Initialize();
    EXPECT_EQ(dlg.Controls().GetText(IDC_PREF_RUNNER), "");
    dlg.Click(IDC_PREF_RUNNER_BROWSE);
    dlg.Click(IDOK);
    return dlg.result();
  }));
  ASSERT_EQ(prompts.calls.size(), 1u);
  EXPECT_EQ(prompts.calls[0].kind, "open");
  EXPECT_EQ(profile.GetString("General", "runner"), staying.command());
  EXPECT_EQ(Launcher::Instance().Runner(), staying.command());
  {
    CPrefsDlg again;
    again.Initialize();
    EXPECT_EQ(again.Controls().GetText(IDC_PREF_RUNNER), staying.command());
    EXPECT_EQ(again.runner, staying.command());
  }
  // Cancel stores nothing.
  EXPECT_FALSE(RunPreferences(nullptr, [](CPrefsDlg& dlg) {
    dlg.Initialize();
    dlg.Controls().SetText(IDC_PREF_RUNNER, "other");
    return static_cast<int>(QDialog::Rejected);
  }));
  EXPECT_EQ(profile.GetString("General", "runner"), staying.command());

  // Start-up hands the stored runner to the launcher.
  Launcher::Instance().SetRunner("");
  ScopedTestRunStarter launcherStarts(nullptr);
  CKSBApp app;
  ASSERT_TRUE(app.InitInstance({}));
  EXPECT_EQ(Launcher::Instance().Runner(), staying.command());
  prompts.calls.clear();
  EXPECT_TRUE(app.Frame()->Commands().Execute(ID_TEST_WIZARD));
  app.Frame()->SetTools({{"Tool", "C:/tools/t.exe", "-a"}});
  std::string error;
  EXPECT_TRUE(app.Frame()->RunTool(0, &error)) << error;
  const auto programs = staying.Programs(2);
  ASSERT_EQ(programs.size(), 2u);
  EXPECT_NE(std::find(programs.begin(), programs.end(), TheApp().testFile), programs.end());
  EXPECT_NE(std::find(programs.begin(), programs.end(), "C:/tools/t.exe"), programs.end());
  EXPECT_TRUE(prompts.calls.empty());
  staying.Stop();
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}

// The default tools are the desktop's, never Windows programs; a list stored by an earlier
// version loses the Windows tools and gets the desktop's in their place.
TEST_F(DesktopTest, DesktopToolsReplaceTheWindowsOnes) {
  const kyptest::ScopedEnv dataDirs("XDG_DATA_DIRS", dir / "share");
  const kyptest::ScopedEnv config("XDG_CONFIG_HOME", dir / "config");
  const kyptest::ScopedEnv configDirs("XDG_CONFIG_DIRS", dir / "etc");
  const auto tools = CMainFrame::DefaultTools();
  ASSERT_FALSE(tools.empty());
  EXPECT_EQ(tools[0].command, CMainFrame::kDesktopOpen);
  EXPECT_EQ(tools[0].name, ResString(IDS_TOOL_FILE_MANAGER));
  for (const UserTool& t : tools) EXPECT_FALSE(EndsWithNoCase(t.command, ".exe")) << t.command;
  // The desktop's text editor, when it names one.
  kyptest::WriteFile(dir / "config/mimeapps.list", "[Default Applications]\ntext/plain=ed.desktop\n");
  kyptest::WriteFile(dir / "share/applications/ed.desktop", "[Desktop Entry]\nExec=ed %U\n");
  const std::vector<UserTool> stored = {{"Windows Explorer", "explorer.exe", ""},
                                        {"Notepad", "notepad.exe", ""},
                                        {"Mine", "mine.exe", "-q"},
                                        {"Calculator", "calc.exe", ""}};
  const std::vector<UserTool> mended = CMainFrame::WithoutWindowsDefaults(stored);
  const std::vector<UserTool> expected = {{ResString(IDS_TOOL_FILE_MANAGER), CMainFrame::kDesktopOpen, ""},
                                          {ResString(IDS_TOOL_TEXT_EDITOR), "ed", ""},
                                          {"Mine", "mine.exe", "-q"}};
  EXPECT_EQ(mended, expected);
  EXPECT_EQ(CMainFrame::WithoutWindowsDefaults({{"Mine", "mine.exe", "-q"}}).size(), 1u);
}

// F1 anywhere in a dialog opens the dialog's own help, also from a control with the focus.
TEST_F(DesktopTest, F1InDialogs) {
  std::vector<QUrl> opened;
  ui::ScopedHelpOpener opener([&](const QUrl& u) { opened.push_back(u); });
  auto pressF1 = [](QWidget* w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
  };
  CPrefsDlg prefs;
  prefs.Initialize();
  pressF1(prefs.Controls().Item(IDC_PREF_RUNNER));
  CCustomizeDlg customize({}, {}, nullptr);
  customize.tabs->setCurrentIndex(1);
  pressF1(customize.toolList);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_TRUE(opened[0].toString().toUpper().contains("000201A5")) << opened[0].toString().toStdString();
  EXPECT_TRUE(opened[1].toString().toUpper().contains(QString::asprintf("%08X", 0x20000 | (IDD_CUSTOMIZE_FIRST + 1))))
      << opened[1].toString().toStdString();
}

// Error messages name the file: a damaged project, and a Save As whose folder does not exist
// (the message names the file asked for, not the temporary one).
TEST_F(DesktopTest, MessagesNameTheFile) {
  CKSBApp app;
  ASSERT_TRUE(app.InitInstance({}));
  const std::string bad = dir / "bad.kpj";
  kyptest::WriteFile(bad, std::string("MZ\x90\0", 4));
  prompts.calls.clear();
  EXPECT_FALSE(app.OpenDocumentFile(bad));
  ASSERT_EQ(prompts.calls.size(), 1u);
  EXPECT_NE(prompts.calls[0].text.find(bad), std::string::npos) << prompts.calls[0].text;
  EXPECT_NE(prompts.calls[0].text.find("无效的文件或格式不支持。"), std::string::npos);

  const std::string target = dir / "no-folder/x.kpj";
  prompts.calls.clear();
  prompts.paths = {target};
  app.Frame()->Commands().Execute(ID_FILE_SAVE_AS);
  ASSERT_EQ(prompts.calls.size(), 2u);  // the dialog, then the message
  EXPECT_NE(prompts.calls[1].text.find(target), std::string::npos) << prompts.calls[1].text;
  EXPECT_EQ(prompts.calls[1].text.find(".part"), std::string::npos) << prompts.calls[1].text;
  EXPECT_EQ(prompts.calls[1].parent, app.Frame());
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}

// Adding and renaming in place refill the list once the editor has closed: Qt warns of nothing.
TEST_F(DesktopTest, VersionsEditorClosesCleanly) {
  static std::vector<std::string> warnings;
  warnings.clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
        if (type != QtDebugMsg) warnings.push_back(m.toStdString());
      });
  CDataArray p;
  p.versions.resize(1);
  p.versions[0].name = "A";
  p.currentVersion = 0;
  CVersionsDlg dlg(p);
  dlg.show();
  dlg.activateWindow();
  QApplication::setActiveWindow(&dlg);
  QListWidget* list = dlg.List();
  ASSERT_NE(list, nullptr);
  auto typeInto = [&](const std::function<void()>& open, const QString& text, bool byFocus) {
    list->setFocus();
    open();
    QLineEdit* editor = list->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    editor->setText(text);
    if (byFocus) {
      dlg.Controls().Item(IDOK)->setFocus();
    } else {
      QTest::keyClick(editor, Qt::Key_Return);
    }
    // The edit has ended and its editor is gone (the next edit must not find it).
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->findChild<QLineEdit*>(); }));
  };
  // Committed by Return, then by the focus moving on.
  for (bool byFocus : {false, true}) {
    const size_t count = dlg.project.versions.size();
    typeInto([&] { list->editItem(list->item(0)); }, byFocus ? "Std" : "Pro", byFocus);
    EXPECT_EQ(dlg.project.versions[0].name, byFocus ? "Std" : "Pro");
    typeInto([&] { QTest::keyClick(list, Qt::Key_Insert); }, "Lite", byFocus);
    ASSERT_EQ(dlg.project.versions.size(), count + 1);
    EXPECT_EQ(dlg.project.versions.back().name, "Lite");
  }
  qInstallMessageHandler(previous);
  for (const std::string& w : warnings) ADD_FAILURE() << w;
}

// Screens of the dialogs a desktop user meets: the preferences with the runner, a message box
// and a file dialog in Chinese, the about box.
TEST_F(DesktopTest, Screenshots) {
  ASSERT_TRUE(ui::LoadQtTranslations());
  {
    CPrefsDlg prefs;
    prefs.Initialize();
    prefs.Controls().SetText(IDC_PREF_RUNNER, "/usr/bin/wine");
    dialogtest::SaveScreen(prefs, "desktop_prefs_421");
  }
  {
    QMessageBox box(QMessageBox::Question, "Kestrany Pro", QString::fromUtf8("是否保存对 Install 的修改？"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.show();
    dialogtest::SaveScreen(box, "desktop_messagebox");
  }
  {
    ui::FileDialogOptions o;
    o.title = "导出向导文字";
    o.filter = ResString(IDS_TEXT_FILTER);
    o.initialFolder = dir.str();
    o.initialName = "Untitled.txt";
    auto dlg = ui::NewFileDialog(nullptr, o, true);
    dlg->setOption(QFileDialog::DontUseNativeDialog);
    dlg->resize(640, 420);
    dlg->show();
    dialogtest::SaveScreen(*dlg, "desktop_filedialog");
  }
  for (QTranslator* t : QApplication::instance()->findChildren<QTranslator*>()) {
    QApplication::removeTranslator(t);
    delete t;
  }
}

}  // namespace
}  // namespace kyp
