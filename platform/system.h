// System services: the private temporary folder, drive kind and free space (behind a seam that
// tests replace), and starting Windows programs through a runner.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// Starts a Windows program. The runner is the command from the preferences (split on blanks into
// its program and leading arguments), else `wine` when it is on the PATH; the program and its
// arguments are passed as an argument list, never through a shell. False when no runner exists
// or the start failed; `error` says why.
class Launcher {
 public:
  static Launcher& Instance();
  void SetRunner(const std::string& runner) { runner_ = runner; }
  const std::string& Runner() const { return runner_; }
  bool Start(const std::string& program, const std::vector<std::string>& args, std::string* error = nullptr);
  // The full command line that Start would run (argument list), empty when no runner exists.
  std::vector<std::string> CommandFor(const std::string& program, const std::vector<std::string>& args) const;

 private:
  std::string runner_;
};

// Starts a program with an argument list (argv[0] searched on the PATH), without a shell and
// without waiting. False with `error` filled when it cannot start.
bool StartProgram(const std::vector<std::string>& argv, std::string* error = nullptr);

// Finds an executable on the PATH; empty when none.
std::string FindOnPath(const std::string& name);
// The full path of the running program.
std::string ProgramPath();

}  // namespace kyp
