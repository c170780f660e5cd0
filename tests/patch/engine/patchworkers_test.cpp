// Patch builds with work done ahead on worker threads: the patch, its rows, its progress and its
// pumps are those of a build on one thread; a cancel while workers run stops them and leaves the
// earlier patch and no temporary file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "heldstep.h"
#include "patch/engine/patchbuilder.h"
#include "patch/stubs/fennick_stubs.h"
#include "patchtest.h"
#include "platform/host.h"
#include "platform/tempfiles.h"
#include "resources/fennick/resource.h"
#include "testutil.h"
#include "watchdog.h"

namespace fs = std::filesystem;
using namespace kyp;
using namespace kyp::fennick;

namespace {

// Compressible bytes (a small alphabet) or, with `random`, bytes that do not compress.
std::string Bytes(size_t n, uint32_t seed, bool random = false) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    s[i] = static_cast<char>(random ? (x >> 23) : ((x >> 16) & 0x1F) + 'A');
  }
  return s;
}

// `base` with a few bytes changed every `every` bytes.
std::string Edited(std::string base, size_t every, uint32_t seed) {
  for (size_t at = seed % every; at + 8 < base.size(); at += every)
    base.replace(at, 8, "EDITED" + std::to_string(seed % 10) + "!");
  return base;
}

class Report : public IBuildReport {
 public:
  void AddLine(const std::string& text) override { rows.push_back({text, 0, 0, 0}); }
  void SetLineSizes(uint32_t id, uint64_t a, uint64_t b) override {
    std::get<1>(rows.back()) = id;
    std::get<2>(rows.back()) = a;
    std::get<3>(rows.back()) = b;
  }
  std::vector<std::tuple<std::string, uint32_t, uint64_t, uint64_t>> rows;
};

class PatchWorkers : public fennicktest::PatchTest {
 protected:
  // A build whose workers deadlock fails here within minutes, not at the suite's time-out.
  kyptest::Watchdog watchdog_{std::chrono::seconds(180)};
  struct Run {
    bool succeeded = false;
    std::string patch;
    std::vector<std::tuple<std::string, uint32_t, uint64_t, uint64_t>> rows;
    std::vector<int> progress;
    int pumps = 0;
    std::vector<std::string> messages;
  };
  Run BuildWith(unsigned workers, CPatchData s) {
    ScopedPatchWorkers use(workers);
    fs::remove(s.outputFile);
    host_.progressHistory.clear();
    host_.messages.clear();
    const int pumpsBefore = host_.pumps;
    const std::set<std::string> temp = kyptest::PrivateTempNames();
    Report report;
    CPatchBuilder builder;
    builder.Build(s, &report);
    EXPECT_EQ(kyptest::PrivateTempNames(), temp);
    Run run;
    run.succeeded = builder.Succeeded();
    if (fs::exists(s.outputFile)) run.patch = kyptest::ReadFile(s.outputFile);
    run.rows = report.rows;
    run.progress = host_.progressHistory;
    run.pumps = host_.pumps - pumpsBefore;
    for (const auto& m : host_.messages) run.messages.push_back(m.text);
    kyptest::Watchdog::Progress();  // each build ended: the limit bounds one build, not the test
    return run;
  }

