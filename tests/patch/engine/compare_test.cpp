#include "patch/engine/compare.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fennick_strings.h"
#include "headlessscope.h"
#include "testutil.h"

namespace kyp::fennick {
namespace {

class CompareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fennicktest::UseFennickStrings();
    for (const char* d : {"old1/sub", "old2", "new/sub"}) std::filesystem::create_directories(dir / d);
    for (const char* f : {"old1/keep.dll", "old2/keep.dll", "new/KEEP.dll", "old1/gone.txt", "old2/gone2.txt",
                          "old1/sub/back.txt", "new/sub/back.txt", "new/added.txt", "old1/sub/x.txt"})
      kyptest::WriteFile(dir / f, f);
    settings.oldDirs = {dir / "old1", dir / "old2/"};
  }
  const CFileItem& Entry(const std::string& name) {
    const CFileItem* f = settings.files.FindByName(name);
    EXPECT_NE(f, nullptr) << name;
    static const CFileItem none;
    return f ? *f : none;
  }
  kyptest::ScratchDir dir;
  CPatchData settings;
};

TEST_F(CompareTest, EntriesKeepTheirSideAndOptions) {
  // The earlier list: keep.dll with options, back.txt removed with options, x.txt common.
  CFileItem keep("keep.dll");
  keep.SetOption(0, 2);
  settings.files.AddItem(keep, false);
  CFileItem back("sub\\back.txt");
  back.removed = 1;
  back.SetOption(2, 3);
  settings.files.AddItem(back, false);
  CFileItem x("sub\\x.txt");
  x.SetOption(1, 2);
  settings.files.AddItem(x, false);

  CompareVersions(settings, dir / "new");
  EXPECT_EQ(settings.newDir, dir / "new");
  ASSERT_EQ(settings.files.size(), 6u);
  // Removed entries first, the last one found first.
  EXPECT_TRUE(settings.files[0].removed && settings.files[1].removed && settings.files[2].removed);
  EXPECT_EQ(settings.files[0].name, "gone2.txt");
  // A common file whose name differs in case is one entry, spelled as the earlier list had it.
  EXPECT_EQ(Entry("keep.dll").name, "keep.dll");
  EXPECT_EQ(Entry("keep.dll").GetOption(0), 2);
  EXPECT_FALSE(Entry("keep.dll").added || Entry("keep.dll").removed);
  // A removed file that came back keeps its options and is common again.
  EXPECT_EQ(Entry("sub\\back.txt").GetOption(2), 3);
  EXPECT_FALSE(Entry("sub\\back.txt").removed);
  EXPECT_TRUE(Entry("added.txt").added);
  // A file that left the new version starts again with default options as a removed entry.
  EXPECT_TRUE(Entry("sub\\x.txt").removed);
  EXPECT_EQ(Entry("sub\\x.txt").GetOption(1), 0);

  // Without subfolders the sub\ files are gone from both sides.
  settings.includeSubdirs = 0;
  CompareVersions(settings, dir / "new");
  EXPECT_EQ(settings.files.FindByName("sub\\back.txt"), nullptr);
  EXPECT_EQ(settings.files.size(), 4u);
}

TEST_F(CompareTest, EmptyOrMissingSides) {
  // No new version: every old file is removed. Nothing on either side: an empty list.
  CompareVersions(settings, dir / "missing/");
  EXPECT_EQ(settings.files.size(), 5u);
  for (const auto& f : settings.files) EXPECT_TRUE(f.removed) << f.name;
  settings.oldDirs.clear();
  CompareVersions(settings, "");
  EXPECT_TRUE(settings.files.empty());
}


TEST_F(CompareTest, CancelledOrFailedScanKeepsTheList) {
  ASSERT_TRUE(CompareVersions(settings, dir / "new"));
  settings.files[0].SetOption(3, 0);
  const CFileItemArray before = settings.files;
  const std::string newDir = settings.newDir;
  // Esc on either side: nothing of the earlier list changes, the folder stays.
  for (bool newSide : {true, false}) {
    kyptest::HeadlessScope headless;
    headless.host.escapeAtPump = 0;
    headless.host.PumpMessages();
    EXPECT_FALSE(CompareVersions(settings, newSide ? dir / "old2" : std::string()));
    EXPECT_EQ(settings.newDir, newDir);
    ASSERT_EQ(settings.files.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(settings.files[i] == before[i]) << before[i].name;
    EXPECT_TRUE(headless.host.status.empty());
  }
}

}  // namespace
}  // namespace kyp::fennick
