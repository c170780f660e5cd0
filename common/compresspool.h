// Work on a build's files ahead of the build on worker threads. The build lists its jobs in its
// own order; workers run them a bounded number of jobs ahead of the one the build is at, and keep
// each result until the build takes it. The build's thread takes a job's result when its turn
// comes and sees every progress position the job reported, in order, as if it had done the job
// itself: the steps, the progress, the pumps and the bytes stay those of a build on one thread.
// Workers touch no window and no host; a job only reads its inputs and writes its own results.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/compress.h"
#include "common/sourceinput.h"
#include "platform/scoped.h"

namespace kyp {

class CWorkAhead {
 public:
  // What a job leaves for the build's thread.
  struct Result {
    virtual ~Result() = default;
    // A light result holds next to nothing: kept, it does not count against the window.
    virtual bool Light() const { return false; }
  };
  // Runs job k on a worker, reporting positions through progress(position, context); what that
  // call raises must pass through (it ends the job when the build no longer wants it), and so
  // must what WorkStep raises on the worker, which looks at the same between the job's steps.
  // Anything else the job raises is kept and handed to the build's thread with the job.
  using Task = std::function<std::unique_ptr<Result>(size_t k, CompressProgress progress, void* context)>;

  // What may run or be kept at once, and in which order jobs start. A free worker applies, in this
  // order of precedence:
  //  1. Early start (with weights and sizes): the largest job waiting, when it lies beyond the
  //     window, starts ahead of its turn if it is no tiny job and large against the work not
  //     started yet (it would otherwise finish last: see EarlyPick), its weight fits in the budget
  //     and a worker is left for the jobs in turn.
  //  2. Window: the first job not started may start while it is one of the `window` jobs from the
  //     one the build is at (each light result kept lets one more in).
  //  3. Budget (with weights): beyond the window, it may start while the weights of the jobs that
  //     run or keep a result, its own added, are at most `budget`: many small jobs can then be
  //     ahead where a few large ones would be.
  //  4. Largest first (with sizes): when the first job not started may start, the largest job
  //     waiting inside the window starts instead (the first of equal ones), so that a large job
  //     does not finish last.
  //  5. Batches (with sizes): a job of at most kBatchJobBytes takes along the tiny jobs that
  //     follow it (up to kBatchJobs at a time) while each has room by rule 2 or 3.
  // When none of rules 1 to 3 lets a job start, the worker waits. (The vectors' `= {}` lets a
  // designated initializer leave them out without a warning.)
  struct Limits {
    size_t window = 1;                   // jobs run or kept at once; at least 1
    std::vector<uint64_t> weights = {};  // one per job, or none: no budget
    uint64_t budget = 0;
    std::vector<uint64_t> sizes = {};  // one per job, or none: jobs start in turn, each on its own
  };

  // `threads` workers (at least 1; as many as can be started, std::system_error when none can).
  CWorkAhead(size_t jobs, Task task, unsigned threads, Limits limits);
  ~CWorkAhead();
  CWorkAhead(const CWorkAhead&) = delete;
  CWorkAhead& operator=(const CWorkAhead&) = delete;

  size_t size() const { return slots_.size(); }

  // Job k's outcome: waits for it, calling `progress` (when set) on this thread with each
  // position the job reports, in order, as they come. What `progress` raises passes through
  // (the job stays unfinished for this thread). While nothing comes, this thread's work step
  // (WorkStep) runs every few tens of milliseconds: the build's window paints and hears Esc, and
  // what the step raises passes through as well. Then `result`, or in `error` what the job raised.
  // False when job k was passed already.
  bool Take(size_t k, CompressProgress progress, void* user, std::unique_ptr<Result>& result,
            std::exception_ptr& error);
  // The build is past jobs 0..k: their results go and the workers move on.
  void Pass(size_t k);
  // Stops the workers (each at its next reported position or work step) and waits for them;
  // every kept result goes.
  void Stop();
  // Called by a job with its progress context: raises what ends the job when the build stops or
  // has passed it, as reporting a position does, but reports nothing.
  static void KeepGoing(void* context);

  // Worker threads the machine offers (at least 1).
  static unsigned DefaultThreads();
  // Workers waiting while no job may start (0 while one may: a worker is on its way to it).
  size_t IdleWorkers();

