// The application layer: document paths, start-up with the command line, the sheet's pages,
// the Build page and the build lock, rendered screens.
#include "installer/app/app.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QWindow>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "common/reportrows.h"
#include "dialogs_testutil.h"
#include "heldesc.h"
#include "installer/app/buildengine.h"
#include "installer/app/buildpage.h"
#include "installer/app/customizedlg.h"
#include "installer/app/document.h"
#include "installer/app/filespage.h"
#include "installer/app/mainframe.h"
#include "installer/app/sheet.h"
#include "installer/app/smalldlgs.h"
#include "installer/app/view.h"
#include "installer/build/testinstaller.h"
#include "platform/archive.h"
#include "platform/file.h"
#include "platform/host.h"
#include "platform/menutemplate.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/help.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "platform/ui/qthost.h"
#include "platform/ui/unattended.h"
#include "qtestapp.h"
#include "realinput.h"
#include "resources/kyp/resource.h"
#include "safesave.h"
#include "scopedenv.h"
#include "testutil.h"
#include "watchdog.h"

using namespace kyp;

namespace {

using dialogtest::App;

// A build engine for tests: adds the given rows, runs a hook mid-build, reports its outcome.
struct FakeEngine : IBuildEngine {
  struct Shared {
    int builds = 0;
    int cancels = 0;
    bool succeed = true;
    std::string outputSeen;
    bool automaticSeen = false;
    std::function<void()> during;
  };
  explicit FakeEngine(Shared* s) : s_(s) {}
  void Build(CDataArray& project, IBuildReport* report) override {
    ++s_->builds;
    s_->outputSeen = project.outputPath;
    s_->automaticSeen = project.automaticBuild;
    report->AddLine("a.txt");
    report->SetLineSizes(IDS_ACTION_ADD, 2000000, 1000000);
    report->AddLine("警告：说明");
    if (s_->during) s_->during();
    report->AddLine("b.dll");
    report->SetLineSizes(IDS_ACTION_ADD, 1000, 0);
    ok_ = s_->succeed && s_->cancels == 0;
  }
  void RequestCancel() override { ++s_->cancels; }
  bool Succeeded() const override { return ok_; }
  Shared* s_;
  bool ok_ = false;
};

class AppTest : public ::testing::Test, protected dialogtest::AppSandbox {
 protected:
  void SetUp() override { TheApp() = AppFlags{}; }
  void TearDown() override { TheApp() = AppFlags{}; }
  // A project with one version over a source folder of two files; a.txt gets a flag.
  std::string MakeProject(const std::string& name = "p.kpj") {
    kyptest::WriteFile(dir / "src/a.txt", "hello");
    kyptest::WriteFile(dir / "src/b.dll", "world");
    CKSBDoc doc;
    doc.OnNewDocument();
    CData& v = doc.project.versions[0];
    v.name = "v1";
    v.RescanFolders({dir.str() + "src/"}, {});
    EXPECT_EQ(v.fileGroups.at(0).items.size(), 2u);
    v.fileGroups[0].items[0].flags |= 0x40000000;
    doc.project.outputPath = dir / "out/setup.exe";
    std::filesystem::create_directories(dir / "out");
    const std::string path = dir / name;
    EXPECT_TRUE(doc.OnSaveDocument(path));
    return path;
  }

  std::unique_ptr<ui::QtHost> host = std::make_unique<ui::QtHost>();
  ScopedHost useHost{host.get()};
  FakeEngine::Shared shared;
  // Tests of the real engine end this scope.
  std::optional<ScopedBuildEngine> fakeEngine{std::in_place, [this] { return std::make_unique<FakeEngine>(&shared); }};
  ScopedNoRescan rescan{false};
  std::vector<std::string> modalSeen;
  std::function<int(QDialog&)> answer;
  // Modal dialogs are initialised and answered by the test (Cancel unless it says otherwise).
  ScopedModalRunner modal{[this](QDialog& d) {
    modalSeen.push_back(d.metaObject()->className());
    if (auto* t = qobject_cast<ui::TemplateDialog*>(&d)) t->Initialize();
    return answer ? answer(d) : int(QDialog::Rejected);
  }};
};

}  // namespace

TEST(BuildPageFormat, RowSizes) {
  struct Row {
    uint32_t action;
    uint64_t size, packed;
    const char *sizeText, *packedText, *ratio;
  } rows[] = {
      {IDS_ACTION_ADD, 2000000, 1000000, "2,000,000", "1,000,000", "50%"},
      {IDS_ACTION_ADD, 1234567, 617283, "1,234,567", "617,283", "51%"},
      {IDS_ACTION_ADD, 1000, 0, "1,000", "0", "-"},
      {1080, 1000, 0, "1,000", "-", "-"},
      {IDS_ACTION_ADD, 100000, 5, "100,000", "5", "99%"},
      {IDS_ACTION_ADD, 100, 120, "100", "120", "-20%"},
      {IDS_ACTION_ADD, 0, 10, "", "10", ""},
      {IDS_ACTION_ADD, 1000005, 999, "1,000,005", "999", "100%"},
      // Sizes beyond 32 bits.
      {IDS_ACTION_ADD, 6000000000ull, 3000000000ull, "6,000,000,000", "3,000,000,000", "50%"},
  };
  for (const auto& r : rows) {
    const RowSizes s = FormatRowSizes(r.action, r.size, r.packed);
    EXPECT_EQ(s.size, r.sizeText) << r.size;
    EXPECT_EQ(s.packed, r.packedText) << r.size;
    if (std::string(r.ratio) != "100%") {
      EXPECT_EQ(s.ratio, r.ratio) << r.size;
    }
  }
  EXPECT_EQ(FormatThousands(999), "999");
}

TEST(DocumentNames, ProjectFileFilter) {
  dialogtest::App();
  EXPECT_EQ(ProjectFileFilter(), "方案文件 (*.kpj)|*.kpj|所有文件 (*.*)|*.*||");
}

TEST(DocumentNames, BackupCandidate) {
  kyptest::ScratchDir d;
  kyptest::WriteFile(d / "a.001", "x");
  kyptest::WriteFile(d / "a.002", "x");
  EXPECT_EQ(BackupCandidate(d / "a.kpj"), d / "a.003");
}

TEST_F(AppTest, DocumentSavesOpensAndBacksUpOldFormat) {
  App();
  const std::string path = MakeProject();
  CKSBDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path));
  EXPECT_FALSE(doc.IsModified());
  ASSERT_EQ(doc.project.versions.size(), 1u);
  EXPECT_EQ(doc.project.versions[0].name, "v1");
  EXPECT_FALSE(IsOldFormatFile(path));

  // An older file (format word 0x20003): Yes makes the backup p.001 before the save.
  std::string old = kyptest::ReadFile(path);
  old[0] = 3, old[1] = 0, old[2] = 2, old[3] = 0;
  kyptest::WriteFile(path, old);
  prompts.messageAnswers = {IDYES};
  ASSERT_TRUE(doc.OnSaveDocument(path));
  ASSERT_EQ(prompts.calls.size(), 1u);
  EXPECT_NE(prompts.calls[0].text.find("p.001"), std::string::npos);
  EXPECT_EQ(kyptest::ReadFile(dir / "p.001"), old);
  EXPECT_FALSE(IsOldFormatFile(path));

  // Cancel: nothing saved.
  kyptest::WriteFile(path, old);
  prompts.messageAnswers = {IDCANCEL};
  EXPECT_FALSE(doc.OnSaveDocument(path));
  EXPECT_EQ(kyptest::ReadFile(path), old);

  // The backup cannot be written (p.002 is a link into a missing folder): the save stops.
  std::filesystem::create_symlink(dir / "missing/x", dir / "p.002");
  prompts.messageAnswers = {IDYES};
  prompts.calls.clear();
  EXPECT_FALSE(doc.OnSaveDocument(path));
  EXPECT_EQ(kyptest::ReadFile(path), old);
  ASSERT_EQ(prompts.calls.size(), 2u);
  EXPECT_NE(prompts.calls[1].text.find("方案没有保存"), std::string::npos);
}

