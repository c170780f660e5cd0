// Compression on worker threads: the installer, the rows, the progress and the pumps are those of
// a build on one thread; a cancel while workers run stops them and leaves nothing behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>

#include "buildtest.h"
#include "common/compresspool.h"
#include "common/threads.h"
#include "heldstep.h"
#include "installer/build/setupbuilder.h"
#include "installer/model/fileitem.h"
#include "platform/file.h"
#include "resources/kyp/resource.h"
#include "watchdog.h"

namespace kyp {
namespace {

namespace fs = std::filesystem;
using buildtest::RandomBytes;
using buildtest::TextBytes;

class BuildWorkers : public buildtest::BuildTest {
 protected:
  // A build whose workers deadlock fails here when it has made no progress for two minutes (a
  // busy machine slows the builds, it does not stop their pumps), not at the suite's time-out.
  kyptest::Watchdog watchdog_{std::chrono::seconds(120)};
  struct Run {
    std::vector<uint8_t> installer;
    std::vector<std::string> lines;
    std::vector<std::tuple<std::string, uint32_t, uint64_t, uint64_t>> sizes;
    std::vector<int> progress;
    int pumps = 0;
    std::map<std::string, std::vector<uint8_t>> packages;
  };
  Run BuildWith(unsigned workers) {
    ScopedBuildWorkers use(workers);
    host.progressHistory.clear();
    const int pumpsBefore = host.pumps;
    Build();
    EXPECT_TRUE(succeeded);
    Run run;
    run.installer = ReadWholeFile(project.outputPath);
    run.lines = rows.lines;
    run.sizes = rows.sizes;
    run.progress = host.progressHistory;
    run.pumps = host.pumps - pumpsBefore;
    if (!project.downloadFolder.empty())
      for (const auto& e : fs::directory_iterator(project.downloadFolder))
        run.packages[e.path().filename().string()] = ReadWholeFile(e.path().string());
    return run;
  }
  // Builds with one worker and with four: the same bytes, rows, progress, pumps and packages, and
  // no temporary file left.
  void ExpectSameWithOneOrFourWorkers() {
    const Run one = BuildWith(1);
    const Run several = BuildWith(4);
    EXPECT_TRUE(one.installer == several.installer);
    EXPECT_EQ(one.lines, several.lines);
    EXPECT_EQ(one.sizes, several.sizes);
    EXPECT_EQ(one.progress, several.progress);
    EXPECT_EQ(one.pumps, several.pumps);
    EXPECT_EQ(one.packages, several.packages);
    EXPECT_TRUE(TempFiles().empty());
  }
  // A tree of files of several kinds and sizes, some of them alike.
  void Tree(const std::string& folder, int n, unsigned seed) {
    for (int k = 0; k < n; ++k) {
      const std::string name =
          (k % 4 == 0 ? "sub\\" : "") + std::string("f") + std::to_string(k) + (k % 3 ? ".txt" : ".bin");
      // Every fifth file is large enough for the workers; the others the build compresses itself.
      const size_t extra = k % 5 == 0 ? 70000 : 0;
      if (k % 3) Put(folder, name, TextBytes(extra + 500 + k * 997 % 40000, "t" + std::to_string(k % 5) + " "));
      else Put(folder, name, RandomBytes(extra + 300 + k * 131 % 20000, seed + k));
    }
    Put(folder, "big.bin", RandomBytes(600000, seed) + TextBytes(5000000));  // beyond the memory bound
    Put(folder, "empty.txt", "");
  }
};

TEST_F(BuildWorkers, InstallersAreTheSameWithOneOrSeveralWorkers) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::function<void()> afterScan = [] {};
  } cases[] = {
      {"normal", [] {}},
      {"fast", [this] { project.compression = 2; }},
      // Its two passes start ahead of the files before it.
      {"a large file last", [this] { Put("v1", "zz\\last.bin", TextBytes(3000000, "last ")); }},
      {"maximum with delta trials",
       [this] {
         project.compression = 1;
         std::string similar = RandomBytes(30000, 5);
         Put("v1", "d1.dll", similar);
         similar[100] ^= 1;
         Put("v1", "d2.dll", similar);
       }},
      {"versions with deltas",
       [this] {
         AddVersion({"v2"});
         Tree("v2", 20, 1);
         Put("v2", "f3.bin", RandomBytes(8000, 99));
       }},
      {"parts", [this] { project.partSize = 200; }},
      // Entries that a file not installed has only with an icon; uninstaller entries first.
      {"files left out, with uninstallers",
       [this] {
         AddVersion({"v2"});
         Tree("v2", 12, 3);
         for (CData& v : project.versions) v.uninstallFile = "Uninstal.exe";
       },
       [this] {
         for (int k : {5, 7, 11}) Item(0, "f" + std::to_string(k) + ".txt").flags |= fileflag::kDoNotInstall;
         Item(0, "f5.txt").startMenuName = "Five";
         Item(1, "f10.txt").flags |= fileflag::kDoNotInstall;
       }},
      {"download packages",
       [this] {
         project.downloadUrl = "http://example.com/";
         project.downloadFolder = dir / "web";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    project = CDataArray();
    project.outputPath = dir / "out/setup.exe";
    fs::remove_all(dir / "v1");
    fs::remove_all(dir / "v2");
    fs::remove_all(dir / "web");
    AddVersion({"v1"});
    Tree("v1", 40, 1);
    c.arrange();
    Scan();
    c.afterScan();
    if (!project.downloadFolder.empty())
      for (int k : {3, 6, 9}) Item(0, "f" + std::to_string(k) + ".bin").flags |= fileflag::kDownload;
    for (int k : {1, 2}) Item(0, "f" + std::to_string(k) + ".txt").flags |= fileflag::kKeepExternal;
    ExpectSameWithOneOrFourWorkers();
    if (project.downloadFolder.empty()) {
      ReadOk();
    } else {
      ReadOk({"--packages", dir / "web"});
    }
  }
}

// A file changed in a later version is stored as a delta against the earlier version, or whole
// when the delta would be larger; the same with one worker and with several, and later versions
// take a file stored whole as their reference.
TEST_F(BuildWorkers, ChangedFilesAreStoredWholeWhenTheirDeltaIsLarger) {
  // The first versions hold bytes below 0x80, the replacements bytes from 0x80 up: a delta finds
  // nothing to copy and is larger than the replacement compressed whole.
  auto low = [](size_t n, unsigned seed) {
    std::string s = RandomBytes(n, seed);
    for (char& ch : s) ch = static_cast<char>(ch & 0x7F);
    return s;
  };
  auto high = [](size_t n, unsigned seed) {
    std::string s = RandomBytes(n, seed);
    for (char& ch : s) ch = static_cast<char>(ch | 0x80);
    return s;
  };
  const std::string base = low(100000, 21);
  std::string edited = base;
  edited.replace(40000, 200, std::string(200, 'e'));
  std::string editedSmall = base.substr(0, 30000);
  editedSmall[20] ^= 1;
  struct Case {
    const char* what;
    std::vector<std::string> versions;  // f.bin in each version
    std::vector<const char*> kinds;     // expected data kind of each version's entry
    std::vector<int> refs;              // expected reference version of each entry
    bool download = false;
  } cases[] = {
      {"small edit: delta", {base, edited}, {"0", "1"}, {0, 0}},
      {"small edit of a small file: delta", {base.substr(0, 30000), editedSmall}, {"0", "1"}, {0, 0}},
      {"replaced, same size: whole", {base, high(100000, 22)}, {"0", "0"}, {0, 1}},
      {"replaced, other size: whole", {base, high(90000, 23)}, {"0", "0"}, {0, 1}},
      {"replaced, small file: whole", {base.substr(0, 30000), high(30000, 24)}, {"0", "0"}, {0, 1}},
      {"emptied: whole", {base, ""}, {"0", "0"}, {0, 1}},
      {"replaced then edited: the edit is a delta of the replacement",
       {base, high(100000, 25), high(100000, 25).replace(500, 10, "0123456789")},
       {"0", "0", "1"},
       {0, 1, 1}},
      {"replaced, download package: whole", {base, high(100000, 26)}, {"0", "0"}, {0, 1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    project = CDataArray();
    project.outputPath = dir / "out/setup.exe";
    fs::remove_all(dir / "web");
    for (size_t v = 0; v < c.versions.size(); ++v) {
      const std::string folder = "w" + std::to_string(v);
      fs::remove_all(dir / folder);
      AddVersion({folder});
      Put(folder, "f.bin", c.versions[v]);
      Put(folder, "same.txt", TextBytes(80000, "unchanged "));
    }
    Scan();
    if (c.download) {
      project.downloadUrl = "http://example.com/";
      project.downloadFolder = dir / "web";
      Item(c.versions.size() - 1, "f.bin").flags |= fileflag::kDownload;
    }
    ExpectSameWithOneOrFourWorkers();
    const auto r = c.download ? ReadOk({"--packages", dir / "web"}) : ReadOk();  // every file rebuilt
    uint64_t stored = 0;
    for (size_t v = 0; v < c.versions.size(); ++v) {
      auto e = r.Find(static_cast<int>(v), "f.bin");
      auto ref = r.Find(c.refs[v], "f.bin");
      EXPECT_EQ(e["kind"], c.kinds[v]) << v;
      EXPECT_EQ(e["ref"], std::to_string(c.refs[v]) + "/" + ref["n"]) << v;
      stored += std::stoul(e["stored"]);
      // Whole, seven random bits a byte take at most their size and a few bytes more.
      if (c.kinds[v] == std::string("0") && v > 0) {
        EXPECT_LE(std::stoul(e["stored"]), c.versions[v].size() + c.versions[v].size() / 100 + 64) << v;
      }
    }
    // The row counts the bytes each version stores, the delta or the whole file.
    EXPECT_EQ(std::get<2>(rows.SizesOf("f.bin")), stored);
  }
}

// Esc answered Yes while a file changed in a later version is delta-encoded and compressed whole
// ahead of it: the earlier installer stays and no temporary file is left.
TEST_F(BuildWorkers, CancelWhileAChangedFileIsCompressedAheadOfItsDelta) {
  AddVersion({"w0"});
  AddVersion({"w1"});
  Put("w0", "f.bin", TextBytes(3000000, "first "));
  Put("w1", "f.bin", RandomBytes(3000000, 8));  // same size: compared, then compressed ahead
  Scan();
  ScopedBuildWorkers use(4);
  host.pumps = 0;
  Build();
  ASSERT_TRUE(succeeded);
  const int total = host.pumps;
  for (int at : {total / 2, total * 3 / 4, total - 2}) {
    SCOPED_TRACE(at);
    kyptest::WriteFile(project.outputPath, "earlier installer");
    host.pumps = 0;
    host.escapeAtPump = at;
    host.answers = {IDYES};
    Build();
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(kyptest::ReadFile(project.outputPath), "earlier installer");
    EXPECT_TRUE(TempFiles().empty());
    host.escapeAtPump = -1;
  }
}

// Esc answered Yes at any point while workers compress ahead: the earlier installer stays, no
// temporary file is left, and the pumps up to the question are those of one thread.
TEST_F(BuildWorkers, CancelWithWorkersRunningLeavesNothingBehind) {
  AddVersion({"v1"});
  Tree("v1", 30, 3);
  Scan();
  // The pumps of a whole build, the same with one worker and with several.
  int total = 0;
  for (unsigned workers : {1u, 4u}) {
    kyptest::WriteFile(project.outputPath, "earlier installer");
    ScopedBuildWorkers use(workers);
    host.pumps = 0;
    Build();
    ASSERT_TRUE(succeeded);
    if (total != 0) {
      EXPECT_EQ(host.pumps, total);
    }
    total = host.pumps;
  }
  host.pumps = 0;
  for (int at : {2, total / 3, total - 5}) {
    SCOPED_TRACE(at);
    kyptest::WriteFile(project.outputPath, "earlier installer");
    ScopedBuildWorkers use(4);
    host.pumps = 0;
    host.escapeAtPump = at;
    host.answers = {IDYES};
    Build();
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(host.pumps, at);
    EXPECT_TRUE(AskedAbout(IDS_ASK_STOP));
    EXPECT_EQ(kyptest::ReadFile(project.outputPath), "earlier installer");
    EXPECT_TRUE(TempFiles().empty());
    host.escapeAtPump = -1;
  }
}

// A source file that shrinks while the build reads it stops the build naming it; the earlier
// installer stays and no temporary file is left. The file shrinks once the progress is inside its
// range (its compression has begun). With one worker the build's thread reads it then, so the build
// must stop. With workers it may have been read whole before it shrank, or the worker's read no
// longer matches the file the build looked up and the build reads it again: the installer must
// then carry exactly the bytes of one of those reads (the file before or after), never a mix.
TEST_F(BuildWorkers, AFileThatShrinksWhileReadStopsTheBuild) {
  struct ShrinkingHost : HeadlessHost {
    std::string path;
    bool done = false;
    void SetProgress(int position, const std::string& text) override {
      HeadlessHost::SetProgress(position, text);
      if (!done && position >= 5000) {
        done = true;
        std::filesystem::resize_file(path, 1000);
      }
    }
  };
  AddVersion({"v1"});
  const std::string big = RandomBytes(3000000, 5);
  Put("v1", "a.txt", TextBytes(20000));
  Put("v1", "big.bin", big);
  Put("v1", "z.txt", TextBytes(3000));
  Put("original", "a.txt", TextBytes(20000));
  Put("original", "big.bin", big);
  Put("original", "z.txt", TextBytes(3000));
  Scan();
  for (unsigned workers : {1u, 4u}) {
    SCOPED_TRACE(workers);
    Put("v1", "big.bin", big);
    kyptest::WriteFile(project.outputPath, "earlier installer");
    ShrinkingHost shrinking;
    shrinking.path = Folder("v1") + "big.bin";
    ScopedHost use(&shrinking);
    ScopedBuildWorkers useWorkers(workers);
    Build();
    EXPECT_TRUE(shrinking.done);
    EXPECT_TRUE(TempFiles().empty());
    if (!succeeded) {
      ASSERT_EQ(shrinking.messages.size(), 1u);
      EXPECT_NE(shrinking.messages[0].text.find(shrinking.path), std::string::npos) << shrinking.messages[0].text;
      EXPECT_NE(shrinking.messages[0].text.find("在读取时被改变了"), std::string::npos) << shrinking.messages[0].text;
      EXPECT_EQ(kyptest::ReadFile(project.outputPath), "earlier installer");
      continue;
    }
    EXPECT_GT(workers, 1u) << "the build's own thread read the file as it shrank";
    std::string before, after;
    const bool asBefore =
        kyptest::RunReader("installer.py", {project.outputPath, "--source", "0=" + Folder("original")}, &before) == 0;
    const bool asAfter =
        kyptest::RunReader("installer.py", {project.outputPath, "--source", "0=" + Folder("v1")}, &after) == 0;
    EXPECT_TRUE(asBefore || asAfter) << before << after;
  }
}

}  // namespace
// Thousands of files are looked up on several threads; the earlier installer in a source folder,
// by its own name or through a link, is still never stored.
TEST_F(BuildWorkers, TheEarlierInstallerAmongManyFilesIsNotStored) {
  AddVersion({"v1"});
  for (int k = 0; k < 4500; ++k)
    Put("v1", "d" + std::to_string(k / 500) + "\\f" + std::to_string(k) + ".txt", TextBytes(40 + k % 300));
  project.outputPath = Folder("v1") + "setup.exe";
  Scan();
  ScopedBuildWorkers use(4);
  Build();
  ASSERT_TRUE(succeeded);
  fs::create_symlink(Folder("v1") + "setup.exe", Folder("v1") + "latest.exe");
  Scan();
  ASSERT_NE(project.versions[0].FindItem("setup.exe"), nullptr);
  ASSERT_NE(project.versions[0].FindItem("latest.exe"), nullptr);
  Build();
  ASSERT_TRUE(succeeded);
  const auto r = ReadOk();
  EXPECT_EQ(r.Count(0), 4500);
  EXPECT_TRUE(r.Find(0, "setup.exe").empty());
  EXPECT_TRUE(r.Find(0, "latest.exe").empty());
}

// Compression started before the build (while the Files page waits to start it) is taken over by
// the build when nothing changed, and dropped when a file did; the bytes are those of a build
// without it, and nothing is left behind.
TEST_F(BuildWorkers, APreparedStartIsTakenOverOnlyWhenNothingChanged) {
  AddVersion({"v1"});
  Tree("v1", 40, 4);
  Scan();
  const Run plain = BuildWith(4);
  ScopedBuildWorkers use(4);

  {
    CSetupBuilder builder;
    builder.Prepare(project);
    Build(builder);
    ASSERT_TRUE(succeeded);
    EXPECT_TRUE(builder.TookOverPrepared());
    EXPECT_TRUE(ReadWholeFile(project.outputPath) == plain.installer);
    EXPECT_TRUE(TempFiles().empty());
  }
  {
    // A file that grew after the start: the build compresses everything itself.
    CSetupBuilder builder;
    builder.Prepare(project);
    Put("v1", "f1.txt", TextBytes(9000, "grown "));
    Build(builder);
    ASSERT_TRUE(succeeded);
    EXPECT_FALSE(builder.TookOverPrepared());
    ReadOk();  // every file as it is now
    EXPECT_TRUE(TempFiles().empty());
  }
  {
    // A start no build takes over ends with nothing left.
    CSetupBuilder builder;
    builder.Prepare(project);
    builder.DropPrepared();
    EXPECT_TRUE(TempFiles().empty());
  }
}

// A source rewritten at the same size after a worker read it and before the build uses it (the
// worker's seam rewrites it right there): the entry's checksum and size are those of the bytes the
// worker compressed, so the installer holds together (the reader checks every checksum), in a
// first version and in a later one stored as a delta, or the build stops naming the file.
TEST_F(BuildWorkers, AFileRewrittenAfterItsWorkerReadItIsStoredAsRead) {
  AddVersion({"v1"});
  AddVersion({"v2"});
  Tree("v1", 12, 21);
  Put("v1", "target.txt", TextBytes(150000, "first "));
  Put("v2", "target.txt", TextBytes(150000, "second "));
  Put("v2", "alone.txt", TextBytes(90000, "alone "));
  Scan();
  for (const char* rewritten : {"v1/target.txt", "v2/target.txt", "v2/alone.txt"}) {
    SCOPED_TRACE(rewritten);
    const std::string path = dir / rewritten;
    const std::string before = kyptest::ReadFile(path);
    std::atomic<int> rewrites{0};
    ScopedWorkerReadHook hook([&](const std::string& read) {
      if (read != path || rewrites++) return;
      std::string other = before;
      for (char& ch : other) ch = ch == 'e' ? 'E' : ch;
      kyptest::WriteFile(path, other);
    });
    ScopedBuildWorkers use(4);
    Build();
    kyptest::WriteFile(path, before);
    EXPECT_EQ(rewrites.load(), 1);
    if (!succeeded) {
      ASSERT_EQ(host.messages.size(), 1u);
      EXPECT_NE(host.messages[0].text.find(path), std::string::npos) << host.messages[0].text;
      continue;
    }
    // Every checksum holds, and what was stored is the file as the worker read it.
    ReadOk();
  }
}

// Compression prepared before the build, of a file rewritten at the same size during the wait (after
// its worker read it), with a new modification time or with its times put back as `cp -p` or
// `touch -r` do (only the change time moved): the build does not take it over, and stores the file
// as it is now.
TEST_F(BuildWorkers, APreparedFileRewrittenDuringTheWaitIsReadAgain) {
  AddVersion({"v1"});
  Tree("v1", 20, 8);
  Scan();
  ScopedBuildWorkers use(4);
  const std::string path = Folder("v1") + "target.txt";
  for (const bool timesPutBack : {false, true}) {
    SCOPED_TRACE(timesPutBack);
    Put("v1", "target.txt", TextBytes(120000, "first "));
    Scan();
    std::promise<void> rewritten;
    std::atomic<bool> once{false};
    ScopedWorkerReadHook hook([&](const std::string& read) {
      if (read != path || once.exchange(true)) return;
      std::string other = kyptest::ReadFile(path);
      for (char& ch : other) ch = ch == 'f' ? 'F' : ch;
      if (timesPutBack) {
        buildtest::RewriteKeepingTimes(path, other);
      } else {
        kyptest::WriteFile(path, other);
        // A rewrite within the clock tick of the read keeps the times: the test makes them differ.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
      }
      rewritten.set_value();
    });
    CSetupBuilder builder;
    builder.Prepare(project);
    rewritten.get_future().wait();
    Build(builder);
    ASSERT_TRUE(succeeded);
    EXPECT_FALSE(builder.TookOverPrepared());
    ReadOk();  // every file as it is now
    EXPECT_TRUE(TempFiles().empty());
  }
}

// With no thread to be had (the system refuses every start), a build with workers does all its work
// on its own thread: the installer is that of a build without workers, not an internal error.
TEST_F(BuildWorkers, NoThreadToSpareBuildsOnItsOwnThread) {
  AddVersion({"v1"});
  AddVersion({"v2"});
  Tree("v1", 30, 2);
  Tree("v2", 30, 3);
  Scan();
  const Run one = BuildWith(1);
  ScopedThreadStartsRefused refuse(true);
  const Run several = BuildWith(4);
  EXPECT_TRUE(one.installer == several.installer);
  EXPECT_EQ(one.progress, several.progress);
  EXPECT_TRUE(TempFiles().empty());
}

// Esc while a long delta runs with nothing to report, on a worker (a later version's file, held at
// a step mid-delta while the build's thread pumps) or on the build's thread (a later version's delta
// made there, a maximum-compression trial against an earlier file): asked at once. Yes stops the
// held encoder at its next look and leaves the earlier installer and no temporary file; No lets it
// go on, and the installer is the one a build without the question makes.
TEST_F(BuildWorkers, EscDuringALongDeltaIsAskedAtOnce) {
  // Edited bytes, then bytes the reference does not have: a long run of steps that copy nothing.
  const std::string base = RandomBytes(600000, 5);
  std::string edited = base;
  for (size_t at = 1000; at + 8 < edited.size(); at += 40000) edited.replace(at, 8, "EDITED!!");
  edited += RandomBytes(150000, 6);
  struct Case {
    const char* what;
    bool trial;  // one version, maximum compression; else two versions
    unsigned workers;
    kyptest::HeldStep::Where where;
    int answer;
  } cases[] = {
      {"delta on a worker, Yes", false, 4, kyptest::HeldStep::kWorker, IDYES},
      {"delta on a worker, No", false, 4, kyptest::HeldStep::kWorker, IDNO},
      {"delta on the build's thread, Yes", false, 1, kyptest::HeldStep::kBuildThread, IDYES},
      {"delta on the build's thread, No", false, 1, kyptest::HeldStep::kBuildThread, IDNO},
      {"trial, Yes", true, 1, kyptest::HeldStep::kBuildThread, IDYES},
      {"trial, No", true, 1, kyptest::HeldStep::kBuildThread, IDNO},
  };
  constexpr int kHeldStep = 10;  // past the reading of the reference, in the matching
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    project = CDataArray();
    project.outputPath = dir / "out/setup.exe";
    fs::remove_all(dir / "w0");
    fs::remove_all(dir / "w1");
    AddVersion({"w0"});
    if (c.trial) {
      project.compression = 1;  // maximum
      Put("w0", "a.bin", base);
      Put("w0", "b.bin", edited);
    } else {
      AddVersion({"w1"});
      Put("w0", "f.bin", base);
      Put("w1", "f.bin", edited);
    }
    Scan();
    const Run plain = BuildWith(c.workers);
    kyptest::WriteFile(project.outputPath, "earlier installer");
    const std::set<std::string> temp = kyptest::PrivateTempNames();
    ScopedBuildWorkers use(c.workers);
    kyptest::HeldStep held(host, c.where, kHeldStep, c.answer);
    Build();
    const kyptest::HeldStep::Seen seen = held.seen();
    kyptest::ExpectAskedWhileHeld(seen, c.where, kHeldStep);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(kyptest::PrivateTempNames(), temp);
    if (c.answer == IDYES) {
      EXPECT_FALSE(succeeded);
      EXPECT_EQ(kyptest::ReadFile(project.outputPath), "earlier installer");
      if (c.where == kyptest::HeldStep::kWorker) {
        EXPECT_TRUE(seen.heldEndedByStop);
        EXPECT_EQ(seen.stepsAfterHeld, 0);
      }
    } else {
      EXPECT_TRUE(succeeded);
      EXPECT_GT(seen.stepsAfterHeld, 0);
      EXPECT_TRUE(ReadWholeFile(project.outputPath) == plain.installer);
    }
  }
}

}  // namespace kyp
