// The desktop around the programs: dialogs placed over the main window, file dialogs with a title,
// pages and folders opened by the desktop (with a message naming them when nothing opens them),
// the desktop's default applications, messages naming their file, windows kept on the screen,
// and the runner of Windows programs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDialog>
#include <QFileDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/host.h"
#include "platform/launcher.h"
#include "platform/ui/desktop.h"
#include "platform/ui/help.h"
#include "platform/ui/modal.h"
#include "platform/ui/placement.h"
#include "platform/ui/prompts.h"
#include "scopedenv.h"
#include "testutil.h"
#include "uiapp.h"

using namespace kyp;
using namespace kyp::ui;

namespace {

using uitest::App;

using kyptest::ScopedEnv;

void WriteProgram(const std::string& path, const std::string& body) {
  kyptest::WriteFile(path, "#!/bin/sh\n" + body + "\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

TEST(DialogPlacement, DialogsWithoutAParentGoOverTheMainWindow) {
  App();
  QWidget main;
  const QWidget* previous = SetMainWindow(&main);
  QDialog orphan;
  QWidget* seen = nullptr;
  {
    ScopedModalRunner runner([&](QDialog& d) {
      seen = d.parentWidget();
      return static_cast<int>(QDialog::Rejected);
    });
    RunModal(orphan);
  }
  EXPECT_EQ(seen, &main);
  EXPECT_TRUE(orphan.isWindow());  // still a window of its own, over the main one
  EXPECT_EQ(DialogParent(), &main);
  QWidget other;
  EXPECT_EQ(DialogParent(&other), &other);

  // File dialogs: over the main window, with a title when the caller gives none.
  FileDialogOptions o;
  o.initialFolder = "/tmp";
  o.initialName = "Untitled.txt";
  auto save = NewFileDialog(nullptr, o, true);
  EXPECT_EQ(save->parentWidget(), &main);
  EXPECT_EQ(save->windowTitle(), QString::fromUtf8("另存为"));
  EXPECT_EQ(NewFileDialog(nullptr, o, false)->windowTitle(), QString::fromUtf8("打开"));
  o.title = "导出向导文字";
  EXPECT_EQ(NewFileDialog(nullptr, o, true)->windowTitle(), QString::fromUtf8("导出向导文字"));
  SetMainWindow(const_cast<QWidget*>(previous));
}

// With no application for a page, xdg-open ends with an error: the user is told where the page is.
TEST(DesktopOpen, NoBrowserNamesThePage) {
  App();
  kyptest::ScratchDir dir;
  ScopedEnv path("PATH", dir.str() + "bin");
  ScriptedPrompts prompts;
  ScopedPrompts scoped(&prompts);
  const QUrl page = QUrl::fromLocalFile(QString::fromStdString(dir / "help/index.html"));
  const struct {
    const char* opener;
    bool told;
  } cases[] = {{"exit 3", true}, {"exit 0", false}};
  for (const auto& c : cases) {
    // The opener notes its process id. A quick one may be reaped by the start itself, before the
    // watch looks: a failure is told once the watch has looked.
    const std::string pidFile = dir / "opener.pid";
    std::filesystem::remove(pidFile);
    WriteProgram(dir / "bin/xdg-open", "echo $$ > '" + pidFile + "'\n" + c.opener);
    prompts.calls.clear();
    EXPECT_TRUE(OpenWithDesktop(page, UnopenedPageMessage(page)));
    QPointer<QTimer> watch;  // this open's (an earlier one may not be deleted yet)
    for (QTimer* t : qApp->findChildren<QTimer*>(kOpenerWatch, Qt::FindDirectChildrenOnly))
      if (t->isActive()) watch = t;
    ASSERT_NE(watch, nullptr);
    const auto reaped = [&] {
      const std::string pid = kyptest::ReadFile(pidFile);
      return !pid.empty() && pid.back() == '\n' && !std::filesystem::exists("/proc/" + pid.substr(0, pid.size() - 1));
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return reaped() && prompts.calls.size() >= (c.told ? 1u : 0u); }, 60000))
        << c.opener;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watch || !watch->isActive(); }, 60000)) << "the watch goes on";
    ASSERT_EQ(prompts.calls.size(), c.told ? 1u : 0u) << c.opener;
    if (c.told) {
      EXPECT_NE(prompts.calls[0].text.find(dir / "help/index.html"), std::string::npos) << prompts.calls[0].text;
    }
  }
  // Without xdg-open, Qt's services are asked; on the offscreen platform nothing opens the page.
  std::filesystem::remove(dir / "bin/xdg-open");
  prompts.calls.clear();
  ShowHelp(0x201A5);
  ASSERT_EQ(prompts.calls.size(), 1u);
  // The index with the page's anchor.
  EXPECT_NE(prompts.calls[0].text.find("index.html#000201A5"), std::string::npos) << prompts.calls[0].text;
}

