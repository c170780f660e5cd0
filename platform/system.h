// System services: the private temporary folder, drive kind and free space (behind a seam that
// tests replace), and starting Windows programs through a runner.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/scoped.h"

namespace kyp {

// The program's private temporary folder (mode 0700, created on first use, removed with its
// content when the program exits). Ends with '/'.
const std::string& TempFolder();
// Creates a new empty file named prefix + unique digits + ".tmp" in the private folder (the
// GetTempFileName of this system). Returns false when it cannot be made (errno kept).
bool MakeTempFileName(const std::string& prefix, std::string& path);
// Removes a file when it exists; never raises.
void RemoveFileQuietly(const std::string& path);

// A file that replaces its destination only once it is complete. It is written under a new name
// in the destination's folder (so that the final rename is atomic) and renamed over the
// destination by Commit; until then an earlier file at the destination stays as it was, and
// Discard, the destructor and a failed Commit remove only the new file. A destination that is a
// symbolic link is replaced at the link's target, keeping the earlier file's permissions; one
// that is not a regular file (a device, a pipe) is written directly.
class CStagedFile {
 public:
  CStagedFile() = default;
  ~CStagedFile() { Discard(); }
  CStagedFile(const CStagedFile&) = delete;
  CStagedFile& operator=(const CStagedFile&) = delete;

  // Makes the new file, open for reading and writing. A destination that cannot be opened for
  // writing (a read-only file, a folder) or a folder where no file can be made raises the file
  // exception for the destination; nothing is made then.
  void Create(const std::string& destination);
  CFile& file() { return file_; }
  const std::string& destination() const { return destination_; }
  // The file being written (the new name), empty before Create.
  std::string path() const { return staged_.empty() ? destination_ : staged_; }
  // Made and neither committed nor discarded.
  bool pending() const { return state_ == State::pending; }
  bool committed() const { return state_ == State::committed; }
  // Closes the new file, raising write errors; it stays pending.
  void Close();
  // Closes the new file and puts it in place of the destination; nothing unless pending. A
  // failure raises the file exception, with the new file removed and the destination unchanged.
  void Commit();
  // Closes and removes the new file; never raises. Nothing unless pending.
  void Discard();
  // Removes the committed file when the destination is still that very file (nothing else was
  // put there since); never raises.
  void RemoveCommitted();

 private:
  enum class State { none, pending, committed };
  CFile file_;
  std::string destination_;  // as given
  std::string target_;       // what the rename replaces (a link's target)
  std::string staged_;       // the new file; empty when the destination is written directly
  int mode_ = -1;            // the earlier file's permissions, -1 when there was none
  uint64_t device_ = 0, inode_ = 0;  // the committed file
  State state_ = State::none;
};

// Termination signals of an unattended run. After CatchTerminationSignals, SIGINT, SIGTERM and
// SIGHUP only note a request to stop (a second one ends the program at once, as usual); the
// builds ask TerminationRequested at each pump and stop as if cancelled, so that their temporary
// and unfinished files go and the program can end with its own status.
void CatchTerminationSignals();
bool TerminationRequested();

// While a hold is alive (a build runs), a termination request is the build's to act on: it stops
// at its next pump as if cancelled, and its unfinished files go.
class TerminationHold {
 public:
  TerminationHold();
  ~TerminationHold();
  TerminationHold(const TerminationHold&) = delete;
  TerminationHold& operator=(const TerminationHold&) = delete;
};
bool TerminationHeld();
// Ends the program as the noted signal would have, after removing the private temporary folder.
[[noreturn]] void EndByTerminationSignal();

enum class DriveKind { Unknown = 0, NoRootDir = 1, Removable = 2, Fixed = 3, Remote = 4, CdRom = 5, RamDisk = 6 };

// Drive information for a host path. The default reads the mount table and statvfs.
class IDriveInfo {
 public:
  virtual ~IDriveInfo() = default;
  virtual DriveKind Kind(const std::string& path) = 0;
  // Free bytes for the caller on the file system holding the path; false when unknown.
  virtual bool FreeSpace(const std::string& path, uint64_t& bytes) = 0;
};
IDriveInfo& Drives();
// Installs a replacement (tests); null restores the default. Returns the previous one.
IDriveInfo* SetDrives(IDriveInfo* drives);
using ScopedDrives = ScopedSeam<&SetDrives>;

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

 private:
  std::string runner_;
  std::map<std::string, int> started_;  // program path -> process id of its last start
};

// The file a test run is to be written to: `path`, unless the program last started from it is
// still running (the new file must not replace it under the running program); then a new file in
// the private temporary folder, which goes with the folder when the program exits. Empty when no
// such file can be made.
std::string TestRunFile(const std::string& path);

// Starts a program with an argument list (argv[0] searched on the PATH), without a shell and
// without waiting. False with `error` filled when it cannot start; its process id in *pid.
bool StartProgram(const std::vector<std::string>& argv, std::string* error = nullptr, int* pid = nullptr);
// Whether a program started by StartProgram is still running (one that has ended is reaped).
bool ChildRunning(int pid);
// How a program started by StartProgram ended: kChildRunning while it runs, its exit status once
// it has ended (128 + the signal when a signal ended it), kChildUnknown when it was reaped already.
constexpr int kChildRunning = -1, kChildUnknown = -2;
int ChildExitStatus(int pid);

// Finds an executable on the PATH; empty when none.
std::string FindOnPath(const std::string& name);
// The full path of the running program.
std::string ProgramPath();

}  // namespace kyp