  // Old versions old1..oldN and the new version: files changed a little and a lot, added,
  // removed, the same, missing from some old versions, large (beyond what a worker keeps in
  // memory) and small, and one with an excluded zone.
  CPatchData Versions(int nOld) {
    fs::remove_all(Path("v"));
    const std::string big = Bytes(2600000, 1) + Bytes(400000, 2, true);
    const std::string lib = Bytes(300000, 3);
    CPatchData s;
    s.newDir = Path("v/new") + "/";
    s.outputFile = Path("out/patch.exe");
    s.installDir = "C:\\Program Files\\Product";
    for (int v = 1; v <= nOld; ++v) {
      const std::string old = "v/old" + std::to_string(v) + "/";
      s.oldDirs.push_back(Path(old));
      Put(old + "big.bin", Edited(big, 200000 + 50000 * v, v));
      Put(old + "lib.dll", Edited(lib, 30000, v));
      Put(old + "random.bin", Bytes(90000, 10 + v, true));  // replaced by unrelated bytes: whole
      Put(old + "same.txt", "the same in every version");
      Put(old + "conf.ini", "name=x SERIAL=" + std::to_string(1000 + v) + " end");
      Put(old + "gone.txt", "removed from the new version");
      for (int k = 0; k < 12; ++k)
        Put(old + "small/s" + std::to_string(k) + ".txt", Bytes(500 + 300 * k, 20 + k + (k % 3 == 0 ? v : 0)));
      if (v != 2) Put(old + "partial.dat", Edited(lib, 7000, 40 + v));  // missing from old2
      Put(old + "twins.dat", Bytes(60000, 50));                         // the same in every old version
    }
    Put("v/new/big.bin", Edited(big, 170000, 9));
    Put("v/new/lib.dll", Edited(lib, 25000, 9));
    Put("v/new/random.bin", Bytes(90000, 99, true));
    Put("v/new/same.txt", "the same in every version");
    Put("v/new/conf.ini", "name=x SERIAL=9999 end");
    for (int k = 0; k < 12; ++k) Put("v/new/small/s" + std::to_string(k) + ".txt", Bytes(500 + 300 * k, 20 + k));
    Put("v/new/partial.dat", Edited(lib, 6000, 49));
    Put("v/new/twins.dat", Edited(Bytes(60000, 50), 9000, 5));
    Put("v/new/added.bin", Bytes(700000, 60));
    Put("v/new/empty.txt", "");

    for (const char* n : {"big.bin", "lib.dll", "random.bin", "same.txt", "conf.ini", "partial.dat", "twins.dat"})
      s.files.AddItem(CFileItem(n));
    for (int k = 0; k < 12; ++k) s.files.AddItem(CFileItem("small\\s" + std::to_string(k) + ".txt"));
    for (const char* n : {"added.bin", "empty.txt"}) {
      CFileItem added(n);
      added.added = 1;
      s.files.AddItem(added);
    }
    CFileItem gone("gone.txt");
    gone.removed = 1;
    gone.SetOption(fileopt::IfRemoved::kDelete);
    s.files.AddItem(gone);
    CFileItem& conf = *s.files.FindByName("conf.ini");
    conf.zones.resize(1);
    conf.zones[0].startKind = CExcludedZone::kPattern;
    conf.zones[0].startText = "\"SERIAL=\"";
    conf.zones[0].sizeText = "4";
    return s;
  }

  bool Applies(const std::string& patch, const std::string& oldDir, const std::string& newDir) {
    std::string out;
    const int rc = ApplyToCopy(patch, oldDir, newDir, &out);
    kyptest::Watchdog::Progress();
    EXPECT_EQ(rc, 0) << oldDir << ": " << out;
    return rc == 0;
  }
};

TEST_F(PatchWorkers, PatchesAreTheSameWithOneOrSeveralWorkers) {
  fs::create_directories(Path("out"));
  struct Case {
    const char* what;
    int nOld;
    std::function<void(CPatchData&)> arrange;
    bool apply;
  } cases[] = {
      {"two old versions", 2, [](CPatchData&) {}, true},
      {"one old version", 1, [](CPatchData&) {}, false},
      {"three old versions, fastest", 3, [](CPatchData& s) { s.flags |= CPatchData::kFlagFastest; }, true},
      {"whole files asked for", 2,
       [](CPatchData& s) {
         s.files.FindByName("lib.dll")->SetOption(fileopt::IfUnknown::kInstall);
         s.files.FindByName("big.bin")->SetOption(fileopt::IfMissing::kInstall);
       },
       false},
      {"a new file gone", 2, [this](CPatchData&) { fs::remove(Path("v/new/twins.dat")); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPatchData s = Versions(c.nOld);
    c.arrange(s);
    const Run one = BuildWith(1, s);
    const Run several = BuildWith(4, s);
    EXPECT_TRUE(one.patch == several.patch);
    EXPECT_EQ(one.rows, several.rows);
    EXPECT_EQ(one.progress, several.progress);
    EXPECT_EQ(one.pumps, several.pumps);
    EXPECT_EQ(one.messages, several.messages);
    if (std::string(c.what) == "a new file gone") {
      EXPECT_FALSE(several.succeeded);
      ASSERT_EQ(several.messages.size(), 1u);
      EXPECT_NE(several.messages[0].find("twins.dat"), std::string::npos) << several.messages[0];
      EXPECT_TRUE(several.patch.empty());
      continue;
    }
    ASSERT_TRUE(several.succeeded);
    EXPECT_GT(several.progress.size(), 40u);  // the large files show their progress
    std::set<uint32_t> actions;
    for (const auto& row : several.rows) actions.insert(std::get<1>(row));
    for (uint32_t id : {IDS_ACTION_UPDATE, IDS_ACTION_ADD, IDS_ACTION_NONE, IDS_ACTION_DELETE})
      EXPECT_EQ(actions.count(id), 1u) << id;
    if (c.apply) {
      kyptest::WriteFile(Path("v/new.exe"), several.patch);
      for (const std::string& old : s.oldDirs) Applies(Path("v/new.exe"), old, Path("v/new"));
    }
  }
}

// Esc answered Yes at any point while workers work ahead: the earlier patch stays, nothing is left
// in the temporary folder or beside the patch, and the pumps up to the question are those of one
// thread.
TEST_F(PatchWorkers, CancelWithWorkersRunningLeavesTheEarlierPatch) {
  fs::create_directories(Path("out"));
  CPatchData s = Versions(2);
  const Run whole = BuildWith(4, s);
  ASSERT_TRUE(whole.succeeded);
  const int total = whole.pumps;
  for (int at : {2, total / 3, total - 5}) {
    SCOPED_TRACE(at);
    kyptest::WriteFile(s.outputFile, "an earlier patch");
    ScopedPatchWorkers use(4);
    const std::set<std::string> temp = kyptest::PrivateTempNames();
    host_.pumps = 0;
    host_.escapeAtPump = at;
    host_.answers = {IDYES};
    host_.messages.clear();
    CPatchBuilder builder;
    builder.Build(s, nullptr);
    EXPECT_FALSE(builder.Succeeded());
    EXPECT_EQ(host_.pumps, at);
    ASSERT_EQ(host_.messages.size(), 1u);  // the question
    EXPECT_EQ(host_.messages[0].text, ResString(IDS_ASK_STOP));
    EXPECT_EQ(kyptest::ReadFile(s.outputFile), "an earlier patch");
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("out")), fs::directory_iterator()), 1);
    EXPECT_EQ(kyptest::PrivateTempNames(), temp);
    host_.escapeAtPump = -1;
  }
}

