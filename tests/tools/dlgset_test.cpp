// kyp_dlgset: the applier's dialog sets are made the same way every time, and a resource file
// without exactly eleven dialogs is refused with nothing written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "testutil.h"

namespace {

const std::string kBin = KYP_BINARY_DIR;

int RunDlgset(const std::string& res, const std::string& out) {
  const std::string cmd = kyptest::ShellQuote(kBin + "/tools/kyp_dlgset") + " " + kyptest::ShellQuote(res) + " " +
                          kyptest::ShellQuote(out) + " 2>/dev/null";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DialogSetTool, RebuildGivesTheCarriedBytesAndAWrongCountIsRefused) {
  kyptest::ScratchDir dir;
  for (const char* name : {"dialogs", "dialogs_bitmap"}) {
    const std::string out = dir / (std::string(name) + ".bin");
    ASSERT_EQ(RunDlgset(kBin + "/patch/stubs/" + name + ".res", out), 0) << name;
    EXPECT_EQ(kyptest::ReadFile(out), kyptest::ReadFile(kBin + "/patch/stubs/" + name + ".bin")) << name;
  }
  const std::string bad = dir / "two.bin";
  EXPECT_EQ(RunDlgset(kBin + "/tools/resc_fixture/fixture.res", bad), 1);  // two dialogs
  EXPECT_FALSE(std::filesystem::exists(bad));
  EXPECT_FALSE(std::filesystem::exists(bad + ".tmp"));
}

}  // namespace
