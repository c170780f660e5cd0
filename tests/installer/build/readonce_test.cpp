// The guards of a build that reads each source once: a file rewritten between the read that gave
// its data and the build's use of it is stored as that read found it, read again, or stops the
// build; never stored as other bytes than its entry says while the build reports success.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>

#include "buildtest.h"
#include "common/compresspool.h"
#include "common/fileutil.h"
#include "common/sourceinput.h"
#include "installer/build/jobplan.h"
#include "installer/build/setupbuilder.h"
#include "installer/model/fileitem.h"
#include "watchdog.h"

namespace kyp {
namespace {

using buildtest::RandomBytes;
using buildtest::TextBytes;

std::string Flipped(std::string bytes, size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
  return bytes;
}

class ReadOnce : public buildtest::BuildTest {
 protected:
  kyptest::Watchdog watchdog_{std::chrono::seconds(120)};
};

// Maximum compression, one version: b.bin, a near copy of a.bin, is rewritten at the same size
// (still a near copy) right after a worker read it whole, also in a way its checksum cannot tell.
// The entry says the bytes the worker compressed; the delta the build's thread encodes from the
// file as it is now is of other bytes, so the file is stored whole, as the worker read it.
TEST_F(ReadOnce, ADeltaOfBytesOtherThanTheEntrysIsNotKept) {
  AddVersion({"v1"});
  project.compression = 1;
  const std::string a = RandomBytes(200000, 11);
  const std::string b = Flipped(a, 1000);
  Put("v1", "a.bin", a);
  Scan();
  const std::string path = Folder("v1") + "b.bin";
  for (const std::string& rewrite : {Flipped(b, 150000), buildtest::ChecksumTwin(b, 100000)}) {
    Put("v1", "b.bin", b);
    Scan();
    std::atomic<int> rewrites{0};
    ScopedWorkerReadHook hook([&](const std::string& read) {
      if (read == path && rewrites++ == 0) kyptest::WriteFile(path, rewrite);
    });
    ScopedBuildWorkers use(4);
    Build();
    kyptest::WriteFile(path, b);
    ASSERT_TRUE(succeeded);
    EXPECT_EQ(rewrites.load(), 1);
    const auto r = ReadOk();  // b.bin rebuilt, its checksum held, and the same as the worker's read
    EXPECT_EQ(r.Find(0, "b.bin")["kind"], "0");
  }
}

// A small file rewritten during its one whole read (the seam comes between the read and the look
// that tells whether the file stayed as it was): on the build's own thread the build stops naming
// it and the earlier installer stays; read by a worker, the build reads it again and stores it as
// it is now.
TEST_F(ReadOnce, ASmallFileRewrittenDuringItsWholeReadIsNotTakenAsRead) {
  AddVersion({"v1"});
  Put("v1", "a.txt", TextBytes(5000));
  Put("v1", "small.txt", TextBytes(3000, "first "));
  Scan();
  const std::string path = Folder("v1") + "small.txt";
  for (const unsigned workers : {1u, 4u}) {
    SCOPED_TRACE(workers);
    kyptest::WriteFile(path, TextBytes(3000, "first "));
    kyptest::WriteFile(project.outputPath, "earlier installer");
    std::atomic<bool> rewritten{false};
    ScopedWholeReadHook hook([&](const std::string& read) {
      if (read == path && !rewritten.exchange(true)) buildtest::RewriteKeepingTimes(path, TextBytes(3000, "other "));
    });
    ScopedBuildWorkers use(workers);
    Build();
    EXPECT_TRUE(rewritten.load());
    if (workers == 1) {
      ASSERT_FALSE(succeeded);
      ASSERT_EQ(host.messages.size(), 1u);
      EXPECT_NE(host.messages[0].text.find(path), std::string::npos) << host.messages[0].text;
      EXPECT_EQ(kyptest::ReadFile(project.outputPath), "earlier installer");
    } else {
      ASSERT_TRUE(succeeded);
      ReadOk();  // small.txt as it is now
    }
    EXPECT_TRUE(TempFiles().empty());
  }
}

// A file whose entry carries its version record (skip when newer), rewritten right after a worker
// read it whole: the record is taken from the file again, so other bytes than the stored data stop
// the build naming the file, never a record of other bytes beside the data.
TEST_F(ReadOnce, AVersionRecordOfOtherBytesStopsTheBuild) {
  AddVersion({"v1"});
  Put("v1", "a.txt", TextBytes(5000));
  Put("v1", "tool.exe", RandomBytes(300000, 21));
  Scan();
  Item(0, "tool.exe").flags |= fileflag::kSkipIfNewer;
  const std::string path = Folder("v1") + "tool.exe";
  kyptest::WriteFile(project.outputPath, "earlier installer");
  std::atomic<int> rewrites{0};
  ScopedWorkerReadHook hook([&](const std::string& read) {
    if (read == path && rewrites++ == 0) kyptest::WriteFile(path, RandomBytes(300000, 22));
  });
  ScopedBuildWorkers use(4);
  Build();
  EXPECT_EQ(rewrites.load(), 1);
  ASSERT_FALSE(succeeded);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].text.find(path), std::string::npos) << host.messages[0].text;
  EXPECT_EQ(kyptest::ReadFile(project.outputPath), "earlier installer");
  EXPECT_TRUE(TempFiles().empty());
}

