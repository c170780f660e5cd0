/*
 * Compresses and decompresses streams with zlib and bzip2, reporting results as int codes.
 * Internal failures are thrown as LayerFailure and turned into codes by Guard. File exceptions
 * become read or write codes, and their cause is kept per thread so ThrowCompressFileError can
 * rethrow it with a file name. CompressBest runs both codecs over the same input and keeps the
 * smaller output behind a one-byte tag, which DecompressTagged reads to choose the decoder.
 * CSpillFile collects a pass's output in memory up to a bound, spills beyond it to a temporary
 * file, and can stop a pass at a size limit. CPieceCompressor feeds data piece by piece and keeps
 * its first failure.
 */
#include "common/compress.h"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "common/fileutil.h"
#include "common/threads.h"
#include "platform/exceptions.h"
#include "platform/tempfiles.h"
#include "resources/shared_ids.h"

namespace kyp {

namespace {

// Unwinds a stream operation with its result code. Only the layer's own failures travel this
// way; whatever the progress callback raises is left alone and passes through.
struct LayerFailure {
  // One of the kCompress result codes.
  int code;
};

// Thrown only inside Guard, which catches this type and nothing else.
[[noreturn]] void Fail(int code) { throw LayerFailure{code}; }

// Per thread, so concurrent passes never see each other's failure. OnFile sets it,
// LastCompressFileFailure reads it and ThrowCompressFileError clears it.
thread_local CompressFileFailure lastFileFailure;

// Runs a file operation; a file exception becomes `fileError` (a read or write failure), its
// cause kept for LastCompressFileFailure.
template <typename F>
auto OnFile(int fileError, F&& f) {
  // Maps every exception of the file operation to a code: a file exception to fileError, bad_alloc
  // to no memory, CSpillFile::Reached to stopped, and anything else to a data error.
  try {
    return f();
  } catch (const CFileException& e) {
    lastFileFailure = {e.cause(), e.osError()};
    Fail(fileError);
  } catch (const std::bad_alloc&) {
    Fail(kCompressNoMemory);
  } catch (const CSpillFile::Reached&) {
    Fail(kCompressStopped);
  } catch (...) {
    Fail(kCompressDataError);
  }
}

// Position and length queries and seeks on the input count as reads.
template <typename F>
auto OnInput(F&& f) {
  return OnFile(kCompressReadError, std::forward<F>(f));
}

size_t ReadInput(CFile& input, void* buffer, size_t n) {
  return OnInput([&] { return input.Read(buffer, n); });
}

void WriteOutput(CFile* output, const void* buffer, size_t n) {
  // A null output discards the bytes, while the callers still count them as produced.
  if (output && n) OnFile(kCompressWriteError, [&] { output->Write(buffer, n); });
}

// The input and output buffers of one stream operation.
struct Buffers {
  Buffers() {
    // The nothrow form makes an allocation failure the kCompressNoMemory code instead of a
    // bad_alloc escaping Guard.
    in.reset(new (std::nothrow) uint8_t[kCompressInBuffer]);
    out.reset(new (std::nothrow) uint8_t[kCompressOutBuffer]);
    if (!in || !out) Fail(kCompressNoMemory);
  }
  std::unique_ptr<uint8_t[]> in, out;
};

// One step of a (de)compressor.
enum class Step { kRan, kEnd };

// The input and output windows of a zlib or bzip2 stream.
template <typename Stream, typename Ptr>
class Windows {
 public:
  void SetIn(uint8_t* p, size_t n) {
    s_.next_in = reinterpret_cast<Ptr>(p);
    // The sizes passed here are at most the buffer constants, so they fit the library's unsigned
    // counters.
    s_.avail_in = static_cast<unsigned>(n);
  }
  void SetOut(uint8_t* p, size_t n) {
    s_.next_out = reinterpret_cast<Ptr>(p);
    s_.avail_out = static_cast<unsigned>(n);
  }
  size_t AvailIn() const { return s_.avail_in; }
  size_t AvailOut() const { return s_.avail_out; }