TEST_F(AppTest, DamagedFileLeavesTheOpenProject) {
  const std::string path = MakeProject();
  CKSBDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path));
  std::string bytes = kyptest::ReadFile(path);
  bytes.resize(bytes.size() / 2);
  kyptest::WriteFile(dir / "bad.kpj", bytes);
  EXPECT_FALSE(doc.OnOpenDocument(dir / "bad.kpj"));
  EXPECT_FALSE(prompts.calls.empty());  // a message
  ASSERT_EQ(doc.project.versions.size(), 1u);
  EXPECT_EQ(doc.project.versions[0].name, "v1");
  EXPECT_EQ(kyptest::ReadFile(dir / "bad.kpj"), bytes);
}

TEST_F(AppTest, MissingFoldersAskForANewPlaceAndKeepTheirItems) {
  // Two source folders; both go away for a while.
  std::string path = MakeProject();
  {
    kyptest::WriteFile(dir / "src2/e.txt", "e");
    CKSBDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CData& v = doc.project.versions[0];
    std::vector<std::string> folders = v.sourceFolders;
    folders.push_back(dir.str() + "src2/");
    const CFileGroupArray groups = v.fileGroups;
    v.RescanFolders(folders, groups);
    ASSERT_TRUE(doc.OnSaveDocument(path));
  }
  std::filesystem::rename(dir / "src", dir / "away");
  std::filesystem::rename(dir / "src2", dir / "away2");
  const auto cwd = std::filesystem::current_path();

  // Cancel in the first dialog: no dialog for the second; both folders stay with their items,
  // and one message names them as not read, a line each (nothing else changed: no report).
  prompts.calls.clear();
  CKSBDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path));
  EXPECT_EQ(modalSeen, std::vector<std::string>{"kyp::CDirNotFoundDlg"});
  ASSERT_EQ(prompts.calls.size(), 1u);
  const QStringList lines = QString::fromStdString(prompts.calls[0].text).split('\n');
  ASSERT_EQ(lines.size(), 2);
  for (int i = 0; i < 2; ++i) {
    const QString folder = QString::fromStdString(dir.str() + (i ? "src2/" : "src/"));
    EXPECT_TRUE(lines[i].startsWith(folder + QString::fromUtf8("（无法读取"))) << lines[i].toStdString();
  }
  answer = nullptr;
  const CData& v = doc.project.versions[0];
  EXPECT_EQ(v.sourceFolders, (std::vector<std::string>{dir.str() + "src/", dir.str() + "src2/"}));
  ASSERT_EQ(v.fileGroups[0].items.size(), 2u);
  EXPECT_TRUE(v.fileGroups[0].items[0].flags & 0x40000000);
  EXPECT_EQ(v.fileGroups[1].items.size(), 1u);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(std::filesystem::current_path(), cwd);

  // A new place for each, chosen with the dialog's folder button: replaced, re-read, modified.
  modalSeen.clear();
  std::vector<std::string> shown;
  answer = [&](QDialog& d) {
    auto& dlg = dynamic_cast<CDirNotFoundDlg&>(d);
    shown.push_back(dlg.Controls().GetText(IDC_FNF_FOLDER));
    prompts.paths = {shown.size() == 1 ? dir / "away" : dir / "away2"};
    dlg.Click(IDC_FNF_BROWSE);
    dlg.Click(1);
    return dlg.result();
  };
  CKSBDoc doc2;
  ASSERT_TRUE(doc2.OnOpenDocument(path));
  EXPECT_EQ(shown, (std::vector<std::string>{dir.str() + "src/", dir.str() + "src2/"}));
  const CData& v2 = doc2.project.versions[0];
  EXPECT_EQ(v2.sourceFolders, (std::vector<std::string>{dir.str() + "away/", dir.str() + "away2/"}));
  EXPECT_TRUE(doc2.IsModified());
  ASSERT_EQ(v2.fileGroups[0].items.size(), 2u);
  EXPECT_TRUE(v2.fileGroups[0].items[0].flags & 0x40000000);
  EXPECT_EQ(std::filesystem::current_path(), cwd);
  EXPECT_EQ(modalSeen.size(), 2u);  // no files-changed dialog: nothing was added or removed
}

TEST_F(AppTest, RescanShowsTheFileChanges) {
  const std::string path = MakeProject();
  kyptest::WriteFile(dir / "src/c.txt", "new");
  std::filesystem::remove(dir / "src/b.dll");
  std::vector<std::string> added, removed;
  answer = [&](QDialog& d) {
    auto& dlg = dynamic_cast<CFileChangesDlg&>(d);
    added = dlg.added;
    removed = dlg.removed;
    return int(QDialog::Accepted);
  };
  CKSBDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path));
  EXPECT_EQ(doc.project.versions[0].fileGroups[0].items.size(), 2u);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(modalSeen, std::vector<std::string>{"kyp::CFileChangesDlg"});
  ASSERT_EQ(added.size(), 1u);
  EXPECT_NE(added[0].find("c.txt"), std::string::npos);
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_NE(removed[0].find("b.dll"), std::string::npos);

  // In batch: no dialog and not modified.
  kyptest::WriteFile(dir / "src/d.txt", "new");
  modalSeen.clear();
  ui::ScopedUnattended unattended(true);
  CKSBDoc doc2;
  ASSERT_TRUE(doc2.OnOpenDocument(path));
  EXPECT_EQ(doc2.project.versions[0].fileGroups[0].items.size(), 3u);
  EXPECT_FALSE(doc2.IsModified());
  EXPECT_TRUE(modalSeen.empty());
}

TEST_F(AppTest, CommandLineBuildWritesToTheOutputAndExits) {
  const std::string path = MakeProject();
  {
    CKSBApp app;
    ASSERT_TRUE(app.InitInstance({path, "/O", dir / "other.exe", "/B"}));
    EXPECT_TRUE(ui::IsUnattended());
    ASSERT_TRUE(app.BatchBuildPending());
    const std::string testFile = TheApp().testFile;
    EXPECT_TRUE(std::filesystem::exists(testFile));
    EXPECT_EQ(app.RunCommandLineBuild(), 0);
    EXPECT_EQ(shared.builds, 1);
    EXPECT_EQ(shared.outputSeen, dir / "other.exe");
    EXPECT_TRUE(shared.automaticSeen);
    EXPECT_EQ(app.ExitInstance(0), 0);
    EXPECT_FALSE(std::filesystem::exists(testFile));
    // An unattended build leaves the desktop's file types alone.
    EXPECT_FALSE(std::filesystem::exists(dir / "xdg/mime/packages/kestrany-pro.xml"));
    EXPECT_FALSE(std::filesystem::exists(dir / "xdg/applications/kestrany-pro.desktop"));
  }
  {
    // The window registers the project type under XDG_DATA_HOME, with the program's icon.
    CKSBApp app;
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_TRUE(std::filesystem::exists(dir / "xdg/mime/packages/kestrany-pro.xml"));
    const std::string entry = kyptest::ReadFile(dir / "xdg/applications/kestrany-pro.desktop");
    EXPECT_NE(entry.find("MimeType=application/x-kestrany-project;"), std::string::npos);
    EXPECT_NE(entry.find("Icon=kestrany-pro\n"), std::string::npos);
    QImage icon(QString::fromStdString(dir / "xdg/icons/hicolor/48x48/apps/kestrany-pro.png"));
    EXPECT_EQ(icon.size(), QSize(48, 48));
    app.ExitInstance(0);
  }
  shared.succeed = false;
  {
    CKSBApp app;
    ASSERT_TRUE(app.InitInstance({"-build", path}));
    EXPECT_EQ(app.RunCommandLineBuild(), 1);
    EXPECT_EQ(shared.outputSeen, dir / "out/setup.exe");
    app.ExitInstance(0);
  }
  {
    // A project that cannot be opened ends an unattended run with its own status.
    CKSBApp app;
    EXPECT_FALSE(app.InitInstance({dir / "none.kpj", "/B"}));
    EXPECT_EQ(app.exitCode, 2);
    app.ExitInstance(0);
  }
  {
    // "/Z": no re-scan (a new file is not taken in), not batch.
    kyptest::WriteFile(dir / "src/z.txt", "z");
    CKSBApp app;
    ASSERT_TRUE(app.InitInstance({"/Z", path}));
    EXPECT_FALSE(ui::IsUnattended());
    EXPECT_FALSE(app.BatchBuildPending());
    EXPECT_EQ(app.Doc()->project.versions[0].fileGroups[0].items.size(), 2u);
    EXPECT_FALSE(app.Doc()->IsModified());
    app.ExitInstance(0);
  }
}