TEST(DesktopOpen, DefaultApplicationFromTheDesktopEntries) {
  kyptest::ScratchDir dir;
  ScopedEnv config("XDG_CONFIG_HOME", dir / "config");
  ScopedEnv configDirs("XDG_CONFIG_DIRS", dir / "etc");
  ScopedEnv data("XDG_DATA_HOME", dir / "data");
  ScopedEnv dataDirs("XDG_DATA_DIRS", dir / "share");
  ScopedEnv desktop("XDG_CURRENT_DESKTOP", "");
  EXPECT_TRUE(DefaultApplication("text/plain").empty());
  // Only the cache knows an editor.
  kyptest::WriteFile(dir / "share/applications/mimeinfo.cache", "[MIME Cache]\ntext/plain=ed.desktop;\n");
  kyptest::WriteFile(dir / "share/applications/ed.desktop", "[Desktop Entry]\nName=Ed\nExec=ed --new %F\n");
  EXPECT_EQ(DefaultApplication("text/plain"), (std::vector<std::string>{"ed", "--new"}));
  // The user's choice wins; an entry in a sub-folder ("kde-") and a quoted program path.
  kyptest::WriteFile(dir / "config/mimeapps.list",
                     "[Added Associations]\ntext/plain=x.desktop;\n"
                     "[Default Applications]\ntext/plain=missing.desktop;kde-write.desktop\n");
  kyptest::WriteFile(dir / "data/applications/kde/write.desktop",
                     "[Desktop Entry]\nExec=\"/opt/my editor/write\" %U\n[Desktop Action new]\nExec=other\n");
  EXPECT_EQ(DefaultApplication("text/plain"), (std::vector<std::string>{"/opt/my editor/write"}));
  EXPECT_TRUE(DefaultApplication("image/png").empty());
}

TEST(FileMessages, MessagesNameTheirFile) {
  HeadlessHost host;
  ScopedHost scoped(&host);
  {
    MessagesAboutFile about("/p/x.kpj");
    Host().MessageBox("无效的文件或格式不支持。", mb::OK);
    Host().MessageBox("拒绝访问 /p/x.kpj。", mb::OK);  // names it already
  }
  Host().MessageBox("after", mb::OK);
  ASSERT_EQ(host.messages.size(), 3u);
  EXPECT_EQ(host.messages[0].text, "/p/x.kpj\n无效的文件或格式不支持。");
  EXPECT_EQ(host.messages[1].text, "拒绝访问 /p/x.kpj。");
  EXPECT_EQ(host.messages[2].text, "after");
  EXPECT_EQ(&Host(), &host);
}