 protected:
  // Value-initialised, so allocator fields left unset are null, and the libraries then use their
  // default allocators.
  Stream s_{};
};

void FailUnless(bool ok, bool outOfMemory) {
  if (!ok) Fail(outOfMemory ? kCompressNoMemory : kCompressDataError);
}

// The four codecs: initialised on construction, released on destruction (also when a cancel
// unwinds through them).
class ZDeflate : public Windows<z_stream, Bytef*> {
 public:
  ZDeflate() {
    // Level 9, the strongest zlib compression.
    const int rc = deflateInit(&s_, 9);
    FailUnless(rc == Z_OK, rc == Z_MEM_ERROR);
  }
  ~ZDeflate() { deflateEnd(&s_); }
  Step Run(bool finish) {
    const int rc = deflate(&s_, finish ? Z_FINISH : Z_NO_FLUSH);
    // Z_BUF_ERROR only means no progress was possible in this call, so it is not treated as a
    // failure.
    FailUnless(rc == Z_OK || rc == Z_BUF_ERROR || rc == Z_STREAM_END, rc == Z_MEM_ERROR);
    return rc == Z_STREAM_END ? Step::kEnd : Step::kRan;
  }
};

class ZInflate : public Windows<z_stream, Bytef*> {
 public:
  ZInflate() {
    const int rc = inflateInit(&s_);
    FailUnless(rc == Z_OK, rc == Z_MEM_ERROR);
  }
  ~ZInflate() { inflateEnd(&s_); }
  Step Run(bool) {
    // The finish flag is ignored; inflate finds the stream's end from the data itself.
    const int rc = inflate(&s_, Z_NO_FLUSH);
    FailUnless(rc == Z_OK || rc == Z_BUF_ERROR || rc == Z_STREAM_END, rc == Z_MEM_ERROR);
    return rc == Z_STREAM_END ? Step::kEnd : Step::kRan;
  }
};

// bzip2 takes the same few large blocks (about 7.6 MB) from the heap for every stream; getting
// them fresh and giving them back each time costs more than compressing a small file. Each thread
// keeps the blocks of its last streams for the next ones.
class BlockCache {
 public:
  ~BlockCache() {
    // Runs at thread exit and frees the blocks still kept.
    for (void* block : free_) std::free(block);
  }
  void* Get(size_t size) {
    // Searches newest first and reuses only a block of exactly the requested size.
    for (size_t i = free_.size(); i-- > 0;) {
      if (SizeOf(free_[i]) == size) {
        void* block = free_[i];
        free_.erase(free_.begin() + static_cast<std::ptrdiff_t>(i));
        return static_cast<char*>(block) + kHeader;
      }
    }
    // The requested size is stored in the first 16 bytes of the block and the caller gets the
    // memory after them; Put steps back by the same 16 bytes.
    void* block = std::malloc(size + kHeader);
    if (!block) return nullptr;
    *static_cast<size_t*>(block) = size;
    return static_cast<char*>(block) + kHeader;
  }
  void Put(void* p) {
    if (!p) return;
    void* block = static_cast<char*>(p) - kHeader;
    // At most 8 blocks are kept; the oldest is freed to make room.
    if (free_.size() >= kKept) {
      std::free(free_.front());
      free_.erase(free_.begin());
    }
    free_.push_back(block);
  }