 private:
  struct Slot {
    enum State { kWaiting, kRunning, kDone, kPassed } state = kWaiting;
    bool light = false;
    bool early = false;  // running, started ahead of its turn
    std::vector<uint64_t> positions;
    size_t replayed = 0;
    std::unique_ptr<Result> result;
    std::exception_ptr error;
  };
  struct StopWork {};
  // Jobs of at most this many bytes are handed over up to kBatchJobs at a time.
  static constexpr uint64_t kBatchJobBytes = 16384;
  static constexpr size_t kBatchJobs = 32;

  void Work();
  // Runs job k and keeps its result (a job of a batch with its positions); false when the pool stops.
  bool RunJob(size_t k, bool batched);
  static void OnWorkerProgress(uint64_t position, void* slot);
  bool Weighed() const { return !weights_.empty(); }
  bool Sized() const { return !sizes_.empty(); }
  // Jobs before this one are inside the window.
  size_t WindowEnd() const { return passed_ + window_ + light_; }
  bool FitsBudget(size_t k) const { return Weighed() && held_ + weights_[k] <= budget_; }
  // Room for job k by the window or the budget.
  bool RoomFor(size_t k) const;
  // The job a free worker starts next (SIZE_MAX: none now); `early` says it starts ahead of its turn.
  size_t Pick(bool* early = nullptr);
  // The largest job waiting, when it should start ahead of its turn (else SIZE_MAX).
  size_t EarlyPick();

  Task task_;
  size_t window_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable changed_;  // workers wait here for room in the window or the stop
  std::condition_variable taking_;   // the build's thread waits here for the job it takes
  size_t waiting_ = SIZE_MAX;        // the job the build's thread waits on
  size_t next_ = 0;                  // the first job not started; later ones may have been, the largest first
  size_t passed_ = 0;                // jobs before this one are passed
  size_t light_ = 0;                 // jobs from passed_ on done with a light result
  std::vector<uint64_t> weights_;
  std::vector<uint64_t> sizes_;
  uint64_t budget_ = 0;
  uint64_t held_ = 0;  // weights of the jobs from passed_ to next_ that run or keep a result
  bool stop_ = false;
  size_t idle_ = 0;
  unsigned threads_ = 1;        // workers started
  std::vector<size_t> bySize_;  // jobs, the largest first (with sizes)
  size_t largest_ = 0;          // bySize_ before this one holds no job waiting
  uint64_t unstarted_ = 0;      // sizes of the jobs waiting
  size_t early_ = 0;            // jobs running that started ahead of their turn
  std::vector<std::thread> workers_;
};

// Bytes of references the workers' delta encoders may hold at once (each holds its reference, up
// to CDeltaEncoder::kWholeReferenceLimit, with an index): the memory of the encodes stays bounded
// however many cores there are.
class CReferenceBudget {
 public:
  explicit CReferenceBudget(uint64_t bytes) : available_(bytes), total_(bytes) {}
  // Waits until `bytes` (at most the whole budget) are free and holds them until Release.
  uint64_t Acquire(uint64_t bytes) {
    bytes = std::min(bytes, total_);
    std::unique_lock<std::mutex> lock(mutex_);
    freed_.wait(lock, [&] { return available_ >= bytes; });
    available_ -= bytes;
    return bytes;
  }
  void Release(uint64_t bytes) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      available_ += bytes;
    }
    freed_.notify_all();
  }
  // Holds `bytes` of a budget (of none: nothing) while it lives.
  class Hold {
   public:
    Hold(CReferenceBudget* budget, uint64_t bytes) : budget_(budget), bytes_(budget ? budget->Acquire(bytes) : 0) {}
    ~Hold() {
      if (budget_) budget_->Release(bytes_);
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    CReferenceBudget* budget_;
    uint64_t bytes_;
  };

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  uint64_t available_;
  const uint64_t total_;
};
constexpr uint64_t kWorkerReferenceBudget = uint64_t{128} << 20;

// Called with a job's source path once its pass has read and compressed the file, on the thread
// that did (tests rewrite the file there). Returns the previous one.
using WorkerReadHookFn = std::function<void(const std::string& path)>;
const WorkerReadHookFn& WorkerReadHook();
WorkerReadHookFn SetWorkerReadHook(WorkerReadHookFn hook);
using ScopedWorkerReadHook = ScopedSeam<&SetWorkerReadHook>;

