#include "common/compresspool.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "common/threads.h"
#include "common/workstep.h"
#include "platform/exceptions.h"

namespace kyp {

namespace {

// A worker's progress callback: the pool and the slot it reports to.
struct WorkerContext {
  std::mutex* mutex;
  std::condition_variable* taking;
  std::vector<uint64_t>* positions;
  const bool* stop;
  const size_t* passed;
  const size_t* waiting;
  size_t job;
  // A job of a batch keeps its positions to itself and hands them over with its result.
  bool kept = false;
};

// A job the build has passed while it ran: its worker leaves it.
struct Abandon {};

// The build's thread, waiting for a job that reports nothing for this long, lets the window run
// (its work-step check) and waits again: it paints and hears Esc however long the job takes.
constexpr std::chrono::milliseconds kTakerStepPeriod{20};

// Progress positions counted half, after a base.
struct HalfProgress {
  CompressProgress progress;
  void* context;
  uint64_t base;
};
void ReportHalf(uint64_t position, void* half) {
  const auto* h = static_cast<HalfProgress*>(half);
  h->progress(h->base + position / 2, h->context);
}

}  // namespace

CWorkAhead::CWorkAhead(size_t jobs, Task task, unsigned threads, Limits limits)
    : task_(std::move(task)),
      window_(std::max<size_t>(limits.window, 1)),
      slots_(jobs),
      weights_(std::move(limits.weights)),
      sizes_(std::move(limits.sizes)),
      budget_(limits.budget) {
  weights_.resize(Weighed() ? jobs : 0);
  sizes_.resize(Sized() ? jobs : 0);
  if (Sized()) {
    bySize_.resize(jobs);
    for (size_t k = 0; k < jobs; ++k) bySize_[k] = k;
    std::stable_sort(bySize_.begin(), bySize_.end(), [this](size_t a, size_t b) { return sizes_[a] > sizes_[b]; });
    for (const uint64_t size : sizes_) unstarted_ += size;
  }
  threads_ = std::max(threads, 1u);
  workers_.reserve(threads_);
  for (unsigned t = 0; t < threads_; ++t) {
    std::thread worker;
    if (!StartThread(worker, [this] { Work(); })) break;
    workers_.push_back(std::move(worker));
  }
  // Fewer workers than asked still serve; none cannot.
  if (workers_.empty()) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  std::lock_guard<std::mutex> lock(mutex_);
  threads_ = static_cast<unsigned>(workers_.size());
}

CWorkAhead::~CWorkAhead() { Stop(); }

size_t CWorkAhead::IdleWorkers() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A worker woken for a job it has not picked yet is not idle.
  return Pick() == SIZE_MAX ? idle_ : 0;
}

unsigned CWorkAhead::DefaultThreads() { return std::max(std::thread::hardware_concurrency(), 1u); }

void CWorkAhead::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  taking_.notify_all();
  for (std::thread& t : workers_)
    if (t.joinable()) t.join();
  workers_.clear();
  for (Slot& slot : slots_) {
    slot.result.reset();
    slot.error = nullptr;
  }
}

void CWorkAhead::OnWorkerProgress(uint64_t position, void* context) {
  auto* c = static_cast<WorkerContext*>(context);
  if (c->kept) {
    c->positions->push_back(position);
    return;
  }
  bool awaited = false;
  {
    std::lock_guard<std::mutex> lock(*c->mutex);
    if (*c->stop) throw StopWork{};
    if (c->job < *c->passed) throw Abandon{};
    c->positions->push_back(position);
    awaited = *c->waiting == c->job;
  }
  // Only the build's thread, and only while it waits on this job, wants to hear of it.
  if (awaited) c->taking->notify_one();
}

void CWorkAhead::KeepGoing(void* context) {
  auto* c = static_cast<WorkerContext*>(context);
  std::lock_guard<std::mutex> lock(*c->mutex);
  if (*c->stop) throw StopWork{};
  if (c->job < *c->passed) throw Abandon{};
}

bool CWorkAhead::RoomFor(size_t k) const {
  if (k >= slots_.size()) return false;
  return k < WindowEnd() || FitsBudget(k);
}

size_t CWorkAhead::EarlyPick() {
  if (!Weighed() || !Sized() || early_ + 1 >= threads_) return SIZE_MAX;
  while (largest_ < bySize_.size() && slots_[bySize_[largest_]].state != Slot::kWaiting) ++largest_;
  if (largest_ == bySize_.size()) return SIZE_MAX;
  const size_t k = bySize_[largest_];
  // Inside the window the largest starts first anyway; beyond it only what the budget holds.
  if (k < WindowEnd() || !FitsBudget(k)) return SIZE_MAX;
  // A job of size s started while the work not started yet is W runs about as long as the other
  // workers take for the rest, (W - s) / (threads - 1), when W is about s x threads; from then on it
  // would finish last. It starts while W is up to twice that: sizes count bytes, not time, and
  // passes differ in speed.
  const uint64_t size = sizes_[k];
  if (size <= kBatchJobBytes || unstarted_ > 2 * size * threads_) return SIZE_MAX;
  return k;
}

