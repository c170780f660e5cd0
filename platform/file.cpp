/*
 * Implements CFile over a POSIX descriptor and CMemFile over a growing byte vector; both offer the
 * same read, write, seek and length calls, so callers can use either. A descriptor of -1 means
 * closed, and each descriptor operation checks that first. CFile raises CFileException on a
 * failure and names the path it was opened with or later given. Open alone reports failure by its
 * return value and errno, and OpenOrThrow and the throwing constructor wrap it. The free helpers
 * build on these: FileOpens probes without raising, while ReadWholeFile and WriteWholeFile open,
 * transfer and close in one call.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/exceptions.h"

namespace kyp {

CFile::CFile(const std::string& path, unsigned flags) { OpenOrThrow(path, flags); }

CFile::~CFile() {
  // The destructor closes without checking the result; only an explicit Close reports a close
  // error.
  if (fd_ >= 0) ::close(fd_);
}

bool CFile::Open(const std::string& path, unsigned flags, int* error) {
  // Reopening first closes the current file, and that Close may throw.
  if (fd_ >= 0) Close();
  int oflags = O_CLOEXEC;
  // ReadWrite is tested before Write, so flags carrying both open read-write; modeRead is zero and
  // is the fallback.
  if (flags & modeReadWrite) oflags |= O_RDWR;
  else if (flags & modeWrite) oflags |= O_WRONLY;
  else oflags |= O_RDONLY;
  if (flags & modeCreate) {
    oflags |= O_CREAT;
    // modeCreate truncates an existing file unless modeNoTruncate is also set; modeNoTruncate
    // without modeCreate has no effect.
    if (!(flags & modeNoTruncate)) oflags |= O_TRUNC;
  }
  // Opened without waiting (a pipe with nobody at its other end would block open() for ever),
  // then made blocking for reads and writes.
  int fd;
  do {
    fd = ::open(path.c_str(), oflags | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (error) *error = errno;
    return false;
  }
  // Clearing O_NONBLOCK makes later reads and writes wait for data instead of failing with EAGAIN.
  if (const int status = ::fcntl(fd, F_GETFL); status >= 0 && (status & O_NONBLOCK))
    ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  struct stat st;
  // Linux lets a folder be opened read-only, so it is refused here with EISDIR, which
  // CFileException turns into its folder message.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    if (error) *error = EISDIR;
    return false;
  }
  fd_ = fd;
  path_ = path;
  return true;
}

void CFile::OpenOrThrow(const std::string& path, unsigned flags) {
  int err = 0;
  if (!Open(path, flags, &err)) CFileException::ThrowErrno(err, path);
}

void CFile::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  // fd_ is cleared before close, so after a throw the object is closed and the destructor does not
  // close the same number again. EINTR is ignored because Linux releases the descriptor anyway.
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) CFileException::ThrowErrno(errno, path_);
}

void CFile::Abort() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

size_t CFile::Read(void* buffer, size_t n) {
  if (fd_ < 0) throw CFileException(CFileException::invalidFile, path_);
  size_t done = 0;
  auto* p = static_cast<uint8_t*>(buffer);
  // read may return fewer bytes than asked, so the loop continues, asking at most 1 GiB (1u << 30)
  // per call. A return of 0 is the end of the file and the only case that leaves the count short
  // of n.
  while (done < n) {
    const ssize_t r = ::read(fd_, p + done, std::min<size_t>(n - done, 1u << 30));
    if (r < 0) {
      if (errno == EINTR) continue;
      CFileException::ThrowErrno(errno, path_);
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

void CFile::Write(const void* buffer, size_t n) {
  if (fd_ < 0) throw CFileException(CFileException::invalidFile, path_);
  size_t done = 0;
  const auto* p = static_cast<const uint8_t*>(buffer);
  while (done < n) {
    const ssize_t r = ::write(fd_, p + done, std::min<size_t>(n - done, 1u << 30));
    if (r < 0) {
      if (errno == EINTR) continue;
      CFileException::ThrowErrno(errno, path_);
    }
    // A write of 0 bytes makes no progress, so it is reported as a full disk instead of looping
    // for ever.
    if (r == 0) throw CFileException(CFileException::diskFull, path_);
    done += static_cast<size_t>(r);
  }
}

uint64_t CFile::Seek(int64_t offset, SeekPosition from) {
  if (fd_ < 0) throw CFileException(CFileException::invalidFile, path_);
  const int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
  const off_t r = ::lseek(fd_, offset, whence);
  // A failed lseek is always badSeek with errno kept, not mapped through CauseFromErrno.
  if (r < 0) throw CFileException(CFileException::badSeek, path_, errno);
  return static_cast<uint64_t>(r);
}

uint64_t CFile::GetPosition() const {
  if (fd_ < 0) throw CFileException(CFileException::invalidFile, path_);
  const off_t r = ::lseek(fd_, 0, SEEK_CUR);
  if (r < 0) throw CFileException(CFileException::badSeek, path_, errno);
  return static_cast<uint64_t>(r);
}

uint64_t CFile::GetLength() const {
  if (fd_ < 0) throw CFileException(CFileException::invalidFile, path_);
  struct stat st;
  if (::fstat(fd_, &st) != 0) CFileException::ThrowErrno(errno, path_);
  return static_cast<uint64_t>(st.st_size);
}

void CFile::SetLength(uint64_t length) {
  if (fd_ < 0) throw CFileException(CFileException::invalidFile, path_);
  if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) CFileException::ThrowErrno(errno, path_);
}

void CFile::Flush() {
  // On a closed file this does nothing. EINVAL and EROFS mean the descriptor cannot be synced,
  // such as a pipe or a read-only file system, and are not treated as errors.
  if (fd_ >= 0 && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) CFileException::ThrowErrno(errno, path_);
}

void CFile::ReadExact(void* buffer, size_t n) {
  if (Read(buffer, n) != n) throw CFileException(CFileException::endOfFile, GetFilePath());
}

CMemFile::CMemFile(const void* data, size_t size)
    : data_(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size) {}

size_t CMemFile::Read(void* buffer, size_t n) {
  // A position beyond the end, which Seek allows, reads nothing instead of wrapping around.
  const size_t avail = pos_ < data_.size() ? data_.size() - pos_ : 0;
  const size_t k = std::min(n, avail);
  if (k) std::memcpy(buffer, data_.data() + pos_, k);
  pos_ += k;
  return k;
}

void CMemFile::Write(const void* buffer, size_t n) {
  if (n == 0) return;
  // Writing beyond the end grows the vector and fills the gap with zeros: with 10 bytes, Seek(20)
  // and a 4-byte Write leave 24 bytes, with 10..19 zero.
  if (pos_ + n > data_.size()) data_.resize(pos_ + n);
  std::memcpy(data_.data() + pos_, buffer, n);
  pos_ += n;
}

uint64_t CMemFile::Seek(int64_t offset, SeekPosition from) {
  int64_t base = from == begin ? 0 : from == current ? static_cast<int64_t>(pos_) : static_cast<int64_t>(data_.size());
  const int64_t target = base + offset;
  // Only a negative target is refused, with no file name; a target beyond the end is kept until a
  // Write fills the gap.
  if (target < 0) throw CFileException(CFileException::badSeek, {});
  pos_ = static_cast<size_t>(target);
  return pos_;
}

void CMemFile::SetLength(uint64_t length) {
  data_.resize(static_cast<size_t>(length));
  // Shrinking pulls the position back to the new end.
  if (pos_ > data_.size()) pos_ = data_.size();
}

bool FileOpens(const std::string& path) {
  CFile f;
  // The empty check runs first. Open refuses folders, so a folder answers false, and the local
  // CFile closes the descriptor on return.
  return !path.empty() && f.Open(path, CFile::modeRead | CFile::shareDenyNone);
}

bool FolderExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  CFile f(path, CFile::modeRead);
  const uint64_t len = f.GetLength();
  // Lengths above half the size_t range are refused before any allocation.
  if (len > std::numeric_limits<size_t>::max() / 2) throw CFileException(CFileException::genericException, path);
  std::vector<uint8_t> data(static_cast<size_t>(len));
  // The vector is trimmed to what Read returned, in case the file shrank after GetLength.
  data.resize(f.Read(data.data(), data.size()));
  return data;
}

void WriteWholeFile(const std::string& path, const void* data, size_t size) {
  CFile f(path, CFile::modeWrite | CFile::modeCreate);
  f.Write(data, size);
  // Close is called explicitly so that a close error raises here; the destructor would ignore it.
  f.Close();
}

}  // namespace kyp
