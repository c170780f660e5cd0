/*
 * Checks that the runner string splits on runs of spaces into separate arguments. The program path
 * and arguments pass on unchanged, shell characters included. A runner that cannot start yields
 * the system's reason in the user's language.
 */
#include "platform/launcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kyp;

TEST(Launcher, UsesArgumentList) {
  Launcher launcher;
  launcher.SetRunner("/usr/bin/env  --");
  const auto cmd = launcher.CommandFor("/tmp/a b;rm -rf x.exe", {"$(x)", "c"});
  EXPECT_EQ(cmd, (std::vector<std::string>{"/usr/bin/env", "--", "/tmp/a b;rm -rf x.exe", "$(x)", "c"}));
  std::string error;
  launcher.SetRunner("/nonexistent/runner");
  EXPECT_FALSE(launcher.Start("x.exe", {}, &error));
  // The system's reason in the user's language.
  EXPECT_NE(error.find("/nonexistent/runner: 文件或文件夹不存在"), std::string::npos) << error;
}
