// The real programs in an unattended build that is stopped part-way: SIGTERM and SIGINT stop it
// through the build's cancel path (status 1, no private temporary folder, nothing unfinished
// beside the output), from the program's first moment on; SIGKILL cannot be caught, yet the earlier installer or patch
// survives it byte for byte as well.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "dialogs_testutil.h"
#include "installer/app/document.h"
#include "installer/model/version.h"
#include "testutil.h"

extern char** environ;

namespace kyp {
namespace {

namespace fs = std::filesystem;

// Files in a folder and below it, with their sizes.
std::map<std::string, uintmax_t> FilesBelow(const std::string& folder) {
  std::map<std::string, uintmax_t> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::error_code sizeError;
    if (it->is_regular_file(sizeError)) files[it->path().string()] = it->file_size(sizeError);
  }
  return files;
}

class BatchStop : public ::testing::Test {
 protected:
  void SetUp() override {
    // Enough incompressible data that the build is still compressing when the signal comes.
    std::mt19937_64 rng(7);
    for (const char* name : {"a.bin", "b.bin"}) {
      std::vector<uint64_t> words((8 << 20) / 8);
      for (auto& w : words) w = rng();
      kyptest::WriteFile(dir / ("src/" + std::string(name)),
                         std::string(reinterpret_cast<const char*>(words.data()), words.size() * 8));
    }
    CKSBDoc doc;
    doc.OnNewDocument();
    doc.project.versions[0].RescanFolders({dir.str() + "src/"}, {});
    doc.project.outputPath = dir / "out/setup.exe";
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "tmp");
    ASSERT_TRUE(doc.OnSaveDocument(project));
    // The same files as the new version of a patch whose old version has none of them.
    fs::create_directories(dir / "old");
    const std::string make = std::string(KYP_BINARY_DIR) + "/tools/kyp_fnsmake";
    ASSERT_EQ(std::system((kyptest::ShellQuote(make) + " " + kyptest::ShellQuote(settings) + " --new " +
                           kyptest::ShellQuote(dir / "src") + " --old " + kyptest::ShellQuote(dir / "old") +
                           " --output " + kyptest::ShellQuote(dir / "out/patch.exe") + " --title Demo")
                              .c_str()),
              0);
  }

  // Starts the program on its project or settings with "/B" and `more`, with a file-size limit
  // (ulimit -f) when one is given and SIGXFSZ as a process gets it by default; the run's standard
  // output and error go to run.log.
  pid_t Start(const std::string& program, const std::string& file, const std::vector<std::string>& more = {},
              rlim_t fileSizeLimit = RLIM_INFINITY) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      if (v.rfind("TMPDIR=", 0) != 0 && v.rfind("QT_QPA_PLATFORM=", 0) != 0 && v.rfind("XDG_", 0) != 0)
        env.push_back(v);
    }
    env.push_back("TMPDIR=" + dir / "tmp");
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("XDG_CONFIG_HOME=" + dir / "cfg");
    env.push_back("XDG_DATA_HOME=" + dir / "xdg");
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<std::string> args = {std::string(KYP_BINARY_DIR) + "/bin/" + program, file, "/B"};
    args.insert(args.end(), more.begin(), more.end());
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string log = dir / "run.log";
    if (fileSizeLimit != RLIM_INFINITY) {
      // Only calls a child of a threaded process may make between fork and exec.
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      const pid_t child = ::fork();
      if (child == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
        ::signal(SIGXFSZ, SIG_DFL);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
      }
      return child;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
  }

  // Whether the program has a file open that `which` picks.
  static bool HasOpen(pid_t pid, const std::function<bool(const fs::path&)>& which) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
      std::error_code linkError;
      if (which(fs::read_symlink(e.path(), linkError))) return true;
    }
    return false;
  }

  // Waits until the build is writing its installer (the new file beside the earlier one) and
  // reads a source there, into the compression; false when the program ended first.
  bool WaitForTheBuild(pid_t pid) {
    const fs::path sources = fs::canonical(dir / "src");
    for (int i = 0; i < 3000; ++i) {
      if (FilesBelow(dir / "out").size() > 1 &&
          HasOpen(pid, [&](const fs::path& p) { return p.parent_path() == sources; }))
        return true;
      if (::waitpid(pid, nullptr, WNOHANG) == pid) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // The programs' private temporary folders left in the run's TMPDIR (Qt may keep its runtime
  // folder there too).
  std::vector<std::string> PrivateTempFolders() {
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir / "tmp")) {
      const std::string name = e.path().filename().string();
      if (name.rfind("kyp-", 0) == 0 || name.rfind("fennick-", 0) == 0) left.push_back(name);
    }
    return left;
  }

  kyptest::ScratchDir dir;
  std::vector<std::string> extraEnv;  // more of the program's environment
  const std::string project = dir / "big.kpj";
  const std::string settings = dir / "big.fns";
  dialogtest::AppReady app;
};

