#include "common/compress.h"

#include <bzlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/fileutil.h"
#include "platform/exceptions.h"
#include "platform/signals.h"
#include "platform/tempfiles.h"
#include "resources/shared_ids.h"

namespace kyp {

namespace {

// Unwinds a stream operation with its result code. Only the layer's own failures travel this
// way; whatever the progress callback raises is left alone and passes through.
struct LayerFailure {
  int code;
};

[[noreturn]] void Fail(int code) { throw LayerFailure{code}; }

thread_local CompressFileFailure lastFileFailure;

// Runs a file operation; a file exception becomes `fileError` (a read or write failure), its
// cause kept for LastCompressFileFailure.
template <typename F>
auto OnFile(int fileError, F&& f) {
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
  if (output && n) OnFile(kCompressWriteError, [&] { output->Write(buffer, n); });
}

// The input and output buffers of one stream operation.
struct Buffers {
  Buffers() {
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
    s_.avail_in = static_cast<unsigned>(n);
  }
  void SetOut(uint8_t* p, size_t n) {
    s_.next_out = reinterpret_cast<Ptr>(p);
    s_.avail_out = static_cast<unsigned>(n);
  }
  size_t AvailIn() const { return s_.avail_in; }
  size_t AvailOut() const { return s_.avail_out; }