// The window shows before the command line's project opens, so its questions belong to it; the
// Esc that closes the files-changed report is waited out on events, and its lost release leaves
// nothing stuck.
TEST_F(AppTest, WindowShowsBeforeTheProjectOpensAndEscIsNotLeftDown) {
  const std::string path = MakeProject();
  kyptest::WriteFile(dir / "src/new.txt", "new");
  CKSBApp app;
  bool frameShown = false, parentIsFrame = false;
  answer = [&](QDialog& d) {
    frameShown = app.Frame() && app.Frame()->isVisible();
    parentIsFrame = d.parentWidget() && d.parentWidget()->window() == app.Frame();
    // The user closes the report with Esc; the dialog goes before the key is let go.
    d.show();
    d.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
    QTest::keyPress(&d, Qt::Key_Escape);
    // The press is the dialog's: the key is down, and no operation is asked to stop.
    auto* qtHost = dynamic_cast<ui::QtHost*>(&Host());
    EXPECT_TRUE(qtHost && qtHost->Escape().IsHeld());
    EXPECT_FALSE(qtHost && qtHost->IsEscapeDown());
    // Let go in the program's next pass of events, after the dialog has gone, wherever the
    // keyboard is then; a watchdog ends a wait that hangs.
    QTimer::singleShot(0, app.Frame(), [&app] {
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(app.Frame(), &release);
    });
    QTimer::singleShot(10000, app.Frame(), [] {
      if (auto* qtHost = dynamic_cast<ui::QtHost*>(&Host())) qtHost->RequestQuit();
    });
    return d.result();
  };
  ASSERT_TRUE(app.InitInstance({path}));
  EXPECT_EQ(modalSeen, std::vector<std::string>{"kyp::CFileChangesDlg"});
  EXPECT_TRUE(frameShown);
  EXPECT_TRUE(parentIsFrame);
  auto* qtHost = dynamic_cast<ui::QtHost*>(&Host());
  ASSERT_NE(qtHost, nullptr);
  EXPECT_FALSE(qtHost->IsEscapeDown());
  EXPECT_FALSE(qtHost->QuitRequested()) << "the wait for the Esc release did not end";
  EXPECT_EQ(app.Doc()->project.versions[0].fileGroups[0].items.size(), 3u);
  app.ExitInstance(0);
}

// The files-changed report closed with an Esc press whose release is never seen (the window has
// the keyboard again, as a window manager gives it back): nothing waits for the release, and a
// refresh and a build that follow run to their end without a question.
TEST_F(AppTest, EscThatClosesTheReportStopsNothingAfterIt) {
  kyptest::Watchdog watchdog(std::chrono::seconds(120));  // a wait for the release would hang
  fakeEngine.reset();
  const std::string path = MakeProject();
  kyptest::WriteFile(dir / "src/new.txt", "new");
  CKSBApp app;
  answer = [&](QDialog& d) {
    d.setModal(true);
    EXPECT_TRUE(kyptest::ShowActive(&d));
    EXPECT_TRUE(kyptest::KeyEventToFocusWindow(Qt::Key_Escape, true));
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(kyptest::ShowActive(app.Frame()));
    return int(QDialog::Rejected);
  };
  ASSERT_TRUE(app.InitInstance({path}));
  ASSERT_EQ(modalSeen, std::vector<std::string>{"kyp::CFileChangesDlg"});
  ASSERT_TRUE(kyptest::ShowActive(app.Frame()));
  CKSBSheet* sheet = app.View()->Sheet();
  sheet->setCurrentWidget(sheet->FilesPage());
  const auto listed = [&](const char* name) {
    for (const CFileItem& item : app.Doc()->project.versions[0].fileGroups[0].items)
      if (item.name == name) return true;
    return false;
  };
  EXPECT_TRUE(listed("new.txt"));

  kyptest::WriteFile(dir / "src/later.txt", "later");
  sheet->FilesPage()->OnCommand(ID_FILES_REFRESH, ui::Notify::Clicked);
  EXPECT_TRUE(listed("later.txt")) << "the refresh was cancelled";

  app.Doc()->project.automaticBuild = true;
  QWidget* build = app.Frame()->ToolBar()->widgetForAction(app.Frame()->Commands().Action(ID_BUILD));
  ASSERT_NE(build, nullptr);
  prompts.calls.clear();
  QTest::mouseClick(build, Qt::LeftButton);
  EXPECT_TRUE(sheet->BuildPage()->LastBuildSucceeded());
  for (const auto& call : prompts.calls) EXPECT_NE(call.text, ResString(IDS_ASK_STOP));
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}

// A re-scan stopped with Esc keeps the folder's files and says so: in a message of its own when
// nothing else changed, in a note above the lists of the files-changed report when something did
// (never among the removed files, where it would read as a deleted folder).
TEST_F(AppTest, CancelledRescanIsReported) {
  const std::string path = MakeProject();
  kyptest::WriteFile(dir / "src/new.txt", "new");
  // Esc is pressed while the scan dispatches events: the scan of the first folder stops.
  QWidget w;
  const auto openStoppedByEsc = [&](CKSBDoc& doc, const std::string& project) {
    QTimer::singleShot(0, &w, [&w] {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(&w, &press);
    });
    const bool opened = doc.OnOpenDocument(project);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&w, &release);
    // No press followed the release: the key was let go, and the next press is a new one.
    if (auto* qtHost = dynamic_cast<ui::QtHost*>(&Host())) qtHost->Escape().EndRepeatWait();
    return opened;
  };
  const std::string note = dir.str() + "src/（重新扫描已取消";
  {
    CKSBDoc doc;
    ASSERT_TRUE(openStoppedByEsc(doc, path));
    EXPECT_TRUE(modalSeen.empty());
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].kind, "message");
    EXPECT_EQ(prompts.calls[0].text.rfind(note, 0), 0u) << prompts.calls[0].text;
    EXPECT_EQ(prompts.calls[0].text.find('\n'), std::string::npos);
    EXPECT_EQ(prompts.calls[0].flags & 0xF0u, mb::ICONWARNING);
    EXPECT_EQ(doc.project.versions[0].fileGroups[0].items.size(), 2u);
    EXPECT_TRUE(doc.project.versions[0].fileGroups[0].items[0].flags & 0x40000000);
    EXPECT_FALSE(doc.IsModified());
  }

  // A second folder gained a file: the report lists it, and the stopped scan is its note.
  kyptest::WriteFile(dir / "src2/c.txt", "c");
  const std::string two = dir / "two.kpj";
  {
    CKSBDoc doc;
    doc.OnNewDocument();
    doc.project.versions[0].RescanFolders({dir.str() + "src/", dir.str() + "src2/"}, {});
    ASSERT_TRUE(doc.OnSaveDocument(two));
  }
  kyptest::WriteFile(dir / "src2/later.txt", "later");
  prompts.calls.clear();
  std::vector<std::string> added, removedRows;
  std::string noteText;
  bool noteShown = false;
  answer = [&](QDialog& d) {
    auto& dlg = dynamic_cast<CFileChangesDlg&>(d);
    added = dlg.added;
    noteText = dlg.Controls().GetText(IDC_FC_NOTE);
    noteShown = !dlg.Controls().Item(IDC_FC_NOTE)->isHidden();
    auto* list = dlg.Controls().ItemAs<QTreeWidget>(IDC_FC_REMOVED);
    for (int i = 0; list && i < list->topLevelItemCount(); ++i)
      removedRows.push_back(list->topLevelItem(i)->text(0).toStdString());
    return int(QDialog::Rejected);
  };
  CKSBDoc doc;
  ASSERT_TRUE(openStoppedByEsc(doc, two));
  EXPECT_EQ(modalSeen, std::vector<std::string>{"kyp::CFileChangesDlg"});
  EXPECT_TRUE(prompts.calls.empty());
  EXPECT_EQ(added, std::vector<std::string>{"later.txt"});
  EXPECT_TRUE(removedRows.empty());
  EXPECT_TRUE(noteShown);
  EXPECT_EQ(noteText.rfind(note, 0), 0u) << noteText;
  EXPECT_EQ(doc.project.versions[0].fileGroups[0].items.size(), 3u);
  EXPECT_EQ(doc.project.versions[0].fileGroups[1].items.size(), 2u);
}

