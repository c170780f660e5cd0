// What killed processes leave: their private temporary folders and staged files go once their
// writer is gone; those of a live process, of another host and names of others stay.
#include "platform/leftovers.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/staged.h"
#include "scopedenv.h"
#include "testutil.h"

extern char** environ;

using namespace kyp;

namespace {

// The helper program with its private temporary folder and its staged file of `dest`.
struct Probe {
  pid_t pid = -1;
  std::string folder, staged;
};

std::optional<Probe> StartProbe(const std::string& dest, const std::string& tmpdir) {
  int out[2];
  if (::pipe(out) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  ::posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string program = KYP_BINARY_DIR "/tests/leftover_probe";
  const std::string tmp = "TMPDIR=" + tmpdir;
  std::vector<char*> env{const_cast<char*>(tmp.c_str())};
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).rfind("TMPDIR=", 0) != 0) env.push_back(*e);
  env.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(dest.c_str()), nullptr};
  Probe probe;
  const int rc = ::posix_spawn(&probe.pid, program.c_str(), &actions, nullptr, argv, env.data());
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    return std::nullopt;
  }
  // Both lines come once the probe has made its files.
  FILE* in = ::fdopen(out[0], "r");
  char line[4096];
  for (std::string* field : {&probe.folder, &probe.staged}) {
    if (!std::fgets(line, sizeof line, in)) break;
    *field = line;
    if (!field->empty() && field->back() == '\n') field->pop_back();
  }
  std::fclose(in);
  return probe;
}

void Kill(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

TEST(Leftovers, AKilledProcessLeavesNothingForTheNextRun) {
  kyptest::ScratchDir dir;
  const std::string tmp = dir / "tmp", dest = dir / "out/setup.exe";
  std::filesystem::create_directories(tmp);
  std::filesystem::create_directories(dir / "out");
  const std::optional<Probe> killed = StartProbe(dest, tmp), live = StartProbe(dest, tmp);
  ASSERT_TRUE(killed && live);
  ASSERT_FALSE(killed->staged.empty() || live->staged.empty());
  for (const Probe* p : {&*killed, &*live}) {
    EXPECT_EQ(p->folder.rfind(tmp + "/kyp-", 0), 0u) << p->folder;
    EXPECT_TRUE(std::filesystem::is_directory(p->folder));
    EXPECT_TRUE(std::filesystem::is_regular_file(p->staged));
  }
  kyptest::WriteFile(killed->folder + "/big.tmp", std::string(100000, 'x'));

  // Names alike that this run must keep: of another host, of no process id, of another program.
  const std::string host = WriterTag().substr(WriterTag().find('-') + 1);
  const std::string otherHost = host == "00000000" ? "00000001" : "00000000";
  const std::vector<std::string> kept = {tmp + "/kyp-999999999-" + otherHost + "-abcdef",
                                         tmp + "/kyp-x-" + host + "-abcdef",
                                         tmp + "/kyp-notours",
                                         dir / "out/.setup.exe.abcdef.999999999-" + otherHost,
                                         dir / "out/.setup.exe.ABCDEF.999999999-" + host,
                                         dir / "out/setup.exe.abcdef.999999999-" + host,
                                         dir / "out/.abcdef.999999999-" + host,
                                         dir / "out/.other.exe.abcdef.999999999-" + host + ".x"};
  for (const std::string& k : kept) {
    if (k.find("/out/") != std::string::npos) kyptest::WriteFile(k, "x");
    else std::filesystem::create_directories(k);
  }
  // Of this host and a process that has ended: goes, whatever output it was for.
  const std::string endedFolder = tmp + "/kyp-999999999-" + host + "-abcdef";
  const std::vector<std::string> endedStaged = {dir / "out/.setup.exe.abcdef.999999999-" + host,
                                                dir / "out/.other.exe.abcdef.999999999-" + host,
                                                dir / "out/.patch.a.b.exe.0z9y8x.999999998-" + host};
  std::filesystem::create_directories(endedFolder);
  for (const std::string& e : endedStaged) kyptest::WriteFile(e, "x");

  Kill(killed->pid);
  {
    kyptest::ScopedEnv tmpdir("TMPDIR", tmp);
    SweepTempFolders();
  }
  // A build of the same output.
  CStagedFile next;
  next.Create(dest);
  next.Discard();

  EXPECT_FALSE(std::filesystem::exists(killed->folder));
  EXPECT_FALSE(std::filesystem::exists(killed->staged));
  EXPECT_FALSE(std::filesystem::exists(endedFolder));
  for (const std::string& e : endedStaged) EXPECT_FALSE(std::filesystem::exists(e)) << e;
  EXPECT_TRUE(std::filesystem::exists(live->folder));
  EXPECT_TRUE(std::filesystem::exists(live->staged));
  for (const std::string& k : kept) EXPECT_TRUE(std::filesystem::exists(k)) << k;
  Kill(live->pid);
}

// Staged files of long names (their hidden names shortened) are known as leftovers, of the
// destination built next and of another one with the same beginning alike.
TEST(Leftovers, StagedFilesOfLongNamesAreSwept) {
  kyptest::ScratchDir dir;
  const std::string tmp = dir / "tmp";
  std::filesystem::create_directories(tmp);
  std::string name;
  for (int i = 0; i < 80; ++i) name += "长";
  const std::string dest = dir / (name + ".exe"), alike = dir / (name + ".kpj");
  const std::optional<Probe> killed = StartProbe(dest, tmp), other = StartProbe(alike, tmp);
  ASSERT_TRUE(killed && other);
  ASSERT_TRUE(std::filesystem::is_regular_file(killed->staged)) << killed->staged;
  ASSERT_TRUE(std::filesystem::is_regular_file(other->staged)) << other->staged;
  Kill(killed->pid);
  Kill(other->pid);
  CStagedFile next;
  next.Create(dest);
  next.Discard();
  EXPECT_FALSE(std::filesystem::exists(killed->staged));
  EXPECT_FALSE(std::filesystem::exists(other->staged));
}

}  // namespace
