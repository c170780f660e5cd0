/*
 * Checks that TempFolder is a slash-ended folder open only to its owner, and that MakeTempFileName
 * makes two different existing files inside it that RemoveFileQuietly then deletes.
 */
#include "platform/tempfiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

using namespace kyp;

TEST(TempFiles, PrivateTempFolder) {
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
