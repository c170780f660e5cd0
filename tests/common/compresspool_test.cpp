#include "common/compresspool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/workstep.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/tempfiles.h"
#include "testutil.h"
#include "watchdog.h"

namespace kyp {
namespace {

std::vector<uint8_t> Bytes(size_t n, unsigned seed, bool text) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> b(n);
  for (auto& c : b) c = text ? static_cast<uint8_t>('a' + rng() % 6) : static_cast<uint8_t>(rng());
  return b;
}

// Records a position; a position reported is progress for the watchdog too.
void Record(uint64_t position, void* log) {
  static_cast<std::vector<uint64_t>*>(log)->push_back(position);
  kyptest::Watchdog::Progress();
}

// Take and RunHere with the outcome's code, stream and rival apart.
bool TakeJob(CCompressPool& pool, size_t k, CompressProgress progress, void* user, int& rc,
             std::unique_ptr<CSpillFile>& result, std::unique_ptr<CSpillFile>* rival = nullptr) {
  CCompressPool::Outcome o;
  if (!pool.Take(k, progress, user, o)) return false;
  rc = o.rc;
  result = std::move(o.stream);
  if (rival) *rival = std::move(o.rival.stream);
  return true;
}
int RunJobHere(const CCompressPool::Job& job, CompressProgress progress, void* user,
               std::unique_ptr<CSpillFile>& result, std::unique_ptr<CSpillFile>* rival) {
  CCompressPool::Outcome o;
  const int rc = CCompressPool::RunHere(job, progress, user, o);
  result = std::move(o.stream);
  *rival = std::move(o.rival.stream);
  return rc;
}

// A pool that deadlocks fails here within seconds.
class CompressPool : public ::testing::Test {
  kyptest::Watchdog watchdog_{std::chrono::seconds(60)};
};

size_t ScratchFiles() {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(TempFolder()))
    n += e.path().filename().string().rfind("cmp", 0) == 0;
  return n;
}

// Each job's result and progress are those of compressing the file on the calling thread, also
// when the two passes of the larger files run as two jobs.
TEST_F(CompressPool, ResultsAndProgressAreThoseOfOneThread) {
  for (const uint64_t splitFrom : {CCompressPool::kSplitPassesFrom, uint64_t{20000}}) {
    SCOPED_TRACE(splitFrom);
    kyptest::ScratchDir dir;
    std::vector<CCompressPool::Job> jobs;
    for (int k = 0; k < 12; ++k) {
      const std::string path = dir / ("f" + std::to_string(k));
      WriteWholeFile(path, Bytes(k == 5 ? 300000 : 1000 + 7000 * k, k, k % 2 == 0));
      jobs.push_back({path, k % 3 == 0, nullptr, std::filesystem::file_size(path)});
    }
    jobs.push_back({dir / "missing", false, nullptr, 30000});
    const size_t before = ScratchFiles();
    {
      CCompressPool pool(jobs, 3, 4, 20000, splitFrom);  // small bound: the larger results go to scratch files
      for (size_t k = 0; k < jobs.size(); ++k) {
        SCOPED_TRACE(k);
        std::vector<uint64_t> expectProgress, progress;
        CMemFile expect;
        int expectRc = kCompressReadError;
        CFile in;
        if (in.Open(jobs[k].path, CFile::modeRead))
          expectRc = CompressBest(expect, in, kWholeInput, Record, &expectProgress, jobs[k].fast);
        int rc = -1;
        std::unique_ptr<CSpillFile> result;
        ASSERT_TRUE(TakeJob(pool, k, Record, &progress, rc, result));
        EXPECT_EQ(rc, expectRc);
        EXPECT_EQ(progress, expectProgress);
        if (rc == kCompressOk) {
          CMemFile got;
          result->CopyTo(got);
          EXPECT_TRUE(got.data() == expect.data());
        }
        EXPECT_FALSE(TakeJob(pool, k, nullptr, nullptr, rc, result));  // taken once
        pool.Pass(k);
      }
    }
    EXPECT_EQ(ScratchFiles(), before);
  }
}