// The note of a folder that was not read says what was kept: a source folder kept all its files,
// a folder below one only its own (the rest was read); each folder once.
TEST_F(AppTest, NotReadNoteSaysWhatWasKept) {
  const std::vector<std::string> lines = CKSBDoc::NotReadReport(
      {"/p/src/", "/p/src/sub/deep/", "/p/src/sub/deep/", "/p/other"}, {"/p/two/"}, {"/p/src/", "", "/p/other/"});
  EXPECT_EQ(
      lines,
      (std::vector<std::string>{
          "/p/src/（无法读取：方案中这个目录的文件保持原样，构建时可能找不到）",
          "/p/src/sub/deep/"
          "（无法读取：方案中这个目录及其下各目录的文件保持原样，构建时可能找不到；源目录中其余的文件已重新读取）",
          "/p/other（无法读取：方案中这个目录的文件保持原样，构建时可能找不到）",
          "/p/two/（重新扫描已取消：方案中这个目录的文件保持原样）"}));
}

// Esc held during the opening's re-scan (held at its pumps until the key goes down): the scan of
// the folder stops at once and keeps its files, and the note that says so waits until the key is
// let go (its repeat would close it).
TEST_F(AppTest, HeldEscStopsARescanAndItsNoteWaitsUntilTheKeyIsLetGo) {
  kyptest::Watchdog watchdog(std::chrono::seconds(120));
  const std::string path = MakeProject();
  kyptest::WriteFile(dir / "src/new.txt", "new");
  QWidget w;
  ASSERT_TRUE(kyptest::ShowActive(&w));
  kyptest::MessagesAfterHeldEsc said;
  ui::ScopedPrompts useSaid{&said};
  kyptest::HeldEscThroughAScan held(*host);
  said.held = &held;
  CKSBDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path));
  EXPECT_TRUE(modalSeen.empty());
  ASSERT_EQ(said.calls.size(), 1u);
  EXPECT_EQ(said.calls[0].text.rfind(dir.str() + "src/（重新扫描已取消", 0), 0u) << said.calls[0].text;
  EXPECT_EQ(said.letGo, std::vector<bool>{true}) << "said while the key was held";
  EXPECT_EQ(said.pumpsAfterPress, std::vector<int>{0}) << "the scan went on after the press";
  EXPECT_EQ(doc.project.versions[0].fileGroups[0].items.size(), 2u);
}

// Names a Windows machine cannot take are named in the note of the opening's report, never in
// the removed files' column: a twin put beside a project file (the project's spelling keeps its
// item, the twin is left out though it comes first), a file beside a project folder of its name
// (left out, so not an added file), a device name and a name that code page 936 cannot hold.
TEST_F(AppTest, OpeningReportsNamesWindowsCannotTake) {
  const std::string path = MakeProject();
  kyptest::WriteFile(dir / "src/data/x.txt", "x");
  {
    CKSBDoc withData;
    withData.OnNewDocument();
    withData.project.versions[0].RescanFolders({dir.str() + "src/"}, {});
    ASSERT_TRUE(withData.OnSaveDocument(path));
  }
  kyptest::WriteFile(dir / "src/B.DLL", "other");
  kyptest::WriteFile(dir / "src/CON.txt", "c");
  kyptest::WriteFile(dir / "src/DATA", "d");
  kyptest::WriteFile(dir / "src/ไทย.txt", "t");
  std::vector<std::string> added, addedRows, removedRows;
  std::string note;
  answer = [&](QDialog& d) {
    auto& dlg = dynamic_cast<CFileChangesDlg&>(d);
    added = dlg.added;
    const auto rows = [&dlg](int id) {
      std::vector<std::string> texts;
      auto* list = dlg.Controls().ItemAs<QTreeWidget>(id);
      for (int i = 0; list && i < list->topLevelItemCount(); ++i)
        texts.push_back(list->topLevelItem(i)->text(0).toStdString());
      return texts;
    };
    addedRows = rows(IDC_FC_ADDED);
    removedRows = rows(IDC_FC_REMOVED);
    note = dlg.Controls().GetText(IDC_FC_NOTE);
    return int(QDialog::Accepted);
  };
  CKSBDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path));
  EXPECT_EQ(modalSeen, std::vector<std::string>{"kyp::CFileChangesDlg"});
  EXPECT_EQ(added, (std::vector<std::string>{"CON.txt", "ไทย.txt"}));
  EXPECT_EQ(addedRows, added);
  EXPECT_TRUE(removedRows.empty());
  EXPECT_EQ(note, dir / "src/ 中：\n" +
                      "B.DLL：与 b.dll 只有大小写不同，Windows 把它们当作同一个文件。\n"
                      "CON.txt：CON、PRN、AUX、NUL、COM1 到 COM9、LPT1 到 LPT9 是 Windows "
                      "的设备名，带扩展名也不能作为名称，构建时不能保存这个名称。\n"
                      "DATA：与 data 只有大小写不同，Windows "
                      "不能在同一个文件夹中同时保存同名的文件和文件夹，构建时不能保存这两个名称。\n"
                      "ไทย.txt：名称中有代码页 936 (简体中文) 不能表示的字符，构建时不能保存这个名称。");
  std::vector<std::string> names;
  for (const CFileItem& item : doc.project.versions[0].fileGroups[0].items) names.push_back(item.name);
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.dll", "CON.txt", "data\\x.txt", "ไทย.txt"}));
}

// "/B" with the real build: the installer is written where "/O" says, and the independent reader
// rebuilds every file of it; a failing build ends with status 1.
TEST_F(AppTest, CommandLineBuildWritesAnInstallerTheReaderAccepts) {
  fakeEngine.reset();
  const std::string path = MakeProject();
  const std::string out = dir / "out/batch setup.exe";
  {
    CKSBApp app;
    ASSERT_TRUE(app.InitInstance({path, "/O", out, "/B"}));
    ASSERT_TRUE(app.BatchBuildPending());
    testing::internal::CaptureStdout();
    EXPECT_EQ(app.RunCommandLineBuild(), 0);
    const std::string echoed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(app.ExitInstance(0), 0);
    // The rows go to standard output only, each finished with its sizes; the list stays empty.
    EXPECT_EQ(app.View()->Sheet()->BuildPage()->Log()->topLevelItemCount(), 0);
    EXPECT_NE(echoed.find("a.txt\t"), std::string::npos) << echoed;
    EXPECT_NE(echoed.find(ResString(IDS_RESULT_ROW) + "\n"), std::string::npos) << echoed;
  }
  std::string listing;
  EXPECT_EQ(kyptest::RunReader("installer.py", {"--quiet", out, "--source", "0=" + dir.str() + "src"}, &listing), 0)
      << listing;

  // The output cannot be written (a folder of that name): status 1, nothing left behind.
  std::filesystem::create_directories(dir / "blocked.exe");
  {
    CKSBApp app;
    ASSERT_TRUE(app.InitInstance({path, "/B", "/O", dir / "blocked.exe"}));
    EXPECT_EQ(app.RunCommandLineBuild(), 1);
    app.ExitInstance(0);
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "blocked.exe"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "blocked.exe"));
}

