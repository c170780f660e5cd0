// The guards of a build that reads each source once: a file rewritten between the read that gave
// its data and the build's use of it is stored as that read found it, read again, or stops the
// build; never stored as other bytes than its entry says while the build reports success.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <future>
#include <string>

#include "buildtest.h"
#include "common/compresspool.h"
#include "common/sourceinput.h"
#include "installer/build/setupbuilder.h"
#include "watchdog.h"

namespace kyp {
namespace {

using buildtest::RandomBytes;
using buildtest::TextBytes;

int64_t ChangeTimeNs(const std::string& path) {
  struct stat sb {};
  EXPECT_EQ(::stat(path.c_str(), &sb), 0) << path;
  return static_cast<int64_t>(sb.st_ctim.tv_sec) * 1000000000 + sb.st_ctim.tv_nsec;
}

// Rewrites a file in place (same inode) and puts its access and modification times back, as
// `cp -p` over it does; only its change time tells. The times are put back until the change time
// has moved on from what it was (the clock the system stamps files with is coarse).
void RewriteKeepingTimes(const std::string& path, const std::string& bytes) {
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0) << path;
  const int64_t changed = static_cast<int64_t>(before.st_ctim.tv_sec) * 1000000000 + before.st_ctim.tv_nsec;
  kyptest::WriteFile(path, bytes);
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  do {
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
  } while (ChangeTimeNs(path) == changed);
}

std::string Flipped(std::string bytes, size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
  return bytes;
}

class ReadOnce : public buildtest::BuildTest {
 protected:
  kyptest::Watchdog watchdog_{std::chrono::seconds(120)};
};

// Maximum compression, one version: b.bin, a near copy of a.bin, is rewritten at the same size
// (still a near copy) right after a worker read it whole. The entry says the bytes the worker
// compressed; the delta the build's thread encodes from the file as it is now is of other bytes,
// so the file is stored whole, as the worker read it.
TEST_F(ReadOnce, ADeltaOfBytesOtherThanTheEntrysIsNotKept) {
  AddVersion({"v1"});
  project.compression = 1;
  const std::string a = RandomBytes(200000, 11);
  const std::string b = Flipped(a, 1000);
  Put("v1", "a.bin", a);
  Put("v1", "b.bin", b);
  Scan();
  const std::string path = Folder("v1") + "b.bin";
  std::atomic<int> rewrites{0};
  ScopedWorkerReadHook hook([&](const std::string& read) {
    if (read == path && rewrites++ == 0) kyptest::WriteFile(path, Flipped(b, 150000));
  });
  ScopedBuildWorkers use(4);
  Build();
  kyptest::WriteFile(path, b);
  ASSERT_TRUE(succeeded);
  EXPECT_EQ(rewrites.load(), 1);
  const auto r = ReadOk();  // b.bin rebuilt, its checksum held, and the same as the worker's read
  EXPECT_EQ(r.Find(0, "b.bin")["kind"], "0");
}

// A start prepared before the build, of a file rewritten at the same size during the wait with
// its times put back (only the change time moved): the build does not take the start over, and
// stores the file as it is now.
TEST_F(ReadOnce, APreparedStartIsDroppedAfterARewriteThatPutTheTimesBack) {
  AddVersion({"v1"});
  for (int k = 0; k < 6; ++k) Put("v1", "f" + std::to_string(k) + ".txt", TextBytes(70000 + 977 * k));
  Put("v1", "target.txt", TextBytes(120000, "first "));
  Scan();
  ScopedBuildWorkers use(4);
  const std::string path = Folder("v1") + "target.txt";
  std::promise<void> rewritten;
  std::atomic<bool> once{false};
  ScopedWorkerReadHook hook([&](const std::string& read) {
    if (read != path || once.exchange(true)) return;
    RewriteKeepingTimes(path, TextBytes(120000, "other "));
    rewritten.set_value();
  });
  CSetupBuilder builder;
  builder.Prepare(project);
  rewritten.get_future().wait();
  Build(builder);
  ASSERT_TRUE(succeeded);
  EXPECT_FALSE(builder.TookOverPrepared());
  ReadOk();  // target.txt as it is now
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
      if (read == path && !rewritten.exchange(true)) RewriteKeepingTimes(path, TextBytes(3000, "other "));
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

}  // namespace
}  // namespace kyp