size_t CWorkAhead::Pick(bool* early) {
  while (next_ < slots_.size() && slots_[next_].state != Slot::kWaiting) ++next_;
  // The rules in order (see Limits): early start, window or budget, largest first.
  if (const size_t k = EarlyPick(); k != SIZE_MAX) {
    if (early) *early = true;
    return k;
  }
  if (early) *early = false;
  if (!RoomFor(next_)) return SIZE_MAX;
  size_t best = next_;
  // Every job inside the count window may start; beyond it only the first, by its weight.
  const size_t end = std::min(slots_.size(), WindowEnd());
  if (Sized())
    for (size_t k = next_ + 1; k < end; ++k)
      if (slots_[k].state == Slot::kWaiting && sizes_[k] > sizes_[best]) best = k;
  return best;
}

void CWorkAhead::Work() {
  std::vector<size_t> batch;
  for (;;) {
    batch.clear();
    {
      std::unique_lock<std::mutex> lock(mutex_);
      size_t k = 0;
      bool early = false;
      ++idle_;
      changed_.wait(lock, [&] { return stop_ || (k = Pick(&early)) != SIZE_MAX; });
      --idle_;
      if (stop_) return;
      slots_[k].early = early;
      early_ += early;
      // Tiny jobs are handed over in batches (the last rule): one pick for many that cost less than
      // the pick.
      for (;;) {
        slots_[k].state = Slot::kRunning;
        if (Sized()) unstarted_ -= sizes_[k];
        if (Weighed()) held_ += weights_[k];
        batch.push_back(k);
        const size_t j = k + 1;
        if (!Sized() || sizes_[k] > kBatchJobBytes || batch.size() == kBatchJobs || j >= slots_.size() ||
            slots_[j].state != Slot::kWaiting || sizes_[j] > kBatchJobBytes || !RoomFor(j))
          break;
        k = j;
      }
    }
    for (const size_t k : batch)
      if (!RunJob(k, batch.size() > 1)) return;
  }
}

bool CWorkAhead::RunJob(size_t k, bool batched) {
  Slot& slot = slots_[k];
  std::vector<uint64_t> kept;
  WorkerContext context{&mutex_, &taking_, batched ? &kept : &slot.positions, &stop_, &passed_, &waiting_, k, batched};
  std::unique_ptr<Result> result;
  std::exception_ptr error;
  try {
    // Between its steps the job looks at the stop and at the build's pass, as a report does.
    const ScopedWorkStepCheck check([&context] { KeepGoing(&context); });
    result = task_(k, &CWorkAhead::OnWorkerProgress, &context);
  } catch (const StopWork&) {
    return false;
  } catch (const Abandon&) {
  } catch (...) {
    error = std::current_exception();
  }
  bool awaited = false, roomMade = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    early_ -= slot.early;
    slot.early = false;
    if (k < passed_) {
      slot.state = Slot::kPassed;
      slot.positions = {};
    } else {
      slot.light = !error && result && result->Light();
      light_ += slot.light;
      roomMade = slot.light && idle_ > 0;
      if (slot.light && Weighed()) held_ -= weights_[k];
      slot.result = std::move(result);
      slot.error = error;
      if (batched) slot.positions = std::move(kept);
      slot.state = Slot::kDone;
      awaited = waiting_ == k;
    }
  }
  // A result dropped goes outside the lock (its scratch files are removed).
  result.reset();
  error = nullptr;
  // Only the build's thread, and only while it waits on this job, is woken.
  if (awaited) taking_.notify_one();
  if (roomMade) changed_.notify_one();
  return true;
}

bool CWorkAhead::Take(size_t k, CompressProgress progress, void* user, std::unique_ptr<Result>& result,
                      std::exception_ptr& error) {
  if (k >= slots_.size()) return false;
  Slot& slot = slots_[k];
  std::unique_lock<std::mutex> lock(mutex_);
  if (stop_ || slot.state == Slot::kPassed || k < passed_) return false;
  // Jobs before this one are not wanted any more: the window moves up to it.
  if (k > passed_) {
    lock.unlock();
    Pass(k - 1);
    lock.lock();
  }
  for (;;) {
    // Positions reported so far, replayed outside the lock: the callback pumps and may raise.
    while (slot.replayed < slot.positions.size()) {
      const uint64_t position = slot.positions[slot.replayed++];
      if (progress) {
        lock.unlock();
        progress(position, user);
        lock.lock();
      }
    }
    if (slot.state == Slot::kDone) break;
    if (stop_) return false;
    waiting_ = k;
    const bool moved = taking_.wait_for(lock, kTakerStepPeriod, [&] {
      return stop_ || slot.state == Slot::kDone || slot.replayed < slot.positions.size();
    });
    waiting_ = SIZE_MAX;
    if (!moved) {
      // Outside the lock: the check pumps and may raise (a stop asked for).
      lock.unlock();
      WorkStep();
      lock.lock();
    }
  }
  result = std::move(slot.result);
  error = slot.error;
  slot.error = nullptr;
  slot.state = Slot::kPassed;
  if (Weighed() && !slot.light) held_ -= weights_[k];
  return true;
}