// Compression of whole files ahead of a build (CompressBestKept), each result a tagged stream.
class CCompressPool {
 public:
  // Another form of a job's file (a delta), made on the worker before the compression.
  struct RivalForm {
    std::unique_ptr<CSpillFile> stream;
    SourceRead source;     // the file as the rival read it
    SourceRead reference;  // what the rival was made against, as read
  };
  struct Job {
    // Asked on the worker before compressing: true when the result will not be wanted (the job
    // then compresses nothing and Take gives false). A long look calls `keepGoing` now and then:
    // it raises what ends the job when the build stops or has passed it.
    using Unneeded = std::function<bool(const std::function<void()>& keepGoing)>;
    // Made on the worker first, after the unneeded test: another form of the file, which the
    // build stores unless the compressed one is smaller. The compression then stops as soon as its
    // output reaches the rival's size (Take gives kCompressStopped). `report` takes positions from
    // 0 to half the file's size (the compression's follow, each counted half) and raises what ends
    // the job, as `keepGoing` does. A null stream: nothing bounds the compression.
    using Rival = std::function<RivalForm(const std::function<void(uint64_t)>& report)>;

    Job(std::string p, bool f = false, Unneeded u = {}, uint64_t s = 0)
        : path(std::move(p)), fast(f), unneeded(std::move(u)), size(s) {}
    std::string path;
    bool fast = false;
    Unneeded unneeded;
    uint64_t size = 0;  // the file's size, as measured when the job was made
    Rival rival;
  };

  // `threads` workers (at least 1); at most `window` passes are compressed or kept at once, or more
  // while what they keep in memory (each at most `memoryBound`) adds up to `window` times that. A
  // file of `splitFrom` bytes or more (not fast, without an unneeded test) has its zlib and bzip2
  // passes run as two jobs, so that a large file does not hold the others up (not with a rival).
  CCompressPool(std::vector<Job> jobs, unsigned threads, size_t window, size_t memoryBound = kSpillMemoryBound,
                uint64_t splitFrom = kSplitPassesFrom);

  static constexpr uint64_t kSplitPassesFrom = uint64_t{2} << 20;

  const Job& job(size_t k) const { return jobs_[k]; }
  size_t size() const { return jobs_.size(); }

  // What a job gave the build.
  struct Outcome {
    int rc = kCompressOk;
    std::unique_ptr<CSpillFile> stream;  // the tagged stream when rc is kCompressOk
    SourceRead read;                     // what the kept pass read of the file
    RivalForm rival;
  };
  // Job k's outcome, as CWorkAhead::Take; a job that raised gives kCompressDataError, except a
  // cancel (CUserException), which passes on to the caller. False also when the job found itself
  // unneeded. What made a read or write error is this thread's LastCompressFileFailure then. The
  // checksum and length in `read` are those of the very bytes compressed; with split passes that
  // read different bytes the read is not steady.
  bool Take(size_t k, CompressProgress progress, void* user, Outcome& outcome);
  void Pass(size_t k) {
    if (!jobs_.empty()) work_.Pass(LastPart(k));
  }
  // A job's work done on the calling thread (without the unneeded test), reporting the positions a
  // worker reports for it: its outcome as Take gives it, and its code.
  static int RunHere(const Job& job, CompressProgress progress, void* user, Outcome& outcome);
  void Stop() { work_.Stop(); }

  static unsigned DefaultThreads() { return CWorkAhead::DefaultThreads(); }

 private:
  struct Compressed : CWorkAhead::Result {
    bool Light() const override { return skipped; }
    bool skipped = false;
    CompressFileFailure failure;  // behind a read or write error
    Outcome outcome;
  };

  // What one work-ahead job does for its file.
  enum Method : uint8_t { kBoth, kZlibPass, kBzip2Pass };
  struct Part {
    size_t job;
    Method pass;
  };

  static std::vector<Part> Parts(const std::vector<Job>& jobs, uint64_t splitFrom);
  std::vector<uint64_t> Weights() const;
  std::vector<uint64_t> Sizes() const;
  // The last work-ahead job of file k (of every file from the last on).
  size_t LastPart(size_t k) const { return first_[std::min(k, jobs_.size() - 1) + 1] - 1; }
  std::unique_ptr<CWorkAhead::Result> Run(size_t part, CompressProgress progress, void* context);
  // The rival, then the pass or passes, of one job.
  static void Compress(const Job& job, Method pass, CompressProgress progress, void* context, size_t memoryBound,
                       Compressed& r);
  // Takes work-ahead job `part`: false when passed or stopped; a job that raised gives kCompressDataError.
  bool TakePart(size_t part, CompressProgress progress, void* user, Compressed& taken);

  std::vector<Job> jobs_;
  size_t memoryBound_;
  std::vector<Part> parts_;    // in the build's order; a split file's zlib pass comes first
  std::vector<size_t> first_;  // each file's first part, then the count of parts
  CWorkAhead work_;            // last: its workers read the jobs
};

}  // namespace kyp
