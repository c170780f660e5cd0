// Fennick's application, document and view: the command line, settings moved with their folders,
// loads that start afresh, batch builds end to end, the lock while a build runs.
#include "patch/app/app.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <filesystem>

#include "fennick_testutil.h"
#include "patch/app/buildpage.h"
#include "patch/app/cmdline.h"
#include "patch/app/document.h"
#include "patch/app/mainframe.h"
#include "patch/app/sheet.h"
#include "patch/app/view.h"
#include "patch/engine/patchbuilder.h"
#include "platform/launcher.h"
#include "platform/ui/docview.h"
#include "platform/ui/prompts.h"
#include "platform/ui/qthost.h"
#include "platform/ui/unattended.h"
#include "probehost.h"
#include "qtestapp.h"
#include "resources/fennick/resource.h"
#include "safesave.h"
#include "scopedenv.h"

namespace kyp::fennick {
namespace {

namespace fs = std::filesystem;

TEST(FennickCommandLine, Table) {
  const struct {
    std::vector<std::string> args;
    bool batch;
    std::string file;
  } rows[] = {
      {{"\"/home/me/my settings.fns\""}, false, "/home/me/my settings.fns"},
      {{"  \"a b.fns\"  "}, false, "a b.fns"},
      {{"/B", "s.fns"}, true, "s.fns"},
      {{"s.fns", "/b"}, true, "s.fns"},
      {{"-B", "s.fns"}, true, "s.fns"},
      {{"/b"}, true, ""},
      {{"/home/me/p.fns"}, false, "/home/me/p.fns"},  // a Linux path, not a flag
      {{"-x", "/Q", "first.fns", "second.fns"}, false, "second.fns"},
      {{"/Build", "x.fns"}, true, "x.fns"},
  };
  for (const auto& r : rows) {
    CFennickCommandLineInfo cmd;
    cmd.Parse(r.args);
    EXPECT_EQ(cmd.batch, r.batch) << r.args[0];
    EXPECT_EQ(cmd.settingsFile, r.file) << r.args[0];
  }
}

class FennickAppTest : public ::testing::Test, public test::AppSandbox {};

TEST_F(FennickAppTest, RelocatedPathIsLookedForBesideTheSettingsFile) {
  fs::create_directories(dir / "moved/product/new");
  fs::create_directories(dir / "moved/product/v1/bin");
  fs::create_directories(dir / "moved/product/art");
  kyptest::WriteFile(dir / "moved/product/art/wizard.bmp", "BM");
  const std::string settings = dir / "moved/product/p.fns";
  // The longest ending of the old path that exists beside the settings file wins.
  EXPECT_EQ(RelocatedPath("/gone/product/new/", settings, true), dir.str() + "moved/product/new/");
  EXPECT_EQ(RelocatedPath("/gone/old/product/v1/bin", settings, true), dir.str() + "moved/product/v1/bin/");
  EXPECT_EQ(RelocatedPath("/gone/art/wizard.bmp", settings, false), dir.str() + "moved/product/art/wizard.bmp");
  EXPECT_EQ(RelocatedPath("/gone/art/wizard.bmp", settings, true), "");  // a file is not a folder
  EXPECT_EQ(RelocatedPath("/gone/nothing/", settings, true), "");
  EXPECT_EQ(RelocatedPath("", settings, true), "");
  // ".." never climbs out of the settings file's folder.
  fs::create_directories(dir / "moved/outside");
  EXPECT_EQ(RelocatedPath("/a/../outside", settings, true), "");
}

TEST_F(FennickAppTest, OpeningMovedSettingsMovesTheirPaths) {
  test::MakeVersions(root + "product/");
  CPatchData s = test::MakeSettings("/old/place/product/", root + "out.exe");
  s.newDir = "/old/place/product/new/";
  s.oldDirs = {"/old/place/product/old1/", root + "product/old2/", "/elsewhere/missing/"};
  s.wizardBitmap = "/old/place/product/old1/a.txt";
  test::SaveSettings(s, root + "product/p.fns");
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts scoped(&prompts);
  for (const bool batch : {false, true}) {
    CFennickApp app(&profile.Get());
    ASSERT_TRUE(app.InitInstance({}));
    ui::ScopedUnattended unattended(batch);
    ASSERT_TRUE(app.OpenDocumentFile(root + "product/p.fns"));
    const CPatchData& d = *app.Doc()->Data();
    EXPECT_EQ(d.newDir, root + "product/new/");
    EXPECT_EQ(d.oldDirs[0], root + "product/old1/");
    EXPECT_EQ(d.oldDirs[1], root + "product/old2/");
    EXPECT_EQ(d.oldDirs[2], "/elsewhere/missing/");  // nothing of that name beside the file
    EXPECT_EQ(d.wizardBitmap, root + "product/old1/a.txt");
    // Moved settings are a change, except in a run without a person.
    EXPECT_EQ(app.Doc()->IsModified(), !batch);
    app.Doc()->SetModifiedFlag(false);
    app.ExitInstance(0);
  }
  // When the new-version folder still exists nothing moves.
  s.newDir = root + "product/new/";
  test::SaveSettings(s, root + "product/q.fns");
  CFennickApp app(&profile.Get());
  ASSERT_TRUE(app.InitInstance({}));
  ASSERT_TRUE(app.OpenDocumentFile(root + "product/q.fns"));
  EXPECT_EQ(app.Doc()->Data()->oldDirs[0], "/old/place/product/old1/");
  EXPECT_FALSE(app.Doc()->IsModified());
  app.ExitInstance(0);
}

// An older settings file has no title font: the loaded settings take the default one, not the
// font of the settings open before.
TEST_F(FennickAppTest, EachLoadStartsFromNewSettings) {
  CPatchData marked;
  marked.reserved = 0xA5A55A5A;
  test::SaveSettings(marked, root + "new.fns");
  std::string bytes = kyptest::ReadFile(root + "new.fns");
  const std::string mark("\x5A\x5A\xA5\xA5", 4);
  const size_t at = bytes.find(mark);
  ASSERT_NE(at, std::string::npos);
  bytes.erase(at + 4, LOGFONT::kSize);                                 // the file of the oldest format holds no font
  bytes[0] = 0x00, bytes[1] = 0x00, bytes[2] = 0x01, bytes[3] = 0x00;  // schema 0x10000
  kyptest::WriteFile(root + "old.fns", bytes);

  CPatchData custom;
  custom.titleFont.lfHeight = -77;
  custom.productTitle = "previous";
  test::SaveSettings(custom, root + "custom.fns");

  CFennickApp app(&profile.Get());
  ASSERT_TRUE(app.InitInstance({}));
  ASSERT_TRUE(app.OpenDocumentFile(root + "custom.fns"));
  ASSERT_EQ(app.Doc()->Data()->titleFont.lfHeight, -77);
  ASSERT_TRUE(app.OpenDocumentFile(root + "old.fns"));
  EXPECT_EQ(app.Doc()->Data()->titleFont.lfHeight, CPatchData().titleFont.lfHeight);
  EXPECT_EQ(app.Doc()->Data()->reserved, 0xA5A55A5Au);
  EXPECT_NE(app.Doc()->Data()->productTitle, "previous");
  app.ExitInstance(0);
}

// Settings opened while their new-version folder is missing (a share not mounted) keep their
// list, options and zones included, and save it again; the folder is named.
TEST_F(FennickAppTest, SettingsWhoseNewFolderIsMissingKeepTheirList) {
  test::MakeVersions(root + "product/");
  CPatchData s = test::MakeSettings(root + "product/", root + "out.exe");
  ASSERT_EQ(s.files.size(), 4u);
  CExcludedZone serial;
  serial.startText = "0x10";
  serial.sizeText = "8";
  s.files.FindByName("a.txt")->SetOption(fileopt::IfUnknown::kInstall);
  s.files.FindByName("a.txt")->zones.push_back(serial);
  s.newDir = root + "share/new/";  // nothing of that name beside the settings file either
  fs::create_directories(root + "elsewhere");
  test::SaveSettings(s, root + "elsewhere/p.fns");
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts scoped(&prompts);
  CFennickApp app(&profile.Get());
  ASSERT_TRUE(app.InitInstance({}));
  ASSERT_TRUE(app.OpenDocumentFile(root + "elsewhere/p.fns"));
  EXPECT_TRUE(app.Doc()->Data()->files == s.files);
  ASSERT_EQ(prompts.calls.size(), 1u);
  EXPECT_EQ(prompts.calls[0].text, "无法找到该目录:\n\n" + root + "share/new/");
  ASSERT_TRUE(app.Doc()->OnSaveDocument(root + "elsewhere/again.fns"));
  CPatchData saved;
  {
    CFile file(root + "elsewhere/again.fns", CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    saved.Serialize(ar);
  }
  EXPECT_TRUE(saved.files == s.files);
  app.ExitInstance(0);
}

TEST_F(FennickAppTest, BatchBuildWritesAPatchTheReaderApplies) {
  test::MakeVersions(root);
  const std::string out = root + "out dir/the patch.exe";
  fs::create_directories(root + "out dir");
  test::SaveSettings(test::MakeSettings(root, out), root + "s.fns");
  {
    CFennickApp app(&profile.Get());
    ASSERT_TRUE(app.InitInstance({"/B", "\"" + root + "s.fns\""}));
    ASSERT_TRUE(app.BatchBuildPending());
    testing::internal::CaptureStdout();
    EXPECT_EQ(app.RunCommandLineBuild(), kExitWritten);
    const std::string echoed = testing::internal::GetCapturedStdout();
    QTreeWidget* report = app.View()->Sheet()->BuildPage()->Log();
    ASSERT_NE(report, nullptr);
    // Rows go to standard output only; the report stays empty.
    EXPECT_EQ(report->topLevelItemCount(), 0);
    EXPECT_GE(std::count(echoed.begin(), echoed.end(), '\n'), 4) << echoed;
    EXPECT_FALSE(app.Doc()->IsModified());
    EXPECT_EQ(app.ExitInstance(0), 0);
  }
  for (const char* old : {"old1", "old2"}) {
    fs::copy(root + old, root + "applied-" + old, fs::copy_options::recursive);
    std::string listing;
    EXPECT_EQ(kyptest::RunReader("patch.py", {"apply", out, root + "applied-" + old, root + "new"}, &listing), 0)
        << listing;
  }
}

// An error that is not one of the program's own, in a run without a window: "内部错误。" ends the
// rows on standard output and is said on standard error, where the other failures are.
TEST_F(FennickAppTest, BatchInternalErrorIsSaidOnStandardError) {
  test::MakeVersions(root);
  test::SaveSettings(test::MakeSettings(root, root + "out.exe"), root + "s.fns");
  CFennickApp app(&profile.Get());
  ASSERT_TRUE(app.InitInstance({"/B", root + "s.fns"}));
  ASSERT_TRUE(app.BatchBuildPending());
  ScopedAfterChecksumHook hook([](const std::string&) { throw std::bad_alloc(); });
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(app.RunCommandLineBuild(), kExitBuildFailed);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("内部错误。"), std::string::npos) << out;
  EXPECT_NE(err.find("内部错误。"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(root + "out.exe"));
  app.ExitInstance(0);
}

// The program itself: 0 with a patch, 1 for a failing build with nothing left, 2 for settings
// that cannot be opened; it never waits for an answer.
TEST_F(FennickAppTest, ProgramExitStatusOfBatchRuns) {
  const std::string program = std::string(KYP_BINARY_DIR) + "/bin/Fennick";
  ASSERT_TRUE(fs::exists(program));
  test::MakeVersions(root);
  auto run = [&](const std::vector<std::string>& args) {
    std::string cmd =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME=" + kyptest::ShellQuote(dir / "cfg") +
        " XDG_DATA_HOME=" + kyptest::ShellQuote(dir / "xdg") + " timeout 60 " + kyptest::ShellQuote(program);
    for (const auto& a : args) cmd += " " + kyptest::ShellQuote(a);
    cmd += " </dev/null >" + kyptest::ShellQuote(dir / "out.log") + " 2>" + kyptest::ShellQuote(dir / "err.log");
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  test::SaveSettings(test::MakeSettings(root, root + "good.exe"), root + "good.fns");
  EXPECT_EQ(run({"/B", root + "good.fns"}), 0) << kyptest::ReadFile(dir / "err.log");
  EXPECT_TRUE(fs::exists(root + "good.exe"));
  const std::string rows = kyptest::ReadFile(dir / "out.log");
  EXPECT_NE(rows.find("a.txt\t"), std::string::npos) << rows;
  EXPECT_NE(rows.find("sub\\c.txt\t"), std::string::npos) << rows;

  // The new version's folder is gone: the build fails, nothing is written.
  CPatchData missing = test::MakeSettings(root, root + "missing.exe");
  fs::rename(root + "new", root + "away");
  test::SaveSettings(missing, root + "missing.fns");
  EXPECT_EQ(run({"/B", root + "missing.fns"}), 1) << kyptest::ReadFile(dir / "err.log");
  EXPECT_FALSE(fs::exists(root + "missing.exe"));
  EXPECT_NE(kyptest::ReadFile(dir / "err.log").find("无法找到该目录"), std::string::npos);
  // An empty one would make a patch that deletes every installed file: refused, with the reason.
  fs::create_directories(root + "new");
  test::SaveSettings(test::MakeSettings(root, root + "empty.exe"), root + "empty.fns");
  EXPECT_EQ(run({"/B", root + "empty.fns"}), 1) << kyptest::ReadFile(dir / "err.log");
  EXPECT_FALSE(fs::exists(root + "empty.exe"));
  EXPECT_NE(kyptest::ReadFile(dir / "err.log").find("没有文件"), std::string::npos)
      << kyptest::ReadFile(dir / "err.log");
  fs::remove(root + "new");
  fs::rename(root + "away", root + "new");

  // The output cannot be written (a folder of that name): 1, the folder untouched.
  fs::create_directories(root + "blocked.exe");
  test::SaveSettings(test::MakeSettings(root, root + "blocked.exe"), root + "blocked.fns");
  EXPECT_EQ(run({"/B", root + "blocked.fns"}), 1);
  EXPECT_TRUE(fs::is_directory(root + "blocked.exe"));
  EXPECT_TRUE(fs::is_empty(root + "blocked.exe"));
  EXPECT_FALSE(kyptest::ReadFile(dir / "err.log").empty());

  // What the window says goes to standard error: a missing old-version folder is named (it
  // counts as empty: its files are added), settings without an output file are refused.
  auto count = [](const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  CPatchData oneGone = test::MakeSettings(root, root + "onegone.exe");
  oneGone.oldDirs.push_back(root + "old3/");
  test::SaveSettings(oneGone, root + "onegone.fns");
  EXPECT_EQ(run({"/B", root + "onegone.fns"}), 0) << kyptest::ReadFile(dir / "err.log");
  EXPECT_EQ(count(kyptest::ReadFile(dir / "err.log"), "无法找到该目录:\n\n" + root + "old3/"), 1u)
      << kyptest::ReadFile(dir / "err.log");
  // A name Windows cannot take in the new version: said once, and the build stops without a patch.
  kyptest::WriteFile(root + "new/CON.txt", "device");
  test::SaveSettings(test::MakeSettings(root, root + "device.exe"), root + "device.fns");
  EXPECT_EQ(run({"/B", root + "device.fns"}), 1) << kyptest::ReadFile(dir / "err.log");
  EXPECT_FALSE(fs::exists(root + "device.exe"));
  EXPECT_EQ(count(kyptest::ReadFile(dir / "err.log"), "CON.txt"), 1u) << kyptest::ReadFile(dir / "err.log");
  EXPECT_NE(kyptest::ReadFile(dir / "err.log").find(root + "new/ 中：\nCON.txt：CON、PRN"), std::string::npos)
      << kyptest::ReadFile(dir / "err.log");
  fs::remove(root + "new/CON.txt");

  // Names on disk that Windows cannot take, each said on standard error relative to its folder
  // (said first) and readable: a file beside a folder of its name in another case stops the build
  // naming both; a name Windows cannot hold that only an old version has is a note and the patch
  // is written; one that is not UTF-8 either is escaped and stops the build (the patch could not
  // name it).
  const struct {
    std::vector<std::string> files;
    int status;
    std::string said;
  } names[] = {
      {{"new/data", "new/Data/z.txt"},
       1,
       root + "new/ 中：\ndata：与 Data 只有大小写不同，Windows 不能在同一个文件夹中同时保存同名的文件和文件夹，"},
      {{"old1/gone?.txt", "old2/sub/CON"},
       0,
       root +
           "old1/ 中：\ngone?.txt：名称只在旧版本中出现，Windows 不能保存这样的名称，目标计算机上不会有这个文件。\n" +
           root + "old2/ 中：\nsub\\CON：名称只在旧版本中出现"},
      {{"old2/x\xff\x1b.txt"}, 1, root + "old2/ 中：\nx\\xff\\x1b.txt：名称中有 Windows 不允许的字符"},
  };
  for (const auto& n : names) {
    SCOPED_TRACE(n.files[0]);
    // The files come after the settings are saved (these cannot hold a name outside code page
    // 936); the run compares afresh.
    fs::remove(root + "names.exe");
    test::SaveSettings(test::MakeSettings(root, root + "names.exe"), root + "names.fns");
    for (const std::string& f : n.files) kyptest::WriteFile(root + f, "x");
    const int status = run({"/B", root + "names.fns"});
    const std::string err = kyptest::ReadFile(dir / "err.log");
    EXPECT_EQ(status, n.status) << err;
    EXPECT_EQ(fs::exists(root + "names.exe"), n.status == 0) << err;
    EXPECT_EQ(count(err, n.said), 1u) << err;
    EXPECT_EQ(err.find('\xff'), std::string::npos) << err;
    for (const std::string& f : n.files) fs::remove(root + f);
    fs::remove_all(root + "new/Data");
  }
  test::SaveSettings(test::MakeSettings(root, ""), root + "nooutput.fns");
  EXPECT_EQ(run({"/B", root + "nooutput.fns"}), 1);
  EXPECT_NE(kyptest::ReadFile(dir / "err.log").find("没有输出文件"), std::string::npos)
      << kyptest::ReadFile(dir / "err.log");

  // Settings that cannot be opened: 2.
  EXPECT_EQ(run({"/B", root + "none.fns"}), 2);
  kyptest::WriteFile(root + "damaged.fns", "not settings");
  EXPECT_EQ(run({"-b", root + "damaged.fns"}), 2);

  // Settings moved with their folders build without asking anything.
  fs::create_directories(root + "moved");
  for (const char* d : {"old1", "old2", "new"}) fs::copy(root + d, root + "moved/" + d, fs::copy_options::recursive);
  CPatchData moved = test::MakeSettings(root, root + "moved/moved.exe");
  moved.newDir = "/no/longer/here/new/";
  moved.oldDirs = {"/no/longer/here/old1/", "/no/longer/here/old2/"};
  test::SaveSettings(moved, root + "moved/moved.fns");
  EXPECT_EQ(run({"/B", root + "moved/moved.fns"}), 0) << kyptest::ReadFile(dir / "err.log");
  EXPECT_TRUE(fs::exists(root + "moved/moved.exe"));
}

TEST_F(FennickAppTest, EveryCommandIsLockedWhileTheBuildPumps) {
  test::MakeVersions(root);
  test::SaveSettings(test::MakeSettings(root, root + "lock.exe"), root + "lock.fns");
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts scopedPrompts(&prompts);
  CFennickApp app(&profile.Get());
  ASSERT_TRUE(app.InitInstance({root + "lock.fns"}));
  app.Frame()->show();
  kyptest::ProbeHost host;
  ScopedHost scopedHost(&host);
  ui::CommandTable& commands = app.Frame()->Commands();
  int pumps = 0, closeRefused = 0;
  std::vector<int> live;
  host.probe = [&] {
    ++pumps;
    for (int id : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_TOOLS_BUILD, ID_TOOLS_TEST_WIZARD,
                   ID_FILE_PREFERENCES, ID_APP_ABOUT, ID_APP_EXIT, ID_HELP})
      if (commands.Execute(id)) live.push_back(id);
    for (QAction* top : app.Frame()->menuBar()->actions())
      if (top->isEnabled()) live.push_back(-1);
    if (app.Frame()->ToolBar()->isEnabled()) live.push_back(-2);
    if (app.View()->Sheet()->isEnabled()) live.push_back(-3);
    // Closing asks whether to stop (answered No) and keeps the window.
    if (pumps == 1 && !app.Frame()->close()) ++closeRefused;
  };
  prompts.paths.push_back(root + "lock.exe");
  prompts.messageAnswers.push_back(IDNO);
  ASSERT_TRUE(commands.Execute(ID_TOOLS_BUILD));
  host.probe = nullptr;
  EXPECT_GT(pumps, 0);
  EXPECT_TRUE(live.empty());
  EXPECT_EQ(closeRefused, 1);
  EXPECT_TRUE(app.View()->Sheet()->BuildPage()->LastBuildSucceeded());
  EXPECT_TRUE(fs::exists(root + "lock.exe"));
  // The stop question was asked once, then everything is live again.
  int asked = 0;
  for (const auto& c : prompts.calls) asked += c.kind == "message";
  EXPECT_EQ(asked, 1);
  commands.UpdateAll();
  EXPECT_TRUE(commands.Action(ID_FILE_NEW)->isEnabled());
  EXPECT_TRUE(app.Frame()->ToolBar()->isEnabled());
  EXPECT_TRUE(app.View()->Sheet()->isEnabled());
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}

TEST_F(FennickAppTest, CtrlTWritesTheTestPatchIntoTheReservedFile) {
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts scoped(&prompts);
  const std::string runner = Launcher::Instance().Runner();
  // The runner of the preferences; "true" stands in for the Windows program runner.
  profile.Get().WriteString("General", "runner", "true");
  CFennickApp app(&profile.Get());
  ASSERT_TRUE(app.InitInstance({}));
  ASSERT_TRUE(fs::exists(app.TestFile()));
  EXPECT_EQ(fs::file_size(app.TestFile()), 0u);
  ASSERT_TRUE(app.Frame()->Commands().Execute(ID_TOOLS_TEST_WIZARD));
  const std::string bytes = kyptest::ReadFile(app.TestFile());
  EXPECT_EQ(bytes.substr(0, 2), "MZ");
  // The file-less test patch: the applier, its wizard blocks and an end block with no data.
  const std::string end("\x7F\x7F\0\0\0\0\0\0", 8);
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(bytes.size() - 8), end);
  EXPECT_TRUE(prompts.calls.empty());
  Launcher::Instance().SetRunner(runner);
  app.ExitInstance(0);
}

TEST_F(FennickAppTest, WizardTextsExportAndImport) {
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts scoped(&prompts);
  CFennickApp app(&profile.Get());
  ASSERT_TRUE(app.InitInstance({}));
  CPatchData& d = *app.Doc()->Data();
  d.texts[CPatchData::kWelcome][0] = "导出的标题";
  prompts.paths.push_back(root + "texts.txt");
  ASSERT_TRUE(app.Frame()->Commands().Execute(ID_FILE_EXPORT_TEXTS));
  ASSERT_TRUE(fs::exists(root + "texts.txt"));
  EXPECT_FALSE(app.Doc()->IsModified());
  d.texts[CPatchData::kWelcome][0] = "changed";
  // A cancelled import and a file that cannot be read change nothing.
  prompts.paths.push_back(std::nullopt);
  ASSERT_TRUE(app.Frame()->Commands().Execute(ID_FILE_IMPORT_TEXTS));
  prompts.paths.push_back(root + "none.txt");
  ASSERT_TRUE(app.Frame()->Commands().Execute(ID_FILE_IMPORT_TEXTS));
  EXPECT_EQ(d.texts[CPatchData::kWelcome][0], "changed");
  EXPECT_FALSE(app.Doc()->IsModified());
  prompts.paths.push_back(root + "texts.txt");
  ASSERT_TRUE(app.Frame()->Commands().Execute(ID_FILE_IMPORT_TEXTS));
  EXPECT_EQ(app.Doc()->Data()->texts[CPatchData::kWelcome][0], "导出的标题");
  EXPECT_TRUE(app.Doc()->IsModified());
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}

// The settings file and exported texts are replaced whole or not at all.
TEST_F(FennickAppTest, UserFilesAreReplacedWholeOrNotAtAll) {
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts scoped(&prompts);
  CFennickApp app(&profile.Get());
  ASSERT_TRUE(app.InitInstance({}));
  CFennickDoc* doc = app.Doc();
  const struct Kind {
    const char* name;
    std::function<void(const std::string&)> save;
  } kinds[] = {
      {"settings", [&](const std::string& to) { doc->OnSaveDocument(to); }},
      {"texts", [&](const std::string&) { app.Frame()->Commands().Execute(ID_FILE_EXPORT_TEXTS); }},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    kyptest::ExpectSavedWholeOrNotAtAll(prompts, k.save);
  }
  doc->SetModifiedFlag(false);
  app.ExitInstance(0);
}

TEST_F(FennickAppTest, ReservedTestFileLivesUntilExit) {
  CFennickApp app(&profile.Get());
  ASSERT_TRUE(app.InitInstance({}));
  const std::string test = app.TestFile();
  EXPECT_TRUE(fs::exists(test));
  EXPECT_EQ(app.View()->testFile, test);
  app.ExitInstance(0);
  EXPECT_FALSE(fs::exists(test));
}

// The document and its view each let go of the other when it goes first; the view then does
// nothing with the document.
TEST_F(FennickAppTest, DocumentAndViewOutliveEachOther) {
  {
    CFennickDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    {
      CFennickView view(&doc);
      EXPECT_EQ(doc.FirstView(), &view);
    }
    EXPECT_EQ(doc.FirstView(), nullptr);
    doc.SetModifiedFlag(true);
  }
  auto doc = std::make_unique<CFennickDoc>();
  ASSERT_TRUE(doc->OnNewDocument());
  CFennickView view(doc.get());
  doc.reset();
  EXPECT_EQ(view.GetDocument(), nullptr);
  EXPECT_EQ(view.Sheet()->GetDoc(), nullptr);
  EXPECT_EQ(view.Sheet()->GetData(), nullptr);
  view.OnTestWizard();
  view.UpdateAllPages();
}

}  // namespace
}  // namespace kyp::fennick

namespace kyp::fennick {
namespace {

// The user's real keys go to the window that has the keyboard, or nowhere.
void KeyToFocusWindow(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
  QWindow* w = QGuiApplication::focusWindow();
  ASSERT_NE(w, nullptr) << "no window of ours has the keyboard";
  QTest::keyClick(w, key, modifiers);
}

// Settings over MakeVersions in a window that is shown and has the keyboard.
struct ShownApp {
  ShownApp(test::ScratchProfile& profile, const std::string& settings) : app(&profile.Get()) {
    EXPECT_TRUE(app.InitInstance({settings}));
    app.Frame()->show();
    app.Frame()->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(app.Frame()));
  }
  ~ShownApp() {
    app.Doc()->SetModifiedFlag(false);
    app.ExitInstance(0);
  }
  CFennickApp app;
};

}  // namespace

// The build disables the file list that has the keyboard: the window keeps it, and a short tap of
// Esc (press and release at once) stops the build.
TEST_F(FennickAppTest, EscTapStopsABuildStartedFromTheFileList) {
  test::MakeVersions(root);
  test::SaveSettings(test::MakeSettings(root, root + "tap.exe"), root + "tap.fns");
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts scopedPrompts(&prompts);
  ShownApp shown(profile, root + "tap.fns");
  CFennickApp& app = shown.app;
  auto* list = app.View()->Sheet()->Page(IDD_FILES_PAGE)->Controls().ItemAs<QTreeWidget>(IDC_FILES_LIST);
  ASSERT_NE(list, nullptr);
  ASSERT_GT(list->topLevelItemCount(), 0);
  const QModelIndex first = list->model()->index(0, 0);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
  ASSERT_EQ(QApplication::focusWidget(), list);

  QWidget* focusDuring = list;
  CBuildPage* page = app.View()->Sheet()->BuildPage();
  kyptest::WhenReady(
      app.Frame(), [page] { return page->IsBuilding(); },
      [&] {
        focusDuring = QApplication::focusWidget();
        KeyToFocusWindow(Qt::Key_Escape);
      });
  prompts.paths.push_back(root + "tap.exe");
  prompts.messageAnswers.push_back(IDYES);
  KeyToFocusWindow(Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(focusDuring, app.Frame());
  int asked = 0;
  for (const auto& c : prompts.calls) asked += c.kind == "message" && c.text == ResString(IDS_ASK_STOP);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(page->LastBuildSucceeded());
  EXPECT_FALSE(fs::exists(root + "tap.exe"));
}

// Esc held during a build: the stop question comes once the key is let go (its auto-repeat would
// answer it), and the key is not left down for what follows.
TEST_F(FennickAppTest, HeldEscAsksOnceTheKeyIsLetGo) {
  test::MakeVersions(root);
  test::SaveSettings(test::MakeSettings(root, root + "held.exe"), root + "held.fns");
  struct Prompts : ui::ScriptedPrompts {
    bool released = false;
    std::vector<bool> releasedAtQuestion;
    int MessageBox(QWidget* parent, const std::string& text, unsigned flags) override {
      releasedAtQuestion.push_back(released);
      return ui::ScriptedPrompts::MessageBox(parent, text, flags);
    }
  } prompts;
  ui::ScopedPrompts scopedPrompts(&prompts);
  ShownApp shown(profile, root + "held.fns");
  CFennickApp& app = shown.app;
  auto* host = dynamic_cast<ui::QtHost*>(&Host());
  ASSERT_NE(host, nullptr);

  CBuildPage* page = app.View()->Sheet()->BuildPage();
  kyptest::WhenReady(
      app.Frame(), [page] { return page->IsBuilding(); },
      [&] {
        QWindow* w = QGuiApplication::focusWindow();
        ASSERT_NE(w, nullptr);
        QTest::keyPress(w, Qt::Key_Escape);
        // Let go once the build waits for the key (posted, so the wait itself dispatches it).
        QObject::connect(
            &host->Escape(), &ui::EscapeKey::releaseAwaited, app.Frame(),
            [&] {
              QTimer::singleShot(0, app.Frame(), [&] {
                prompts.released = true;
                if (QWindow* now = QGuiApplication::focusWindow()) QTest::keyRelease(now, Qt::Key_Escape);
              });
            },
            Qt::SingleShotConnection);
      });
  prompts.paths.push_back(root + "held.exe");
  prompts.messageAnswers.push_back(IDYES);
  KeyToFocusWindow(Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(prompts.releasedAtQuestion, std::vector<bool>{true});
  EXPECT_FALSE(page->LastBuildSucceeded());
  EXPECT_FALSE(host->IsEscapeDown());
}

}  // namespace kyp::fennick
