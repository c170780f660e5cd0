// The patch builder's delta variant (excluded zones blanked in the old file, streams stored
// with the deflate-variant compressor), its 32-bit rotate-add checksum and the zone-masked
// comparison of two files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "common/delta.h"
#include "patch/engine/fileitem.h"
#include "platform/file.h"

namespace kyp::fennick {

// Rotate-add over the bytes with a seed: each complete little-endian u32 word w gives
// s = rotl(s, 1) + w, then each remaining byte b gives s = rotl(s, 1) + b.
uint32_t PatchChecksum(const void* data, size_t size, uint32_t seed = 0);

// What one read of a file from its start to its end saw: the number of bytes and their CRC-32
// (unmasked). Two reads that agree saw the same bytes; a file rewritten between them, even at
// the same size, does not agree.
struct ReadPrint {
  uint64_t length = 0;
  uint32_t crc = 0;
  bool operator==(const ReadPrint&) const = default;
};

// Raised by a read that takes a print when the file's length changes while it is read.
struct SourceChanged {
  std::string path;
};

// Checksum (seed 0) and length of a file read in 32 KB pieces. False, both 0, when it cannot
// be opened or read. With `print`, the read's print is taken too, and a file that shrinks or
// grows while it is read raises SourceChanged. Here and in the comparison below, a termination
// signal during a build stops the read (CUserException).
bool ComputePatchFileChecksum(const std::string& path, uint32_t& checksum, uint64_t& length,
                              ReadPrint* print = nullptr);
// The same with the zones resolved against the file and masked out of every piece.
bool ComputeFileChecksumMasked(const std::string& path, uint32_t& checksum, uint64_t& length,
                               const CExcludedZoneArray& zones, ReadPrint* print = nullptr);

// What a checksum read found of the file it read besides its bytes, taken from that open file
// (its path may name another file by then): its times and, when asked, the fixed version
// information of its version resource, parsed from the very bytes read.
struct ReadFacts {
  bool wantVersion = false;
  bool hasTimes = false;
  std::array<uint8_t, 24> times{};     // as GetFileTimes gives them
  uint32_t version = 0;                // as GetFileVersionData returns
  std::array<uint8_t, 20> versionData{};
};
// ComputeFileChecksumMasked with its print and the facts of the file read. `afterRead` (when set)
// runs between the read of the bytes and the look at the file that gives its times. A file
// rewritten or replaced in place between its opening and that look raises SourceChanged.
bool ComputeChecksumAndFacts(const std::string& path, uint32_t& checksum, uint64_t& length,
                             const CExcludedZoneArray& zones, ReadPrint& print, ReadFacts& facts,
                             const std::function<void()>& afterRead = {});

// A file that takes the print of what is read from it (from its start, in order).
class CPrintingFile : public CFile {
 public:
  size_t Read(void* buffer, size_t n) override;
  uint64_t Seek(int64_t offset, SeekPosition from) override;
  const ReadPrint& Print() const { return print_; }

 private:
  ReadPrint print_;
  bool inOrder_ = true;
};
// True when both files open, have one length and are equal with each file's zones masked.
bool FilesEqualMasked(const std::string& pathA, const std::string& pathB, const CExcludedZoneArray& zones);

class CDeltaEncoder : public kyp::CDeltaEncoder {
 public:
  enum Status { kDone = 0, kOldMissing = 1, kNewMissing = 2 };

  // Writes the delta of the new file against the old file with the zones (resolved against the
  // old file) blanked in every old byte read. An input that cannot be opened sets the status
  // and writes nothing; I/O errors and a cancel raise as the shared encoder does.
  void Encode(CFile& out, const std::string& newPath, const std::string& oldPath, const CExcludedZoneArray& zones,
              int windowShift, bool showProgress = false, int progressLow = 0, int progressHigh = 10000);

  int Status() const { return status_; }
  // The print of the new file as the last Encode read it (compare it with an earlier read's to
  // know the delta was made from those bytes). A new file that became shorter while it was read
  // raises SourceChanged.
  const ReadPrint& NewFilePrint() const { return newPrint_; }
  // The print of the old file as the last Encode read it, when it read it once from its start
  // to its end (a reference small enough to be held whole); false otherwise.
  bool OldFilePrint(ReadPrint& print) const {
    print = oldPrint_;
    return oldInOrder_;
  }

  // With this set, Encode shows no progress of its own and does not pump: the function receives
  // the number of bytes of the new file read so far after each read (it may raise to stop).
  // It touches nothing else, so the encoder may run on any thread; its work steps (WorkStep)
  // still run the check of the thread it runs on.
  using ReadProgressFn = std::function<void(uint64_t newBytesRead)>;
  void SetReadProgress(ReadProgressFn fn) { readProgress_ = std::move(fn); }

 protected:
  void OnReferenceRead(uint8_t* data, size_t n, uint64_t fileOffset) override;
  void PumpMessages() override;
  int CompressStream(CFile& out, CFile& in, uint64_t length) override;

 private:
  CExcludedZoneArray zones_;
  int status_ = kDone;
  ReadPrint newPrint_;
  ReadPrint oldPrint_;
  bool oldInOrder_ = true;
  ReadProgressFn readProgress_;
};

}  // namespace kyp::fennick
