// A window on a termination signal: it waits while a build holds the request (closing the
// question the build has open), then ends by the signal, leaving no private temporary folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testutil.h"

extern char** environ;

namespace {

TEST(Termination, WindowEndsBySignalOnceTheBuildLetsGo) {
  kyptest::ScratchDir dir;
  const std::string tmp = dir / "tmp";
  std::filesystem::create_directories(tmp);
  const std::string marker = dir / "marker";
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("TMPDIR=", 0) != 0 && v.rfind("QT_QPA_PLATFORM=", 0) != 0 && v.rfind("XDG_RUNTIME_DIR=", 0) != 0)
      env.push_back(v);
  }
  // Qt's runtime folder apart, so that what stays in TMPDIR is only the program's.
  const std::string runtime = dir / "run";
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  env.push_back("XDG_RUNTIME_DIR=" + runtime);
  env.push_back("TMPDIR=" + tmp);
  env.push_back("QT_QPA_PLATFORM=offscreen");
  const std::string program = std::string(KYP_BINARY_DIR) + "/tests/termination_probe";
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(marker.c_str()), nullptr};
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(std::filesystem::exists(marker));  // not before the build let go
  EXPECT_TRUE(std::filesystem::is_empty(tmp));   // the private temporary folder went
}

}  // namespace
