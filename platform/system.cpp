/*
 * Provides the program's system services: a private temporary folder removed at exit or before
 * ending by a signal, flags a signal handler sets for the builds to poll, staged files written
 * beside their destination and renamed over it, drive kind and free space from the mount table
 * behind a replaceable seam, and programs started through a runner without a shell. CStagedFile
 * moves from none to pending in Create, to committed in Commit, and back to none in Discard.
 * Launcher keeps each started program's process id, which TestRunFile consults.
 */
#include "platform/system.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/exceptions.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "resources/shared_ids.h"

extern char** environ;

namespace kyp {

namespace {

std::string g_tempFolder;

void RemoveTempFolder() {
  if (g_tempFolder.empty()) return;
  std::error_code ec;
  // This overload never throws, which matters in an atexit handler and when ending on a signal.
  std::filesystem::remove_all(g_tempFolder, ec);
}

}  // namespace

const std::string& TempFolder() {
  if (g_tempFolder.empty()) {
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR means /tmp; mkdtemp replaces the six X's in place, so it is given a
    // writable NUL-terminated copy.
    std::string tmpl = std::string(base && *base ? base : "/tmp");
    if (tmpl.back() != '/') tmpl += '/';
    tmpl += "kyp-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) CFileException::ThrowErrno(errno, tmpl);
    ::chmod(buf.data(), 0700);
    g_tempFolder = std::string(buf.data()) + "/";
    std::atexit(RemoveTempFolder);
  }
  return g_tempFolder;
}

bool MakeTempFileName(const std::string& prefix, std::string& path) {
  static std::atomic<unsigned> counter{0};
  std::string folder;
  try {
    folder = TempFolder();
  } catch (const CException&) {
    return false;
  }
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const unsigned n = ++counter;
    // Prefix tmp with counter 26 gives tmp001A.tmp; the four hex digits repeat every 65536 calls,
    // and O_EXCL then makes taken names be skipped.
    const std::string candidate = folder + prefix + Format("%04X", n & 0xFFFF) + ".tmp";
    const int fd = ::open(candidate.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      path = candidate;
      return true;
    }
    // Any other error ends the search at once, with errno as open left it.
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

void RemoveFileQuietly(const std::string& path) {
  if (!path.empty()) ::unlink(path.c_str());
}

namespace {

// Written only by the handler; SIGTERM is the default so that EndByTerminationSignal has a signal
// to raise.
volatile std::sig_atomic_t g_terminationRequested = 0;
volatile std::sig_atomic_t g_terminationSignal = SIGTERM;
std::atomic<int> g_terminationHolds{0};

// Only stores the two flags; the builds act on them when they poll.
extern "C" void NoteTerminationSignal(int signal) {
  g_terminationSignal = signal;
  g_terminationRequested = 1;
}

}  // namespace

void CatchTerminationSignals() {
  struct sigaction action {};
  action.sa_handler = NoteTerminationSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND restores the default action after the first delivery, so a second signal ends the
  // program; SA_RESTART resumes interrupted system calls instead of failing them with EINTR.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

bool TerminationRequested() { return g_terminationRequested != 0; }

TerminationHold::TerminationHold() { ++g_terminationHolds; }
TerminationHold::~TerminationHold() { --g_terminationHolds; }
bool TerminationHeld() { return g_terminationHolds > 0; }

void EndByTerminationSignal() {
  // Removed first because atexit handlers do not run when the raised signal kills the process.
  RemoveTempFolder();
  // Raising it under the default action lets the parent see death by that very signal.
  const int signal = g_terminationSignal;
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  // Reached only if the signal did not end the process: 128 + 15 gives 143 for SIGTERM.
  std::_Exit(128 + signal);
}

// ------------------------------------------------------------------------------------------------

void CStagedFile::Create(const std::string& destination) {
  // Lets an object be reused: a pending new file from an earlier Create goes before the fields are
  // reset.
  Discard();
  destination_ = destination;
  target_ = destination;
  staged_.clear();
  mode_ = -1;
  struct stat st;
  // A link resolves to its final real path, so the rename replaces the file and the link stays; if
  // realpath fails, as for a dangling link, target_ stays the link.
  if (::lstat(destination.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(destination.c_str(), nullptr)) {
      target_ = real;
      std::free(real);
    }
  }
  if (::stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) CFileException::ThrowErrno(EISDIR, destination);
    // A device or pipe is written in place; with staged_ empty, Commit renames nothing and Discard
    // unlinks nothing.
    if (!S_ISREG(st.st_mode)) {
      file_.OpenOrThrow(target_, CFile::modeWrite);
      state_ = State::pending;
      return;
    }
    // What this build may not write it must not replace either.
    const int probe = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    // The probe makes a read-only destination fail here, before any new file exists.
    if (probe < 0) CFileException::ThrowErrno(errno, destination);
    ::close(probe);
    // Set-id and sticky bits included, for Commit to apply.
    mode_ = static_cast<int>(st.st_mode & 07777);
  }

  const size_t slash = target_.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  // Target out/a.exe gives folder out/ and new names .a.exe. plus six base-36 digits; with no
  // slash, the current folder is used.
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  static std::atomic<unsigned> counter{0};
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0;; ++attempt) {
    // Process id, counter and clock differ between concurrent processes and between repeated
    // calls.
    unsigned n = (static_cast<unsigned>(::getpid()) * 2654435761u) ^ (++counter * 40503u) ^
                 static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::string suffix;
    for (int k = 0; k < 6; ++k, n /= 36) suffix += kDigits[n % 36];
    const std::string candidate = folder + "." + name + "." + suffix;
    const int fd = ::open(candidate.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      staged_ = candidate;
      break;
    }
    // A taken name is retried, 101 tries in all; any other error is raised at once.
    if (errno != EEXIST || attempt >= 100) CFileException::ThrowErrno(errno, destination);
  }
  // Pending before the open, so the handler's Discard unlinks the empty file just made.
  state_ = State::pending;
  try {
    file_.OpenOrThrow(staged_, CFile::modeReadWrite);
  } catch (const CException&) {
    Discard();
    throw;
  }
}

void CStagedFile::Close() {
  if (state_ == State::pending) file_.Close();
}

void CStagedFile::Commit() {
  if (state_ != State::pending) return;
  try {
    file_.Close();
  } catch (const CException&) {
    Discard();
    throw;
  }
  struct stat st;
  // path() is the new file or the directly written destination; rename keeps the inode, so
  // RemoveCommitted can recognise it.
  if (::stat(path().c_str(), &st) == 0) {
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
  if (!staged_.empty()) {
    // Set before the rename, so the file never stands at the target with the default mode.
    if (mode_ >= 0) ::chmod(staged_.c_str(), static_cast<mode_t>(mode_));
    if (::rename(staged_.c_str(), target_.c_str()) != 0) {
      const int err = errno;
      Discard();
      CFileException::ThrowErrno(err, destination_);
    }
  }
  state_ = State::committed;
}

void CStagedFile::Discard() {
  if (state_ != State::pending) return;
  file_.Abort();
  if (!staged_.empty()) ::unlink(staged_.c_str());
  state_ = State::none;
}

void CStagedFile::RemoveCommitted() {
  // A directly written destination is never removed.
  if (state_ != State::committed || staged_.empty()) return;
  struct stat st;
  // lstat, so a link put there since is not followed.
  if (::lstat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == device_ && st.st_ino == inode_)
    ::unlink(target_.c_str());
  state_ = State::none;
}

namespace {

// Decodes the octal escapes of /proc/self/mounts fields.
std::string UnescapeMountField(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // An escape is a backslash and three octal digits: /mnt/a\040b gives /mnt/a b.
    if (s[i] == '\\' && i + 3 < s.size()) {
      const std::string oct = s.substr(i + 1, 3);
      if (oct.size() == 3 && oct.find_first_not_of("01234567") == std::string::npos) {
        out.push_back(static_cast<char>(std::stoi(oct, nullptr, 8)));
        i += 3;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

class RealDrives : public IDriveInfo {
 public:
  DriveKind Kind(const std::string& path) override {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    // Walk up to an existing folder.
    while (!p.empty() && !std::filesystem::exists(p, ec)) {
      // /media/usb/new/out.exe with new missing walks up to /media/usb; the root, its own parent,
      // ends the walk.
      if (p == p.parent_path()) break;
      p = p.parent_path();
    }
    if (p.empty() || !std::filesystem::exists(p, ec)) return DriveKind::NoRootDir;
    const std::string full = std::filesystem::weakly_canonical(p, ec).string();
    std::ifstream mounts("/proc/self/mounts");
    std::string line, bestDev, bestType;
    size_t bestLen = 0;
    while (std::getline(mounts, line)) {
      std::istringstream in(line);
      std::string dev, dir, type;
      if (!(in >> dev >> dir >> type)) continue;
      dir = UnescapeMountField(dir);
      // Only at a folder boundary: /mnt/a does not hold /mnt/ab, while / holds every path.
      const bool under = full == dir || dir == "/" ||
                         (full.size() > dir.size() && full.compare(0, dir.size(), dir) == 0 && full[dir.size()] == '/');
      // The longest mount point wins; >= lets a later line for the same point, which hides the
      // earlier mount, win too.
      if (under && dir.size() >= bestLen) {
        bestLen = dir.size();
        bestDev = dev;
        bestType = type;
      }
    }
    if (bestType == "nfs" || bestType == "nfs4" || bestType == "cifs" || bestType == "smb3" ||
        bestType == "sshfs" || bestType.rfind("fuse.sshfs", 0) == 0)
      return DriveKind::Remote;
    if (bestType == "iso9660" || bestType == "udf") return DriveKind::CdRom;
    if (bestType == "tmpfs" || bestType == "ramfs") return DriveKind::RamDisk;
    if (bestDev.rfind("/dev/", 0) == 0) {
      // /sys/block/<disk>/removable for the disk holding the partition.
      std::string name = std::filesystem::path(bestDev).filename().string();
      // The partition name is shortened until a disk's flag reads: /dev/sdb1 tries sdb1, then sdb.
      for (std::string candidate = name; !candidate.empty(); candidate.pop_back()) {
        std::ifstream rem("/sys/block/" + candidate + "/removable");
        int flag = 0;
        if (rem >> flag) return flag ? DriveKind::Removable : DriveKind::Fixed;
      }
    }
    return DriveKind::Fixed;
  }

  bool FreeSpace(const std::string& path, uint64_t& bytes) override {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    while (!p.empty() && !std::filesystem::exists(p, ec) && p != p.parent_path()) p = p.parent_path();
    struct statvfs st;
    if (::statvfs(p.c_str(), &st) != 0) return false;
    // Blocks free to unprivileged users, in units of f_frsize.
    bytes = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
    return true;
  }
};

IDriveInfo* g_drives = nullptr;

}  // namespace

IDriveInfo& Drives() {
  static RealDrives real;
  return g_drives ? *g_drives : real;
}

IDriveInfo* SetDrives(IDriveInfo* drives) {
  IDriveInfo* old = g_drives;
  g_drives = drives;
  return old;
}

std::string FindOnPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
  const char* path = std::getenv("PATH");
  // An unset PATH falls back to /usr/bin:/bin; empty entries are skipped.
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
  return ec ? std::string() : p.string();
}

Launcher& Launcher::Instance() {
  static Launcher launcher;
  return launcher;
}

std::vector<std::string> Launcher::CommandFor(const std::string& program, const std::vector<std::string>& args) const {
  std::vector<std::string> cmd;
  const size_t first = runner_.find_first_not_of(" \t");
  const std::string runner =
      first == std::string::npos ? std::string() : runner_.substr(first, runner_.find_last_not_of(" \t") - first + 1);
  struct stat st;
  if (!runner.empty() && runner.find('/') != std::string::npos && ::stat(runner.c_str(), &st) == 0 &&
      S_ISREG(st.st_mode)) {
    // The path of a program, blanks and all (as the browse button gives it).
    cmd.push_back(runner);
  } else {
    // Otherwise the runner splits at blanks: env WINEPREFIX=/x wine gives three words.
    std::istringstream in(runner);
    std::string word;
    while (in >> word) cmd.push_back(word);
  }
  // No runner set means wine from the PATH; none there gives an empty command.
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
  int pid = -1;
  if (!StartProgram(cmd, error, &pid)) {
    if (error) {
      const std::string runner = runner_.empty() ? cmd[0] : runner_;
      *error = ReplacePercentS(ResString(IDS_RUNNER_FAILED), {runner, program, *error});
    }
    return false;
  }
  // Only the last start of each program path is kept.
  started_[program] = pid;
  return true;
}

bool Launcher::IsRunning(const std::string& program) {
  const auto it = started_.find(program);
  if (it == started_.end()) return false;
  if (ChildRunning(it->second)) return true;
  started_.erase(it);
  return false;
}

std::string TestRunFile(const std::string& path) {
  if (!Launcher::Instance().IsRunning(path)) return path;
  std::string fresh;
  return MakeTempFileName("tmp", fresh) ? fresh : std::string();
}

// waitpid with WNOHANG returns 0 only while the child runs; an ended child is reaped, so later
// calls give false.
bool ChildRunning(int pid) { return pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0; }

int ChildExitStatus(int pid) {
  if (pid <= 0) return kChildUnknown;
  int status = 0;
  const pid_t r = ::waitpid(pid, &status, WNOHANG);
  if (r == 0) return kChildRunning;
  if (r != pid) return kChildUnknown;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return kChildUnknown;
}

bool StartProgram(const std::vector<std::string>& cmd, std::string* error, int* startedPid) {
  static std::vector<pid_t> children;
  if (cmd.empty()) {
    if (error) *error = ResString(IDS_NOTHING_TO_RUN);
    return false;
  }
  std::vector<char*> argv;
  for (const auto& a : cmd) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  // posix_spawnp searches the PATH and returns an error number rather than setting errno.
  const int rc = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    if (error) *error = cmd[0] + ": " + std::strerror(rc);
    return false;
  }
  // Children run on their own; those that have ended are reaped at each start.
  children.push_back(pid);
  // waitpid gives the pid of an ended child, reaping it, or -1 for one reaped elsewhere; either
  // leaves the list.
  std::erase_if(children, [](pid_t p) { return ::waitpid(p, nullptr, WNOHANG) != 0; });
  if (startedPid) *startedPid = pid;
  return true;
}

}  // namespace kyp