TEST_F(BatchStop, SignalsLeaveTheEarlierOutputAndNothingElse) {
  const std::string earlier = "an earlier output";
  const struct {
    const char* program;
    std::string file, output;
  } programs[] = {{"kyp", project, "out/setup.exe"}, {"Fennick", settings, "out/patch.exe"}};
  // A signal at start-up comes at the very start of the program, before its resources, Qt and the
  // window exist (the program sends it to itself there): it too ends the run with status 1.
  const struct {
    const char* what;
    int signal;
    bool caught, atStartUp;
  } cases[] = {{"SIGTERM", SIGTERM, true, false},
               {"SIGINT", SIGINT, true, false},
               {"SIGKILL", SIGKILL, false, false},
               {"SIGTERM", SIGTERM, true, true},
               {"SIGINT", SIGINT, true, true}};
  for (const auto& p : programs) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(p.program) + ", " + c.what + (c.atStartUp ? " at start-up" : ""));
      fs::remove_all(dir / "out");
      fs::remove_all(dir / "tmp");
      fs::create_directories(dir / "tmp");
      kyptest::WriteFile(dir / p.output, earlier);
      extraEnv.clear();
      if (c.atStartUp) extraEnv.push_back("KYP_SIGNAL_AT_START=" + std::to_string(c.signal));
      const pid_t pid = Start(p.program, p.file);
      ASSERT_GT(pid, 0);
      if (!c.atStartUp) {
        ASSERT_TRUE(WaitForTheBuild(pid)) << kyptest::ReadFile(dir / "run.log");
        ASSERT_EQ(::kill(pid, c.signal), 0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_EQ(kyptest::ReadFile(dir / p.output), earlier);
      if (!c.caught) {
        EXPECT_TRUE(WIFSIGNALED(status));
        continue;
      }
      const std::string log = kyptest::ReadFile(dir / "run.log");
      ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ": " << log;
      EXPECT_EQ(WEXITSTATUS(status), 1) << log;
      const std::string told = std::string(p.program) + ": 构建被信号 " + c.what + " 停止。\n";
      EXPECT_NE(log.find(told), std::string::npos) << log;
      EXPECT_EQ(PrivateTempFolders(), std::vector<std::string>{});
      EXPECT_EQ(FilesBelow(dir / "out").size(), 1u);
    }
  }
}