 protected:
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
    const int rc = deflateInit(&s_, 9);
    FailUnless(rc == Z_OK, rc == Z_MEM_ERROR);
  }
  ~ZDeflate() { deflateEnd(&s_); }
  Step Run(bool finish) {
    const int rc = deflate(&s_, finish ? Z_FINISH : Z_NO_FLUSH);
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
    for (void* block : free_) std::free(block);
  }
  void* Get(size_t size) {
    for (size_t i = free_.size(); i-- > 0;) {
      if (SizeOf(free_[i]) == size) {
        void* block = free_[i];
        free_.erase(free_.begin() + static_cast<std::ptrdiff_t>(i));
        return static_cast<char*>(block) + kHeader;
      }
    }
    void* block = std::malloc(size + kHeader);
    if (!block) return nullptr;
    *static_cast<size_t*>(block) = size;
    return static_cast<char*>(block) + kHeader;
  }
  void Put(void* p) {
    if (!p) return;
    void* block = static_cast<char*>(p) - kHeader;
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
  if (items < 0 || size < 0) return nullptr;
  return bzipBlocks.Get(static_cast<size_t>(items) * static_cast<size_t>(size));
}
void BzFree(void*, void* p) { bzipBlocks.Put(p); }

class BzCompress : public Windows<bz_stream, char*> {
 public:
  BzCompress() {
    s_.bzalloc = &BzAlloc;
    s_.bzfree = &BzFree;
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
  try {
    f();
    return kCompressOk;
  } catch (const LayerFailure& failure) {
    return failure.code;
  }
}

template <typename Codec>
int CompressStream(CFile* output, CFile& input, int64_t length, uint64_t* outSize,
                   CompressProgress callback, void* user, uint64_t base, uint64_t divisor) {
  uint64_t produced = 0;
  const int rc = Guard([&] {
    uint64_t remaining = length < 0 ? OnInput([&] { return input.GetLength(); })
                                    : static_cast<uint64_t>(length);
    if (remaining == 0) return;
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
        if (got == 0 || remaining == 0) inputDone = true;
        if (callback) {
          position += got / divisor;
          callback(position, user);
        }
        codec.SetIn(buf.in.get(), got);
      }
      const bool finish = inputDone && codec.AvailIn() == 0;
      const Step step = codec.Run(finish);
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
        const size_t want = unlimited ? kCompressInBuffer
                                      : static_cast<size_t>(std::min<uint64_t>(remaining, kCompressInBuffer));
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
      if (n == 0 && codec.AvailIn() == inBefore && (inputDone || inBefore != 0))
        Fail(kCompressDataError);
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
    const size_t k = std::min(n, size_ - pos_);
    if (k) std::copy(data_ + pos_, data_ + pos_ + k, static_cast<uint8_t*>(buffer));
    pos_ += k;
    return k;
  }
  void Write(const void*, size_t) override { throw CFileException(CFileException::accessDenied, {}); }
  uint64_t Seek(int64_t offset, SeekPosition from) override {
    const int64_t origin = from == begin ? 0 : from == current ? static_cast<int64_t>(pos_)
                                                               : static_cast<int64_t>(size_);
    const int64_t target = origin + offset;
    if (target < 0 || static_cast<uint64_t>(target) > size_)
      throw CFileException(CFileException::badSeek, {});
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

constexpr uint64_t kFailedSize = std::numeric_limits<uint64_t>::max();
// Blocks from this size compress their two passes on two threads.
constexpr size_t kSideBySideFrom = 64 * 1024;

}  // namespace

CompressFileFailure LastCompressFileFailure() { return lastFileFailure; }

void SetLastCompressFileFailure(CompressFileFailure failure) { lastFileFailure = failure; }

void ThrowCompressFileError(const std::string& fileName) {
  const CompressFileFailure f = lastFileFailure;
  lastFileFailure = {};
  if (f.cause == CFileException::none) throw CFileException(CFileException::hardIO, fileName);
  throw CFileException(f.cause, fileName, f.osError);
}

void ThrowIfCompressFailed(int rc, const std::string& input, const std::string& output) {
  if (rc == kCompressReadError) ThrowCompressFileError(input);
  if (rc == kCompressWriteError) ThrowCompressFileError(output);
  if (rc != kCompressOk) throw cCustomException(IDS_COMPRESSION_FAILED);
}

int DeflateStream(CFile* output, CFile& input, int64_t length, uint64_t* outSize,
                  CompressProgress callback, void* user, uint64_t base, uint64_t divisor) {
  return CompressStream<ZDeflate>(output, input, length, outSize, callback, user, base, divisor);
}

int BzipStream(CFile* output, CFile& input, int64_t length, uint64_t* outSize,
               CompressProgress callback, void* user, uint64_t base, uint64_t divisor) {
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
    if (length == 0)
      limit = static_cast<int64_t>(OnInput([&] { return input.GetLength(); }));
    else if (length > 0)
      limit = length - 1;
  });
  if (rc != kCompressOk || limit == 0) return rc;
  if (tag == kTagZlib) return InflateStream(output, input, limit, outSize);
  if (tag == kTagBzip2) return BunzipStream(output, input, limit, outSize);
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
  if (scratch_.IsOpen()) {
    scratch_.Abort();
    RemoveFileQuietly(scratchPath_);
  }
}

size_t CSpillFile::Read(void*, size_t) { throw CFileException(CFileException::accessDenied, {}); }
uint64_t CSpillFile::Seek(int64_t, SeekPosition) { throw CFileException(CFileException::badSeek, {}); }
void CSpillFile::SetLength(uint64_t) { throw CFileException(CFileException::accessDenied, {}); }

void CSpillFile::Write(const void* buffer, size_t n) {
  if (n == 0) return;
  if (stopAt_ != 0 && length_ + n >= stopAt_) throw Reached{};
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
  scratch_.SeekToBegin();
  std::vector<uint8_t> buffer(size_t{1} << 16);
  uint64_t left = length_;
  while (left > 0) {
    const size_t got = scratch_.Read(buffer.data(), static_cast<size_t>(std::min<uint64_t>(left, buffer.size())));
    if (got == 0) throw CFileException(CFileException::endOfFile, scratch_.GetFilePath());
    output.Write(buffer.data(), got);
    left -= got;
  }
  scratch_.SeekToEnd();
}

int CompressBestPass(uint8_t tag, std::unique_ptr<CSpillFile>& result, CFile& input, int64_t length,
                     CompressProgress callback, void* user, size_t memoryBound, uint64_t* read, uint64_t stopAt) {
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
  if (zs < bs) {
    result = std::move(zlib);
    return kCompressOk;
  }
  if (bzipRc == kCompressOk) result = std::move(bzip);
  return bzipRc;
}

int CompressBestKept(std::unique_ptr<CSpillFile>& result, CFile& input, int64_t length,
                     CompressProgress callback, void* user, bool fast, size_t memoryBound, uint64_t* read,
                     uint64_t stopAt) {
  result.reset();
  if (read) *read = 0;
  uint64_t start = 0;
  const int rc = Guard([&] {
    start = OnInput([&] { return input.GetPosition(); });
    if (length < 0) length = static_cast<int64_t>(OnInput([&] { return input.GetLength(); }));
  });
  if (rc != kCompressOk) return rc;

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
  if (const int s = Guard([&] { OnInput([&] { return input.Seek(static_cast<int64_t>(start), CFile::begin); }); }))
    return s;
  const int br = CompressBestPass(kTagBzip2, b, input, length, callback, user, memoryBound, &bRead, stopAt);
  // The input ends where a single writing pass would have left it.
  const CSpillFile* zlib = z.get();
  const int chosen = CompressBestChoose(zr, z, br, b, result);
  if (read && result) *read = result.get() == zlib ? zRead : bRead;
  return chosen;
}

int CompressBest(CFile& output, CFile& input, int64_t length, CompressProgress callback,
                 void* user, bool fast, uint64_t* read) {
  if (fast) {
    if (read) *read = 0;
    uint64_t start = 0;
    int rc = Guard([&] {
      start = OnInput([&] { return input.GetPosition(); });
      WriteOutput(&output, &kTagZlib, 1);
    });
    if (rc == kCompressOk) rc = DeflateStream(&output, input, length, nullptr, callback, user, 0, 1);
    if (rc == kCompressOk && read)
      rc = Guard([&] { *read = OnInput([&] { return input.GetPosition(); }) - start; });
    return rc;
  }
  std::unique_ptr<CSpillFile> result;
  const int rc = CompressBestKept(result, input, length, callback, user, fast, kSpillMemoryBound, read);
  if (rc != kCompressOk) return rc;
  return Guard([&] { OnFile(kCompressWriteError, [&] { result->CopyTo(output); }); });
}

namespace {

// Writes the tagged smaller of two in-memory passes (zlib only when strictly smaller).
int WriteSmaller(CFile& output, int zr, const CMemFile& zlib, int br, const CMemFile& bzip) {
  const uint64_t z = zr == kCompressOk ? zlib.GetLength() : kFailedSize;
  const uint64_t b = br == kCompressOk ? bzip.GetLength() : kFailedSize;
  const uint8_t tag = z < b ? kTagZlib : kTagBzip2;
  const int rc = tag == kTagZlib ? zr : br;
  if (rc != kCompressOk) return rc;
  const std::vector<uint8_t>& bytes = (tag == kTagZlib ? zlib : bzip).data();
  return Guard([&] {
    WriteOutput(&output, &tag, 1);
    WriteOutput(&output, bytes.data(), bytes.size());
  });
}

}  // namespace

namespace {
std::atomic<bool> threadStartsRefused{false};
}  // namespace

bool SetThreadStartsRefused(bool refused) { return threadStartsRefused.exchange(refused); }

bool StartThread(std::thread& thread, std::function<void()> work) {
  if (threadStartsRefused.load()) return false;
  try {
    thread = std::thread(std::move(work));
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

int CompressBestFromMemory(CFile& output, const void* data, size_t length) {
  // Both passes keep their output in memory and run side by side on a block large enough to
  // gain from it (one after the other when no thread can be started).
  CMemFile zlib, bzip;
  int br = kCompressOk;
  auto bzipPass = [&] { br = BzipMemory(&bzip, data, length, nullptr); };
  std::thread other;
  const bool side = length >= kSideBySideFrom && StartThread(other, bzipPass);
  const int zr = DeflateMemory(&zlib, data, length, nullptr);
  if (side) other.join();
  else bzipPass();
  return WriteSmaller(output, zr, zlib, br, bzip);
}

// The appended bytes go to the threads in chunks of this size.
constexpr size_t kAheadChunk = 64 * 1024;

struct CCompressAhead::Shared {
  std::mutex mutex;
  std::condition_variable more;
  std::vector<std::shared_ptr<const std::vector<uint8_t>>> chunks;
  bool ended = false;    // no more chunks come
  bool stopped = false;  // the result is not wanted
  CMemFile zlib, bzip;
  int zlibRc = kCompressOk, bzipRc = kCompressOk;
  std::thread zlibThread, bzipThread;
};

namespace {

// One method's pass over the chunks as they come. The stream is the one a single pass over all
// the bytes makes: the codecs' output does not depend on how their input is cut.
template <typename Codec>
int CompressChunks(CCompressAhead::Shared& shared, CMemFile& output) {
  return Guard([&] {
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[kCompressOutBuffer]);
    if (!out) Fail(kCompressNoMemory);
    Codec codec;
    codec.SetOut(out.get(), kCompressOutBuffer);
    auto drain = [&] {
      if (const size_t n = kCompressOutBuffer - codec.AvailOut()) {
        WriteOutput(&output, out.get(), n);
        codec.SetOut(out.get(), kCompressOutBuffer);
      }
    };
    for (size_t next = 0;;) {
      std::shared_ptr<const std::vector<uint8_t>> chunk;
      {
        std::unique_lock<std::mutex> lock(shared.mutex);
        shared.more.wait(lock, [&] { return shared.stopped || shared.ended || next < shared.chunks.size(); });
        if (shared.stopped) Fail(kCompressStopped);
        if (next == shared.chunks.size()) break;
        chunk = shared.chunks[next++];
      }
      codec.SetIn(const_cast<uint8_t*>(chunk->data()), chunk->size());
      while (codec.AvailIn() > 0) {
        codec.Run(false);
        drain();
      }
    }
    for (;;) {
      const Step step = codec.Run(true);
      drain();
      if (step == Step::kEnd) break;
    }
  });
}

}  // namespace

CCompressAhead::CCompressAhead() : shared_(std::make_unique<Shared>()) {
  Shared& s = *shared_;
  if (!StartThread(s.zlibThread, [&s] { s.zlibRc = CompressChunks<ZDeflate>(s, s.zlib); }) ||
      !StartThread(s.bzipThread, [&s] { s.bzipRc = CompressChunks<BzCompress>(s, s.bzip); })) {
    Stop();
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  }
}

CCompressAhead::~CCompressAhead() { Stop(); }

void CCompressAhead::Stop() {
  Shared& s = *shared_;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.stopped = true;
  }
  s.more.notify_all();
  if (s.zlibThread.joinable()) s.zlibThread.join();
  if (s.bzipThread.joinable()) s.bzipThread.join();
}

void CCompressAhead::Append(const void* data, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  pending_.insert(pending_.end(), bytes, bytes + length);
  length_ += length;
  if (pending_.size() >= kAheadChunk) Publish();
}

void CCompressAhead::Publish() {
  if (pending_.empty()) return;
  auto chunk = std::make_shared<const std::vector<uint8_t>>(std::move(pending_));
  pending_ = {};
  pending_.reserve(kAheadChunk + 1024);
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->chunks.push_back(std::move(chunk));
  }
  shared_->more.notify_all();
}

int CCompressAhead::Finish(CFile& output) {
  Shared& s = *shared_;
  Publish();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.ended = true;
  }
  s.more.notify_all();
  if (s.zlibThread.joinable()) s.zlibThread.join();
  if (s.bzipThread.joinable()) s.bzipThread.join();
  // Nothing appended is the empty input, for which the passes write no stream at all.
  if (length_ == 0) return CompressBestFromMemory(output, nullptr, 0);
  return WriteSmaller(output, s.zlibRc, s.zlib, s.bzipRc, s.bzip);
}

}  // namespace kyp

