// Binary delta encoder: turns a target file and a reference file into a command stream (literal
// runs and copies from the reference) and a literal stream, each stored compressed when that pays.
//
// Output, at the output file's position: the stored command stream, then the stored literal stream.
// Stored stream: u8 flags (bit 0 compressed, bit 1 u32 uncompressed length, bit 2 u32 stored
// length), the uncompressed length (u16/u32), the stored length (u16/u32, only when compressed),
// then the raw bytes or a tagged compressed stream. An empty stream is 00 00 00.
//
// Commands (the decoder keeps `previous end`, a reference position starting at 0):
//   0x01..0x7F  copy c + 1 bytes, then an offset
//   0x00        copy 129 + u16 bytes, then an offset
//   0x80..0x9F  (c & 0x1F) + 1 literal bytes
//   0xA0..0xFF  ((c >> 5) & 3) literal bytes, then a copy of (c & 0x1F) + 2 bytes, then an offset
// A copy's source is previous end + offset; afterwards previous end = source + length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"

namespace kyp {

// Content sketches, for guessing which files a delta may pay against: the smallest distinct
// hashes of a file's 8-byte strings, sorted.
constexpr size_t kDeltaSketchSize = 64;
// The sketch of a file; empty when it cannot be read or is shorter than 8 bytes.
std::vector<uint64_t> DeltaSketch(const std::string& path);
// Estimated share of the 8-byte strings two files have in common (0 to 1), from their sketches.
double SketchResemblance(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b);

class CDeltaEncoder {
 public:
  // Streams of this size or more (either input) go to scratch files instead of memory.
  static constexpr uint64_t kScratchThreshold = 3500000;
  // A stored stream of this size or more is compressed into a scratch file.
  static constexpr uint64_t kPackScratchThreshold = 3000000;
  static constexpr size_t kTargetBuffer = 131072;
  static constexpr size_t kTargetHalf = 65536;
  static constexpr size_t kWindowExtra = 65536;
  static constexpr size_t kMaxStep = 0x3FFF;
  // References up to this size are read whole: besides the window around the expected source,
  // a sampled index of the whole reference finds data that moved anywhere in it.
  static constexpr uint64_t kWholeReferenceLimit = 64u << 20;
  // Window candidates tried per position, nearest to the expected source first.
  static constexpr size_t kMaxCandidates = 256;

  CDeltaEncoder();
  virtual ~CDeltaEncoder();
  CDeltaEncoder(const CDeltaEncoder&) = delete;
  CDeltaEncoder& operator=(const CDeltaEncoder&) = delete;

  // Names of the scratch files for the command stream, the literal stream and a compressed
  // stream, reserved by the caller, who also removes them. Without a name the encoder makes its
  // own in the private temporary folder when it needs one, and removes it afterwards.
  void SetScratchPaths(std::string commands, std::string literals, std::string packed);

  // Writes the delta of `targetPath` against `referencePath` at the output's position. The window
  // is 16 KB << windowShift. Progress (when `showProgress`) runs from low to high on the host's
  // progress bar; the host is pumped and Esc asks whether to stop. Between its steps, whether or
  // not the progress moves, the encoder calls WorkStep (what that raises passes on). Throws
  // CFileException when an input cannot be opened (before anything is written) or on I/O errors,
  // cCustomException(IDS_COMPRESSION_FAILED) when compression fails, CUserException on cancel; partial output stays for
  // the caller.
  void Encode(CFile& out, const std::string& targetPath, const std::string& referencePath, int windowShift,
              bool showProgress = false, int progressLow = 0, int progressHigh = 10000);

  // References above this size go through the sliding window only (default kWholeReferenceLimit).
  void SetWholeReferenceLimit(uint64_t bytes) { wholeLimit_ = bytes; }

  // Bytes written by the last Encode, and the data lengths of its two stored streams.
  uint64_t TotalWritten() const { return totalWritten_; }
  uint64_t CommandStored() const { return commandStored_; }
  uint64_t LiteralStored() const { return literalStored_; }

  // Writes one stored stream of the whole of `stream` (read from its start) and returns the
  // length of its data part.
  uint64_t StoreDeltaStream(CFile& out, CFile& stream, bool inMemory);

  // Encodes a copy offset in its shortest form into out (up to 7 bytes); returns its size.
  // The offset must satisfy OffsetFits.
  static size_t EncodeOffset(int64_t d, uint8_t* out);
  // Whether a copy offset can be encoded (the longest form holds 32 bits after two bias steps).
  static bool OffsetFits(int64_t d);

 protected:
  // The encoder over two open inputs (both positioned at their start).
  void EncodeFiles(CFile& out, CFile& target, CFile& reference, int windowShift, bool showProgress, int progressLow,
                   int progressHigh);
  // Called for every block of reference bytes read into the window, with its file offset, before
  // the bytes are indexed or matched (the patch builder masks its excluded zones here).
  virtual void OnReferenceRead(uint8_t* data, size_t n, uint64_t fileOffset);
  // Lets the application run after a progress change: the host quitting re-posts the quit
  // (code 1) and raises CUserException; Esc asks 1076 and raises CUserException on Yes. A build
  // overrides it to route the pump through its own (with its cancel request).
  virtual void PumpMessages();
  // Compresses `length` bytes of `in` from its position into `out`; returns the compression
  // layer's result code (non-zero raises cCustomException 1109).
  virtual int CompressStream(CFile& out, CFile& in, uint64_t length);
  // The progress position last shown (from low to high), for a PumpMessages that reports it.
  int Progress() const { return lastProgress_; }

 private:
  struct Match {
    size_t length = 0;     // bytes from the current target position
    int64_t position = 0;  // source of the copy, including `back`
    size_t back = 0;       // pending literals the copy takes over
  };

  void AllocIndex();
  void FreeIndex();
  void SlideWindow(int64_t projected);
  size_t ReadWindow(size_t at, int64_t fileOffset, size_t n);
  Match FindMatch(const uint8_t* target, size_t n, size_t pending, int64_t previousEnd) const;
  void BuildLongIndex();
  void FindLongMatch(const uint8_t* target, size_t n, const uint8_t* pending, size_t p, int64_t previousEnd,
                     Match& best) const;
  void ShowProgress(uint64_t done);
  void ReleaseScratch();
  const std::string& ScratchPath(int which);

  bool showProgress_ = false;
  int progressLow_ = 0;
  int progressHigh_ = 10000;
  int lastProgress_ = -1;

  CFile* reference_ = nullptr;
  uint64_t targetLength_ = 0;
  std::vector<uint8_t> window_;
  int64_t referenceLength_ = 0;
  size_t windowValid_ = 0;
  int64_t windowStart_ = 0;
  uint64_t totalWritten_ = 0;

  std::vector<uint32_t> keyCounts_;
  std::vector<uint32_t> keyHeads_;
  std::vector<uint32_t> positions_;
  int64_t W_ = 0;
  int64_t indexedStart_ = -1;  // none
  int64_t indexedEnd_ = 0;
  int64_t lastReindex_ = 0;

  // The whole reference is in the window (window start 0); the long index samples it.
  bool whole_ = false;
  uint64_t wholeLimit_ = kWholeReferenceLimit;
  std::vector<uint32_t> longTable_;  // position + 1 per hash slot, 0 empty
  int longBits_ = 0;

  uint64_t commandStored_ = 0;
  uint64_t literalStored_ = 0;

  // Scratch names: given by the caller, or made here (and removed here).
  std::string scratch_[3];
  std::string ownScratch_[3];
  std::unique_ptr<CFile> scratchFile_[2];
};

}  // namespace kyp
