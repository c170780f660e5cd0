/*
 * Builds and starts child processes with posix_spawnp, never through a shell, and keeps track of
 * how they end. Launcher is one shared instance. Its Start method turns the runner text into a
 * command with CommandFor, spawns it through StartProgram, records the child's pid under the
 * program path and then hands the run to the watcher. Reap stores each reaped child's exit code in
 * one process-wide map. ChildRunning and ChildExitStatus read that map, and StartProgram clears an
 * entry when a new child gets a reused pid.
 */
#include "platform/launcher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/exceptions.h"
#include "platform/resources.h"
#include "platform/tempfiles.h"
#include "platform/text.h"
#include "resources/shared_ids.h"

extern char** environ;

namespace kyp {

std::string FindOnPath(const std::string& name) {
  // A name that contains a slash is checked as given and not searched for; the result is empty
  // when that file is not executable.
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
  const char* path = std::getenv("PATH");
  // This fallback list is used only when PATH is unset. Empty entries are skipped below, so an
  // empty PATH element never means the current folder.
  std::istringstream in(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(in, dir, ':')) {
    if (dir.empty()) continue;
    const std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

std::string ProgramPath() {
  std::error_code ec;
  const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Any failure to read the link gives an empty string.
  return ec ? std::string() : p.string();
}

Launcher& Launcher::Instance() {
  static Launcher launcher;
  return launcher;
}

std::vector<std::string> Launcher::CommandFor(const std::string& program, const std::vector<std::string>& args) const {
  std::vector<std::string> cmd;
  const size_t first = runner_.find_first_not_of(" \t");
  // Blanks and tabs at both ends are trimmed: "  wine64 " gives "wine64", and a runner of only
  // blanks gives an empty string.
  const std::string runner =
      first == std::string::npos ? std::string() : runner_.substr(first, runner_.find_last_not_of(" \t") - first + 1);
  struct stat st;
  if (!runner.empty() && runner.find('/') != std::string::npos && ::stat(runner.c_str(), &st) == 0 &&
      S_ISREG(st.st_mode)) {
    // The path of a program, blanks and all (as the browse button gives it).
    cmd.push_back(runner);
  } else {
    // Any other runner is split on whitespace without quoting, so "wine --debug" gives the two
    // words "wine" and "--debug".
    std::istringstream in(runner);
    std::string word;
    while (in >> word) cmd.push_back(word);
  }
  // With no runner text, wine is looked up on PATH. If it is not found, the command is empty and
  // Start reports IDS_NO_RUNNER.
  if (cmd.empty()) {
    const std::string wine = FindOnPath("wine");
    if (wine.empty()) return {};
    cmd.push_back(wine);
  }
  cmd.push_back(program);
  cmd.insert(cmd.end(), args.begin(), args.end());
  return cmd;
}

bool Launcher::Start(const std::string& program, const std::vector<std::string>& args, std::string* error) {
  const std::vector<std::string> cmd = CommandFor(program, args);
  if (cmd.empty()) {
    if (error) {
      *error = ReplacePercentS(ResString(IDS_NO_RUNNER), {program});
    }
    return false;
  }
  // This is the name used in messages and in the Run: the configured text, or the wine path that
  // was found.
  const std::string runner = runner_.empty() ? cmd[0] : runner_;
  Run run{-1, runner, program, {}};
  // An error file is made only when a watcher exists. If no temporary name can be made, the
  // child's standard error stays ours.
  if (watcher_ && !MakeTempFileName("err", run.errorFile)) run.errorFile.clear();
  if (!StartProgram(cmd, error, &run.pid, run.errorFile)) {
    if (error) *error = ReplacePercentS(ResString(IDS_RUNNER_FAILED), {runner, program, *error});
    RemoveFileQuietly(run.errorFile);
    return false;
  }
  // An earlier pid for the same path is replaced, so IsRunning only reflects the latest start.
  started_[program] = run.pid;
  if (watcher_) watcher_(run);
  return true;
}

Launcher::Watcher Launcher::SetWatcher(Watcher watcher) {
  // Swapping hands back the old watcher. Passing an empty Watcher stops the calls in Start.
  std::swap(watcher, watcher_);
  return watcher;
}

bool Launcher::IsRunning(const std::string& program) {
  const auto it = started_.find(program);
  if (it == started_.end()) return false;
  if (ChildRunning(it->second)) return true;
  // Once the child has ended, its entry is dropped, so later calls return false without reaping
  // again.
  started_.erase(it);
  return false;
}

std::string TestRunFile(const std::string& path) {
  if (!Launcher::Instance().IsRunning(path)) return path;
  std::string fresh;
  // The new temporary name is used only while a program started from `path` is still running.
  return MakeTempFileName("tmp", fresh) ? fresh : std::string();
}

namespace {

// How the children that were reaped ended, by process id (a later child with the same id
// replaces its entry).
std::map<pid_t, int>& EndedChildren() {
  // Entries are removed only when StartProgram gets the same pid again.
  static std::map<pid_t, int> ended;
  return ended;
}

int Reap(pid_t pid) {
  // A pid of zero or below would make waitpid wait for a whole process group or for any child, so
  // such pids are rejected here.
  if (pid <= 0) return kChildUnknown;
  auto& ended = EndedChildren();
  // A child that has already been reaped cannot be waited for again, so its stored code is
  // answered first.
  if (const auto it = ended.find(pid); it != ended.end()) return it->second;
  int status = 0;
  const pid_t r = ::waitpid(pid, &status, WNOHANG);
  if (r == 0) return kChildRunning;
  // A result of -1, for a process that is not our child, gives kChildUnknown.
  if (r != pid) return kChildUnknown;
  // Death by a signal maps to 128 + the signal number: SIGKILL (9) gives 137. Any other status
  // counts as 0.
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 0;
  ended[pid] = code;
  return code;
}

}  // namespace

bool ChildRunning(int pid) { return Reap(pid) == kChildRunning; }

int ChildExitStatus(int pid) { return Reap(pid); }

std::string LastLines(const std::string& path, int lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // At most the last 4096 bytes are read.
  const std::streamoff from = size > 4096 ? size - 4096 : 0;
  in.seekg(from);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  size_t start = text.size();
  // Steps back one newline per line. For "a\nb\nc" with 2 lines, start goes 5 → 3 → 1, then moves
  // past the '\n' to give "b\nc". When lines is 0 or less, the result is empty. When there are
  // fewer lines than asked for, the whole text is returned.
  for (int n = 0; n < lines && start != std::string::npos && start > 0; ++n) start = text.rfind('\n', start - 1);
  if (start == std::string::npos) start = 0;
  else if (start < text.size() && text[start] == '\n') ++start;
  if (from > 0 && start == 0) {
    // The first line was cut at the 4 KB mark: begin at the next whole one.
    const size_t nl = text.find('\n');
    // When the 4 KB window holds no newline at all, the whole window is returned.
    start = nl == std::string::npos ? 0 : nl + 1;
  }
  return text.substr(start);
}

bool StartProgram(const std::vector<std::string>& cmd, std::string* error, int* startedPid,
                  const std::string& errorFile) {
  // Holds every pid spawned here that has not yet been seen to end. It is pruned at each start.
  static std::vector<pid_t> children;
  if (cmd.empty()) {
    if (error) *error = ResString(IDS_NOTHING_TO_RUN);
    return false;
  }
  std::vector<char*> argv;
  // These pointers point into the strings of `cmd`, which outlive the spawn call.
  for (const auto& a : cmd) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (!errorFile.empty())
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid;
  // posix_spawnp searches PATH for argv[0] and returns an error number instead of setting errno.
  const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    if (error) *error = cmd[0] + ": " + SystemErrorText(rc);
    return false;
  }
  // Clears any entry left by an earlier child with this pid, which would otherwise report that
  // child's old exit code.
  EndedChildren().erase(pid);
  // Children run on their own; those that have ended are reaped at each start.
  children.push_back(pid);
  // Reaping here keeps ended children from lingering. Their codes stay in EndedChildren, so
  // ChildExitStatus can still answer for them.
  std::erase_if(children, [](pid_t p) { return Reap(p) != kChildRunning; });
  if (startedPid) *startedPid = pid;
  return true;
}

}  // namespace kyp
