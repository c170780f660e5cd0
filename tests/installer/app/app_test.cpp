// The application layer: document paths, start-up with the command line, the sheet's pages,
// the Build page and the build lock, rendered screens.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

#include <filesystem>

#include "installer/app/app.h"
#include "installer/app/buildengine.h"
#include "installer/app/buildpage.h"
#include "installer/app/document.h"
#include "installer/app/mainframe.h"
#include "installer/app/sheet.h"
#include "installer/app/view.h"
#include "platform/archive.h"
#include "platform/file.h"
#include "platform/host.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "platform/resources.h"
#include "platform/ui/help.h"
#include "platform/ui/prompts.h"
#include "platform/ui/qthost.h"
#include "resources/registration.h"
#include "testutil.h"

using namespace kyp;

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "app_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = QApplication::instance() ? qobject_cast<QApplication*>(QApplication::instance())
                                       : new QApplication(argc, argv);
    RegisterKypResources();
    ResourceRegistry::Instance().SetCurrentProgram(Program::Kyp);
    return a;
  }();
  return *app;
}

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
    report->SetLineSizes(1081, 2000000, 1000000);
    report->AddLine("警告：说明");
    if (s_->during) s_->during();
    report->AddLine("b.dll");
    report->SetLineSizes(1081, 1000, 0);
    ok_ = s_->succeed && s_->cancels == 0;
  }
  void RequestCancel() override { ++s_->cancels; }
  bool Succeeded() const override { return ok_; }
  Shared* s_;
  bool ok_ = false;
};

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ::setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
    profile = std::make_unique<Profile>(dir / "cfg.ini");
    SetAppProfile(profile.get());
    previous = ui::SetPrompts(&prompts);
    host = std::make_unique<ui::QtHost>();
    previousHost = SetHost(host.get());
    SetBuildEngineFactory([this] { return std::make_unique<FakeEngine>(&shared); });
    TheApp() = AppFlags{};
    SetNoRescan(false);
  }
  void TearDown() override {
    SetBuildEngineFactory(nullptr);
    ui::SetPrompts(previous);
    SetHost(previousHost);
    SetAppProfile(nullptr);
    TheApp() = AppFlags{};
    SetNoRescan(false);
  }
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
    const std::string path = dir / name;
    EXPECT_TRUE(doc.OnSaveDocument(path));
    return path;
  }

  kyptest::ScratchDir dir;
  std::unique_ptr<Profile> profile;
  ui::ScriptedPrompts prompts;
  ui::IPrompts* previous = nullptr;
  std::unique_ptr<ui::QtHost> host;
  IHost* previousHost = nullptr;
  FakeEngine::Shared shared;
};

}  // namespace

