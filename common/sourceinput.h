// Source files read once: what a look at a file found (its stamp), and an input that reads a file
// once and sums the bytes each pass over it reads.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/datahash.h"
#include "platform/file.h"
#include "platform/scoped.h"

struct stat;

namespace kyp {

// A file's identity, size and times as one look at it found them: a file rewritten in place
// shows another modification or change time, a file replaced by another another inode.
struct FileStamp {
  uint64_t device = 0, inode = 0, size = 0;
  int64_t mtimeNs = 0, ctimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of what stat or fstat found.
FileStamp FileStampOf(const struct stat& sb);

// What one read of a source file gave: the checksum (ChecksumBytes), the strong hash (DataHash)
// and the length of the bytes read, and the file's stamp as the open file said when reading began. `steady` is false
// when the file changed while it was read: its stamp moved, or two passes over it read different bytes. `times`
// (creation, last access, last write as FILETIMEs) and `readOnly` are what the open file said once it was read.
struct SourceRead {
  uint32_t checksum = 0;
  uint64_t hash = 0;
  uint64_t length = 0;
  FileStamp stamp;
  bool steady = true;
  bool summed = false;  // a pass read the file to its end: the checksum and length are its own
  bool hasTimes = false;
  bool readOnly = false;
  std::array<uint8_t, 24> times{};
  // Both read the file to its end and saw the same bytes.
  bool SameContent(const SourceRead& o) const {
    return summed && o.summed && checksum == o.checksum && hash == o.hash && length == o.length;
  }
  // The same bytes of the same file.
  bool SameBytes(const SourceRead& o) const {
    return summed == o.summed && checksum == o.checksum && hash == o.hash && length == o.length && stamp == o.stamp;
  }
};

// A source file opened once for reading, summing the bytes each pass reads from its start (a
// pass is a run of reads from position 0 onwards). A file up to kWholeBound bytes is read whole
// at its opening, one read for every pass; a larger one is read as the passes ask.
class CSourceInput : public CFile {
 public:
  static constexpr uint64_t kWholeBound = uint64_t{1} << 20;

  // Opens `path` for reading; false, with the system error in *error, when it cannot be opened.
  // A read error raises the file exception, as reads do later.
  bool OpenSource(const std::string& path, int* error = nullptr);
  // Runs `fn` once, between the read of the bytes and the look that tells whether the file stayed
  // as it was while it was read (set before OpenSource).
  void SetBeforeLook(std::function<void()> fn) { beforeLook_ = std::move(fn); }
  // The read so far: the first whole pass's checksum and length; not steady when a later whole
  // pass read other bytes, or when the file's stamp is not the one it had when opened (for a
  // read ended by Close or Abort, when it ended).
  SourceRead Finish();

  void Close() override;
  void Abort() override;
  bool IsOpen() const override { return open_; }
  size_t Read(void* buffer, size_t n) override;
  void Write(const void*, size_t) override;
  uint64_t Seek(int64_t offset, SeekPosition from) override;
  uint64_t GetPosition() const override { return position_; }
  uint64_t GetLength() const override { return length_; }
  void SetLength(uint64_t) override;
  void Flush() override {}

 private:
  void EndPass();
  // The stamp, times and attributes of the open file now; false when it cannot say.
  bool Look(SourceRead& into);
  // The look that ends a read of a file not held in memory (Finish, Close, Abort).
  void LookAtEnd();

  bool open_ = false;
  bool regular_ = true;
  bool isFolder_ = false;
  bool inMemory_ = false;
  std::vector<uint8_t> whole_;
  uint64_t position_ = 0;
  uint64_t length_ = 0;
  FileStamp opened_;
  // The pass being read: its sum and length while it reads on from 0.
  bool passOn_ = false;
  uint32_t passSum_ = 0;
  CDataHash passHash_;
  uint64_t passLength_ = 0;
  // The first pass that read to the end, and whether later ones read the same.
  bool havePass_ = false;
  SourceRead first_;
  bool steady_ = true;
  // What the file was when the read ended (a file read as the passes ask).
  std::function<void()> beforeLook_;
  bool ended_ = false;
  bool endLooked_ = false;
  SourceRead end_;
};

// Called with the path of a file read whole at its opening, between that read and the look that
// tells whether the file stayed as it was while it was read (tests rewrite the file there). Returns
// the previous one.
using WholeReadHookFn = std::function<void(const std::string& path)>;
WholeReadHookFn SetWholeReadHook(WholeReadHookFn hook);
using ScopedWholeReadHook = ScopedSeam<&SetWholeReadHook>;

}  // namespace kyp
