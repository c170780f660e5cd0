// What an entry stores and says: a delta only against the very bytes stored for its reference,
// shared data where it lies (a download package included), the times as the file has them, one
// report row a file, and the rows of an error that is not the program's own. Copies of earlier
// files are shared without the workers compressing them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <utility>

#include "buildtest.h"
#include "common/compresspool.h"
#include "common/fileutil.h"
#include "common/sourceinput.h"
#include "installer/build/setupbuilder.h"
#include "installer/model/fileitem.h"
#include "watchdog.h"

namespace kyp {
namespace {

namespace fs = std::filesystem;
using buildtest::RandomBytes;
using buildtest::TextBytes;

class StoreData : public buildtest::BuildTest {
 protected:
  kyptest::Watchdog watchdog_{std::chrono::seconds(120)};
};

// A FILETIME from a file time.
uint64_t FileTime(const struct timespec& t) {
  return static_cast<uint64_t>(t.tv_sec) * 10000000 + static_cast<uint64_t>(t.tv_nsec) / 100 + 116444736000000000ull;
}

// Version 2's file, a near copy of version 1's, is a delta of it. Version 1's file is rewritten
// after it was stored, in a way its checksum cannot tell, just before the delta reads it, into the
// bytes version 2's file was made from: a delta against those bytes would rebuild other bytes from
// the data stored, so the file is stored whole.
TEST_F(StoreData, ADeltaAgainstAReferenceRewrittenSinceItWasStoredIsNotKept) {
  AddVersion({"v1"});
  AddVersion({"v2"});
  const std::string a = RandomBytes(200000, 31);
  const std::string twin = buildtest::ChecksumTwin(a, 1000);
  std::string b = twin;
  b[5000] = static_cast<char>(b[5000] ^ 1);
  b += "grown";  // another size: nothing reads it before its delta does
  Put("v1", "x.bin", a);
  Put("v2", "x.bin", b);
  Scan();
  const std::string reference = Folder("v1") + "x.bin", source = Folder("v2") + "x.bin";
  std::atomic<bool> rewritten{false};
  ScopedWholeReadHook hook([&](const std::string& path) {
    if (path == source && !rewritten.exchange(true)) kyptest::WriteFile(reference, twin);
  });
  ScopedBuildWorkers use(1);
  Build();
  kyptest::WriteFile(reference, a);  // as stored
  ASSERT_TRUE(succeeded);
  EXPECT_TRUE(rewritten.load());
  const auto r = ReadOk();
  EXPECT_EQ(r.Find(1, "x.bin")["kind"], "0");
}

// A file identical to an earlier one that goes to a download package points at that package, in
// one version and across versions.
TEST_F(StoreData, SharedDataOfADownloadPackageNamesItsPackage) {
  const struct {
    const char* what;
    bool twoVersions;
  } cases[] = {{"in one version", false}, {"across versions", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartOver();
    project.downloadUrl = "http://example.com/";
    project.downloadFolder = dir / "web";
    AddVersion({"v1"});
    Put("v1", "a.dat", TextBytes(30000, "package "));
    Put("v1", "b.dat", TextBytes(30000, "package "));
    if (c.twoVersions) {
      AddVersion({"v2"});
      Put("v2", "a.dat", TextBytes(30000, "package "));
    }
    Scan();
    for (CData& v : project.versions)
      for (CFileGroup& g : v.fileGroups)
        for (CFileItem& item : g.items) item.flags |= fileflag::kDownload;
    Build();
    ASSERT_TRUE(succeeded);
    const auto r = ReadOk({"--packages", dir / "web"});
    const std::string package = r.Find(0, "a.dat")["offset"];
    EXPECT_EQ(package, "1");
    EXPECT_EQ(r.Find(0, "b.dat")["offset"], package);
    if (c.twoVersions) {
      EXPECT_EQ(r.Find(1, "a.dat")["offset"], package);
    }
  }
}

// The entry's creation, last-access and last-write times are the file's, each in its place, from
// the build's thread's read and a worker's.
TEST_F(StoreData, TimesAreStoredInTheirPlaces) {
  AddVersion({"v1"});
  Put("v1", "a.txt", TextBytes(3000));
  Put("v1", "big.txt", TextBytes(200000, "big "));
  Scan();
  struct timespec now {};
  ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &now), 0);
  // Accessed an hour ago, written long before: a read leaves such an access time as it is.
  const struct timespec times[2] = {{now.tv_sec - 3600, 250000000}, {1000000000, 123456700}};
  for (const char* name : {"a.txt", "big.txt"})
    ASSERT_EQ(::utimensat(AT_FDCWD, (Folder("v1") + name).c_str(), times, 0), 0);
  for (const unsigned workers : {1u, 4u}) {
    SCOPED_TRACE(workers);
    ScopedBuildWorkers use(workers);
    Build();
    ASSERT_TRUE(succeeded);
    const auto r = ReadOk();
    for (const char* name : {"a.txt", "big.txt"}) {
      SCOPED_TRACE(name);
      struct stat sb {};
      ASSERT_EQ(::stat((Folder("v1") + name).c_str(), &sb), 0);
      const std::string stored = r.Find(0, name)["times"];
      const size_t comma = stored.find(',');
      ASSERT_NE(comma, std::string::npos) << stored;
      EXPECT_EQ(stored.substr(comma + 1),
                std::to_string(FileTime(sb.st_atim)) + "," + std::to_string(FileTime(times[1])));
    }
  }
}

// A file kept beside the installer gets data of its own when that data is a delta against an
// earlier version's or goes to a download package, or shares an earlier file's package; its entry
// then does not say it is kept beside.
TEST_F(StoreData, DataOfADeltaOrADownloadPackageIsNotKeptBeside) {
  const struct {
    const char* what;
    bool download;
    const char* kind;
    const char* name;  // the entry looked at
  } cases[] = {{"a delta against version 1", false, "1", "x.bin"},
               {"a download package", true, "0", "x.bin"},
               {"a copy sharing an earlier file's package", true, "0", "y.bin"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartOver();
    std::vector<std::string> readerArgs;
    if (c.download) {
      project.downloadUrl = "http://example.com/";
      project.downloadFolder = dir / "web";
      readerArgs = {"--packages", dir / "web"};
    }
    AddVersion({"v1"});
    Put("v1", "x.bin", RandomBytes(50000, 3));
    if (std::string(c.name) == "y.bin") Put("v1", "y.bin", RandomBytes(50000, 3));
    if (!c.download) {
      AddVersion({"v2"});
      Put("v2", "x.bin", RandomBytes(50000, 3) + "more");
    }
    Scan();
    const size_t last = project.versions.size() - 1;
    Item(last, c.name).flags |= fileflag::kKeepExternal | (c.download ? fileflag::kDownload : 0);
    if (std::string(c.name) == "y.bin") Item(last, "x.bin").flags |= fileflag::kDownload;
    Build();
    ASSERT_TRUE(succeeded);
    const auto r = ReadOk(readerArgs);
    auto e = r.Find(static_cast<int>(last), c.name);
    EXPECT_EQ(e["kind"], c.kind);
    EXPECT_EQ(std::stoul(e["flags"], nullptr, 16) & fileflag::kKeepExternal, 0u);
    EXPECT_NE(e["stored"], "0");
    EXPECT_EQ(e["data"], "ok");
  }
}

// A file in several versions has one report row, whether later versions share its data, store a
// delta or store it whole.
TEST_F(StoreData, AFileHasOneReportRowOverItsVersions) {
  AddVersion({"v1"});
  AddVersion({"v2"});
  AddVersion({"v3"});
  Put("v1", "same.txt", TextBytes(5000));
  Put("v2", "same.txt", TextBytes(5000));
  Put("v1", "changed.bin", RandomBytes(50000, 3));
  Put("v2", "changed.bin", RandomBytes(50000, 3) + "more");
  Put("v3", "changed.bin", RandomBytes(9000, 4));
  Put("v3", "same.txt", TextBytes(5000));
  Scan();
  Build();
  ASSERT_TRUE(succeeded);
  ReadOk();
  for (const char* name : {"same.txt", "changed.bin"})
    EXPECT_EQ(std::count(rows.lines.begin(), rows.lines.end(), name), 1) << name;
}

// An error that is not one of the program's own (out of memory, for one) ends the report with an
// empty row and "内部错误。", asks nothing, and leaves the earlier installer.
TEST_F(StoreData, AnErrorNotOfTheProgramsOwnSaysInternalError) {
  AddVersion({"v1"});
  Put("v1", "a.txt", TextBytes(5000));
  Scan();
  kyptest::WriteFile(project.outputPath, "earlier installer");
  const std::string path = Folder("v1") + "a.txt";
  ScopedWholeReadHook hook([&](const std::string& read) {
    if (read == path) throw std::bad_alloc();
  });
  ScopedBuildWorkers use(1);
  Build();
  EXPECT_FALSE(succeeded);
  EXPECT_TRUE(host.messages.empty());
  ASSERT_GE(rows.lines.size(), 2u);
  EXPECT_EQ(rows.lines[rows.lines.size() - 2], "");
  EXPECT_EQ(rows.lines.back(), "内部错误。");
  EXPECT_EQ(kyptest::ReadFile(project.outputPath), "earlier installer");
  EXPECT_TRUE(TempFiles().empty());
}

// Copies of earlier files (the same size and bytes) are shared, and no worker compresses them; a
// file of the same size and other bytes is compressed, and so is a copy stored elsewhere than its
// original (a download package against the data). The installer is the one a build on one thread
// makes.
TEST_F(StoreData, WorkersDoNotCompressCopiesOfEarlierFiles) {
  AddVersion({"v1"});
  project.downloadUrl = "http://example.com/";
  project.downloadFolder = dir / "web";
  for (int k = 0; k < 6; ++k)
    Put("v1", "f" + std::to_string(k) + ".txt", TextBytes(40000, "file " + std::to_string(k)));
  Put("v1", "g0.txt", TextBytes(40000, "file 1"));  // a copy of f1
  Put("v1", "g1.txt", TextBytes(40000, "file 4"));  // of f4
  Put("v1", "g2.txt", TextBytes(40000, "file 1"));  // of f1 again
  Put("v1", "g3.txt", TextBytes(40000, "file 9"));  // same size, other bytes
  Put("v1", "h0.bin", RandomBytes(70000, 7));
  Put("v1", "h1.bin", RandomBytes(70000, 7));  // a copy of h0, in the data: h0 is downloaded
  Put("v1", "web0.bin", RandomBytes(60000, 8));
  Put("v1", "web1.bin", RandomBytes(60000, 8));  // both downloaded: shares web0's package
  Scan();
  for (const char* name : {"h0.bin", "web0.bin", "web1.bin"}) Item(0, name).flags |= fileflag::kDownload;
  const std::set<std::string> copies{"g0.txt", "g1.txt", "g2.txt", "web1.bin"};

  std::string one;
  {
    ScopedBuildWorkers use(1);
    Build();
    ASSERT_TRUE(succeeded);
    one = kyptest::ReadFile(project.outputPath);
  }
  std::mutex mutex;
  std::set<std::string> compressed;
  ScopedWorkerReadHook hook([&](const std::string& path) {
    std::lock_guard lock(mutex);
    compressed.insert(fs::path(path).filename().string());
  });
  ScopedBuildWorkers use(4);
  Build();
  ASSERT_TRUE(succeeded);
  EXPECT_TRUE(kyptest::ReadFile(project.outputPath) == one);
  const auto r = ReadOk({"--packages", dir / "web"});
  EXPECT_EQ(r.Find(0, "g0.txt")["offset"], r.Find(0, "f1.txt")["offset"]);
  EXPECT_EQ(r.Find(0, "web1.bin")["offset"], r.Find(0, "web0.bin")["offset"]);
  for (const auto& e : r.entries) {
    const std::string& name = e.at("name");
    EXPECT_EQ(compressed.count(name), copies.count(name) ? 0u : 1u) << name;
  }
}

}  // namespace
}  // namespace kyp
