/*
 * Reads a source file once while recording what that read saw. OpenSource opens the descriptor and
 * looks at it. A regular file up to kWholeBound is read whole into whole_, summed, hashed, looked
 * at again and closed, so later Reads copy from memory. Larger files are read through CFile: each
 * run of Reads from position 0 is a pass, and EndPass compares its checksum, hash and length with
 * the first complete pass. A stream without a size is read to its end at opening to learn its
 * length. Finish joins the first pass with the look taken when the read ended.
 */
#include "common/sourceinput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "common/fileutil.h"
#include "platform/exceptions.h"
#include "platform/signals.h"

namespace kyp {

// Times are folded into nanoseconds, so a change within the same second still gives another stamp.
FileStamp FileStampOf(const struct stat& sb) {
  FileStamp s;
  s.device = static_cast<uint64_t>(sb.st_dev);
  s.inode = static_cast<uint64_t>(sb.st_ino);
  s.size = static_cast<uint64_t>(sb.st_size);
  s.mtimeNs = static_cast<int64_t>(sb.st_mtim.tv_sec) * 1000000000 + sb.st_mtim.tv_nsec;
  s.ctimeNs = static_cast<int64_t>(sb.st_ctim.tv_sec) * 1000000000 + sb.st_ctim.tv_nsec;
  return s;
}

namespace {

// The hook lives in a function-local static made on first use; an empty function means no hook.
WholeReadHookFn& WholeReadHookSlot() {
  static WholeReadHookFn hook;
  return hook;
}

// Seconds between 1601-01-01 and 1970-01-01.
constexpr int64_t kFileTimeEpochSeconds = 11644473600LL;

// Ticks of 100 ns since 1601, written little-endian, and a time before 1601 is clamped to 0. For
// example, 1970-01-01 plus 0.5 s gives 116444736000000000 + 5000000 ticks.
void PutFileTime(uint8_t* out, const struct statx_timestamp& t) {
  const uint64_t ticks =
      static_cast<uint64_t>(std::max<int64_t>(0, (t.tv_sec + kFileTimeEpochSeconds) * 10000000LL + t.tv_nsec / 100));
  for (int k = 0; k < 8; ++k) out[k] = static_cast<uint8_t>(ticks >> (8 * k));
}

}  // namespace

// Returns the previous hook so the caller can put it back.
WholeReadHookFn SetWholeReadHook(WholeReadHookFn hook) { return std::exchange(WholeReadHookSlot(), std::move(hook)); }

bool CSourceInput::Look(SourceRead& into) {
  struct statx sx;
  // statx runs on the descriptor itself (empty path with AT_EMPTY_PATH), so it describes the
  // opened file whatever its path names now.
  if (::statx(fd_, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  FileStamp s;
  // The device is rebuilt from major and minor with makedev, so this stamp compares equal to one
  // FileStampOf builds from st_dev.
  s.device = static_cast<uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor));
  s.inode = sx.stx_ino;
  s.size = sx.stx_size;
  s.mtimeNs = static_cast<int64_t>(sx.stx_mtime.tv_sec) * 1000000000 + sx.stx_mtime.tv_nsec;
  s.ctimeNs = static_cast<int64_t>(sx.stx_ctime.tv_sec) * 1000000000 + sx.stx_ctime.tv_nsec;
  into.stamp = s;
  into.hasTimes = true;
  PutFileTime(into.times.data(), (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime);
  PutFileTime(into.times.data() + 8, sx.stx_atime);
  PutFileTime(into.times.data() + 16, sx.stx_mtime);
  // Only the owner's write bit decides readOnly.
  into.readOnly = !(sx.stx_mode & S_IWUSR);
  // These flags are set as a side effect, and OpenSource relies on them right after its first
  // look.
  regular_ = S_ISREG(sx.stx_mode);
  isFolder_ = S_ISDIR(sx.stx_mode);
  return true;
}

bool CSourceInput::OpenSource(const std::string& path, int* error) {
  // Abort first ends any earlier file, taking its end look, before ended_ is reset for this one.
  Abort();
  ended_ = false;
  // Opened as CFile::Open opens for reading (not waiting on a pipe, refusing a folder), with the
  // one look at the file that the read needs anyway.
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (error) *error = errno;
    return false;
  }
  fd_ = fd;
  path_ = path;
  SourceRead opened;
  const bool looked = Look(opened);
  // A folder opens read-only without error, so it is refused here with EISDIR. A failed look
  // reports the statx errno, captured before Abort can change it.
  if (!looked || isFolder_) {
    const int err = looked ? EISDIR : errno;
    CFile::Abort();
    if (error) *error = err;
    return false;
  }
  // O_NONBLOCK only kept the open from waiting on a pipe. It is cleared for non-regular files so
  // their reads wait for data instead of failing.
  if (!regular_)
    if (const int status = ::fcntl(fd_, F_GETFL); status >= 0) ::fcntl(fd_, F_SETFL, status & ~O_NONBLOCK);
  open_ = true;
  opened_ = opened.stamp;
  position_ = 0;
  passOn_ = havePass_ = false;
  steady_ = true;
  first_ = SourceRead{};
  // Only regular files of at most kWholeBound bytes are held whole; devices and pipes always
  // stream.
  inMemory_ = regular_ && opened_.size <= kWholeBound;
  if (!inMemory_) {
    length_ = opened_.size;
    // Something other than a file (a device, a pipe) says no size: what it gives up to its end
    // is its length, read here once (a termination signal stops an endless one).
    if (!regular_) {
      std::vector<uint8_t> buffer(32768);
      passOn_ = true;
      passSum_ = 0;
      passHash_ = CDataHash();
      passLength_ = 0;
      for (;;) {
        StopIfTerminationRequested();
        const size_t k = CFile::Read(buffer.data(), buffer.size());
        if (k == 0) break;
        passSum_ = ChecksumBytes(buffer.data(), k, passSum_);
        passHash_.Update(buffer.data(), k);
        passLength_ += k;
      }
      length_ = passLength_;
      EndPass();
      position_ = passLength_;
    }
    return true;
  }
  // One read for the whole file (a file that grew meanwhile is read to its end).
  whole_.resize(static_cast<size_t>(opened_.size) + 1);
  size_t have = 0;
  for (;;) {
    if (have == whole_.size()) whole_.resize(whole_.size() * 2);
    const size_t asked = whole_.size() - have;
    const ssize_t k = ::read(fd_, whole_.data() + have, asked);
    if (k < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      throw CFileException(CFileException::CauseFromErrno(err), path_, err);
    }
    have += static_cast<size_t>(k);
    // A file gives less than asked only at its end: once it gave its size, no read asks again.
    if (k == 0 || (static_cast<size_t>(k) < asked && have >= opened_.size)) break;
    StopIfTerminationRequested();
  }
  whole_.resize(have);
  length_ = have;
  first_.checksum = ChecksumBytes(whole_.data(), whole_.size());
  first_.hash = DataHash(whole_.data(), whole_.size());
  first_.length = have;
  first_.summed = true;
  // The function is taken out before it runs, so LookAtEnd never runs it a second time.
  if (beforeLook_) std::exchange(beforeLook_, {})();
  if (const WholeReadHookFn& hook = WholeReadHookSlot()) hook(path_);
  // What the file says once read: the same stamp, or it changed while it was read.
  first_.steady = Look(first_) && first_.stamp == opened_ && have == opened_.size;
  // The stamp kept is the one from the opening; the later look only decides steady and supplies
  // the times and readOnly.
  first_.stamp = opened_;
  havePass_ = true;
  // The descriptor closes but open_ stays true, so later Reads and Seeks are served from whole_.
  CFile::Close();
  return true;
}

// Ends the current pass. The first pass that reached length_ becomes first_, and any later
// complete pass with another checksum, hash or length marks the read unsteady.
void CSourceInput::EndPass() {
  if (!passOn_) return;
  passOn_ = false;
  if (passLength_ < length_) return;  // stopped before the end: it says nothing of the whole
  if (!havePass_) {
    havePass_ = true;
    first_.checksum = passSum_;
    first_.hash = passHash_.Digest();
    first_.length = passLength_;
    first_.stamp = opened_;
    first_.summed = true;
  } else if (passSum_ != first_.checksum || passHash_.Digest() != first_.hash || passLength_ != first_.length) {
    steady_ = false;
  }
}

size_t CSourceInput::Read(void* buffer, size_t n) {
  // A streamed read at position 0 starts a new pass and closes the one before.
  if (position_ == 0 && !inMemory_) {
    EndPass();
    passOn_ = true;
    passSum_ = 0;
    passHash_ = CDataHash();
    passLength_ = 0;
  }
  size_t k = 0;
  if (inMemory_) {
    // A read at or past the end gives 0 bytes; the inner min covers a position_ beyond length_
    // left by a far Seek.
    k = static_cast<size_t>(std::min<uint64_t>(n, length_ - std::min(position_, length_)));
    if (k) std::memcpy(buffer, whole_.data() + position_, k);
  } else {
    k = CFile::Read(buffer, n);
    if (passOn_) {
      passSum_ = ChecksumBytes(buffer, k, passSum_);
      passHash_.Update(buffer, k);
      passLength_ += k;
      // A file that shrank ends its pass early: what was read is the whole of it.
      if (k < n && passLength_ < length_) {
        length_ = passLength_;
        steady_ = false;
      }
    }
  }
  position_ += k;
  return k;
}

void CSourceInput::Write(const void*, size_t) { throw CFileException(CFileException::accessDenied, path_); }
void CSourceInput::SetLength(uint64_t) { throw CFileException(CFileException::accessDenied, path_); }

// A move to another position ends the pass, so a pass counts only bytes read in order from 0;
// seeking to the current position keeps the pass going.
uint64_t CSourceInput::Seek(int64_t offset, SeekPosition from) {
  const int64_t origin = from == begin     ? 0
                         : from == current ? static_cast<int64_t>(position_)
                                           : static_cast<int64_t>(length_);
  const int64_t target = origin + offset;
  if (target < 0) throw CFileException(CFileException::badSeek, path_);
  if (static_cast<uint64_t>(target) != position_) {
    EndPass();
    if (!inMemory_) CFile::Seek(target, CFile::begin);
  }
  position_ = static_cast<uint64_t>(target);
  return position_;
}

// Only streamed files have an end look; a file held in memory took its look at opening.
void CSourceInput::LookAtEnd() {
  if (!open_ || inMemory_) return;
  EndPass();
  ended_ = true;
  if (beforeLook_) std::exchange(beforeLook_, {})();
  endLooked_ = Look(end_);
}

SourceRead CSourceInput::Finish() {
  EndPass();
  LookAtEnd();
  SourceRead r = first_;
  // The read is steady only if the look after the whole read, every pass and, for a streamed file,
  // the end look all agree.
  r.steady = r.steady && steady_;
  if (ended_) {
    r.hasTimes = end_.hasTimes;
    r.times = end_.times;
    r.readOnly = end_.readOnly;
    if (!endLooked_ || !(end_.stamp == opened_)) r.steady = false;
    r.stamp = opened_;
  }
  return r;
}

// The end look needs the descriptor, so it comes before CFile::Close.
void CSourceInput::Close() {
  LookAtEnd();
  open_ = false;
  whole_ = {};
  CFile::Close();
}

void CSourceInput::Abort() {
  LookAtEnd();
  open_ = false;
  whole_ = {};
  CFile::Abort();
}

}  // namespace kyp
