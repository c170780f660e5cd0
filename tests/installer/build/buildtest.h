// Helpers of the build engine tests: projects made in code over files written by the test, a
// recording build report, and the independent installer reader run on every installer built.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/buildreport.h"
#include "common/fileutil.h"
#include "installer/build/setupbuilder.h"
#include "installer/build/stubs/kyp_stubs.h"
#include "installer/model/project.h"
#include "installer/model/version.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/tempfiles.h"
#include "resources/registration.h"
#include "testutil.h"
#include "watchdog.h"

namespace buildtest {

// The rows a build sends.
class Rows : public kyp::IBuildReport {
 public:
  void AddLine(const std::string& text) override { lines.push_back(text); }
  void SetLineSizes(uint32_t action, uint64_t uncompressed, uint64_t stored) override {
    sizes.emplace_back(lines.empty() ? std::string() : lines.back(), action, uncompressed, stored);
  }
  bool Has(const std::string& line) const {
    for (const auto& l : lines)
      if (l == line) return true;
    return false;
  }
  // The sizes given for the row with this text.
  std::tuple<uint32_t, uint64_t, uint64_t> SizesOf(const std::string& row) const {
    for (const auto& [text, a, u, s] : sizes)
      if (text == row) return {a, u, s};
    return {0, 0, 0};
  }
  std::vector<std::string> lines;
  std::vector<std::tuple<std::string, uint32_t, uint64_t, uint64_t>> sizes;
};

// Deterministic bytes: `text` repeated (compressible) or pseudo-random (incompressible).
inline std::string TextBytes(size_t n, const std::string& seed = "kyp build ") {
  std::string s;
  for (size_t i = 0; s.size() < n; ++i) s += seed + std::to_string(i % 97) + "\n";
  s.resize(n);
  return s;
}
inline std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

// Other bytes of the same length and the same rotating checksum (ChecksumBytes): two bytes 32
// positions apart, from `from` on, swapped (the rotation comes round every 32 bytes; a carry can
// still tell, so a swap that keeps the checksum is sought).
inline std::string ChecksumTwin(const std::string& b, size_t from) {
  for (size_t at = from; at + 32 < b.size(); ++at) {
    std::string other = b;
    std::swap(other[at], other[at + 32]);
    if (other != b && kyp::ChecksumBytes(other.data(), other.size()) == kyp::ChecksumBytes(b.data(), b.size()))
      return other;
  }
  ADD_FAILURE() << "no swap keeps the checksum";
  return b;
}

// The change time of a file, in nanoseconds.
inline int64_t ChangeTimeNs(const std::string& path) {
  struct stat sb {};
  EXPECT_EQ(::stat(path.c_str(), &sb), 0) << path;
  return static_cast<int64_t>(sb.st_ctim.tv_sec) * 1000000000 + sb.st_ctim.tv_nsec;
}

// Rewrites a file in place (same inode) and puts its access and modification times back, as
// `cp -p` over it does; only its change time tells. The times are put back until the change time
// has moved on from what it was (the clock the system stamps files with is coarse).
inline void RewriteKeepingTimes(const std::string& path, const std::string& bytes) {
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0) << path;
  const int64_t changed = static_cast<int64_t>(before.st_ctim.tv_sec) * 1000000000 + before.st_ctim.tv_nsec;
  kyptest::WriteFile(path, bytes);
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  do {
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
  } while (ChangeTimeNs(path) == changed);
}

// One entry line of the reader: key -> value.
using Entry = std::map<std::string, std::string>;

struct ReaderResult {
  int status = -1;
  std::string output;
  std::vector<Entry> entries;
  std::vector<std::string> lines;

  // The entry of version v named `name` (empty map when none).
  Entry Find(int v, const std::string& name) const {
    for (const auto& e : entries)
      if (e.at("v") == std::to_string(v) && e.at("name") == name) return e;
    return {};
  }
  int Count(int v) const {
    int n = 0;
    for (const auto& e : entries) n += e.at("v") == std::to_string(v);
    return n;
  }
  bool HasLine(const std::string& prefix) const {
    for (const auto& l : lines)
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }
};

class BuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterKypResources();
    RegisterKypStubs();
    project.versions.clear();
    project.outputPath = dir / "out/setup.exe";
    std::filesystem::create_directories(dir / "out");
  }

  // An empty project for the next case of a table, with these folders of the scratch folder gone.
  void StartOver(const std::vector<std::string>& folders = {"v1", "v2", "web"}) {
    project = kyp::CDataArray();
    project.outputPath = dir / "out/setup.exe";
    for (const auto& f : folders) std::filesystem::remove_all(dir / f);
  }
  // A version with one source folder per name (folders under the scratch folder).
  kyp::CData& AddVersion(const std::vector<std::string>& folders) {
    kyp::CData v;
    v.uninstallFile.clear();
    v.sourceFolders.clear();
    v.fileGroups.clear();
    for (const auto& f : folders) {
      v.sourceFolders.push_back(Folder(f));
      v.fileGroups.emplace_back();
    }
    project.versions.push_back(std::move(v));
    return project.versions.back();
  }
  // The host path of a source folder, with a trailing '/'.
  std::string Folder(const std::string& name) const { return dir / name + "/"; }
  // Writes a file of a source folder (relative name with '\' or '/').
  void Put(const std::string& folder, std::string rel, const std::string& bytes) {
    for (auto& c : rel)
      if (c == '\\') c = '/';
    kyptest::WriteFile(Folder(folder) + rel, bytes);
  }
  // Scans every folder of every version into its group (sorted, recursive).
  void Scan() {
    for (auto& v : project.versions)
      for (size_t g = 0; g < v.sourceFolders.size(); ++g) {
        v.fileGroups[g] = kyp::CFileGroup();
        v.fileGroups[g].AddFolder(v.sourceFolders[g], v.sourceFolders[g], true);
      }
  }
  kyp::CFileItem& Item(size_t version, const std::string& name) {
    kyp::CFileItem* item = project.versions[version].FindItem(name);
    EXPECT_NE(item, nullptr) << name;
    return *item;
  }

  void Build() {
    kyp::CSetupBuilder builder;
    Build(builder);
  }
  // A build by this builder (one that prepared it, say).
  void Build(kyp::CSetupBuilder& builder) {
    rows = Rows();
    host.messages.clear();
    builder.Build(project, &rows);
    succeeded = builder.Succeeded();
    installerSize = builder.installerSize();
    parts = builder.partCount();
  }

  // Runs the reader on the output with every version's source folders.
  ReaderResult Read(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{project.outputPath};
    for (size_t v = 0; v < project.versions.size(); ++v)
      for (const auto& f : project.versions[v].sourceFolders) {
        args.push_back("--source");
        args.push_back(std::to_string(v) + "=" + f);
      }
    args.insert(args.end(), extra.begin(), extra.end());
    ReaderResult r;
    r.status = kyptest::RunReader("installer.py", args, &r.output);
    std::istringstream in(r.output);
    std::string line;
    while (std::getline(in, line)) {
      r.lines.push_back(line);
      if (line.rfind("entry|", 0) != 0) continue;
      Entry e;
      std::istringstream fields(line.substr(6));
      std::string field;
      while (std::getline(fields, field, '|')) {
        const size_t eq = field.find('=');
        if (eq != std::string::npos) e[field.substr(0, eq)] = field.substr(eq + 1);
      }
      r.entries.push_back(e);
    }
    return r;
  }
  // Reads and expects the reader's OK.
  ReaderResult ReadOk(const std::vector<std::string>& extra = {}) {
    ReaderResult r = Read(extra);
    EXPECT_EQ(r.status, 0) << r.output;
    return r;
  }

  // Files the build left in the private temporary folder.
  static std::vector<std::string> TempFiles() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(kyp::TempFolder(), ec)) {
      const std::string n = e.path().filename().string();
      if (n.rfind("imp", 0) == 0 || n.rfind("tmt", 0) == 0 || n.rfind("cmp", 0) == 0) names.push_back(n);
    }
    return names;
  }

  bool Exists(const std::string& path) const { return std::filesystem::exists(path); }
  bool AskedAbout(uint32_t id) const {
    const std::string text = kyp::ResString(id);
    for (const auto& m : host.messages)
      if (m.text == text) return true;
    return false;
  }

  kyptest::ScratchDir dir;
  // The host of the build: every pump and progress position counts as progress for a watch.
  struct WatchedHost : kyp::HeadlessHost {
    bool PumpMessages() override {
      kyptest::Watchdog::Progress();
      return HeadlessHost::PumpMessages();
    }
    void SetProgress(int position, const std::string& text) override {
      kyptest::Watchdog::Progress();
      HeadlessHost::SetProgress(position, text);
    }
  };
  WatchedHost host;
  kyp::CDataArray project;
  kyp::ScopedHost useHost{&host};
  Rows rows;
  bool succeeded = false;
  uint64_t installerSize = 0;
  int parts = 0;
};

}  // namespace buildtest
