/*
 * Starts threads unless a process-wide atomic flag, which tests set, refuses them, and reports a
 * failed std::thread construction as false instead of letting it throw.
 */
#include "common/threads.h"

#include <atomic>
#include <system_error>
#include <utility>

namespace kyp {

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

}  // namespace kyp