// The words of a build stopped by a source file that changed while it was read.
std::string ChangedWords(const std::string& path) {
  return "文件在读取时被改变了: " + path + "\n\n构建期间源文件不能被修改。请在它不再变化之后重新构建。";
}

// Two versions of a 3 MiB file one byte apart: the later one is stored as a delta. Its file changes
// in place in the middle of the delta's read, its times put back (only the change time tells):
// rewritten at the same size, or grown. Read on the build's thread or by a worker, the build stops
// naming it, and the earlier installer stays; never an entry of mixed bytes or of the grown file.
TEST_F(ReadOnce, AFileChangedDuringItsDeltaReadStopsTheBuild) {
  AddVersion({"v1"});
  AddVersion({"v2"});
  constexpr size_t kSize = size_t{3} << 20;
  const std::string first = RandomBytes(kSize, 31);
  const std::string second = Flipped(first, 1000);
  Put("v1", "big.bin", first);
  const std::string path = Folder("v2") + "big.bin";
  const struct {
    const char* change;
    std::string bytes;
  } cases[] = {{"rewritten", Flipped(second, kSize - 1000)}, {"grown", second + "more bytes"}};
  for (const auto& c : cases) {
    for (const unsigned workers : {1u, 4u}) {
      SCOPED_TRACE(std::string(c.change) + " workers " + std::to_string(workers));
      Put("v2", "big.bin", second);
      Scan();
      kyptest::WriteFile(project.outputPath, "earlier installer");
      std::atomic<bool> changed{false};
      ScopedDeltaReadHook hook([&](const std::string& read, uint64_t position) {
        if (read == path && position >= kSize / 2 && !changed.exchange(true))
          buildtest::RewriteKeepingTimes(path, c.bytes);
      });
      ScopedBuildWorkers use(workers);
      Build();
      EXPECT_TRUE(changed.load());
      ASSERT_FALSE(succeeded);
      ASSERT_EQ(host.messages.size(), 1u);
      EXPECT_EQ(host.messages[0].text, ChangedWords(path));
      EXPECT_EQ(kyptest::ReadFile(project.outputPath), "earlier installer");
      EXPECT_TRUE(TempFiles().empty());
    }
  }
}

// Maximum compression, one version: b.bin, a near copy of a.bin (both over 1 MiB), is cut short in
// the middle of its trial delta's read, its times put back. The build stops with the changed-source
// words naming it, not with an error about reading past the end of a file.
TEST_F(ReadOnce, AFileCutShortDuringADeltaTrialStopsTheBuild) {
  AddVersion({"v1"});
  project.compression = 1;
  constexpr size_t kSize = size_t{3} << 19;
  const std::string a = RandomBytes(kSize, 41);
  const std::string b = Flipped(a, 5000);
  Put("v1", "a.bin", a);
  const std::string path = Folder("v1") + "b.bin";
  for (const unsigned workers : {1u, 4u}) {
    SCOPED_TRACE(workers);
    Put("v1", "b.bin", b);
    Scan();
    kyptest::WriteFile(project.outputPath, "earlier installer");
    std::atomic<bool> cut{false};
    ScopedDeltaReadHook hook([&](const std::string& read, uint64_t position) {
      if (read == path && position >= kSize / 2 && !cut.exchange(true))
        buildtest::RewriteKeepingTimes(path, b.substr(0, kSize / 4));
    });
    ScopedBuildWorkers use(workers);
    Build();
    EXPECT_TRUE(cut.load());
    ASSERT_FALSE(succeeded);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, ChangedWords(path));
    EXPECT_EQ(kyptest::ReadFile(project.outputPath), "earlier installer");
    EXPECT_TRUE(TempFiles().empty());
  }
}

}  // namespace
}  // namespace kyp
