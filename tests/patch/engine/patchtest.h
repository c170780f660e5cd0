// The base of the patch builder tests: the patch builder's strings and stubs, a scratch folder, a
// headless host, and the independent reader applying a patch to a copy of an old folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fennick_strings.h"
#include "patch/stubs/fennick_stubs.h"
#include "platform/host.h"
#include "testutil.h"

namespace fennicktest {

class PatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseFennickStrings();
    RegisterFennickStubs();
  }

  std::string Path(const std::string& rel) { return dir_ / rel; }
  void Put(const std::string& rel, const std::string& bytes) { kyptest::WriteFile(Path(rel), bytes); }

  // Applies `patch` with the reader to a fresh copy of `oldDir` and compares the result with
  // `newDir`; returns the reader's status, its output in `out`.
  int ApplyToCopy(const std::string& patch, const std::string& oldDir, const std::string& newDir, std::string* out) {
    const std::string copy = Path("apply_" + std::to_string(++applied_));
    std::filesystem::copy(oldDir, copy, std::filesystem::copy_options::recursive);
    return kyptest::RunReader("patch.py", {"apply", patch, copy, newDir}, out);
  }

  kyptest::ScratchDir dir_;
  kyp::HeadlessHost host_;
  kyp::ScopedHost useHost_{&host_};

 private:
  int applied_ = 0;
};

}  // namespace fennicktest