// Passed jobs are never taken; stopping while workers run ends them and removes every result.
TEST_F(CompressPool, PassAndStop) {
  kyptest::ScratchDir dir;
  std::vector<CCompressPool::Job> jobs;
  for (int k = 0; k < 8; ++k) {
    const std::string path = dir / ("f" + std::to_string(k));
    WriteWholeFile(path, Bytes(400000, k, false));
    jobs.push_back({path, false});
  }
  const size_t before = ScratchFiles();
  CCompressPool pool(jobs, 4, 8, 1000);
  pool.Pass(2);
  int rc = 0;
  std::unique_ptr<CSpillFile> result;
  EXPECT_FALSE(TakeJob(pool, 1, nullptr, nullptr, rc, result));
  ASSERT_TRUE(TakeJob(pool, 3, nullptr, nullptr, rc, result));
  EXPECT_EQ(rc, kCompressOk);
  result.reset();
  pool.Stop();
  EXPECT_EQ(ScratchFiles(), before);
}

// A job that finds itself unneeded compresses nothing and is not taken; one that is needed after
// all compresses as any other; a long look ends when the pool stops.
TEST_F(CompressPool, UnneededJobs) {
  kyptest::ScratchDir dir;
  const std::string path = dir / "f";
  WriteWholeFile(path, Bytes(200000, 1, true));
  std::atomic<bool> looking{false};
  std::vector<CCompressPool::Job> jobs = {
      {path, false, [](const std::function<void()>&) { return true; }},
      {path, false, [](const std::function<void()>&) { return false; }},
      {path, false,
       [&looking](const std::function<void()>& keepGoing) {
         looking = true;
         looking.notify_all();
         for (;;) {
           keepGoing();
           std::this_thread::sleep_for(std::chrono::milliseconds(1));
         }
         return false;
       }},
  };
  const size_t before = ScratchFiles();
  CCompressPool pool(jobs, 2, 3, 1000);
  int rc = -1;
  std::unique_ptr<CSpillFile> result;
  std::vector<uint64_t> progress;
  EXPECT_FALSE(TakeJob(pool, 0, Record, &progress, rc, result));
  EXPECT_TRUE(progress.empty());
  EXPECT_FALSE(result);
  ASSERT_TRUE(TakeJob(pool, 1, Record, &progress, rc, result));
  EXPECT_EQ(rc, kCompressOk);
  EXPECT_FALSE(progress.empty());
  result.reset();
  looking.wait(false);
  pool.Stop();  // returns: the look raised at its next keepGoing
  EXPECT_EQ(ScratchFiles(), before);
}

// A cancel raised on a worker (a termination signal during a long read) reaches the taker as a
// cancel; another failure of a job is a failed compression.
TEST_F(CompressPool, ACancelOnAWorkerIsTheTakersCancel) {
  kyptest::ScratchDir dir;
  const std::string path = dir / "f";
  WriteWholeFile(path, Bytes(1000, 1, true));
  std::vector<CCompressPool::Job> jobs = {
      {path, false, [](const std::function<void()>&) -> bool { throw CUserException(); }},
      {path, false, [](const std::function<void()>&) -> bool { throw std::runtime_error("broken"); }},
  };
  CCompressPool pool(jobs, 2, 2, 1000);
  int rc = -1;
  std::unique_ptr<CSpillFile> result;
  EXPECT_THROW(TakeJob(pool, 0, nullptr, nullptr, rc, result), CUserException);
  ASSERT_TRUE(TakeJob(pool, 1, nullptr, nullptr, rc, result));
  EXPECT_EQ(rc, kCompressDataError);
}