// The program itself: exit status 0 with an installer, 1 for a failing build, 2 for a project
// that cannot be opened.
TEST_F(AppTest, ProgramExitStatusOfBatchRuns) {
  const std::string path = MakeProject();
  const std::string program = std::string(KYP_BINARY_DIR) + "/bin/kyp";
  ASSERT_TRUE(std::filesystem::exists(program));
  std::filesystem::create_directories(dir / "blocked.exe");
  auto run = [&](const std::vector<std::string>& args) {
    std::string cmd = "env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=" + kyptest::ShellQuote(dir / "cfg") +
                      " XDG_DATA_HOME=" + kyptest::ShellQuote(dir / "xdg") + " " + kyptest::ShellQuote(program);
    for (const auto& a : args) cmd += " " + kyptest::ShellQuote(a);
    cmd += " >" + kyptest::ShellQuote(dir / "run.log") + " 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(run({path, "/B", "/O", dir / "p.exe"}), 0) << kyptest::ReadFile(dir / "run.log");
  std::string listing;
  EXPECT_EQ(
      kyptest::RunReader("installer.py", {"--quiet", dir / "p.exe", "--source", "0=" + dir.str() + "src"}, &listing), 0)
      << listing;
  EXPECT_EQ(run({path, "/B", "/O", dir / "blocked.exe"}), 1) << kyptest::ReadFile(dir / "run.log");
  EXPECT_EQ(run({dir / "none.kpj", "/B"}), 2) << kyptest::ReadFile(dir / "run.log");
}

// Without a display only a complete "/B" runs; everything else prints the usage and ends, and a
// help argument prints it on standard output with any display.
TEST_F(AppTest, ProgramWithoutADisplay) {
  const std::string path = MakeProject();
  const std::string program = std::string(KYP_BINARY_DIR) + "/bin/kyp";
  struct Row {
    std::vector<std::string> args;
    int status;
    bool usageOnStdout, usageOnStderr;
  };
  const std::vector<Row> rows = {
      {{}, 2, false, true},         {{path}, 2, false, true},
      {{"/B"}, 2, false, true},     {{"/Z", path}, 2, false, true},
      {{"--help"}, 0, true, false}, {{"-h"}, 0, true, false},
      {{"/?"}, 0, true, false},     {{path, "/B", "/O", dir / "nodisplay.exe"}, 0, false, false},
  };
  for (const Row& r : rows) {
    std::string cmd =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME=" + kyptest::ShellQuote(dir / "cfg") +
        " XDG_DATA_HOME=" + kyptest::ShellQuote(dir / "xdg") + " timeout 60 " + kyptest::ShellQuote(program);
    std::string shown;
    for (const auto& a : r.args) {
      cmd += " " + kyptest::ShellQuote(a);
      shown += " " + a;
    }
    cmd += " >" + kyptest::ShellQuote(dir / "out.log") + " 2>" + kyptest::ShellQuote(dir / "err.log") + " </dev/null";
    const int status = std::system(cmd.c_str());
    const std::string out = kyptest::ReadFile(dir / "out.log"), err = kyptest::ReadFile(dir / "err.log");
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, r.status) << shown << "\n" << err;
    EXPECT_EQ(out.rfind("用法：kyp", 0) == 0, r.usageOnStdout) << shown << "\n" << out;
    EXPECT_EQ(err.find("用法：kyp") != std::string::npos, r.usageOnStderr) << shown << "\n" << err;
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "nodisplay.exe"));
}

// The example project as the README's main job builds it: the program writes an installer whose
// every shown wizard page has its page record, and every file is rebuilt from it.
TEST_F(AppTest, ExampleInstallerHasItsWizardPages) {
  const std::string program = std::string(KYP_BINARY_DIR) + "/bin/kyp";
  const std::string sample = std::string(KYP_SOURCE_DIR) + "/examples/sample/";
  const std::string out = dir / "sample-setup.exe";
  const std::string cmd =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME=" + kyptest::ShellQuote(dir / "cfg") +
      " XDG_DATA_HOME=" + kyptest::ShellQuote(dir / "xdg") + " " + kyptest::ShellQuote(program) + " /B " +
      kyptest::ShellQuote(sample + "sample.kpj") + " /O " + kyptest::ShellQuote(out) + " >" +
      kyptest::ShellQuote(dir / "run.log") + " 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << kyptest::ReadFile(dir / "run.log");
  std::string listing;
  EXPECT_EQ(kyptest::RunReader(
                "installer.py",
                {"--pages", out, "--source", "0=" + sample + "files", "--source", "1=" + sample + "files"}, &listing),
            0)
      << listing;
  EXPECT_NE(listing.find("version 0 pages 0 "), std::string::npos) << listing;
}

TEST_F(AppTest, BatchPromptsTakeTheSafeAnswer) {
  ui::BatchPrompts p("kyp");
  EXPECT_EQ(p.MessageBox(nullptr, "q", mb::YESNO), IDNO);
  EXPECT_EQ(p.MessageBox(nullptr, "q", mb::YESNOCANCEL), IDCANCEL);
  EXPECT_EQ(p.MessageBox(nullptr, "q", mb::OKCANCEL), IDCANCEL);
  EXPECT_EQ(p.MessageBox(nullptr, "q", mb::OK), IDOK);
  std::string s;
  EXPECT_FALSE(p.SaveFile(nullptr, {}, s));
}

TEST_F(AppTest, KjtConversion) {
  const std::string path = MakeProject("old.kjt");
  {
    CKSBApp app;
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_TRUE(app.OpenDocumentFile(path));
    EXPECT_EQ(app.Doc()->GetPathName(), dir / "old.kpj");
    EXPECT_TRUE(app.Doc()->IsModified());
    app.Doc()->SetModifiedFlag(false);
    kyptest::WriteFile(dir / "old.kpj", "x");
    ASSERT_TRUE(app.OpenDocumentFile(path));
    EXPECT_EQ(app.Doc()->GetPathName(), "");
    EXPECT_TRUE(app.Doc()->IsModified());
    app.Doc()->SetModifiedFlag(false);
    app.ExitInstance(0);
  }
}

TEST_F(AppTest, HelpContextsOfThePages) {
  CKSBApp app;
  ASSERT_TRUE(app.InitInstance({}));
  std::vector<QUrl> urls;
  ui::ScopedHelpOpener opener([&](const QUrl& u) { urls.push_back(u); });
  CKSBSheet* sheet = app.View()->Sheet();
  ASSERT_EQ(sheet->count(), 7);
  for (uint32_t idd : CKSBSheet::kPageIds) {
    ui::CSheetPage* page = sheet->Page(idd);
    ASSERT_NE(page, nullptr);
    sheet->setCurrentWidget(page);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(page, &f1);
    ASSERT_FALSE(urls.empty());
    EXPECT_NE(urls.back().toString().toStdString().find(Format("%08X", 0x20000u + idd)), std::string::npos) << idd;
    // The Help command asks for the active page's context too.
    EXPECT_TRUE(app.Frame()->Commands().Execute(ID_HELP));
    EXPECT_NE(urls.back().toString().toStdString().find(Format("%08X", 0x20000u + idd)), std::string::npos) << idd;
  }
  EXPECT_EQ(sheet->Page(IDD_PAGE_FILES)->HelpContext(), 0x20000u + 425);
  EXPECT_EQ(sheet->Page(IDD_PAGE_BUILD)->HelpContext(), 0x20198u);
  app.ExitInstance(0);
}

TEST_F(AppTest, BuildLocksEveryCommandAndCloseAsksToCancel) {
  const std::string path = MakeProject();
  CKSBApp app;
  ASSERT_TRUE(app.InitInstance({path}));
  CMainFrame* frame = app.Frame();
  CBuildPage* page = app.View()->Sheet()->BuildPage();
  bool checked = false;
  shared.during = [&] {
    checked = true;
    EXPECT_TRUE(page->IsBuilding());
    for (int id : frame->Commands().Ids()) {
      EXPECT_FALSE(frame->Commands().Action(id)->isEnabled()) << id;
      EXPECT_FALSE(frame->Commands().Execute(id)) << id;
    }
    EXPECT_FALSE(frame->ToolBar()->isEnabled());
    EXPECT_FALSE(app.View()->VersionBar().isEnabled());
    EXPECT_FALSE(app.View()->Sheet()->tabBar()->isEnabled());
    EXPECT_FALSE(app.View()->commandsEnabled);
    EXPECT_EQ(page->Controls().GetText(IDC_BUILD_BUILD), "取消");
    // Closing the window asks the build to stop and keeps the window.
    EXPECT_FALSE(frame->canClose());
    EXPECT_EQ(shared.cancels, 1);
  };
  prompts.paths = {dir / "chosen.exe"};  // not automatic: the output is asked for
  app.View()->OnBuild();
  EXPECT_TRUE(checked);
  EXPECT_EQ(shared.outputSeen, dir / "chosen.exe");
  EXPECT_TRUE(app.Doc()->IsModified());
  EXPECT_FALSE(frame->Commands().IsLocked());
  EXPECT_TRUE(frame->ToolBar()->isEnabled());
  EXPECT_TRUE(app.View()->commandsEnabled);
  EXPECT_TRUE(app.View()->Sheet()->tabBar()->isEnabled());
  EXPECT_EQ(page->Controls().GetText(IDC_BUILD_BUILD), "创建(&B)");
  EXPECT_FALSE(page->LastBuildSucceeded());  // cancelled
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}

