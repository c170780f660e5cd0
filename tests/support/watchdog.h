// Ends the test program when a test stops making progress, so that a deadlock (a worker pool
// waiting on itself) fails in seconds with the test named instead of holding the suite until its
// time-out. Progress is what the test reports through Watchdog::Progress (a build's pumps, say);
// a test that reports none is given `limit` in all.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace kyptest {

class Watchdog {
 public:
  // Fails the test when `limit` passes with no progress reported.
  explicit Watchdog(std::chrono::seconds limit) {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "a test";
    thread_ = std::thread([this, limit, name] {
      std::unique_lock lock(mutex_);
      uint64_t seen = Counter().load();
      auto since = std::chrono::steady_clock::now();
      while (!finished_) {
        done_.wait_for(lock, std::chrono::milliseconds(250));
        if (finished_) break;
        const uint64_t now = Counter().load();
        if (now != seen) {
          seen = now;
          since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - since >= limit) {
          std::fprintf(stderr, "%s: no progress for %lld s; a worker is likely stuck\n", name.c_str(),
                       static_cast<long long>(limit.count()));
          std::fflush(stderr);
          std::_Exit(3);
        }
      }
    });
  }
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_one();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // The test moved on (any thread may say so).
  static void Progress() { Counter().fetch_add(1, std::memory_order_relaxed); }

 private:
  static std::atomic<uint64_t>& Counter() {
    static std::atomic<uint64_t> counter{0};
    return counter;
  }

  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace kyptest
