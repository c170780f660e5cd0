// Compression on worker threads: the installer, the rows, the progress and the pumps are those of
// a build on one thread; a cancel while workers run stops them and leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "buildtest.h"
#include "installer/build/setupbuilder.h"
#include "installer/model/fileitem.h"
#include "platform/file.h"

namespace kyp {
namespace {

namespace fs = std::filesystem;
using buildtest::RandomBytes;
using buildtest::TextBytes;

class BuildWorkers : public buildtest::BuildTest {
 protected:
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
  // A tree of files of several kinds and sizes, some of them alike.
  void Tree(const std::string& folder, int n, unsigned seed) {
    for (int k = 0; k < n; ++k) {
      const std::string name = (k % 4 == 0 ? "sub\\" : "") + std::string("f") + std::to_string(k) + (k % 3 ? ".txt" : ".bin");
      // Every fifth file is large enough for the workers; the others the build compresses itself.
      const size_t extra = k % 5 == 0 ? 70000 : 0;
      if (k % 3)
        Put(folder, name, TextBytes(extra + 500 + k * 997 % 40000, "t" + std::to_string(k % 5) + " "));
      else
        Put(folder, name, RandomBytes(extra + 300 + k * 131 % 20000, seed + k));
    }
    Put(folder, "big.bin", RandomBytes(600000, seed) + TextBytes(5000000));  // beyond the memory bound
    Put(folder, "empty.txt", "");
  }
};

TEST_F(BuildWorkers, InstallersAreTheSameWithOneOrSeveralWorkers) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
  } cases[] = {
      {"normal", [] {}},
      {"fast", [this] { project.compression = 2; }},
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
    if (!project.downloadFolder.empty())
      for (int k : {3, 6, 9}) Item(0, "f" + std::to_string(k) + ".bin").flags |= fileflag::kDownload;
    for (int k : {1, 2}) Item(0, "f" + std::to_string(k) + ".txt").flags |= fileflag::kKeepExternal;
    const Run one = BuildWith(1);
    const Run several = BuildWith(4);
    EXPECT_TRUE(one.installer == several.installer);
    EXPECT_EQ(one.lines, several.lines);
    EXPECT_EQ(one.sizes, several.sizes);
    EXPECT_EQ(one.progress, several.progress);
    EXPECT_EQ(one.pumps, several.pumps);
    EXPECT_EQ(one.packages, several.packages);
    EXPECT_TRUE(TempFiles().empty());
    if (project.downloadFolder.empty()) {
      ReadOk();
    } else {
      ReadOk({"--packages", dir / "web"});
    }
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
    EXPECT_TRUE(AskedAbout(1076));
    EXPECT_EQ(kyptest::ReadFile(project.outputPath), "earlier installer");
    EXPECT_TRUE(TempFiles().empty());
    host.escapeAtPump = -1;
  }
}

}  // namespace
}  // namespace kyp