 private:
  static constexpr size_t kHeader = 16;  // the block's size, keeping the data 16-byte aligned
  static constexpr size_t kKept = 8;
  static size_t SizeOf(void* block) { return *static_cast<size_t*>(block); }
  std::vector<void*> free_;
};

thread_local BlockCache bzipBlocks;

void* BzAlloc(void*, int items, int size) {
  // Negative counts are refused; the product is formed in size_t so it does not overflow int.
  if (items < 0 || size < 0) return nullptr;
  return bzipBlocks.Get(static_cast<size_t>(items) * static_cast<size_t>(size));
}
void BzFree(void*, void* p) { bzipBlocks.Put(p); }

class BzCompress : public Windows<bz_stream, char*> {
 public:
  BzCompress() {
    s_.bzalloc = &BzAlloc;
    s_.bzfree = &BzFree;
    // Block size 9 (the largest), verbosity 0 and work factor 0 (the default). The allocators are
    // set first so Init already draws from the cache.
    const int rc = BZ2_bzCompressInit(&s_, 9, 0, 0);
    FailUnless(rc == BZ_OK, rc == BZ_MEM_ERROR);
  }
  ~BzCompress() { BZ2_bzCompressEnd(&s_); }
  Step Run(bool finish) {
    const int rc = BZ2_bzCompress(&s_, finish ? BZ_FINISH : BZ_RUN);
    FailUnless(rc == BZ_RUN_OK || rc == BZ_FINISH_OK || rc == BZ_STREAM_END, rc == BZ_MEM_ERROR);
    return rc == BZ_STREAM_END ? Step::kEnd : Step::kRan;
  }
};

class BzDecompress : public Windows<bz_stream, char*> {
 public:
  BzDecompress() {
    // The default allocators are used here, so the block cache serves compression only.
    const int rc = BZ2_bzDecompressInit(&s_, 0, 0);
    FailUnless(rc == BZ_OK, rc == BZ_MEM_ERROR);
  }
  ~BzDecompress() { BZ2_bzDecompressEnd(&s_); }
  Step Run(bool) {
    const int rc = BZ2_bzDecompress(&s_);
    FailUnless(rc == BZ_OK || rc == BZ_STREAM_END, rc == BZ_MEM_ERROR);
    return rc == BZ_STREAM_END ? Step::kEnd : Step::kRan;
  }
};

// Runs an operation, turning the layer's failures into result codes.
template <typename F>
int Guard(F&& f) {
  // Only LayerFailure is caught; anything else, such as an exception raised by the progress
  // callback, propagates to the caller.
  try {
    f();
    return kCompressOk;
  } catch (const LayerFailure& failure) {
    return failure.code;
  }
}

template <typename Codec>
int CompressStream(CFile* output, CFile& input, int64_t length, uint64_t* outSize, CompressProgress callback,
                   void* user, uint64_t base, uint64_t divisor) {
  uint64_t produced = 0;
  const int rc = Guard([&] {
    // A negative length means the input's full length. A length of 0 returns before any codec is
    // made, so nothing is written, not even an empty stream.
    uint64_t remaining = length < 0 ? OnInput([&] { return input.GetLength(); }) : static_cast<uint64_t>(length);
    if (remaining == 0) return;
    // A divisor of 0 is treated as 1 so the progress division cannot divide by zero.
    if (divisor == 0) divisor = 1;
    Buffers buf;
    Codec codec;
    uint64_t position = base;
    bool inputDone = false;
    codec.SetOut(buf.out.get(), kCompressOutBuffer);
    for (;;) {
      if (codec.AvailIn() == 0 && !inputDone) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(remaining, kCompressInBuffer));
        const size_t got = ReadInput(input, buf.in.get(), want);
        remaining -= got;
        // Input is done when it runs short (0 bytes read) or the requested length is used up.
        if (got == 0 || remaining == 0) inputDone = true;
        if (callback) {
          // Progress advances from base by a share of each chunk. With divisor 2 on 1000 bytes,
          // the zlib pass reports 0 to 500, and the bzip2 pass, based at 500, reports 500 to 1000.
          position += got / divisor;
          callback(position, user);
        }
        codec.SetIn(buf.in.get(), got);
      }
      // Finishing starts only after the last input chunk has been fully taken by the codec.
      const bool finish = inputDone && codec.AvailIn() == 0;
      const Step step = codec.Run(finish);
      // Output produced by this step; the window is reset to the whole buffer after every write.
      const size_t n = kCompressOutBuffer - codec.AvailOut();
      if (n) {
        WriteOutput(output, buf.out.get(), n);
        produced += n;
        codec.SetOut(buf.out.get(), kCompressOutBuffer);
      }
      if (step == Step::kEnd) break;
    }
  });
  if (outSize) *outSize = produced;
  return rc;
}