// ------------------------------------------------------------------------------------------------
// Source files read once

namespace kyp {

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

// Seconds between 1601-01-01 and 1970-01-01.
constexpr int64_t kFileTimeEpochSeconds = 11644473600LL;

void PutFileTime(uint8_t* out, const struct statx_timestamp& t) {
  const uint64_t ticks =
      static_cast<uint64_t>(std::max<int64_t>(0, (t.tv_sec + kFileTimeEpochSeconds) * 10000000LL + t.tv_nsec / 100));
  for (int k = 0; k < 8; ++k) out[k] = static_cast<uint8_t>(ticks >> (8 * k));
}

}  // namespace

bool CSourceInput::Look(SourceRead& into) {
  struct statx sx;
  if (::statx(fd_, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  FileStamp s;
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
  into.readOnly = !(sx.stx_mode & S_IWUSR);
  regular_ = S_ISREG(sx.stx_mode);
  isFolder_ = S_ISDIR(sx.stx_mode);
  return true;
}

bool CSourceInput::OpenSource(const std::string& path, int* error) {
  Abort();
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
  if (!looked || isFolder_) {
    const int err = looked ? EISDIR : errno;
    CFile::Abort();
    if (error) *error = err;
    return false;
  }
  if (!regular_)
    if (const int status = ::fcntl(fd_, F_GETFL); status >= 0) ::fcntl(fd_, F_SETFL, status & ~O_NONBLOCK);
  open_ = true;
  opened_ = opened.stamp;
  position_ = 0;
  passOn_ = havePass_ = false;
  steady_ = true;
  first_ = SourceRead{};
  inMemory_ = regular_ && opened_.size <= kWholeBound;
  if (!inMemory_) {
    length_ = opened_.size;
    // Something other than a file (a device, a pipe) says no size: what it gives up to its end
    // is its length, read here once (a termination signal stops an endless one).
    if (!regular_) {
      std::vector<uint8_t> buffer(32768);
      passOn_ = true;
      passSum_ = 0;
      passLength_ = 0;
      for (;;) {
        StopIfTerminationRequested();
        const size_t k = CFile::Read(buffer.data(), buffer.size());
        if (k == 0) break;
        passSum_ = ChecksumBytes(buffer.data(), k, passSum_);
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
  first_.length = have;
  first_.summed = true;
  // What the file says once read: the same stamp, or it changed while it was read.
  first_.steady = Look(first_) && first_.stamp == opened_ && have == opened_.size;
  first_.stamp = opened_;
  havePass_ = true;
  CFile::Close();
  return true;
}

void CSourceInput::EndPass() {
  if (!passOn_) return;
  passOn_ = false;
  if (passLength_ < length_) return;  // stopped before the end: it says nothing of the whole
  if (!havePass_) {
    havePass_ = true;
    first_.checksum = passSum_;
    first_.length = passLength_;
    first_.stamp = opened_;
    first_.summed = true;
  } else if (passSum_ != first_.checksum || passLength_ != first_.length) {
    steady_ = false;
  }
}

size_t CSourceInput::Read(void* buffer, size_t n) {
  if (position_ == 0 && !inMemory_) {
    EndPass();
    passOn_ = true;
    passSum_ = 0;
    passLength_ = 0;
  }
  size_t k = 0;
  if (inMemory_) {
    k = static_cast<size_t>(std::min<uint64_t>(n, length_ - std::min(position_, length_)));
    if (k) std::memcpy(buffer, whole_.data() + position_, k);
  } else {
    k = CFile::Read(buffer, n);
    if (passOn_) {
      passSum_ = ChecksumBytes(buffer, k, passSum_);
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

uint64_t CSourceInput::Seek(int64_t offset, SeekPosition from) {
  const int64_t origin = from == begin ? 0 : from == current ? static_cast<int64_t>(position_) : static_cast<int64_t>(length_);
  const int64_t target = origin + offset;
  if (target < 0) throw CFileException(CFileException::badSeek, path_);
  if (static_cast<uint64_t>(target) != position_) {
    EndPass();
    if (!inMemory_) CFile::Seek(target, CFile::begin);
  }
  position_ = static_cast<uint64_t>(target);
  return position_;
}

SourceRead CSourceInput::Finish() {
  EndPass();
  SourceRead r = first_;
  r.steady = r.steady && steady_;
  if (!inMemory_ && open_) {
    if (!Look(r) || !(r.stamp == opened_)) r.steady = false;
    r.stamp = opened_;
  }
  return r;
}

void CSourceInput::Close() {
  open_ = false;
  whole_ = {};
  CFile::Close();
}

void CSourceInput::Abort() {
  open_ = false;
  whole_ = {};
  CFile::Abort();
}

}  // namespace kyp
