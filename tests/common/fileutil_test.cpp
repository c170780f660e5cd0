/*
 * Tests the file helpers: a rotate-and-add checksum with the file's length and an optional strong
 * hash, file lengths and times, a search for a tagged marker in a byte buffer, and where the
 * templates folder lies. The checksum is checked against small tables and against a loop over a
 * large file. A named pipe is checksummed without waiting for a writer.
 */
#include "common/fileutil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/datahash.h"
#include "common/fileversion.h"
#include "testutil.h"
#include "watchdog.h"

using namespace kyp;

// For "abc" the sum rotates left by one bit and adds each byte: 0x61, then 0xC2+0x62=0x124, then
// 0x248+0x63=0x2AB.
TEST(FileUtil, Checksum) {
  kyptest::ScratchDir dir;
  struct Row {
    std::string bytes;
    uint32_t checksum;
  } rows[] = {
      {"", 0},
      {"abc", 0x2AB},
      {std::string(1, '\xFF'), 0xFF},
  };
  for (const auto& row : rows) {
    kyptest::WriteFile(dir / "f", row.bytes);
    // Both outputs start at 1 so that the empty file proves the call sets them.
    uint32_t c = 1;
    uint64_t len = 1;
    ASSERT_TRUE(ComputeFileChecksum(dir / "f", c, len));
    EXPECT_EQ(c, row.checksum);
    EXPECT_EQ(len, row.bytes.size());
    EXPECT_EQ(GetFileLength(dir / "f"), row.bytes.size());
  }
  // Rotation carries the top bit around, across the 32 KB read chunks.
  std::string big(100000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + 3);
  kyptest::WriteFile(dir / "big", big);
  uint32_t expect = 0;
  for (unsigned char b : big) expect = ((expect << 1) | (expect >> 31)) + b;
  uint32_t c;
  uint64_t len, hash = 0;
  // The optional fourth argument takes the strong hash from the same pass over the file.
  ASSERT_TRUE(ComputeFileChecksum(dir / "big", c, len, &hash));
  EXPECT_EQ(c, expect);
  EXPECT_EQ(len, big.size());
  EXPECT_EQ(hash, DataHash(big.data(), big.size()));  // the strong hash of the same read

  // A missing file returns false and zeroes both outputs.
  EXPECT_FALSE(ComputeFileChecksum(dir / "missing", c, len));
  EXPECT_EQ(c, 0u);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(GetFileLength(dir / "missing"), 0u);
}

// A pipe that slipped into a build's files is read as empty; nothing waits for a writer.
TEST(FileUtil, APipeIsReadWithoutWaitingForAWriter) {
  kyptest::Watchdog watchdog{std::chrono::seconds(30)};
  kyptest::ScratchDir dir;
  const std::string pipe = dir / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  uint32_t c = 1;
  uint64_t len = 1;
  EXPECT_TRUE(ComputeFileChecksum(pipe, c, len));
  EXPECT_EQ(len, 0u);
  std::array<uint8_t, 24> times;
  EXPECT_TRUE(GetFileTimes(pipe, times));
}

TEST(FileUtil, TaggedMarker) {
  const uint8_t exact[] = {0x77, 0x77, 'g', 'T', ')', 'H'};
  // All six bytes must be in range: a buffer cut to five finds nothing.
  EXPECT_EQ(FindTaggedMarker(exact, sizeof exact, kInstallerMarkerTag), exact);
  EXPECT_EQ(FindTaggedMarker(exact, 5, kInstallerMarkerTag), nullptr);
  const uint8_t later[] = {0x77, 0x77, 'g', 'T', ')', 'X', 0x77, 0x77, 0x77, 'g', 'T', ')', 'H', 0};
  // The first candidate ends in 'X', so the match is the later one at offset 7, after an extra
  // leading 0x77.
  EXPECT_EQ(FindTaggedMarker(later, sizeof later, kInstallerMarkerTag), later + 7);
  const uint8_t none[] = {0x77, 0x77, 'g', 'T', ')', 'h', 0x77};
  // The final byte is compared exactly: 'h' does not match 'H'.
  EXPECT_EQ(FindTaggedMarker(none, sizeof none, kInstallerMarkerTag), nullptr);
}

TEST(FileUtil, TemplatesDirBesideProgram) {
  {
    // While the scoped override lives, the templates folder is "Templ/" under the given program
    // folder.
    ScopedProgramDirForTemplates programDir("/opt/kyp");
    EXPECT_EQ(GetTemplatesDir(), "/opt/kyp/Templ/");
  }
  // Without the override, it falls back to the build tree's tests folder.
  EXPECT_EQ(GetTemplatesDir(), std::string(KYP_BINARY_DIR) + "/tests/Templ/");
}
