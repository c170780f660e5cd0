#include "platform/staged.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#include "platform/exceptions.h"
#include "platform/leftovers.h"

namespace kyp {

namespace {

// Where a chain of symbolic links starting at `path` ends: the first name that is not a link,
// which need not exist (a dangling link is written through). ELOOP in *err when the chain does
// not end; `path` itself when it is no link.
std::string LinkEnd(const std::string& path, int* err) {
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
    if (n < 0) {
      *err = errno;
      return at;
    }
    link.resize(static_cast<size_t>(n));
    const size_t slash = at.rfind('/');
    if (!link.empty() && link[0] != '/' && slash != std::string::npos) link = at.substr(0, slash + 1) + link;
    at = link;
  }
  *err = ELOOP;
  return at;
}

}  // namespace

void CStagedFile::Create(const std::string& destination) {
  Discard();
  destination_ = destination;
  staged_.clear();
  mode_ = -1;
  int linkError = 0;
  target_ = LinkEnd(destination, &linkError);
  if (linkError != 0) CFileException::ThrowErrno(linkError, destination);
  struct stat st;
  if (::stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) CFileException::ThrowErrno(EISDIR, destination);
    if (!S_ISREG(st.st_mode)) {
      file_.OpenOrThrow(target_, CFile::modeWrite);
      file_.SetFilePath(destination_);
      state_ = State::pending;
      return;
    }
    // What this build may not write it must not replace either. A file without any write
    // permission is read-only for every user: root, who may open it all the same, too.
    if ((st.st_mode & 0222) == 0) CFileException::ThrowErrno(EACCES, destination);
    const int probe = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (probe < 0) CFileException::ThrowErrno(errno, destination);
    ::close(probe);
    mode_ = static_cast<int>(st.st_mode & 07777);
    owner_ = st.st_uid;
    group_ = st.st_gid;
  }

  const size_t slash = target_.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  // What killed builds left in this folder goes first.
  SweepStagedFiles(target_);
  static std::atomic<unsigned> counter{0};
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0;; ++attempt) {
    unsigned n = (static_cast<unsigned>(::getpid()) * 2654435761u) ^ (++counter * 40503u) ^
                 static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::string suffix;
    for (int k = 0; k < 6; ++k, n /= 36) suffix += kDigits[n % 36];
    const std::string candidate = folder + StagedName(name, suffix);
    const int fd = ::open(candidate.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      staged_ = candidate;
      break;
    }
    const int err = errno;
    // A folder that is not there is told as that folder, not as the file that was not found.
    if ((err == ENOENT || err == ENOTDIR) && folder.size() > 1)
      CFileException::ThrowErrno(err, folder.substr(0, folder.size() - 1));
    if (err != EEXIST || attempt >= 100) CFileException::ThrowErrno(err, destination);
  }
  state_ = State::pending;
  try {
    file_.OpenOrThrow(staged_, CFile::modeReadWrite);
  } catch (const CFileException& e) {
    Discard();
    throw CFileException(e.cause(), destination_, e.osError());
  }
  // Errors while it is written name the destination, never the hidden new file.
  file_.SetFilePath(destination_);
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
  if (::stat(path().c_str(), &st) == 0) {
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
  if (!staged_.empty()) {
    if (mode_ >= 0) {
      // The earlier file's owner and group stay; one who may not give a file away (not root)
      // keeps at least its group when a member of it. The mode follows: a change of owner can
      // clear its set-id bits.
      if (::chown(staged_.c_str(), owner_, group_) != 0 && errno == EPERM)
        (void)::chown(staged_.c_str(), static_cast<uid_t>(-1), group_);
      ::chmod(staged_.c_str(), static_cast<mode_t>(mode_));
    }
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
  if (state_ != State::committed || staged_.empty()) return;
  struct stat st;
  if (::lstat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == device_ && st.st_ino == inode_)
    ::unlink(target_.c_str());
  state_ = State::none;
}

void SaveWholeFile(const std::string& path, const void* data, size_t size) {
  CStagedFile file;
  file.Create(path);
  file.file().Write(data, size);
  file.Commit();
}

}  // namespace kyp