TEST(WindowPlacement, FramesAreKeptWholeOnTheScreen) {
  const QRect screen(0, 0, 1280, 800);
  const struct {
    QRect in, out;
  } cases[] = {
      {{10, 10, 800, 600}, {10, 10, 800, 600}},       // fits
      {{1000, 300, 800, 600}, {480, 200, 800, 600}},  // stored on a wider screen
      {{-40, -20, 800, 600}, {0, 0, 800, 600}},       // title bar above the top
      {{100, 100, 2000, 1200}, {0, 0, 1280, 800}},    // larger than the screen
  };
  for (const auto& c : cases) EXPECT_EQ(FitRect(c.in, screen), c.out) << c.in.x() << "," << c.in.y();
  EXPECT_EQ(FitRect({3000, 10, 100, 100}, QRect(1280, 0, 1920, 1080)), QRect(3000, 10, 100, 100));
  EXPECT_EQ(FitRect({100, 10, 100, 100}, QRect(1280, 0, 1920, 1080)), QRect(1280, 10, 100, 100));
}

// The runner: a program path with blanks is one word; without runner and wine the message says
// where to set one.
TEST(Runner, ProgramPathsAndTheMessageWithoutOne) {
  kyptest::ScratchDir dir;
  Launcher launcher;
  WriteProgram(dir / "my tools/run me", "exit 0");
  launcher.SetRunner(dir / "my tools/run me");
  EXPECT_EQ(launcher.CommandFor("C:/a.exe", {"-x"}),
            (std::vector<std::string>{dir / "my tools/run me", "C:/a.exe", "-x"}));
  launcher.SetRunner("  wine64 --quiet ");
  EXPECT_EQ(launcher.CommandFor("a.exe", {}), (std::vector<std::string>{"wine64", "--quiet", "a.exe"}));
  ScopedEnv path("PATH", dir.str() + "empty");
  launcher.SetRunner("");
  std::string error;
  EXPECT_FALSE(launcher.Start("/tmp/t.exe", {}, &error));
  EXPECT_NE(error.find("/tmp/t.exe"), std::string::npos) << error;
  EXPECT_NE(error.find("参数选择"), std::string::npos) << error;
  EXPECT_NE(error.find("wine"), std::string::npos) << error;
  launcher.SetRunner(dir / "no such runner");
  EXPECT_FALSE(launcher.Start("/tmp/t.exe", {}, &error));
  EXPECT_NE(error.find("no such runner"), std::string::npos) << error;
  EXPECT_NE(error.find("参数选择"), std::string::npos) << error;
}

// A run that ends with an error at once is told with its status and the end of its standard
// error; every run is reaped once it ends, told or not.
TEST(Runner, QuickFailureIsToldAndRunsAreReaped) {
  App();
  kyptest::ScratchDir dir;
  ScriptedPrompts prompts;
  ScopedPrompts scoped(&prompts);
  Launcher launcher;
  int pid = -1;
  std::string errorFile;
  launcher.SetWatcher([&](const Launcher::Run& run) {
    pid = run.pid;
    errorFile = run.errorFile;
    WatchRunner(run);
  });
  const struct {
    const char* body;
    bool told;
  } cases[] = {
      {"echo starting >&2\necho 'err:module:import_dll Library MSVCRT.dll not found' >&2\nexit 3", true},
      {"echo starting >&2\nexit 0", false},
  };
  for (const auto& c : cases) {
    WriteProgram(dir / "runner", c.body);
    launcher.SetRunner(dir / "runner");
    prompts.calls.clear();
    ASSERT_TRUE(launcher.Start(dir / "setup.exe", {}));
    ASSERT_GT(pid, 0);
    // A child that ended but was not reaped keeps its /proc entry. A quick one may be reaped by
    // the start itself; the watcher has seen the end once it removed the run's error file.
    const std::string proc = "/proc/" + std::to_string(pid);
    ASSERT_FALSE(errorFile.empty());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !std::filesystem::exists(proc) && !std::filesystem::exists(errorFile); }, 10000))
        << proc;
    ASSERT_EQ(prompts.calls.size(), c.told ? 1u : 0u) << c.body;
    if (!c.told) continue;
    const std::string& text = prompts.calls[0].text;
    for (const std::string& part : {dir / "runner", dir / "setup.exe", std::string("退出状态为 3"),
                                    std::string("starting\nerr:module:import_dll Library MSVCRT.dll not found")})
      EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
  }
}

}  // namespace