// A source that reads for ever (an item of a project built without a re-scan, now a link to
// /dev/zero): one SIGTERM while the build reads it stops the build, and the earlier installer stays.
TEST_F(BatchStop, OneSignalStopsABuildReadingAnEndlessFile) {
  kyptest::WriteFile(dir / "endless/zero.dat", "a file, for now");
  CKSBDoc doc;
  doc.OnNewDocument();
  doc.project.versions[0].RescanFolders({dir.str() + "endless/"}, {});
  doc.project.outputPath = dir / "out/setup.exe";
  const std::string endless = dir / "endless.kpj";
  ASSERT_TRUE(doc.OnSaveDocument(endless));
  fs::remove(dir / "endless/zero.dat");
  fs::create_symlink("/dev/zero", dir / "endless/zero.dat");
  kyptest::WriteFile(dir / "out/setup.exe", "an earlier installer");

  const pid_t pid = Start("kyp", endless, {"/Z"});
  ASSERT_GT(pid, 0);
  // Until the build has the endless file open (or the program ended).
  auto reading = [pid] { return HasOpen(pid, [](const fs::path& p) { return p == "/dev/zero"; }); };
  // A program that does not end in time is killed, so that it does not outlive the test.
  int status = 0;
  auto endsWithin = [&](std::chrono::seconds limit, const std::function<bool()>& until) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (until && until()) return false;
      if (::waitpid(pid, &status, WNOHANG) == pid) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return true;
  };
  ASSERT_FALSE(endsWithin(std::chrono::seconds(60), reading)) << kyptest::ReadFile(dir / "run.log");
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_TRUE(endsWithin(std::chrono::seconds(60), {}));
  ASSERT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "one SIGTERM did not stop the build";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_EQ(kyptest::ReadFile(dir / "out/setup.exe"), "an earlier installer");
  EXPECT_NE(kyptest::ReadFile(dir / "run.log").find("kyp: 构建被信号 SIGTERM 停止。"), std::string::npos)
      << kyptest::ReadFile(dir / "run.log");
}

// A file-size limit (ulimit -f) reached while the installer or the patch is written is a write
// error said in words: exit status 1, the earlier output whole, nothing beside it, no temporary
// folder; the limit's signal does not end the program.
TEST_F(BatchStop, AFileSizeLimitIsSaidInWords) {
  const struct {
    const char* program;
    std::string file, output;
  } programs[] = {{"kyp", project, "out/setup.exe"}, {"Fennick", settings, "out/patch.exe"}};
  for (const auto& p : programs) {
    SCOPED_TRACE(p.program);
    fs::remove_all(dir / "out");
    fs::remove_all(dir / "tmp");
    fs::create_directories(dir / "tmp");
    kyptest::WriteFile(dir / p.output, "an earlier output");
    const pid_t pid = Start(p.program, p.file, {}, 1 << 20);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const std::string log = kyptest::ReadFile(dir / "run.log");
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << log;
    EXPECT_EQ(WEXITSTATUS(status), 1) << log;
    EXPECT_NE(log.find("已达到文件大小的上限，无法再写入。"), std::string::npos) << log;
    EXPECT_EQ(kyptest::ReadFile(dir / p.output), "an earlier output");
    EXPECT_EQ(FilesBelow(dir / "out").size(), 1u);
    EXPECT_EQ(PrivateTempFolders(), std::vector<std::string>{});
  }
}

// An unattended build stopped by the warnings says which, and that it took them as No, on standard
// error: two versions whose start-menu icons sit in folders of their own titles.
TEST_F(BatchStop, WarningsAreSaidWithTheAnswerTaken) {
  kyptest::WriteFile(dir / "small/app.exe", "MZ");
  CKSBDoc doc;
  doc.OnNewDocument();
  doc.project.versions[0].RescanFolders({dir.str() + "small/"}, {});
  doc.project.versions.push_back(doc.project.versions[0]);
  const char* titles[] = {"Lite", "Pro"};
  for (size_t v = 0; v < 2; ++v) {
    CFileItem& item = doc.project.versions[v].fileGroups[0].items[0];
    item.startMenuName = "App";
    item.startMenuFolder = titles[v];
    doc.project.versions[v].uninstallFile.clear();
  }
  doc.project.outputPath = dir / "out/setup.exe";
  const std::string warned = dir / "warned.kpj";
  ASSERT_TRUE(doc.OnSaveDocument(warned));
  const pid_t pid = Start("kyp", warned);
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  const std::string log = kyptest::ReadFile(dir / "run.log");
  ASSERT_TRUE(WIFEXITED(status)) << log;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string said =
      "kyp: 警告; 发现不同的图标文件夹。\n"
      "kyp: 遇到警告。你想要继续吗？\n"
      "kyp: 无人值守的运行没有人回答，按“否”处理。\n";
  EXPECT_NE(log.find(said), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(dir / "out/setup.exe"));
}

}  // namespace
}  // namespace kyp
