// The compression layer: zlib (deflate, zlib format, level 9) and bzip2 (900 KB blocks) streamed
// between files through fixed buffers, and the tagged format that keeps the smaller of the two.
//
// Tagged stream: one method byte (kTagZlib or kTagBzip2), then that method's stream; no length
// and no trailer of its own.
//
// Every operation returns a result code (CompressResult). Exceptions raised by the progress
// callback (a cancel: CUserException) are not codes: they pass through unchanged after the
// layer has released its buffers and compressor state. File exceptions become kReadError or
// kWriteError; nothing else leaves the layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/exceptions.h"
#include "platform/file.h"

namespace kyp {

enum CompressResult : int {
  kCompressOk = 0,          // success (also for an empty input)
  kCompressDataError = 1,   // data error, unknown tag, or any other failure
  kCompressNoMemory = 2,    // buffer allocation or the compressor's memory error
  kCompressReadError = 3,   // the input file could not be read
  kCompressWriteError = 4,  // the output file could not be written
  kCompressStopped = 5,     // the output reached the size it was to stay below
};

// What made this thread's last kCompressReadError or kCompressWriteError: the file exception's
// cause and system error (cause none when no file exception was behind it).
struct CompressFileFailure {
  CFileException::Cause cause = CFileException::none;
  int osError = 0;
};
CompressFileFailure LastCompressFileFailure();
// Sets it: a worker's failure handed to the thread that takes its result.
void SetLastCompressFileFailure(CompressFileFailure failure);
// Raises the file exception of a failed read or write of the layer for `fileName` (the file the
// user knows): with the cause of this thread's last failure, so that a full disk is reported as
// a full disk; a hardware I/O error when nothing more is known.
[[noreturn]] void ThrowCompressFileError(const std::string& fileName);
// Raises what a result other than kCompressOk calls for: a read error as the file exception of
// `input`, a write error as that of `output` (as ThrowCompressFileError), anything else as the
// internal compression error (cCustomException 1109).
void ThrowIfCompressFailed(int rc, const std::string& input, const std::string& output);

// Method bytes of the tagged format.
constexpr uint8_t kTagZlib = 1;
constexpr uint8_t kTagBzip2 = 2;

// Stream buffer sizes.
constexpr size_t kCompressInBuffer = 8192;
constexpr size_t kCompressOutBuffer = 32768;

// A length argument meaning "up to the end of the input" (compression: the input's total
// length; decompression: no limit).
constexpr int64_t kWholeInput = -1;

// Progress: called after every read of the input during compression with
// position = base + sum over the chunks read so far of (chunk size / divisor).
// It may raise (a cancel); the exception passes through the layer.
using CompressProgress = void (*)(uint64_t position, void* user);

// Compresses `length` bytes (kWholeInput: the input's total length; reading stops early at
// the end of the file) from the input's current position with zlib level 9. Writes to
// `output` when it is not null, else only counts; *outSize (when not null) receives the
// number of compressed bytes. A length of 0 produces nothing, not even the zlib header.
int DeflateStream(CFile* output, CFile& input, int64_t length, uint64_t* outSize, CompressProgress callback = nullptr,
                  void* user = nullptr, uint64_t base = 0, uint64_t divisor = 1);
// The same with bzip2, block size 9, work factor 0.
int BzipStream(CFile* output, CFile& input, int64_t length, uint64_t* outSize, CompressProgress callback = nullptr,
               void* user = nullptr, uint64_t base = 0, uint64_t divisor = 1);

// Decompresses one zlib (or bzip2) stream of at most `length` input bytes (kWholeInput: no
// limit) from the input's current position. A stream that ends early is kCompressDataError.
// The input may be read ahead past the end of the stream (whole buffers).
int InflateStream(CFile* output, CFile& input, int64_t length, uint64_t* outSize);
int BunzipStream(CFile* output, CFile& input, int64_t length, uint64_t* outSize);

// Decompresses a tagged stream of `length` bytes, tag included (0: limit is the input's total
// length; kWholeInput: no limit). Length 1 reads only the tag and returns kCompressOk.
int DecompressTagged(CFile* output, CFile& input, int64_t length, uint64_t* outSize);

// The two compressors over a memory buffer, without progress. Length 0 returns kCompressOk.
int DeflateMemory(CFile* output, const void* data, size_t length, uint64_t* outSize);
int BzipMemory(CFile* output, const void* data, size_t length, uint64_t* outSize);

// Bytes a compression result keeps in memory before it moves to a scratch file.
constexpr size_t kSpillMemoryBound = size_t{4} << 20;

// A write-only file that keeps what is written: in memory up to a bound, then in a scratch file
// of the private temporary folder, removed with the object. A scratch file that cannot be made
// or written raises the file exception.
class CSpillFile : public CFile {
 public:
  explicit CSpillFile(size_t memoryBound = kSpillMemoryBound) : bound_(memoryBound) {}
  // A write that makes the content reach `bytes` (0: no size) raises Reached; the layer's
  // operations then give kCompressStopped.
  struct Reached {};
  void StopAt(uint64_t bytes) { stopAt_ = bytes; }
  ~CSpillFile() override;
  void Close() override {}
  void Abort() override {}
  bool IsOpen() const override { return true; }
  size_t Read(void*, size_t) override;
  void Write(const void* buffer, size_t n) override;
  uint64_t Seek(int64_t offset, SeekPosition from) override;
  uint64_t GetPosition() const override { return length_; }
  uint64_t GetLength() const override { return length_; }
  void SetLength(uint64_t) override;
  void Flush() override {}
  std::string GetFilePath() const override { return scratch_.GetFilePath(); }
  // Whether the content moved to a scratch file.
  bool spilled() const { return scratch_.IsOpen(); }
  // Appends the whole content to `output`.
  void CopyTo(CFile& output);