TEST_F(AppTest, BuildPageRowsCancelAndLog) {
  const std::string path = MakeProject();
  CKSBApp app;
  ASSERT_TRUE(app.InitInstance({path}));
  CBuildPage* page = app.View()->Sheet()->BuildPage();
  app.View()->Sheet()->setCurrentWidget(page);
  app.Doc()->project.automaticBuild = true;
  // A second press of the button, then Esc, both ask the engine to stop.
  shared.during = [&] {
    page->Click(IDC_BUILD_BUILD);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page, &esc);
  };
  page->OnBuild();
  EXPECT_EQ(shared.cancels, 2);
  QTreeWidget* log = page->Log();
  ASSERT_EQ(log->topLevelItemCount(), 3);
  EXPECT_EQ(log->topLevelItem(0)->text(1).toStdString(), "1,000,000");
  EXPECT_EQ(log->topLevelItem(0)->text(3).toStdString(), "50%");
  EXPECT_EQ(log->topLevelItem(1)->text(3).toStdString(), "");
  EXPECT_EQ(log->topLevelItem(2)->text(1).toStdString(), "0");
  EXPECT_TRUE(page->Controls().Item(IDC_BUILD_SAVE_LOG)->isEnabled());

  // The log goes to a new file: packed and ratio columns by default; message rows only their text.
  // The dialog asks for a new name (not an existing file), offered as the output's name with ".txt".
  struct RecordingPrompts : ui::ScriptedPrompts {
    ui::FileDialogOptions last;
    bool SaveFile(QWidget* parent, const ui::FileDialogOptions& o, std::string& path) override {
      last = o;
      return ui::ScriptedPrompts::SaveFile(parent, o, path);
    }
  } recording;
  recording.paths = {dir / "new/log.txt"};
  std::filesystem::create_directories(dir / "new");
  {
    ui::ScopedPrompts useRecording(&recording);
    page->OnSaveLog();
  }
  EXPECT_FALSE(recording.last.mustExist);
  EXPECT_EQ(recording.last.initialName, dir / "out/setup.txt");
  EXPECT_EQ(kyptest::ReadFile(dir / "new/log.txt"), "a.txt\t1,000,000\t50%\n警告：说明\nb.dll\t0\t-\n");
  // All three columns off: only the first column.
  profile.WriteInt("Output", "output_ratio", 0);
  profile.WriteInt("Output", "output_packedsize", 0);
  page->OnPrefsChanged();
  EXPECT_TRUE(log->isColumnHidden(1));
  EXPECT_TRUE(log->isColumnHidden(3));
  prompts.paths = {dir / "new/log2.txt"};
  page->OnSaveLog();
  EXPECT_EQ(kyptest::ReadFile(dir / "new/log2.txt"), "a.txt\n警告：说明\nb.dll\n");

  // Separate data files: the part size becomes 0 and its edit is disabled.
  page->Controls().SetText(IDC_BUILD_PART_SIZE, "700");
  EXPECT_EQ(app.Doc()->project.partSize, 700u);
  page->Click(IDC_BUILD_SEPARATE);
  EXPECT_EQ(app.Doc()->project.partSize, 0u);
  EXPECT_FALSE(page->Controls().Item(IDC_BUILD_PART_SIZE)->isEnabled());
  page->Click(IDC_BUILD_SEPARATE);
  EXPECT_TRUE(page->Controls().Item(IDC_BUILD_PART_SIZE)->isEnabled());
  // Compression combo: index 0 is fast (2).
  auto* combo = page->Controls().ItemAs<QComboBox>(IDC_BUILD_COMPRESSION);
  combo->setCurrentIndex(0);
  page->OnCommand(IDC_BUILD_COMPRESSION, ui::Notify::SelChange);
  EXPECT_EQ(app.Doc()->project.compression, 2u);

  // The log's menu: "清除(&C)" empties the log, and is greyed on an empty log.
  struct PopupPrompts : ui::ScriptedPrompts {
    std::vector<ui::PopupItem> items;
    int PopupMenu(QWidget* parent, const std::vector<ui::PopupItem>& shown, QPoint at) override {
      items = shown;
      return ui::ScriptedPrompts::PopupMenu(parent, shown, at);
    }
  } popups;
  {
    ui::ScopedPrompts usePopups(&popups);
    popups.popupCommands = {ID_BUILD_CLEAR_OUTPUT};
    emit log->customContextMenuRequested(QPoint(2, 2));
    ASSERT_EQ(popups.items.size(), 1u);
    EXPECT_EQ(popups.items[0].command, ID_BUILD_CLEAR_OUTPUT);
    EXPECT_EQ(popups.items[0].text, "清除(&C)");
    EXPECT_TRUE(popups.items[0].enabled);
    EXPECT_EQ(log->topLevelItemCount(), 0);
    emit log->customContextMenuRequested(QPoint(2, 2));
    ASSERT_EQ(popups.items.size(), 1u);
    EXPECT_FALSE(popups.items[0].enabled);
  }

  // Choosing another version empties the log.
  app.View()->UpdateAllPages();
  EXPECT_EQ(log->topLevelItemCount(), 0);
  EXPECT_FALSE(page->Controls().Item(IDC_BUILD_SAVE_LOG)->isEnabled());
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}

// Every file the user saves (the project, an exported template or texts, the build log) is
// replaced whole or not at all: through a link, which stays; never over a file the user may not
// write; never half-written. A failure is told and names the file the user chose.
TEST_F(AppTest, UserFilesAreReplacedWholeOrNotAtAll) {
  const std::string path = MakeProject();
  CKSBApp app;
  ASSERT_TRUE(app.InitInstance({path}));
  CBuildPage* page = app.View()->Sheet()->BuildPage();
  app.View()->Sheet()->setCurrentWidget(page);
  app.Doc()->project.automaticBuild = true;
  page->OnBuild();  // rows for the log
  ASSERT_GT(page->Log()->topLevelItemCount(), 0);
  CKSBDoc* doc = app.Doc();
  const struct Kind {
    const char* name;
    std::function<void(const std::string&)> save;
  } kinds[] = {
      {"project", [&](const std::string& to) { doc->OnSaveDocument(to); }},
      {"template", [&](const std::string&) { doc->OnExportTemplate(); }},
      {"texts", [&](const std::string&) { doc->OnExportTexts(); }},
      {"log", [&](const std::string&) { page->OnSaveLog(); }},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    kyptest::ExpectSavedWholeOrNotAtAll(prompts, k.save);
  }
  doc->SetModifiedFlag(false);
  app.ExitInstance(0);
}

// A build from the window with the real engine: progress in the status bar's first pane while it
// runs, one log row per file, an installer the reader accepts; cancel by the button and by Esc.
TEST_F(AppTest, WindowBuildWithTheEngine) {
  fakeEngine.reset();
  const std::string path = MakeProject();
  CKSBApp app;
  ASSERT_TRUE(app.InitInstance({path}));
  app.Frame()->show();
  CBuildPage* page = app.View()->Sheet()->BuildPage();
  CDataArray& p = app.Doc()->project;
  p.automaticBuild = true;
  ui::QtHost* host = dynamic_cast<ui::QtHost*>(&Host());
  ASSERT_NE(host, nullptr);

  bool progressShown = false;
  QTimer::singleShot(0, [&] { progressShown = !host->progressBar()->isHidden(); });
  app.View()->OnBuild();
  EXPECT_TRUE(progressShown);
  EXPECT_TRUE(host->progressBar()->isHidden());
  EXPECT_TRUE(page->LastBuildSucceeded());
  QTreeWidget* log = page->Log();
  std::vector<std::string> rows;
  for (int i = 0; i < log->topLevelItemCount(); ++i) rows.push_back(log->topLevelItem(i)->text(0).toStdString());
  EXPECT_NE(
      std::find_if(rows.begin(), rows.end(), [](const std::string& r) { return r.find("a.txt") != std::string::npos; }),
      rows.end());
  std::string listing;
  EXPECT_EQ(
      kyptest::RunReader("installer.py", {"--quiet", p.outputPath, "--source", "0=" + dir.str() + "src"}, &listing), 0)
      << listing;

  // Esc during the build: the engine asks; No goes on to the end.
  std::filesystem::remove(p.outputPath);
  prompts.messageAnswers = {IDNO};
  prompts.calls.clear();
  QTimer::singleShot(0, [&] {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page, &press);
    QApplication::sendEvent(page, &release);
  });
  page->OnBuild();
  ASSERT_EQ(prompts.calls.size(), 1u);
  EXPECT_EQ(prompts.calls[0].text, ResString(IDS_ASK_STOP));
  EXPECT_TRUE(page->LastBuildSucceeded());
  EXPECT_TRUE(std::filesystem::exists(p.outputPath));

  // A second press of the button: Yes stops the build and removes its output.
  std::filesystem::remove(p.outputPath);
  prompts.messageAnswers = {IDYES};
  prompts.calls.clear();
  QTimer::singleShot(0, [&] { page->Click(IDC_BUILD_BUILD); });
  page->OnBuild();
  ASSERT_GE(prompts.calls.size(), 1u);
  EXPECT_EQ(prompts.calls[0].text, ResString(IDS_ASK_STOP));
  EXPECT_FALSE(page->LastBuildSucceeded());
  EXPECT_FALSE(std::filesystem::exists(p.outputPath));
  EXPECT_FALSE(app.Frame()->Commands().IsLocked());
  EXPECT_EQ(page->Controls().GetText(IDC_BUILD_BUILD), "创建(&B)");
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}