template <typename Codec>
int DecompressStream(CFile* output, CFile& input, int64_t length, uint64_t* outSize) {
  uint64_t produced = 0;
  const int rc = Guard([&] {
    // A negative length reads until the input runs out.
    const bool unlimited = length < 0;
    uint64_t remaining = unlimited ? 0 : static_cast<uint64_t>(length);
    if (!unlimited && remaining == 0) return;
    Buffers buf;
    Codec codec;
    bool inputDone = false;
    uint64_t consumed = 0;
    codec.SetOut(buf.out.get(), kCompressOutBuffer);
    for (;;) {
      if (codec.AvailIn() == 0 && !inputDone) {
        const size_t want =
            unlimited ? kCompressInBuffer : static_cast<size_t>(std::min<uint64_t>(remaining, kCompressInBuffer));
        const size_t got = ReadInput(input, buf.in.get(), want);
        if (!unlimited) remaining -= got;
        if (got == 0 || (!unlimited && remaining == 0)) inputDone = true;
        // No input at all is the empty stream that compressing nothing produces.
        if (got == 0 && consumed == 0) return;
        consumed += got;
        codec.SetIn(buf.in.get(), got);
      }
      const size_t inBefore = codec.AvailIn();
      const Step step = codec.Run(false);
      const size_t n = kCompressOutBuffer - codec.AvailOut();
      if (n) {
        WriteOutput(output, buf.out.get(), n);
        produced += n;
        codec.SetOut(buf.out.get(), kCompressOutBuffer);
      }
      if (step == Step::kEnd) break;
      // Stuck: the input ended (or the decoder refuses it) before the end of the stream.
      if (n == 0 && codec.AvailIn() == inBefore && (inputDone || inBefore != 0)) Fail(kCompressDataError);
    }
  });
  if (outSize) *outSize = produced;
  return rc;
}

