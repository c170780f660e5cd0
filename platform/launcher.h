// Starting programs: Windows programs through the runner, others directly, never through a shell.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kyp {

// Starts a Windows program. The runner is the command from the preferences (the path of a program,
// or a program and leading arguments separated by blanks), else `wine` when it is on the PATH; the
// program and its arguments are passed as an argument list, never through a shell. False when no
// runner exists or the start failed; `error` says why and where the runner is set.
class Launcher {
 public:
  static Launcher& Instance();
  void SetRunner(const std::string& runner) { runner_ = runner; }
  const std::string& Runner() const { return runner_; }
  bool Start(const std::string& program, const std::vector<std::string>& args, std::string* error = nullptr);
  // The full command line that Start would run (argument list), empty when no runner exists.
  std::vector<std::string> CommandFor(const std::string& program, const std::vector<std::string>& args) const;
  // Whether the program last started from this path by Start is still running.
  bool IsRunning(const std::string& program);

  // One start: the runner's process, its command and the file that takes its standard error (in
  // the private temporary folder; empty when none could be made and it goes to ours).
  struct Run {
    int pid = -1;
    std::string runner, program, errorFile;
  };
  // Called after each start (a window watches the run: it reaps the process once it ends and
  // tells the user when it ends with an error at once). Returns the previous one.
  using Watcher = std::function<void(const Run&)>;
  Watcher SetWatcher(Watcher watcher);

 private:
  std::string runner_;
  std::map<std::string, int> started_;  // program path -> process id of its last start
  Watcher watcher_;
};

// The last `lines` lines of a text file (at most its last 4 KB), without a trailing line feed.
std::string LastLines(const std::string& path, int lines);

// The file a test run is to be written to: `path`, unless the program last started from it is
// still running (the new file must not replace it under the running program); then a new file in
// the private temporary folder, which goes with the folder when the program exits. Empty when no
// such file can be made.
std::string TestRunFile(const std::string& path);

// Starts a program with an argument list (argv[0] searched on the PATH), without a shell and
// without waiting. False with `error` filled when it cannot start; its process id in *pid. Its
// standard error goes to `errorFile` when one is given.
bool StartProgram(const std::vector<std::string>& argv, std::string* error = nullptr, int* pid = nullptr,
                  const std::string& errorFile = {});
// Whether a program started by StartProgram is still running (one that has ended is reaped).
bool ChildRunning(int pid);
// How a program started by StartProgram ended: kChildRunning while it runs, its exit status once
// it has ended (128 + the signal when a signal ended it), kChildUnknown for a process that is not
// a child started here.
constexpr int kChildRunning = -1, kChildUnknown = -2;
int ChildExitStatus(int pid);

// Finds an executable on the PATH; empty when none.
std::string FindOnPath(const std::string& name);
// The full path of the running program.
std::string ProgramPath();

}  // namespace kyp
