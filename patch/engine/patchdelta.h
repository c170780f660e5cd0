// The patch builder's delta variant (excluded zones blanked in the old file, streams stored
// with the deflate-variant compressor), its 32-bit rotate-add checksum of a file read once and
// the zone-masked comparison of two files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "common/delta.h"
#include "common/sourceinput.h"
#include "patch/engine/fileitem.h"
#include "platform/file.h"

namespace kyp::fennick {

// Rotate-add over the bytes with a seed: each complete little-endian u32 word w gives
// s = rotl(s, 1) + w, then each remaining byte b gives s = rotl(s, 1) + b.
uint32_t PatchChecksum(const void* data, size_t size, uint32_t seed = 0);

// Raised by a read that must see the bytes an earlier one saw when the file changed while it was
// read or since.
struct SourceChanged {
  std::string path;
};

// Checksum (seed 0) and length of a file read once (CSourceInput) in 32 KB pieces. False, both 0,
// with errno set, when it cannot be opened or read. With `read`, what the read saw of the bytes is
// given there, and a file that changed while it was read raises SourceChanged. Here and in the
// comparison below, a termination signal during a build stops the read (CUserException).
bool ComputePatchFileChecksum(const std::string& path, uint32_t& checksum, uint64_t& length,
                              SourceRead* read = nullptr);
// The same with the zones resolved against the file and masked out of every piece summed (`read`
// says what was read, unmasked).
bool ComputeFileChecksumMasked(const std::string& path, uint32_t& checksum, uint64_t& length,
                               const CExcludedZoneArray& zones, SourceRead* read = nullptr);
// ComputeFileChecksumMasked with its read, whose times are those of the file opened, and (with
// `versionData`) the version record of the very bytes read in *version (as GetFileVersionData
// returns). `afterRead` (when set) runs between the read of the bytes and the look at the file
// that gives its times.
bool ComputeChecksumAndFacts(const std::string& path, uint32_t& checksum, uint64_t& length,
                             const CExcludedZoneArray& zones, SourceRead& read, uint32_t* version = nullptr,
                             std::array<uint8_t, 20>* versionData = nullptr,
                             const std::function<void()>& afterRead = {});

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
  // What the last Encode read of the new file (compare it with an earlier read to know the delta
  // was made from those bytes). A new file that became shorter while it was read raises
  // SourceChanged.
  const SourceRead& NewFileRead() const { return newRead_; }
  // What it read of the old file: summed when it read it from its start to its end (a reference
  // small enough to be held whole), else only its stamp and whether it stayed.
  const SourceRead& OldFileRead() const { return oldRead_; }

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
  SourceRead newRead_;
  SourceRead oldRead_;
  ReadProgressFn readProgress_;
};

}  // namespace kyp::fennick
