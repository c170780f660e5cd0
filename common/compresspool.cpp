#include "common/compresspool.h"

#include <algorithm>

#include "platform/exceptions.h"

namespace kyp {

namespace {

// A worker's progress callback: the pool and the slot it reports to.
struct WorkerContext {
  std::mutex* mutex;
  std::condition_variable* changed;
  std::vector<uint64_t>* positions;
  const bool* stop;
  const size_t* passed;
  size_t job;
};

// A job the build has passed while it ran: its worker leaves it.
struct Abandon {};

}  // namespace

CWorkAhead::CWorkAhead(size_t jobs, Task task, unsigned threads, size_t window)
    : task_(std::move(task)), window_(std::max<size_t>(window, 1)), slots_(jobs) {
  threads = std::max(threads, 1u);
  workers_.reserve(threads);
  for (unsigned t = 0; t < threads; ++t) workers_.emplace_back([this] { Work(); });
}

CWorkAhead::~CWorkAhead() { Stop(); }

unsigned CWorkAhead::DefaultThreads() { return std::max(std::thread::hardware_concurrency(), 1u); }

void CWorkAhead::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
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
  {
    std::lock_guard<std::mutex> lock(*c->mutex);
    if (*c->stop) throw StopWork{};
    if (c->job < *c->passed) throw Abandon{};
    c->positions->push_back(position);
  }
  c->changed->notify_all();
}

void CWorkAhead::KeepGoing(void* context) {
  auto* c = static_cast<WorkerContext*>(context);
  std::lock_guard<std::mutex> lock(*c->mutex);
  if (*c->stop) throw StopWork{};
  if (c->job < *c->passed) throw Abandon{};
}

void CWorkAhead::Work() {
  for (;;) {
    size_t k = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || (next_ < slots_.size() && next_ < passed_ + window_ + light_); });
      if (stop_) return;
      k = next_++;
      if (slots_[k].state == Slot::kPassed) continue;
      slots_[k].state = Slot::kRunning;
    }
    Slot& slot = slots_[k];
    WorkerContext context{&mutex_, &changed_, &slot.positions, &stop_, &passed_, k};
    std::unique_ptr<Result> result;
    std::exception_ptr error;
    try {
      result = task_(k, &CWorkAhead::OnWorkerProgress, &context);
    } catch (const StopWork&) {
      return;
    } catch (const Abandon&) {
    } catch (...) {
      error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (k < passed_) {
        slot.state = Slot::kPassed;
        slot.positions = {};
      } else {
        slot.light = !error && result && result->Light();
        light_ += slot.light;
        slot.result = std::move(result);
        slot.error = error;
        slot.state = Slot::kDone;
      }
    }
    // A result dropped goes outside the lock (its scratch files are removed).
    result.reset();
    error = nullptr;
    changed_.notify_all();
  }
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
    changed_.wait(lock, [&] { return stop_ || slot.state == Slot::kDone || slot.replayed < slot.positions.size(); });
  }
  result = std::move(slot.result);
  error = slot.error;
  slot.error = nullptr;
  slot.state = Slot::kPassed;
  return true;
}

void CWorkAhead::Pass(size_t k) {
  std::vector<std::unique_ptr<Result>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t end = std::min(k + 1, slots_.size());
    for (size_t j = passed_; j < end; ++j) {
      Slot& slot = slots_[j];
      light_ -= slot.light;
      slot.light = false;
      // A running job finishes and is then dropped by its worker's next look.
      dropped.push_back(std::move(slot.result));
      slot.error = nullptr;
      slot.positions = {};
      slot.state = slot.state == Slot::kRunning ? Slot::kRunning : Slot::kPassed;
    }
    passed_ = std::max(passed_, end);
  }
  changed_.notify_all();
}

// ---------------------------------------------------------------------------------------------

CCompressPool::CCompressPool(std::vector<Job> jobs, unsigned threads, size_t window, size_t memoryBound)
    : jobs_(std::move(jobs)),
      memoryBound_(memoryBound),
      work_(
          jobs_.size(),
          [this](size_t k, CompressProgress progress, void* context) {
            auto r = std::make_unique<Compressed>();
            CFile source;
            if (jobs_[k].unneeded && jobs_[k].unneeded([context] { CWorkAhead::KeepGoing(context); })) {
              r->skipped = true;
            } else if (int err = 0; !source.Open(jobs_[k].path, CFile::modeRead | CFile::shareDenyNone, &err)) {
              r->rc = kCompressReadError;
              r->failure = {CFileException::CauseFromErrno(err), err};
            } else {
              r->rc = CompressBestKept(r->stream, source, kWholeInput, progress, context, jobs_[k].fast, memoryBound_);
              if (r->rc == kCompressReadError || r->rc == kCompressWriteError) r->failure = LastCompressFileFailure();
            }
            return std::unique_ptr<CWorkAhead::Result>(std::move(r));
          },
          threads, window) {}

bool CCompressPool::Take(size_t k, CompressProgress progress, void* user, int& rc,
                         std::unique_ptr<CSpillFile>& result) {
  std::unique_ptr<CWorkAhead::Result> taken;
  std::exception_ptr error;
  if (!work_.Take(k, progress, user, taken, error)) return false;
  auto* compressed = static_cast<Compressed*>(taken.get());
  if (!error && compressed && compressed->skipped) return false;
  if (error || !compressed) {
    rc = kCompressDataError;
    result.reset();
  } else {
    rc = compressed->rc;
    SetLastCompressFileFailure(compressed->failure);
    result = std::move(compressed->stream);
  }
  return true;
}

}  // namespace kyp