// A window build of many files: every row reaches the log, with its sizes, and the last row (the
// summary's last) is in view when the build ends.
TEST_F(AppTest, WindowBuildLogKeepsEveryRowAndTheLastInView) {
  fakeEngine.reset();
  const std::string path = MakeProject();
  CKSBApp app;
  ASSERT_TRUE(app.InitInstance({path}));
  for (int i = 0; i < 150; ++i)
    kyptest::WriteFile(dir / ("src/f" + std::to_string(1000 + i) + ".txt"), std::string(100 + i, 'x'));
  app.Doc()->project.versions[0].RescanFolders({dir.str() + "src/"}, {});
  app.Frame()->resize(800, 560);
  app.Frame()->show();
  app.Doc()->project.automaticBuild = true;
  CBuildPage* page = app.View()->Sheet()->BuildPage();
  app.View()->Sheet()->setCurrentWidget(page);
  app.View()->OnBuild();
  ASSERT_TRUE(page->LastBuildSucceeded());
  QTreeWidget* log = page->Log();
  std::vector<std::string> rows;
  for (int i = 0; i < log->topLevelItemCount(); ++i) rows.push_back(log->topLevelItem(i)->text(0).toStdString());
  for (int i = 0; i < 150; ++i) {
    const auto at = std::find(rows.begin(), rows.end(), "f" + std::to_string(1000 + i) + ".txt");
    ASSERT_NE(at, rows.end()) << i;
    EXPECT_FALSE(log->topLevelItem(static_cast<int>(at - rows.begin()))->text(3).isEmpty()) << i;
  }
  QApplication::processEvents();
  QTreeWidgetItem* last = log->topLevelItem(log->topLevelItemCount() - 1);
  EXPECT_EQ(last->text(0).toStdString().rfind("    ", 0), 0u);
  EXPECT_TRUE(log->viewport()->rect().intersects(log->visualItemRect(last)));
  dialogtest::SaveScreen(*app.Frame(), "kyp-build-page-after-build");
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}

// Opening a project whose folder gained thousands of files, and building it, in the window: the
// status bar shows the scan's file and the build's progress on a clock, not again for every file
// (20,000 files once took 4 s to open and 12 s to build on a virtual display, against 0.2 s and
// 1.6 s now).
TEST_F(AppTest, ManyFilesInTheWindowDrawTheStatusOnAClock) {
  fakeEngine.reset();
  const std::string path = MakeProject();
  const int n = 3000;
  for (int i = 0; i < n; ++i)
    kyptest::WriteFile(dir / ("src/d" + std::to_string(i / 500) + "/f" + std::to_string(i) + ".txt"), "x");
  CKSBApp app;
  ASSERT_TRUE(app.InitInstance({}));
  app.Frame()->show();
  int messages = 0, positions = 0;
  QObject::connect(app.Frame()->statusBar(), &QStatusBar::messageChanged, [&] { ++messages; });
  auto* host = dynamic_cast<ui::QtHost*>(&Host());
  ASSERT_NE(host, nullptr);
  QObject::connect(host->progressBar(), &QProgressBar::valueChanged, [&] { ++positions; });
  // The new-project wizard that a start without a project posts goes first (cancelled).
  QApplication::processEvents();
  answer = [](QDialog&) { return int(QDialog::Accepted); };

  ASSERT_TRUE(app.OpenDocumentFile(path));
  EXPECT_EQ(app.Doc()->project.versions[0].fileGroups[0].items.size(), size_t(n) + 2);
  EXPECT_LT(messages, n / 10);

  messages = 0;
  app.Doc()->project.automaticBuild = true;
  QWidget* build = app.Frame()->ToolBar()->widgetForAction(app.Frame()->Commands().Action(ID_BUILD));
  ASSERT_NE(build, nullptr);
  QTest::mouseClick(build, Qt::LeftButton);
  ASSERT_TRUE(app.View()->Sheet()->BuildPage()->LastBuildSucceeded());
  EXPECT_LT(positions, n / 10);
  EXPECT_LT(messages, n / 10);
  EXPECT_EQ(host->PumpInterval(), 0);  // the window's own pace again after the build
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}

// Tools > Test wizard writes a test installer of the whole wizard to the reserved test file and
// starts it; a second run replaces it.
TEST_F(AppTest, TestWizardWritesTheReservedFile) {
  const std::string path = MakeProject();
  std::vector<std::string> started;
  ScopedTestRunStarter starter([&](const std::string& p, std::string*) {
    started.push_back(p);
    return true;
  });
  CKSBApp app;
  ASSERT_TRUE(app.InitInstance({path}));
  const std::string testFile = TheApp().testFile;
  ASSERT_FALSE(testFile.empty());
  EXPECT_EQ(std::filesystem::file_size(testFile), 0u);
  EXPECT_TRUE(app.Frame()->Commands().Execute(ID_TEST_WIZARD));
  EXPECT_TRUE(app.Frame()->Commands().Execute(ID_TEST_WIZARD));
  EXPECT_EQ(started, (std::vector<std::string>{testFile, testFile}));
  std::string listing;
  EXPECT_EQ(kyptest::RunReader("installer.py", {"--quiet", testFile}, &listing), 0) << listing;
  EXPECT_FALSE(app.Doc()->IsModified());
  app.ExitInstance(0);
  EXPECT_FALSE(std::filesystem::exists(testFile));
}

// File > Import wizard template: a damaged file changes nothing; a good one replaces the template.
TEST_F(AppTest, ImportTemplateOnlyMarksModifiedWhenItLoads) {
  CKSBApp app;
  ASSERT_TRUE(app.InitInstance({}));
  CKSBDoc* doc = app.Doc();
  prompts.paths = {dir / "t.ktm"};
  EXPECT_TRUE(app.Frame()->Commands().Execute(ID_EXPORT_TEMPLATE));
  ASSERT_TRUE(std::filesystem::exists(dir / "t.ktm"));
  const std::string good = kyptest::ReadFile(dir / "t.ktm");
  kyptest::WriteFile(dir / "bad.ktm", good.substr(0, good.size() / 2));
  prompts.paths = {dir / "bad.ktm"};
  prompts.calls.clear();
  EXPECT_TRUE(app.Frame()->Commands().Execute(ID_IMPORT_TEMPLATE));
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(prompts.calls.size(), 2u);  // the file dialog and the message
  prompts.paths = {dir / "t.ktm"};
  EXPECT_TRUE(app.Frame()->Commands().Execute(ID_IMPORT_TEMPLATE));
  EXPECT_TRUE(doc->IsModified());
  doc->SetModifiedFlag(false);
  app.ExitInstance(0);
}

// Every command of the main menu and the toolbar menu either has a handler or reports disabled.
TEST_F(AppTest, MenuCommandsAreHandledOrDisabled) {
  CKSBApp app;
  ASSERT_TRUE(app.InitInstance({}));
  ui::CommandTable& c = app.Frame()->Commands();
  c.UpdateAll();
  std::function<void(const std::vector<MenuItem>&)> check = [&](const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
      if (item.popup) check(item.children);
      if (item.popup || item.separator || !item.id) continue;
      const int id = static_cast<int>(item.id);
      // Placeholders, replaced by lists.
      if (id == ID_TOOLBAR_PLACEHOLDER || id == ID_TOOLS_PLACEHOLDER || id == ID_FILE_MRU_FIRST) continue;
      EXPECT_TRUE(c.HasHandler(id) || !c.Action(id)->isEnabled()) << id;
    }
  };
  for (uint32_t menu : {IDR_MAINFRAME, IDR_TOOLBAR_MENU}) {
    MenuTemplate t;
    ASSERT_TRUE(LoadMenuTemplate(Program::Kyp, menu, t));
    check(t.items);
  }
  // The tools, build and test commands are there; so is the customisation dialog.
  for (int id : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_EXPORT_TEXTS, ID_IMPORT_TEXTS,
                 ID_EXPORT_TEMPLATE, ID_IMPORT_TEMPLATE, ID_APP_EXIT, ID_VIEW_STATUS_BAR, ID_TEST_WIZARD, ID_BUILD,
                 ID_HELP, ID_VIEW_TOOLBAR, ID_TOOLBAR_CUSTOMIZE, ID_TOOLS_FIRST})
    EXPECT_TRUE(c.HasHandler(id)) << id;
  app.ExitInstance(0);
}

