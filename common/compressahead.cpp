#include "common/compressahead.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "common/compress.h"
#include "common/threads.h"

namespace kyp {

namespace {

// The appended bytes go to the threads in chunks of this size.
constexpr size_t kAheadChunk = 64 * 1024;

}  // namespace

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
int CompressChunks(uint8_t tag, CCompressAhead::Shared& shared, CMemFile& output) {
  CPieceCompressor codec(tag, output);
  for (size_t next = 0;;) {
    std::shared_ptr<const std::vector<uint8_t>> chunk;
    {
      std::unique_lock<std::mutex> lock(shared.mutex);
      shared.more.wait(lock, [&] { return shared.stopped || shared.ended || next < shared.chunks.size(); });
      if (shared.stopped) return kCompressStopped;
      if (next == shared.chunks.size()) break;
      chunk = shared.chunks[next++];
    }
    if (const int rc = codec.Append(chunk->data(), chunk->size())) return rc;
  }
  return codec.End();
}

}  // namespace

CCompressAhead::CCompressAhead() : shared_(std::make_unique<Shared>()) {
  Shared& s = *shared_;
  if (!StartThread(s.zlibThread, [&s] { s.zlibRc = CompressChunks(kTagZlib, s, s.zlib); }) ||
      !StartThread(s.bzipThread, [&s] { s.bzipRc = CompressChunks(kTagBzip2, s, s.bzip); })) {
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
  return WriteSmallerTagged(output, s.zlibRc, s.zlib, s.bzipRc, s.bzip);
}

}  // namespace kyp
