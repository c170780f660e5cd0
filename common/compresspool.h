// Compression of whole files ahead of a build on worker threads. The build lists the files it
// expects to compress, in its own order; workers compress them (CompressBestKept) a bounded
// number of files ahead of the file the build is at, and keep each tagged stream until the build
// takes it. The build's thread takes a file's result when its turn comes and sees every progress
// position the compression reported, in order, as if it had compressed the file itself: the
// steps, the progress, the pumps and the bytes stay those of a build on one thread. Workers
// touch no window and no host; they only read their source file and write their own results.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/compress.h"

namespace kyp {

class CCompressPool {
 public:
  struct Job {
    std::string path;
    bool fast = false;
  };

  // `threads` workers (at least 1); at most `window` files are compressed or kept at once.
  CCompressPool(std::vector<Job> jobs, unsigned threads, size_t window, size_t memoryBound = kSpillMemoryBound);
  ~CCompressPool();
  CCompressPool(const CCompressPool&) = delete;
  CCompressPool& operator=(const CCompressPool&) = delete;

  const Job& job(size_t k) const { return jobs_[k]; }
  size_t size() const { return jobs_.size(); }

  // Job k's result: waits for it, calling `progress` (when set) on this thread with each
  // position the compression reports, in order, as they come. What `progress` raises passes
  // through (the job stays unfinished for this thread). False when job k was passed already.
  bool Take(size_t k, CompressProgress progress, void* user, int& rc, std::unique_ptr<CSpillFile>& result);
  // The build is past jobs 0..k: their results go and the workers move on.
  void Pass(size_t k);
  // Stops the workers (each at its next read) and waits for them; every kept result goes.
  void Stop();

  // Worker threads the machine offers (at least 1).
  static unsigned DefaultThreads();

 private:
  struct Slot {
    enum State { kWaiting, kRunning, kDone, kPassed } state = kWaiting;
    std::vector<uint64_t> positions;
    size_t replayed = 0;
    int rc = kCompressOk;
    std::unique_ptr<CSpillFile> result;
  };
  struct StopWork {};

  void Work();
  static void OnWorkerProgress(uint64_t position, void* slot);

  std::vector<Job> jobs_;
  size_t window_;
  size_t memoryBound_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t next_ = 0;    // the next job a worker starts
  size_t passed_ = 0;  // jobs before this one are passed
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace kyp
