// The patch builder's delta variant (excluded zones blanked in the old file, streams stored
// with the deflate-variant compressor), its 32-bit rotate-add checksum and the zone-masked
// comparison of two files.
#pragma once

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

// Checksum (seed 0) and length of a file read in 32 KB pieces. False, both 0, when it cannot
// be opened. Here and in the comparison below, a termination signal during a build stops the
// read (CUserException).
bool ComputePatchFileChecksum(const std::string& path, uint32_t& checksum, uint64_t& length);
// The same with the zones resolved against the file and masked out of every piece.
bool ComputeFileChecksumMasked(const std::string& path, uint32_t& checksum, uint64_t& length,
                               const CExcludedZoneArray& zones);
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

  // With this set, Encode shows no progress of its own and does not pump: the function receives
  // the number of bytes of the new file read so far after each read (it may raise to stop).
  // It touches nothing else, so the encoder may run on any thread.
  using ReadProgressFn = std::function<void(uint64_t newBytesRead)>;
  void SetReadProgress(ReadProgressFn fn) { readProgress_ = std::move(fn); }

 protected:
  void OnReferenceRead(uint8_t* data, size_t n, uint64_t fileOffset) override;
  void PumpMessages() override;
  int CompressStream(CFile& out, CFile& in, uint64_t length) override;

 private:
  CExcludedZoneArray zones_;
  int status_ = kDone;
  ReadProgressFn readProgress_;
};

}  // namespace kyp::fennick