 private:
  size_t bound_;
  uint64_t stopAt_ = 0;
  std::vector<uint8_t> memory_;
  CFile scratch_;
  std::string scratchPath_;
  uint64_t length_ = 0;
};

// Writes a tagged stream of `length` bytes of the input (kWholeInput: the input's total
// length). Fast: zlib only, in one pass. Otherwise the input is compressed once with each
// method, both results are kept (CSpillFile) and the smaller is written; a tie goes to bzip2.
// Progress positions run from 0 to about `length` over both passes (half each).
// Returns the code of the pass whose result was written (a copy that cannot be written:
// kCompressWriteError). `read` (when not null) receives the input bytes that pass read, so that a
// caller can tell a file that changed length while it was read.
int CompressBest(CFile& output, CFile& input, int64_t length, CompressProgress callback, void* user, bool fast,
                 uint64_t* read = nullptr);
// The same, keeping the tagged stream in `result` (made here) instead of writing it; the bytes
// are those CompressBest writes. The result may be null when the code is not kCompressOk.
// With `stopAt`, a pass stops as soon as its stream reaches that size, and when every pass
// stopped so, the code is kCompressStopped: a result is kept only when it is smaller.
int CompressBestKept(std::unique_ptr<CSpillFile>& result, CFile& input, int64_t length, CompressProgress callback,
                     void* user, bool fast, size_t memoryBound = kSpillMemoryBound, uint64_t* read = nullptr,
                     uint64_t stopAt = 0);

// CompressBestKept's two passes apart, so that they can run on two threads: the tagged stream of
// one method (kTagZlib or kTagBzip2) with that pass's progress positions, then the choice between
// the two results that CompressBestKept makes (the chosen one moves to `result`; its code).
// `read` (when not null) receives the input bytes the pass read.
int CompressBestPass(uint8_t tag, std::unique_ptr<CSpillFile>& result, CFile& input, int64_t length,
                     CompressProgress callback, void* user, size_t memoryBound = kSpillMemoryBound,
                     uint64_t* read = nullptr, uint64_t stopAt = 0);
int CompressBestChoose(int zlibRc, std::unique_ptr<CSpillFile>& zlib, int bzipRc, std::unique_ptr<CSpillFile>& bzip,
                       std::unique_ptr<CSpillFile>& result);

// Writes a tagged stream of a memory buffer, always choosing by trial (zlib only when strictly
// smaller). The tag byte is written even for length 0.
int CompressBestFromMemory(CFile& output, const void* data, size_t length);

// Writes the tagged smaller of two streams made in memory (zlib only when strictly smaller), as
// CompressBestFromMemory chooses; the code of the chosen pass when it failed.
int WriteSmallerTagged(CFile& output, int zlibRc, const CMemFile& zlib, int bzipRc, const CMemFile& bzip);

// One method's stream (kTagZlib or kTagBzip2; no tag byte) made from its input piece by piece:
// the stream is the one a single pass over all the pieces makes, whatever their sizes.
class CPieceCompressor {
 public:
  CPieceCompressor(uint8_t tag, CFile& output);
  ~CPieceCompressor();
  CPieceCompressor(const CPieceCompressor&) = delete;
  CPieceCompressor& operator=(const CPieceCompressor&) = delete;

  // Compresses the next piece; the code of the first failure, then again at every call.
  int Append(const void* data, size_t length);
  // Ends the stream.
  int End();

  struct Codec;  // compress.cpp

 private:
  std::unique_ptr<Codec> codec_;
  int rc_ = kCompressOk;
};

}  // namespace kyp