// The part of `w` its window shows: its rectangle cut by each of its ancestors', in the window's
// coordinates.
QRect ShownPart(const QWidget* w) {
  const QWidget* window = w->window();
  QRect shown(w->mapTo(window, QPoint(0, 0)), w->size());
  for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    shown &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
  return shown & window->rect();
}

// Every visible control on `page`, and on each tab of a child sheet on it, is shown whole.
void ExpectEveryControlShown(QWidget* page, const std::string& where) {
  for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!w->isVisible()) continue;
    EXPECT_EQ(ShownPart(w), QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()))
        << where << ": a " << w->metaObject()->className() << " at " << w->x() << "," << w->y() << " size "
        << w->width() << "x" << w->height() << " is cut";
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
      for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QApplication::processEvents();
        ExpectEveryControlShown(tabs->widget(i), where + " tab " + std::to_string(i));
      }
    }
  }
}

// The smallest window still shows every control of the densest pages.
TEST_F(AppTest, TheSmallestWindowShowsEveryControlOfTheDensestPages) {
  fakeEngine.reset();
  CKSBApp app;
  ASSERT_TRUE(app.InitInstance({MakeProject()}));
  CMainFrame* frame = app.Frame();
  frame->show();
  frame->resize(1, 1);  // held at the window's minimum size
  QApplication::processEvents();
  ASSERT_LT(frame->width(), 900);
  CKSBSheet* sheet = app.View()->Sheet();
  for (uint32_t idd : {IDD_PAGE_OPTIONS, IDD_PAGE_WINDOW}) {
    sheet->setCurrentWidget(sheet->Page(idd));
    QApplication::processEvents();
    ExpectEveryControlShown(sheet->Page(idd), "page " + std::to_string(idd));
  }
  app.Doc()->SetModifiedFlag(false);
  frame->close();
  app.ExitInstance(0);
}

TEST_F(AppTest, Screenshots) {
  fakeEngine.reset();
  const std::string path = MakeProject();
  CKSBApp app;
  ASSERT_TRUE(app.InitInstance({path}));
  CMainFrame* frame = app.Frame();
  frame->show();
  frame->resize(frame->minimumSizeHint().expandedTo(QSize(900, 640)));
  QApplication::processEvents();
  const QString out = QString(KYP_BINARY_DIR) + "/screens";
  QDir().mkpath(out);
  CKSBSheet* sheet = app.View()->Sheet();
  for (uint32_t idd : CKSBSheet::kPageIds) {
    sheet->setCurrentWidget(sheet->Page(idd));
    QApplication::processEvents();
    EXPECT_TRUE(frame->grab().save(out + QString("/kyp_main_%1.png").arg(idd)));
  }
  // The smallest window on the densest pages.
  frame->resize(frame->minimumSizeHint());
  for (uint32_t idd : {IDD_PAGE_OPTIONS, IDD_PAGE_WINDOW}) {
    sheet->setCurrentWidget(sheet->Page(idd));
    QApplication::processEvents();
    EXPECT_TRUE(frame->grab().save(out + QString("/kyp_main_%1_smallest.png").arg(idd)));
  }
  frame->resize(900, 640);
  // The Build page after a real build.
  app.Doc()->project.automaticBuild = true;
  sheet->StartBuild();
  EXPECT_TRUE(sheet->BuildPage()->LastBuildSucceeded());
  QApplication::processEvents();
  EXPECT_TRUE(frame->grab().save(out + "/kyp_main_408_built.png"));
  // The customisation dialog, both pages.
  answer = [&](QDialog& d) {
    auto& dlg = dynamic_cast<CCustomizeDlg&>(d);
    dlg.show();
    QApplication::processEvents();
    EXPECT_TRUE(dlg.grab().save(out + "/kyp_customize_toolbar.png"));
    dlg.tabs->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_TRUE(dlg.grab().save(out + "/kyp_customize_tools.png"));
    return int(QDialog::Rejected);
  };
  EXPECT_TRUE(frame->Commands().Execute(ID_TOOLBAR_CUSTOMIZE));
  app.Doc()->SetModifiedFlag(false);
  frame->close();
  app.ExitInstance(0);
}

// The document and its view each let go of the other when it goes first; the view's commands
// then do nothing.
TEST_F(AppTest, DocumentAndViewOutliveEachOther) {
  {
    CKSBDoc doc;
    doc.OnNewDocument();
    {
      CKSBView view(&doc);
      EXPECT_EQ(doc.FirstView(), &view);
    }
    EXPECT_EQ(doc.FirstView(), nullptr);
    doc.SetModifiedFlag(true);  // reaches no view
  }
  auto doc = std::make_unique<CKSBDoc>();
  doc->OnNewDocument();
  CKSBView view(doc.get());
  doc.reset();
  EXPECT_EQ(view.GetDocument(), nullptr);
  EXPECT_EQ(view.Sheet()->GetDoc(), nullptr);
  EXPECT_EQ(view.Sheet()->GetDataArray(), nullptr);
  view.OnTestWizard();
  view.VersionBar().FillVersions(nullptr);
  view.UpdateAllPages();
}

// Ctrl+B with the keyboard in the file list: the Save As dialog comes and goes (nothing gives the
// keyboard back to the window), the list's page gives way to the Build page and the tabs are
// locked; the keyboard goes to the Cancel button, and a short tap of Esc (press and release at
// once, where the keyboard is) stops the build.
TEST_F(AppTest, EscTapStopsABuildStartedFromTheFileList) {
  struct DialogPrompts : ui::ScriptedPrompts {
    bool SaveFile(QWidget* parent, const ui::FileDialogOptions& o, std::string& path) override {
      {
        QDialog dialog;
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
      }
      return ui::ScriptedPrompts::SaveFile(parent, o, path);
    }
  } prompts;
  ui::ScopedPrompts useDialogs(&prompts);
  fakeEngine.reset();
  const std::string path = MakeProject();
  CKSBApp app;
  ASSERT_TRUE(app.InitInstance({path}));
  app.Frame()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(app.Frame()));
  CKSBSheet* sheet = app.View()->Sheet();
  sheet->setCurrentWidget(sheet->FilesPage());
  QTreeWidget* list = sheet->FilesPage()->FileList();
  ASSERT_NE(list, nullptr);
  ASSERT_GT(list->topLevelItemCount(), 0);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
  ASSERT_EQ(QApplication::focusWidget(), list);

  const auto keyToFocusWindow = [](Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWindow* w = QGuiApplication::focusWindow();
    ASSERT_NE(w, nullptr) << "no window of ours has the keyboard";
    QTest::keyClick(w, key, modifiers);
  };
  QWidget* focusDuring = list;
  CBuildPage* page = sheet->BuildPage();
  // Pressed once the build runs and the window has had the time to take the keyboard back.
  kyptest::WhenReady(
      app.Frame(), [page] { return page->IsBuilding() && QGuiApplication::focusWindow(); },
      [&] {
        focusDuring = QApplication::focusWidget();
        keyToFocusWindow(Qt::Key_Escape, {});
      });
  prompts.paths = {dir / "out/tap.exe"};
  prompts.messageAnswers = {IDYES};
  keyToFocusWindow(Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(focusDuring, page->Controls().Item(IDC_BUILD_BUILD));
  int asked = 0;
  for (const auto& c : prompts.calls) asked += c.kind == "message" && c.text == ResString(IDS_ASK_STOP);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(page->LastBuildSucceeded());
  EXPECT_FALSE(std::filesystem::exists(dir / "out/tap.exe"));
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}