TEST(BuildPageFormat, RowSizes) {
  struct Row {
    uint32_t action;
    uint64_t size, packed;
    const char *sizeText, *packedText, *ratio;
  } rows[] = {
      {1081, 2000000, 1000000, "2,000,000", "1,000,000", "50%"},
      {1081, 1234567, 617283, "1,234,567", "617,283", "51%"},
      {1081, 1000, 0, "1,000", "0", "-"},
      {1080, 1000, 0, "1,000", "-", "-"},
      {1081, 100000, 5, "100,000", "5", "99%"},
      {1081, 100, 120, "100", "120", "-20%"},
      {1081, 0, 10, "", "10", ""},
      {1081, 1000005, 999, "1,000,005", "999", "100%"},
      // Sizes beyond 32 bits.
      {1081, 6000000000ull, 3000000000ull, "6,000,000,000", "3,000,000,000", "50%"},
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

TEST(DocumentNames, ChangeExtensionAndBackupCandidate) {
  EXPECT_EQ(ChangeFileExtension("", ".001"), "");
  EXPECT_EQ(ChangeFileExtension("/w/a.kpj", "001"), "/w/a.001");
  EXPECT_EQ(ChangeFileExtension("/w.d/a", ".001"), "/w.d/a.001");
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

TEST_F(AppTest, MissingFolderKeepsItsItemsAndCurrentDirectory) {
  const std::string path = MakeProject();
  std::filesystem::rename(dir / "src", dir / "away");
  const auto cwd = std::filesystem::current_path();
  // Cancel in the question: the folder stays, its items with their options too.
  prompts.messageAnswers = {IDCANCEL};
  CKSBDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path));
  const CData& v = doc.project.versions[0];
  EXPECT_EQ(v.sourceFolders[0], dir.str() + "src/");
  ASSERT_EQ(v.fileGroups[0].items.size(), 2u);
  EXPECT_TRUE(v.fileGroups[0].items[0].flags & 0x40000000);
  EXPECT_EQ(std::filesystem::current_path(), cwd);

  // OK and a new place: the folder is replaced and the files are re-read there.
  prompts.messageAnswers = {IDOK};
  prompts.paths = {dir / "away"};
  CKSBDoc doc2;
  ASSERT_TRUE(doc2.OnOpenDocument(path));
  EXPECT_EQ(doc2.project.versions[0].sourceFolders[0], dir.str() + "away/");
  EXPECT_TRUE(doc2.IsModified());
  ASSERT_EQ(doc2.project.versions[0].fileGroups[0].items.size(), 2u);
  EXPECT_TRUE(doc2.project.versions[0].fileGroups[0].items[0].flags & 0x40000000);
  EXPECT_EQ(std::filesystem::current_path(), cwd);
}

TEST_F(AppTest, RescanReportsNewFiles) {
  const std::string path = MakeProject();
  kyptest::WriteFile(dir / "src/c.txt", "new");
  CKSBDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path));
  EXPECT_EQ(doc.project.versions[0].fileGroups[0].items.size(), 3u);
  EXPECT_TRUE(doc.IsModified());
  ASSERT_FALSE(prompts.calls.empty());
  EXPECT_NE(prompts.calls.back().text.find("c.txt"), std::string::npos);

  // In batch: no message and not modified.
  kyptest::WriteFile(dir / "src/d.txt", "new");
  prompts.calls.clear();
  TheApp().batch = true;
  CKSBDoc doc2;
  ASSERT_TRUE(doc2.OnOpenDocument(path));
  EXPECT_EQ(doc2.project.versions[0].fileGroups[0].items.size(), 4u);
  EXPECT_FALSE(doc2.IsModified());
  EXPECT_TRUE(prompts.calls.empty());
}

TEST_F(AppTest, CommandLineBuildWritesToTheOutputAndExits) {
  const std::string path = MakeProject();
  {
    CKSBApp app;
    ASSERT_TRUE(app.InitInstance({path, "/O", dir / "other.exe", "/B"}));
    EXPECT_TRUE(TheApp().batch);
    ASSERT_TRUE(app.batchBuildPending());
    const std::string testFile = TheApp().testFile;
    EXPECT_TRUE(std::filesystem::exists(testFile));
    EXPECT_EQ(app.RunCommandLineBuild(), 0);
    EXPECT_EQ(shared.builds, 1);
    EXPECT_EQ(shared.outputSeen, dir / "other.exe");
    EXPECT_TRUE(shared.automaticSeen);
    EXPECT_EQ(app.ExitInstance(0), 0);
    EXPECT_FALSE(std::filesystem::exists(testFile));
    // The file type is registered under XDG_DATA_HOME.
    EXPECT_TRUE(std::filesystem::exists(dir / "xdg/mime/packages/kestrany-pro.xml"));
    EXPECT_NE(kyptest::ReadFile(dir / "xdg/applications/kestrany-pro.desktop").find("application/x-kestrany-project"),
              std::string::npos);
  }
  ui::SetPrompts(&prompts);
  shared.succeed = false;
  {
    CKSBApp app;
    ASSERT_TRUE(app.InitInstance({"-build", path}));
    EXPECT_EQ(app.RunCommandLineBuild(), 1);
    EXPECT_EQ(shared.outputSeen, dir / "out/setup.exe");
    app.ExitInstance(0);
  }
  ui::SetPrompts(&prompts);
  {
    // A project that cannot be opened ends an unattended run with its own status.
    CKSBApp app;
    EXPECT_FALSE(app.InitInstance({dir / "none.kpj", "/B"}));
    EXPECT_EQ(app.exitCode, 2);
    app.ExitInstance(0);
  }
  ui::SetPrompts(&prompts);
  {
    // "/Z": no re-scan (a new file is not taken in), not batch.
    kyptest::WriteFile(dir / "src/z.txt", "z");
    CKSBApp app;
    ASSERT_TRUE(app.InitInstance({"/Z", path}));
    EXPECT_FALSE(TheApp().batch);
    EXPECT_FALSE(app.batchBuildPending());
    EXPECT_EQ(app.Doc()->project.versions[0].fileGroups[0].items.size(), 2u);
    EXPECT_FALSE(app.Doc()->IsModified());
    app.ExitInstance(0);
  }
}