// A read-only file over a caller's buffer, without copying it.
class CMemView : public CFile {
 public:
  CMemView(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  bool IsOpen() const override { return true; }
  void Close() override {}
  void Abort() override {}
  size_t Read(void* buffer, size_t n) override {
    // Reads stop at the end of the buffer, so a read there returns 0.
    const size_t k = std::min(n, size_ - pos_);
    if (k) std::copy(data_ + pos_, data_ + pos_ + k, static_cast<uint8_t*>(buffer));
    pos_ += k;
    return k;
  }
  void Write(const void*, size_t) override { throw CFileException(CFileException::accessDenied, {}); }
  // Any target outside 0 to size throws badSeek, so pos_ always stays within the buffer.
  uint64_t Seek(int64_t offset, SeekPosition from) override {
    const int64_t origin = from == begin     ? 0
                           : from == current ? static_cast<int64_t>(pos_)
                                             : static_cast<int64_t>(size_);
    const int64_t target = origin + offset;
    if (target < 0 || static_cast<uint64_t>(target) > size_) throw CFileException(CFileException::badSeek, {});
    pos_ = static_cast<size_t>(target);
    return pos_;
  }
  uint64_t GetPosition() const override { return pos_; }
  uint64_t GetLength() const override { return size_; }
  void SetLength(uint64_t) override { throw CFileException(CFileException::accessDenied, {}); }
  void Flush() override {}
  std::string GetFilePath() const override { return {}; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// The largest value, so a failed pass never compares as smaller than a successful one.
constexpr uint64_t kFailedSize = std::numeric_limits<uint64_t>::max();
// Blocks from this size compress their two passes on two threads.
constexpr size_t kSideBySideFrom = 64 * 1024;

}  // namespace

CompressFileFailure LastCompressFileFailure() { return lastFileFailure; }

void SetLastCompressFileFailure(CompressFileFailure failure) { lastFileFailure = failure; }

void ThrowCompressFileError(const std::string& fileName) {
  const CompressFileFailure f = lastFileFailure;
  lastFileFailure = {};
  // Without a recorded cause, the error becomes hardIO for the given file.
  if (f.cause == CFileException::none) throw CFileException(CFileException::hardIO, fileName);
  throw CFileException(f.cause, fileName, f.osError);
}

void ThrowIfCompressFailed(int rc, const std::string& input, const std::string& output) {
  // Read codes name the input, write codes name the output, and every other failing code becomes
  // one generic compression failure.
  if (rc == kCompressReadError) ThrowCompressFileError(input);
  if (rc == kCompressWriteError) ThrowCompressFileError(output);
  if (rc != kCompressOk) throw cCustomException(IDS_COMPRESSION_FAILED);
}

int DeflateStream(CFile* output, CFile& input, int64_t length, uint64_t* outSize, CompressProgress callback, void* user,
                  uint64_t base, uint64_t divisor) {
  return CompressStream<ZDeflate>(output, input, length, outSize, callback, user, base, divisor);
}

int BzipStream(CFile* output, CFile& input, int64_t length, uint64_t* outSize, CompressProgress callback, void* user,
               uint64_t base, uint64_t divisor) {
  return CompressStream<BzCompress>(output, input, length, outSize, callback, user, base, divisor);
}

int InflateStream(CFile* output, CFile& input, int64_t length, uint64_t* outSize) {
  return DecompressStream<ZInflate>(output, input, length, outSize);
}

int BunzipStream(CFile* output, CFile& input, int64_t length, uint64_t* outSize) {
  return DecompressStream<BzDecompress>(output, input, length, outSize);
}

int DecompressTagged(CFile* output, CFile& input, int64_t length, uint64_t* outSize) {
  if (outSize) *outSize = 0;
  uint8_t tag = 0;
  int64_t limit = kWholeInput;
  const int rc = Guard([&] {
    if (ReadInput(input, &tag, 1) != 1) Fail(kCompressDataError);
    // A length of 0 takes the input's full length as the limit; a positive length subtracts the
    // tag byte, so a length of 1 gives limit 0 and succeeds with nothing produced.
    if (length == 0) limit = static_cast<int64_t>(OnInput([&] { return input.GetLength(); }));
    else if (length > 0) limit = length - 1;
  });
  if (rc != kCompressOk || limit == 0) return rc;
  if (tag == kTagZlib) return InflateStream(output, input, limit, outSize);
  if (tag == kTagBzip2) return BunzipStream(output, input, limit, outSize);
  // An unknown tag is a data error, and outSize stays 0.
  return kCompressDataError;
}

int DeflateMemory(CFile* output, const void* data, size_t length, uint64_t* outSize) {
  CMemView view(data, length);
  return DeflateStream(output, view, static_cast<int64_t>(length), outSize);
}

int BzipMemory(CFile* output, const void* data, size_t length, uint64_t* outSize) {
  CMemView view(data, length);
  return BzipStream(output, view, static_cast<int64_t>(length), outSize);
}

CSpillFile::~CSpillFile() {
  // A scratch file left open is abandoned and deleted, so spilled output never outlives the
  // object.
  if (scratch_.IsOpen()) {
    scratch_.Abort();
    RemoveFileQuietly(scratchPath_);
  }
}

// CSpillFile is a write sink: reads, seeks and length changes throw, and OnFile turns them into
// codes.
size_t CSpillFile::Read(void*, size_t) { throw CFileException(CFileException::accessDenied, {}); }
uint64_t CSpillFile::Seek(int64_t, SeekPosition) { throw CFileException(CFileException::badSeek, {}); }
void CSpillFile::SetLength(uint64_t) { throw CFileException(CFileException::accessDenied, {}); }

void CSpillFile::Write(const void* buffer, size_t n) {
  if (n == 0) return;
  // A stopAt of 0 means no bound. Otherwise, reaching the bound stops the pass: with stopAt 1000,
  // length 990 and n 10, 1000 is not below 1000, so Reached is thrown.
  if (stopAt_ != 0 && length_ + n >= stopAt_) throw Reached{};
  // The first write that would take memory past the bound moves everything so far into a new
  // temporary file. If that move fails, the file is removed and the error rethrown.
  if (!scratch_.IsOpen() && memory_.size() + n > bound_) {
    std::string path;
    if (!MakeTempFileName("cmp", path)) throw CFileException(CFileException::genericException, TempFolder());
    try {
      OpenScratchFile(scratch_, path);
      scratch_.Write(memory_.data(), memory_.size());
    } catch (...) {
      scratch_.Abort();
      RemoveFileQuietly(path);
      throw;
    }
    scratchPath_ = path;
    // Swapping with an empty vector also frees the capacity, which clear would keep.
    std::vector<uint8_t>().swap(memory_);
  }
  if (scratch_.IsOpen()) {
    scratch_.Write(buffer, n);
  } else {
    const auto* p = static_cast<const uint8_t*>(buffer);
    memory_.insert(memory_.end(), p, p + n);
  }
  length_ += n;
}

void CSpillFile::CopyTo(CFile& output) {
  if (!scratch_.IsOpen()) {
    if (!memory_.empty()) output.Write(memory_.data(), memory_.size());
    return;
  }
  // Copies exactly length_ bytes in 64 KiB pieces, then returns to the end so later writes append.
  scratch_.SeekToBegin();
  std::vector<uint8_t> buffer(size_t{1} << 16);
  uint64_t left = length_;
  while (left > 0) {
    const size_t got = scratch_.Read(buffer.data(), static_cast<size_t>(std::min<uint64_t>(left, buffer.size())));
    // A short scratch file ends the copy with endOfFile instead of looping.
    if (got == 0) throw CFileException(CFileException::endOfFile, scratch_.GetFilePath());
    output.Write(buffer.data(), got);
    left -= got;
  }
  scratch_.SeekToEnd();
}

int CompressBestPass(uint8_t tag, std::unique_ptr<CSpillFile>& result, CFile& input, int64_t length,
                     CompressProgress callback, void* user, size_t memoryBound, uint64_t* read, uint64_t stopAt) {
  // Everything is reset up front, so any failure leaves no result and 0 bytes read.
  result.reset();
  if (read) *read = 0;
  uint64_t start = 0;
  if (const int rc = Guard([&] {
        start = OnInput([&] { return input.GetPosition(); });
        if (length < 0) length = static_cast<int64_t>(OnInput([&] { return input.GetLength(); }));
      }))
    return rc;
  auto out = std::make_unique<CSpillFile>(memoryBound);
  out->StopAt(stopAt);
  int rc = Guard([&] { WriteOutput(out.get(), &tag, 1); });
  // The zlib pass reports progress from 0 and the bzip2 pass from half the length, both with
  // divisor 2, so the two passes form one run to the full length.
  const uint64_t half = static_cast<uint64_t>(length) / 2;
  if (rc == kCompressOk)
    rc = tag == kTagZlib ? DeflateStream(out.get(), input, length, nullptr, callback, user, 0, 2)
                         : BzipStream(out.get(), input, length, nullptr, callback, user, half, 2);
  // Where the pass left the input tells how much of it was read.
  if (rc == kCompressOk && read) rc = Guard([&] { *read = OnInput([&] { return input.GetPosition(); }) - start; });
  if (rc == kCompressOk) result = std::move(out);
  return rc;
}

int CompressBestChoose(int zlibRc, std::unique_ptr<CSpillFile>& zlib, int bzipRc, std::unique_ptr<CSpillFile>& bzip,
                       std::unique_ptr<CSpillFile>& result) {
  const uint64_t zs = zlibRc == kCompressOk && zlib ? zlib->GetLength() : kFailedSize;
  const uint64_t bs = bzipRc == kCompressOk && bzip ? bzip->GetLength() : kFailedSize;
  result.reset();
  // A pass stopped at its size bound loses to what set the bound, and so does a failed one.
  if (zlibRc == kCompressStopped && bzipRc != kCompressOk) return kCompressStopped;
  // A tie goes to bzip2. When both failed, both sizes are the maximum, so bzip2's code is
  // returned.
  if (zs < bs) {
    result = std::move(zlib);
    return kCompressOk;
  }
  if (bzipRc == kCompressOk) result = std::move(bzip);
  return bzipRc;
}

int CompressBestKept(std::unique_ptr<CSpillFile>& result, CFile& input, int64_t length, CompressProgress callback,
                     void* user, bool fast, size_t memoryBound, uint64_t* read, uint64_t stopAt) {
  result.reset();
  if (read) *read = 0;
  uint64_t start = 0;
  const int rc = Guard([&] {
    start = OnInput([&] { return input.GetPosition(); });
    if (length < 0) length = static_cast<int64_t>(OnInput([&] { return input.GetLength(); }));
  });
  if (rc != kCompressOk) return rc;

  // The fast path makes one zlib pass with divisor 1, so its progress covers the full length
  // alone.
  if (fast) {
    auto z = std::make_unique<CSpillFile>(memoryBound);
    z->StopAt(stopAt);
    if (const int t = Guard([&] { WriteOutput(z.get(), &kTagZlib, 1); })) return t;
    int r = DeflateStream(z.get(), input, length, nullptr, callback, user, 0, 1);
    if (r == kCompressOk && read) r = Guard([&] { *read = OnInput([&] { return input.GetPosition(); }) - start; });
    if (r == kCompressOk) result = std::move(z);
    return r;
  }

  std::unique_ptr<CSpillFile> z, b;
  uint64_t zRead = 0, bRead = 0;
  const int zr = CompressBestPass(kTagZlib, z, input, length, callback, user, memoryBound, &zRead, stopAt);
  // The input is rewound to its starting position so the bzip2 pass reads the same bytes.
  if (const int s = Guard([&] { OnInput([&] { return input.Seek(static_cast<int64_t>(start), CFile::begin); }); }))
    return s;
  const int br = CompressBestPass(kTagBzip2, b, input, length, callback, user, memoryBound, &bRead, stopAt);
  // The input ends where a single writing pass would have left it.
  const CSpillFile* zlib = z.get();
  const int chosen = CompressBestChoose(zr, z, br, b, result);
  if (read && result) *read = result.get() == zlib ? zRead : bRead;
  return chosen;
}

int CompressBest(CFile& output, CFile& input, int64_t length, CompressProgress callback, void* user, bool fast,
                 uint64_t* read) {
  // The fast path writes the tag and the stream straight to the output, without a spill file.
  if (fast) {
    if (read) *read = 0;
    uint64_t start = 0;
    int rc = Guard([&] {
      start = OnInput([&] { return input.GetPosition(); });
      WriteOutput(&output, &kTagZlib, 1);
    });
    if (rc == kCompressOk) rc = DeflateStream(&output, input, length, nullptr, callback, user, 0, 1);
    if (rc == kCompressOk && read) rc = Guard([&] { *read = OnInput([&] { return input.GetPosition(); }) - start; });
    return rc;
  }
  std::unique_ptr<CSpillFile> result;
  const int rc = CompressBestKept(result, input, length, callback, user, fast, kSpillMemoryBound, read);
  if (rc != kCompressOk) return rc;
  // CopyTo's file errors are reported as write errors.
  return Guard([&] { OnFile(kCompressWriteError, [&] { result->CopyTo(output); }); });
}

int WriteSmallerTagged(CFile& output, int zr, const CMemFile& zlib, int br, const CMemFile& bzip) {
  const uint64_t z = zr == kCompressOk ? zlib.GetLength() : kFailedSize;
  const uint64_t b = br == kCompressOk ? bzip.GetLength() : kFailedSize;
  // A tie goes to bzip2; if the chosen pass failed, its code is returned and nothing is written.
  const uint8_t tag = z < b ? kTagZlib : kTagBzip2;
  const int rc = tag == kTagZlib ? zr : br;
  if (rc != kCompressOk) return rc;
  const std::vector<uint8_t>& bytes = (tag == kTagZlib ? zlib : bzip).data();
  return Guard([&] {
    WriteOutput(&output, &tag, 1);
    WriteOutput(&output, bytes.data(), bytes.size());
  });
}

int CompressBestFromMemory(CFile& output, const void* data, size_t length) {
  // Both passes keep their output in memory and run side by side on a block large enough to
  // gain from it (one after the other when no thread can be started).
  CMemFile zlib, bzip;
  int br = kCompressOk;
  auto bzipPass = [&] { br = BzipMemory(&bzip, data, length, nullptr); };
  std::thread other;
  // Blocks under 64 KiB, or a failed thread start, run the bzip2 pass after zlib on this thread.
  // The join comes before br and bzip are read.
  const bool side = length >= kSideBySideFrom && StartThread(other, bzipPass);
  const int zr = DeflateMemory(&zlib, data, length, nullptr);
  // Waiting for the bzip2 thread here keeps br and bzip from being read while it still writes
  // them.
  if (side) other.join();
  else bzipPass();
  return WriteSmallerTagged(output, zr, zlib, br, bzip);
}

struct CPieceCompressor::Codec {
  virtual ~Codec() = default;
  virtual void Feed(const void* data, size_t length) = 0;
  virtual void Finish() = 0;
};

namespace {

template <typename C>
class PieceCodec : public CPieceCompressor::Codec {
 public:
  // The buffer is allocated before the codec is created, so a codec's init failure throws
  // LayerFailure out of this constructor.
  explicit PieceCodec(CFile& output) : output_(output), out_(new (std::nothrow) uint8_t[kCompressOutBuffer]) {
    if (!out_) Fail(kCompressNoMemory);
    codec_.emplace();
    codec_->SetOut(out_.get(), kCompressOutBuffer);
  }
  void Feed(const void* data, size_t length) override {
    // The stream's input pointer is not const; the codecs only read through it.
    codec_->SetIn(static_cast<uint8_t*>(const_cast<void*>(data)), length);
    // Steps until every byte given is taken, draining output after each step so the window never
    // stays full.
    while (codec_->AvailIn() > 0) {
      codec_->Run(false);
      Drain();
    }
  }
  void Finish() override {
    // Steps with finish until the stream end, so all buffered output is written.
    for (;;) {
      const Step step = codec_->Run(true);
      Drain();
      if (step == Step::kEnd) break;
    }
  }

 private:
  void Drain() {
    if (const size_t n = kCompressOutBuffer - codec_->AvailOut()) {
      WriteOutput(&output_, out_.get(), n);
      codec_->SetOut(out_.get(), kCompressOutBuffer);
    }
  }

  CFile& output_;
  std::unique_ptr<uint8_t[]> out_;
  std::optional<C> codec_;
};

}  // namespace

CPieceCompressor::CPieceCompressor(uint8_t tag, CFile& output) {
  // Construction failures are kept in rc_. With an unknown tag, codec_ stays null, but the
  // non-zero rc_ keeps Append and End from touching it.
  rc_ = Guard([&] {
    try {
      if (tag == kTagZlib) codec_ = std::make_unique<PieceCodec<ZDeflate>>(output);
      else if (tag == kTagBzip2) codec_ = std::make_unique<PieceCodec<BzCompress>>(output);
      else Fail(kCompressDataError);
    } catch (const std::bad_alloc&) {
      Fail(kCompressNoMemory);
    }
  });
}

CPieceCompressor::~CPieceCompressor() = default;

int CPieceCompressor::Append(const void* data, size_t length) {
  // The first failure is sticky: later calls return it without feeding more data.
  if (rc_ == kCompressOk) rc_ = Guard([&] { codec_->Feed(data, length); });
  return rc_;
}

int CPieceCompressor::End() {
  if (rc_ == kCompressOk) rc_ = Guard([&] { codec_->Finish(); });
  return rc_;
}

}  // namespace kyp
