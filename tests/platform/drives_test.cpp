/*
 * Checks that free space can be read for a path under the temp folder that does not exist yet, and
 * that the temp folder's drive kind is not NoRootDir.
 */
#include "platform/drives.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/tempfiles.h"

using namespace kyp;

TEST(Drives, InfoOfExistingFolder) {
  uint64_t free = 0;
  EXPECT_TRUE(Drives().FreeSpace(TempFolder() + "not/yet/there", free));
  EXPECT_GT(free, 0u);
  EXPECT_NE(Drives().Kind(TempFolder()), DriveKind::NoRootDir);
}