void CWorkAhead::Pass(size_t k) {
  std::vector<std::unique_ptr<Result>> dropped;
  size_t wake = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t end = std::min(k + 1, slots_.size());
    for (size_t j = passed_; j < end; ++j) {
      Slot& slot = slots_[j];
      // Taken jobs and light results gave their weight back already; jobs not started never took it.
      if (Weighed() && !slot.light && (slot.state == Slot::kRunning || slot.state == Slot::kDone)) held_ -= weights_[j];
      light_ -= slot.light;
      slot.light = false;
      // A running job finishes and is then dropped by its worker's next look.
      dropped.push_back(std::move(slot.result));
      slot.error = nullptr;
      slot.positions = {};
      if (slot.state == Slot::kWaiting && Sized()) unstarted_ -= sizes_[j];
      slot.state = slot.state == Slot::kRunning ? Slot::kRunning : Slot::kPassed;
    }
    const size_t moved = end > passed_ ? end - passed_ : 0;
    passed_ = std::max(passed_, end);
    // Each job passed lets one more into the window: as many idle workers wake, no more, and only
    // when the build comes near the jobs not started, a batch of them fits in what is free or a
    // large job may start ahead of its turn.
    if (moved > 0 && idle_ > 0) {
      while (next_ < slots_.size() && slots_[next_].state != Slot::kWaiting) ++next_;
      const bool near = next_ < WindowEnd();
      const bool batchFits = next_ < slots_.size() && Weighed() && held_ + kBatchJobs * weights_[next_] <= budget_;
      if (near || batchFits || EarlyPick() != SIZE_MAX) wake = std::min(idle_, moved);
    }
  }
  for (size_t w = 0; w < wake; ++w) changed_.notify_one();
}

// ---------------------------------------------------------------------------------------------

CCompressPool::CCompressPool(std::vector<Job> jobs, unsigned threads, size_t window, size_t memoryBound,
                             uint64_t splitFrom)
    : jobs_(std::move(jobs)),
      memoryBound_(memoryBound),
      parts_(Parts(jobs_, splitFrom)),
      work_(parts_.size(),
            [this](size_t part, CompressProgress progress, void* context) { return Run(part, progress, context); },
            threads,
            {.window = window,
             .weights = Weights(),
             .budget = static_cast<uint64_t>(window) * memoryBound,
             .sizes = Sizes()}) {
  first_.reserve(jobs_.size() + 1);
  for (size_t part = 0; part < parts_.size(); ++part)
    if (part == 0 || parts_[part].job != parts_[part - 1].job) first_.push_back(part);
  first_.push_back(parts_.size());
}

std::vector<CCompressPool::Part> CCompressPool::Parts(const std::vector<Job>& jobs, uint64_t splitFrom) {
  std::vector<Part> parts;
  parts.reserve(jobs.size());
  for (size_t k = 0; k < jobs.size(); ++k) {
    if (!jobs[k].fast && !jobs[k].unneeded && !jobs[k].rival && jobs[k].size >= splitFrom) {
      parts.push_back({k, kZlibPass});
      parts.push_back({k, kBzip2Pass});
    } else {
      parts.push_back({k, kBoth});
    }
  }
  return parts;
}

std::vector<uint64_t> CCompressPool::Weights() const {
  // What a kept result holds in memory at most, and a little for the job itself.
  std::vector<uint64_t> weights;
  weights.reserve(parts_.size());
  for (const Part& part : parts_) {
    const Job& job = jobs_[part.job];
    weights.push_back((job.rival ? 2 : 1) * std::min<uint64_t>(job.size, memoryBound_) + 4096);
  }
  return weights;
}

std::vector<uint64_t> CCompressPool::Sizes() const {
  std::vector<uint64_t> sizes;
  sizes.reserve(parts_.size());
  for (const Part& part : parts_) sizes.push_back(jobs_[part.job].size);
  return sizes;
}