// Esc while a large file's delta runs with nothing to report: asked at once, whether the delta
// runs on a worker (held at a step mid-delta, the build's thread pumps meanwhile) or on the build's
// thread. Yes stops the held encoder at its next look and leaves the earlier patch and no temporary
// file; No lets it go on, and the patch is the one a build without the question makes.
TEST_F(PatchWorkers, EscDuringALongDeltaIsAskedAtOnce) {
  fs::create_directories(Path("out"));
  fs::remove_all(Path("v"));
  // Edited bytes, then bytes the old file does not have: a long run of steps that copy nothing.
  const std::string old = Bytes(1000000, 7);
  Put("v/old1/large.bin", old);
  Put("v/new/large.bin", Edited(old, 50000, 3) + Bytes(300000, 8, true));
  CPatchData s;
  s.newDir = Path("v/new") + "/";
  s.oldDirs.push_back(Path("v/old1") + "/");
  s.outputFile = Path("out/patch.exe");
  s.files.AddItem(CFileItem("large.bin"));
  const Run plain = BuildWith(1, s);
  ASSERT_TRUE(plain.succeeded);

  struct Case {
    unsigned workers;
    kyptest::HeldStep::Where where;
    int answer;
  } cases[] = {
      {4, kyptest::HeldStep::kWorker, IDYES},
      {4, kyptest::HeldStep::kWorker, IDNO},
      {1, kyptest::HeldStep::kBuildThread, IDYES},
      {1, kyptest::HeldStep::kBuildThread, IDNO},
  };
  // Past the checksum reads (a step per 32 KB read: 73) and the reading of the old file into the
  // encoder (4), in the matching of the 300,000 bytes it cannot copy (a step per 1,024).
  constexpr int kHeldStep = 150;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.workers) + (c.answer == IDYES ? " Yes" : " No"));
    kyptest::WriteFile(s.outputFile, "an earlier patch");
    const std::set<std::string> temp = kyptest::PrivateTempNames();
    ScopedPatchWorkers use(c.workers);
    kyptest::HeldStep held(host_, c.where, kHeldStep, c.answer);
    host_.messages.clear();
    CPatchBuilder builder;
    builder.Build(s, nullptr);
    const kyptest::HeldStep::Seen seen = held.seen();
    kyptest::ExpectAskedWhileHeld(seen, c.where, kHeldStep);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(kyptest::PrivateTempNames(), temp);
    if (c.answer == IDYES) {
      EXPECT_FALSE(builder.Succeeded());
      EXPECT_EQ(kyptest::ReadFile(s.outputFile), "an earlier patch");
      if (c.where == kyptest::HeldStep::kWorker) {
        EXPECT_TRUE(seen.heldEndedByStop);
        EXPECT_EQ(seen.stepsAfterHeld, 0);
      }
    } else {
      EXPECT_TRUE(builder.Succeeded());
      EXPECT_GT(seen.stepsAfterHeld, 0);
      EXPECT_TRUE(kyptest::ReadFile(s.outputFile) == plain.patch);
    }
    kyptest::Watchdog::Progress();
  }
}

}  // namespace