// Jobs done with nothing kept do not hold the window: the workers go on past them while an
// earlier result waits to be taken.
TEST_F(CompressPool, UnneededJobsLeaveTheWindowFree) {
  kyptest::ScratchDir dir;
  const std::string path = dir / "f";
  WriteWholeFile(path, Bytes(100000, 2, true));
  std::atomic<int> looked{0};
  auto look = [&looked](bool unneeded) {
    return [&looked, unneeded](const std::function<void()>&) {
      ++looked;
      return unneeded;
    };
  };
  std::vector<CCompressPool::Job> jobs = {{path}};
  for (int k = 0; k < 4; ++k) jobs.push_back({path, false, look(true)});
  jobs.push_back({path, false, look(false)});
  CCompressPool pool(jobs, 2, 2, 1000);  // two jobs at once: the first result and the last
  for (int wait = 0; wait < 5000 && looked < 5; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(looked, 5);
  int rc = -1;
  std::unique_ptr<CSpillFile> result;
  EXPECT_TRUE(TakeJob(pool, 0, nullptr, nullptr, rc, result));
  EXPECT_FALSE(TakeJob(pool, 3, nullptr, nullptr, rc, result));
  EXPECT_TRUE(TakeJob(pool, 5, nullptr, nullptr, rc, result));
  EXPECT_EQ(rc, kCompressOk);
}

// Small files are compressed far ahead of the build, past the count of files, while what they
// keep adds up to no more than the window's files of the largest size would; large ones are not.
TEST_F(CompressPool, SmallFilesRunAheadByBytes) {
  kyptest::ScratchDir dir;
  const std::string small = dir / "small", large = dir / "large";
  WriteWholeFile(small, Bytes(1000, 3, true));
  WriteWholeFile(large, Bytes(300000, 4, true));
  for (const bool smallFiles : {true, false}) {
    std::atomic<int> started{0};
    auto count = [&started](const std::function<void()>&) {
      ++started;
      return false;
    };
    std::vector<CCompressPool::Job> jobs;
    for (int k = 0; k < 40; ++k)
      jobs.push_back({smallFiles ? small : large, false, count, smallFiles ? 1000u : 300000u});
    // Two files at once, each kept in memory up to 200,000 bytes: 400,000 bytes ahead.
    CCompressPool pool(jobs, 4, 2, 200000);
    int rc = -1;
    std::unique_ptr<CSpillFile> result;
    if (smallFiles) {
      // 40 small files weigh less than that: all start before the first is taken.
      for (int wait = 0; wait < 5000 && started < 40; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      EXPECT_EQ(started, 40);
    }
    ASSERT_TRUE(TakeJob(pool, 0, nullptr, nullptr, rc, result));
    EXPECT_EQ(rc, kCompressOk);
    if (!smallFiles) {
      EXPECT_LE(started, 3);  // two ahead, and the one the build moved on to
    }
  }
}

// A worker starts the largest file waiting inside the window first; the others follow in order.
TEST_F(CompressPool, LargestFilesStartFirst) {
  kyptest::ScratchDir dir;
  const std::string path = dir / "f";
  WriteWholeFile(path, Bytes(1000, 5, true));
  std::mutex mutex;
  std::vector<size_t> started;
  std::vector<CCompressPool::Job> jobs;
  for (const uint64_t size : {1000, 1000, 50000, 1000, 500}) {
    auto record = [&mutex, &started, k = jobs.size()](const std::function<void()>&) {
      std::lock_guard<std::mutex> lock(mutex);
      started.push_back(k);
      return false;
    };
    jobs.push_back({path, false, record, size});
  }
  CCompressPool pool(jobs, 1, 4, 200000);
  for (size_t k = 0; k < jobs.size(); ++k) {
    int rc = -1;
    std::unique_ptr<CSpillFile> result;
    ASSERT_TRUE(TakeJob(pool, k, nullptr, nullptr, rc, result));
    EXPECT_EQ(rc, kCompressOk);
  }
  EXPECT_EQ(started, (std::vector<size_t>{2, 0, 1, 3, 4}));
}

// A job's rival is made first and handed back with the result. The compression stops as soon as
// its output reaches the rival's size, and is kept only when smaller (a tie goes to the rival).
// Done on the calling thread, a job gives what a worker gives, progress included.
TEST_F(CompressPool, ARivalBoundsTheCompression) {
  kyptest::ScratchDir dir;
  const std::string path = dir / "f";
  const uint64_t size = 3000000;
  WriteWholeFile(path, Bytes(size, 6, false));  // random bytes: both passes write before the end
  CMemFile expect;
  {
    CFile in;
    ASSERT_TRUE(in.Open(path, CFile::modeRead));
    ASSERT_EQ(CompressBest(expect, in, kWholeInput, nullptr, nullptr, false), kCompressOk);
  }
  const uint64_t whole = expect.GetLength();
  auto rival = [](uint64_t n) -> CCompressPool::Job::Rival {
    return [n](const std::function<void(uint64_t)>& report) -> CCompressPool::RivalForm {
      report(1000);
      if (n == 0) return {};
      auto r = std::make_unique<CSpillFile>();
      r->Write(std::vector<uint8_t>(n, 7).data(), n);
      return {std::move(r), {}, {}};
    };
  };
  const struct {
    uint64_t rival;  // 0: none made
    int rc;
  } cases[] = {{1000, kCompressStopped}, {whole, kCompressStopped}, {whole + 1, kCompressOk}, {0, kCompressOk}};
  std::vector<CCompressPool::Job> jobs;
  for (const auto& c : cases) {
    jobs.push_back({path, false, nullptr, size});
    jobs.back().rival = rival(c.rival);
  }
  CCompressPool pool(jobs, 2, 4, 20000);
  for (size_t k = 0; k < jobs.size(); ++k) {
    SCOPED_TRACE(k);
    std::vector<uint64_t> progress, hereProgress;
    int rc = -1;
    std::unique_ptr<CSpillFile> result, given, hereResult, hereGiven;
    ASSERT_TRUE(TakeJob(pool, k, Record, &progress, rc, result, &given));
    const int hereRc = RunJobHere(jobs[k], Record, &hereProgress, hereResult, &hereGiven);
    EXPECT_EQ(rc, cases[k].rc);
    EXPECT_EQ(hereRc, rc);
    EXPECT_EQ(hereProgress, progress);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 1000u);
    EXPECT_EQ(given ? given->GetLength() : 0, cases[k].rival);
    EXPECT_EQ(hereGiven ? hereGiven->GetLength() : 0, cases[k].rival);
    if (rc == kCompressOk) {
      CMemFile got, hereGot;
      result->CopyTo(got);
      hereResult->CopyTo(hereGot);
      EXPECT_TRUE(got.data() == expect.data());
      EXPECT_TRUE(hereGot.data() == expect.data());
    } else {
      EXPECT_FALSE(result);
      EXPECT_FALSE(hereResult);
    }
    if (k == 0) {
      // Stopped early: the second pass gave up after its first block, far from the input's end.
      EXPECT_LT(progress.back(), size * 9 / 10);
    }
  }
}

// A job large against the work not started yet starts before the build takes anything, however
// far beyond the window it lies, on every worker but one (which serves the jobs in turn); a job
// small against that work waits for its turn. (Every job is held up inside its task; each check
// waits until every worker runs a job or waits for room.)
TEST_F(CompressPool, LargeJobsStartAheadOfTheirTurn) {
  constexpr uint64_t kMB = 1 << 20;
  const struct {
    const char* what;
    std::vector<uint64_t> sizes;
    std::set<size_t> started;            // before the build takes anything
    std::vector<uint64_t> weights = {};  // none: 1 each
    uint64_t budget = 100;
  } cases[] = {
      {"two large jobs last", {kMB, kMB, kMB, kMB, 10 * kMB, 10 * kMB}, {0, 4, 5}},
      {"three large jobs: one worker is left for the jobs in turn", {kMB, kMB, 9 * kMB, 10 * kMB, 11 * kMB}, {0, 3, 4}},
      // 20 MB not started: a 2 MB job runs less than the others' share of it. The jobs in turn
      // run ahead by weight.
      {"a job small against the rest",
       {kMB, kMB, kMB, kMB, kMB, kMB, kMB, kMB, kMB, kMB, kMB, kMB, kMB, kMB, kMB, kMB, kMB, kMB, 2 * kMB},
       {0, 1, 2}},
      // The first large job holds 50 of the 60 the results may keep: the second does not fit
      // beside it and waits, and the jobs in turn take the worker it would have had.
      {"a large job beyond the memory budget",
       {kMB, kMB, kMB, kMB, 10 * kMB, 10 * kMB},
       {0, 1, 4},
       {1, 1, 1, 1, 50, 50},
       60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint64_t>& sizes = c.sizes;
    const unsigned threads = 3;
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::set<size_t> started;
    std::atomic<size_t> running{0};
    struct Done : CWorkAhead::Result {};
    CWorkAhead work(sizes.size(),
                    [&](size_t k, CompressProgress, void*) -> std::unique_ptr<CWorkAhead::Result> {
                      std::unique_lock lock(mutex);
                      started.insert(k);
                      ++running;
                      opened.wait(lock, [&] { return open; });
                      --running;
                      return std::make_unique<Done>();
                    },
                    threads,
                    {.window = 1,
                     .weights = c.weights.empty() ? std::vector<uint64_t>(sizes.size(), 1) : c.weights,
                     .budget = c.budget,
                     .sizes = sizes});
    while (running.load() + work.IdleWorkers() != threads) std::this_thread::yield();
    {
      std::lock_guard lock(mutex);
      EXPECT_EQ(started, c.started);
      open = true;
    }
    opened.notify_all();
    for (size_t k = 0; k < sizes.size(); ++k) {
      std::unique_ptr<CWorkAhead::Result> result;
      std::exception_ptr error;
      ASSERT_TRUE(work.Take(k, nullptr, nullptr, result, error));
      EXPECT_TRUE(result && !error);
      work.Pass(k);
    }
  }
}

// The workers run exactly `window` jobs ahead of the build: with every job held up inside its task
// and workers to spare, that many start, not one more, and each job the build passes lets exactly
// one more start. (Each check waits until every worker runs a job or waits for room.)
TEST_F(CompressPool, TheWindowHoldsExactlyItsJobs) {
  for (const size_t window : {size_t{1}, size_t{2}, size_t{3}}) {
    SCOPED_TRACE(window);
    const unsigned threads = static_cast<unsigned>(window) + 2;
    const size_t jobs = window + 3;
    std::mutex mutex;
    std::condition_variable opened;
    std::vector<bool> open(jobs, false);
    std::atomic<size_t> started{0}, running{0};
    struct Done : CWorkAhead::Result {};
    CWorkAhead work(jobs,
                    [&](size_t k, CompressProgress, void*) -> std::unique_ptr<CWorkAhead::Result> {
                      ++started;
                      ++running;
                      std::unique_lock lock(mutex);
                      opened.wait(lock, [&] { return open[k]; });
                      --running;
                      return std::make_unique<Done>();
                    },
                    threads, {.window = window});
    auto settle = [&] {
      while (running.load() + work.IdleWorkers() != threads) std::this_thread::yield();
    };
    settle();
    EXPECT_EQ(started.load(), window);
    for (size_t k = 0; k < jobs; ++k) {
      {
        std::lock_guard lock(mutex);
        open[k] = true;
      }
      opened.notify_all();
      std::unique_ptr<CWorkAhead::Result> result;
      std::exception_ptr error;
      ASSERT_TRUE(work.Take(k, nullptr, nullptr, result, error));
      work.Pass(k);
      settle();
      EXPECT_EQ(started.load(), std::min(jobs, window + k + 1)) << "after passing job " << k;
    }
  }
}

// A job over 16 KB is handed over on its own, never in a batch with tiny jobs before or after it:
// the build waiting on it sees its progress while it runs, and a stop ends it at its next report
// instead of waiting for its end. (A batched job keeps its positions until the whole batch is done
// and does not hear of the stop.)
TEST_F(CompressPool, AJobOverTheBatchSizeReportsAndStopsWhileItRuns) {
  constexpr uint64_t kTiny = 16384, kLarge = 16385;
  const std::vector<uint64_t> cases[] = {{kTiny, kTiny, kTiny, kLarge}, {kLarge, kTiny, kTiny, kTiny}};
  for (const std::vector<uint64_t>& sizes : cases) {
    const size_t large = static_cast<size_t>(std::find(sizes.begin(), sizes.end(), kLarge) - sizes.begin());
    SCOPED_TRACE(large);
    struct Watch {
      std::mutex mutex;
      std::condition_variable changed;
      bool seen = false;              // the build saw the large job's first position
      bool seenWhileRunning = false;  // ... while the job still ran
      bool endedByStop = false;
      bool firstStarted = false, go = false;  // the first tiny job holds until the build comes
    } watch;
    struct Done : CWorkAhead::Result {};
    // One worker and a window of one job; the jobs after it may run ahead by weight, so tiny jobs
    // next to the large one could be handed over with it.
    CWorkAhead work(
        sizes.size(),
        [&watch, large](size_t k, CompressProgress progress, void* context) -> std::unique_ptr<CWorkAhead::Result> {
          if (k != large) {
            if (k == 0) {
              std::unique_lock lock(watch.mutex);
              watch.firstStarted = true;
              watch.changed.notify_all();
              watch.changed.wait(lock, [&] { return watch.go; });
            }
            return std::make_unique<Done>();
          }
          // Failure bound only: a job whose reports nobody hears returns once it has passed.
          const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
          progress(1, context);
          {
            std::unique_lock lock(watch.mutex);
            watch.seenWhileRunning = watch.changed.wait_until(lock, bound, [&] { return watch.seen; });
          }
          try {
            for (uint64_t position = 2; std::chrono::steady_clock::now() < bound; ++position) {
              progress(position, context);
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
          } catch (...) {
            std::lock_guard lock(watch.mutex);
            watch.endedByStop = true;
            throw;
          }
          return std::make_unique<Done>();
        },
        1, {.window = 1, .weights = std::vector<uint64_t>(sizes.size(), 1), .budget = 100, .sizes = sizes});
    // The build takes the large job; at its first position the user stops the build.
    auto stopAtFirst = [](uint64_t position, void* w) {
      auto& watch = *static_cast<Watch*>(w);
      EXPECT_EQ(position, 1u);
      {
        std::lock_guard lock(watch.mutex);
        watch.seen = true;
      }
      watch.changed.notify_all();
      throw CUserException();
    };
    if (large != 0) {
      // The worker has handed itself the tiny jobs (and whatever it batched with them).
      std::unique_lock lock(watch.mutex);
      watch.changed.wait(lock, [&] { return watch.firstStarted; });
      watch.go = true;
      watch.changed.notify_all();
    }
    std::unique_ptr<CWorkAhead::Result> result;
    std::exception_ptr error;
    EXPECT_THROW(work.Take(large, stopAtFirst, &watch, result, error), CUserException);
    work.Stop();
    EXPECT_TRUE(watch.seenWhileRunning) << "the build saw the job's progress only after its end";
    EXPECT_TRUE(watch.endedByStop) << "the stop waited for the job's end";
  }
}

// A job that reports nothing for a long while (a large delta): the build's thread waiting for it
// runs its own work step again and again meanwhile (there the window paints and hears Esc). A stop
// asked there passes out of Take, and the job, looking at its work steps, ends at its next one.
TEST_F(CompressPool, TheTakerStepsWhileAJobReportsNothing) {
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop);
    struct Watch {
      std::mutex mutex;
      std::condition_variable changed;
      bool released = false;
      bool endedByStop = false;
    } watch;
    struct Done : CWorkAhead::Result {};
    CWorkAhead work(1,
                    [&watch, stop](size_t, CompressProgress, void*) -> std::unique_ptr<CWorkAhead::Result> {
                      {
                        std::unique_lock lock(watch.mutex);
                        watch.changed.wait(lock, [&] { return watch.released; });
                      }
                      // Long steps that report nothing; the time is a failure bound only.
                      const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                      try {
                        for (int step = 0; stop ? std::chrono::steady_clock::now() < bound : step < 1000; ++step)
                          WorkStep();
                      } catch (...) {
                        std::lock_guard lock(watch.mutex);
                        watch.endedByStop = true;
                        throw;
                      }
                      return std::make_unique<Done>();
                    },
                    1, {.window = 1});
    // The build's thread: its third step releases the job, and with `stop` asks to stop there.
    int steps = 0;
    const ScopedWorkStepCheck check([&] {
      kyptest::Watchdog::Progress();
      if (++steps != 3) return;
      {
        std::lock_guard lock(watch.mutex);
        watch.released = true;
      }
      watch.changed.notify_all();
      if (stop) throw CUserException();
    });
    std::unique_ptr<CWorkAhead::Result> result;
    std::exception_ptr error;
    if (stop) {
      EXPECT_THROW(work.Take(0, nullptr, nullptr, result, error), CUserException);
      work.Stop();
      EXPECT_TRUE(watch.endedByStop) << "the stop waited for the job's end";
    } else {
      ASSERT_TRUE(work.Take(0, nullptr, nullptr, result, error));
      EXPECT_TRUE(result);
      EXPECT_FALSE(error);
    }
    EXPECT_GE(steps, 3);
  }
}

}  // namespace
}  // namespace kyp