std::unique_ptr<CWorkAhead::Result> CCompressPool::Run(size_t part, CompressProgress progress, void* context) {
  const Job& job = jobs_[parts_[part].job];
  auto r = std::make_unique<Compressed>();
  if (job.unneeded && job.unneeded([context] { CWorkAhead::KeepGoing(context); })) r->skipped = true;
  else Compress(job, parts_[part].pass, progress, context, memoryBound_, *r);
  return r;
}

void CCompressPool::Compress(const Job& job, Method pass, CompressProgress progress, void* context, size_t memoryBound,
                             Compressed& r) {
  Outcome& o = r.outcome;
  HalfProgress half{progress, context, job.size / 2};
  uint64_t stopAt = 0;
  if (job.rival) {
    o.rival = job.rival([&half](uint64_t position) {
      if (half.progress) half.progress(std::min(position, half.base), half.context);
    });
    if (o.rival.stream) stopAt = o.rival.stream->GetLength();
    if (progress) {
      progress = &ReportHalf;
      context = &half;
    }
  }
  CSourceInput source;
  if (int err = 0; !source.OpenSource(job.path, &err)) {
    o.rc = kCompressReadError;
    r.failure = {CFileException::CauseFromErrno(err), err};
    SetLastCompressFileFailure(r.failure);
    return;
  }
  uint64_t read = 0;
  o.rc = pass == kBoth
             ? CompressBestKept(o.stream, source, kWholeInput, progress, context, job.fast, memoryBound, &read, stopAt)
             : CompressBestPass(pass == kZlibPass ? kTagZlib : kTagBzip2, o.stream, source, kWholeInput, progress,
                                context, memoryBound, &read);
  if (o.rc == kCompressReadError || o.rc == kCompressWriteError) r.failure = LastCompressFileFailure();
  o.read = source.Finish();
  // The pass kept read what the checksum covers, or the file changed under it.
  if (o.rc == kCompressOk && read != o.read.length) o.read.steady = false;
  if (WorkerReadHook()) WorkerReadHook()(job.path);
}

int CCompressPool::RunHere(const Job& job, CompressProgress progress, void* user, Outcome& outcome) {
  Compressed r;
  Compress(job, kBoth, progress, user, kSpillMemoryBound, r);
  outcome = std::move(r.outcome);
  if (outcome.rc != kCompressOk) outcome.stream.reset();
  return outcome.rc;
}

bool CCompressPool::TakePart(size_t part, CompressProgress progress, void* user, Compressed& taken) {
  std::unique_ptr<CWorkAhead::Result> result;
  std::exception_ptr error;
  if (!work_.Take(part, progress, user, result, error)) return false;
  // A cancel raised on the worker (a termination signal during a long read) is the build's cancel.
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const CUserException&) {
      throw;
    } catch (...) {
    }
  }
  auto* compressed = static_cast<Compressed*>(result.get());
  if (error || !compressed) {
    taken.outcome.rc = kCompressDataError;
  } else {
    taken.skipped = compressed->skipped;
    taken.failure = compressed->failure;
    taken.outcome = std::move(compressed->outcome);
  }
  return true;
}

bool CCompressPool::Take(size_t k, CompressProgress progress, void* user, Outcome& outcome) {
  outcome = Outcome{};
  if (k >= jobs_.size()) return false;
  const size_t part = first_[k];
  Compressed taken;
  if (!TakePart(part, progress, user, taken) || taken.skipped) return false;
  Outcome& o = taken.outcome;
  if (parts_[part].pass == kZlibPass) {
    // The bzip2 pass follows, its positions after the zlib pass's, as on one thread.
    Compressed bzip;
    if (!TakePart(part + 1, progress, user, bzip)) return false;
    Outcome& b = bzip.outcome;
    const CompressFileFailure failure = b.rc == kCompressOk ? taken.failure : bzip.failure;
    std::unique_ptr<CSpillFile> chosen;
    const CSpillFile* zlib = o.stream.get();
    const bool sameBytes = o.read.SameBytes(b.read);
    o.rc = CompressBestChoose(o.rc, o.stream, b.rc, b.stream, chosen);
    if (chosen && chosen.get() != zlib) o.read = b.read;
    // Two opens that read different bytes: the file changed between them.
    if (!sameBytes) o.read.steady = false;
    o.stream = std::move(chosen);
    taken.failure = failure;
  }
  SetLastCompressFileFailure(taken.failure);
  if (o.rc != kCompressOk) o.stream.reset();
  outcome = std::move(o);
  return true;
}

namespace {
WorkerReadHookFn& HookSlot() {
  static WorkerReadHookFn hook;
  return hook;
}
}  // namespace

const WorkerReadHookFn& WorkerReadHook() { return HookSlot(); }
WorkerReadHookFn SetWorkerReadHook(WorkerReadHookFn hook) { return std::exchange(HookSlot(), std::move(hook)); }

}  // namespace kyp
