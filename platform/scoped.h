// Scoped overrides of the process-wide seams (host, prompts, drives, modal runner, build engine,
// profile, help opener, test-run starter): the constructor installs a replacement through the
// seam's setter, the destructor puts the previous one back, so an early return or a failing
// test cannot leave its replacement behind.
#pragma once

#include <utility>

namespace kyp {

// For a setter `T Set(T replacement)` that returns the previous value.
template <auto Set>
class ScopedSeam;

template <class T, T (*Set)(T)>
class ScopedSeam<Set> {
 public:
  explicit ScopedSeam(T replacement) : previous_(Set(std::move(replacement))) {}
  ~ScopedSeam() { Set(std::move(previous_)); }
  ScopedSeam(const ScopedSeam&) = delete;
  ScopedSeam& operator=(const ScopedSeam&) = delete;

 private:
  T previous_;
};

}  // namespace kyp