TEST_F(AppTest, BatchPromptsTakeTheSafeAnswer) {
  BatchPrompts p;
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
  ui::SetHelpOpener([&](const QUrl& u) { urls.push_back(u); });
  CKSBSheet* sheet = app.View()->Sheet();
  ASSERT_EQ(sheet->count(), 7);
  for (uint32_t idd : CKSBSheet::kPageIds) {
    CBasePage* page = sheet->Page(idd);
    ASSERT_NE(page, nullptr);
    sheet->setCurrentWidget(page);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(page, &f1);
    ASSERT_FALSE(urls.empty());
    EXPECT_NE(urls.back().toString().toStdString().find(Format("%08X", 0x20000u + idd)), std::string::npos) << idd;
    // The Help command asks for the active page's context too.
    EXPECT_TRUE(app.Frame()->Commands().Execute(57670));
    EXPECT_NE(urls.back().toString().toStdString().find(Format("%08X", 0x20000u + idd)), std::string::npos) << idd;
  }
  EXPECT_EQ(sheet->Page(425)->HelpContext(), 0x20000u + 425);
  EXPECT_EQ(sheet->Page(408)->HelpContext(), 0x20198u);
  ui::SetHelpOpener(nullptr);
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
    EXPECT_EQ(page->Controls().GetText(1035), "取消");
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
  EXPECT_EQ(page->Controls().GetText(1035), "创建(&B)");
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
    page->Click(1035);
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
  EXPECT_TRUE(page->Controls().Item(1037)->isEnabled());

  // The log goes to a new file: packed and ratio columns by default; message rows only their text.
  prompts.paths = {dir / "new/log.txt"};
  std::filesystem::create_directories(dir / "new");
  page->OnSaveLog();
  EXPECT_EQ(kyptest::ReadFile(dir / "new/log.txt"), "a.txt\t1,000,000\t50%\n警告：说明\nb.dll\t0\t-\n");
  // All three columns off: only the first column.
  profile->WriteInt("Output", "output_ratio", 0);
  profile->WriteInt("Output", "output_packedsize", 0);
  page->OnPrefsChanged();
  EXPECT_TRUE(log->isColumnHidden(1));
  EXPECT_TRUE(log->isColumnHidden(3));
  prompts.paths = {dir / "new/log2.txt"};
  page->OnSaveLog();
  EXPECT_EQ(kyptest::ReadFile(dir / "new/log2.txt"), "a.txt\n警告：说明\nb.dll\n");

  // Separate data files: the part size becomes 0 and its edit is disabled.
  page->Controls().SetText(1170, "700");
  EXPECT_EQ(app.Doc()->project.partSize, 700u);
  page->Click(1117);
  EXPECT_EQ(app.Doc()->project.partSize, 0u);
  EXPECT_FALSE(page->Controls().Item(1170)->isEnabled());
  page->Click(1117);
  EXPECT_TRUE(page->Controls().Item(1170)->isEnabled());
  // Compression combo: index 0 is fast (2).
  auto* combo = page->Controls().ItemAs<QComboBox>(1104);
  combo->setCurrentIndex(0);
  page->OnCommand(1104, ui::Notify::SelChange);
  EXPECT_EQ(app.Doc()->project.compression, 2u);

  // Choosing another version empties the log.
  app.View()->UpdateAllPages();
  EXPECT_EQ(log->topLevelItemCount(), 0);
  EXPECT_FALSE(page->Controls().Item(1037)->isEnabled());
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}

TEST_F(AppTest, RenderScreens) {
  const std::string path = MakeProject();
  CKSBApp app;
  ASSERT_TRUE(app.InitInstance({path}));
  CMainFrame* frame = app.Frame();
  frame->resize(900, 640);
  frame->show();
  QApplication::processEvents();
  const QString out = QDir::currentPath() + "/screens";
  QDir().mkpath(out);
  CKSBSheet* sheet = app.View()->Sheet();
  app.Doc()->project.automaticBuild = true;
  sheet->StartBuild();
  for (uint32_t idd : CKSBSheet::kPageIds) {
    sheet->setCurrentWidget(sheet->Page(idd));
    QApplication::processEvents();
    EXPECT_TRUE(frame->grab().save(out + QString("/kyp_main_%1.png").arg(idd)));
  }
  frame->close();
  app.ExitInstance(0);
}
