#include "platform/system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

using namespace kyp;

TEST(System, PrivateTempFolder) {
  const std::string& folder = TempFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  struct stat st;
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::string a, b;
  ASSERT_TRUE(MakeTempFileName("imp", a));
  ASSERT_TRUE(MakeTempFileName("imp", b));
  EXPECT_NE(a, b);
  EXPECT_EQ(a.rfind(folder, 0), 0u);
  EXPECT_TRUE(std::filesystem::exists(a));
  RemoveFileQuietly(a);
  RemoveFileQuietly(b);
  EXPECT_FALSE(std::filesystem::exists(a));
}

TEST(System, LauncherUsesArgumentList) {
  Launcher launcher;
  launcher.SetRunner("/usr/bin/env  --");
  const auto cmd = launcher.CommandFor("/tmp/a b;rm -rf x.exe", {"$(x)", "c"});
  EXPECT_EQ(cmd, (std::vector<std::string>{"/usr/bin/env", "--", "/tmp/a b;rm -rf x.exe", "$(x)", "c"}));
  std::string error;
  launcher.SetRunner("/nonexistent/runner");
  EXPECT_FALSE(launcher.Start("x.exe", {}, &error));
  EXPECT_FALSE(error.empty());
}

TEST(System, DriveInfoOfExistingFolder) {
  uint64_t free = 0;
  EXPECT_TRUE(Drives().FreeSpace(TempFolder() + "not/yet/there", free));
  EXPECT_GT(free, 0u);
  EXPECT_NE(Drives().Kind(TempFolder()), DriveKind::NoRootDir);
}
