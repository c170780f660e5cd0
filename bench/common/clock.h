// Wall-clock and CPU time of the benchmark process.
#pragma once

#include <sys/resource.h>

#include <chrono>

namespace kypbench {

// Wall-clock and CPU (user + system) seconds of this process since construction.
struct Clock {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  double cpu = CpuNow();
  static double CpuNow() {
    struct rusage u;
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  }
  double Wall() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(); }
  double Cpu() const { return CpuNow() - cpu; }
};

}  // namespace kypbench
