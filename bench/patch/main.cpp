// Builds one patch executable over an old/new folder pair the way the Build page does (one old
// version, every file of both folders compared, removed files deleted by the patch) and prints
// sizes and times as JSON, with the slowest files.
//   patch_bench OLD_FOLDER NEW_FOLDER OUTPUT [--fastest]
// KYP_BENCH_WORKERS=n sets the worker threads (default: one per core; 1: none).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/clock.h"
#include "patch/engine/patchbuilder.h"
#include "patch/engine/patchdata.h"
#include "patch/stubs/fennick_stubs.h"
#include "platform/drives.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "resources/registration.h"

namespace fs = std::filesystem;
using namespace kyp;
using namespace kyp::fennick;

namespace {

using kypbench::Clock;

// A headless host that keeps no progress history and counts the updates.
class BenchHost : public HeadlessHost {
 public:
  void SetProgress(int position, const std::string&) override {
    progress = position;
    ++updates;
  }
  uint64_t updates = 0;
};

// Every disk is a fixed disk: the data area is never split into volumes.
class FixedDisks : public IDriveInfo {
 public:
  DriveKind Kind(const std::string&) override { return DriveKind::Fixed; }
  bool FreeSpace(const std::string&, uint64_t&) override { return false; }
};

// One row per file, with the wall and CPU time from its row to the next one.
class TimedReport : public IBuildReport {
 public:
  struct Row {
    std::string name;
    uint32_t action = 0;
    uint64_t size = 0, packed = 0;
    double wall = 0, cpu = 0;
  };
  void AddLine(const std::string& text) override {
    Close();
    if (text.empty()) {
      summary = true;  // the summary lines follow
      return;
    }
    if (summary) return;
    rows.push_back({text});
    open_ = true;
    clock_ = Clock();
  }
  void SetLineSizes(uint32_t id, uint64_t size, uint64_t packed) override {
    if (summary || rows.empty()) return;
    rows.back().action = id;
    rows.back().size = size;
    rows.back().packed = packed;
  }
  void Close() {
    if (!open_) return;
    rows.back().wall = clock_.Wall();
    rows.back().cpu = clock_.Cpu();
    open_ = false;
  }
  std::vector<Row> rows;
  bool summary = false;

 private:
  bool open_ = false;
  Clock clock_;
};

std::string Folder(const char* arg) {
  std::string p = fs::absolute(arg).lexically_normal().string();
  if (p.back() != '/') p += '/';
  return p;
}

std::string Json(const std::string& s) {
  std::string out = "\"";
  for (const unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Builds a patch of a one-byte added file next to `output`: the part of every patch that does not
// depend on the files (applier, dialog set, wizard settings, table header). Returns its size.
uint64_t FixedPart(const std::string& output) {
  const std::string root = output + ".fixed/";
  fs::remove_all(root);
  fs::create_directories(root + "old");
  fs::create_directories(root + "new");
  WriteWholeFile(root + "new/x", std::vector<uint8_t>{0});
  CPatchData settings;
  settings.newDir = root + "new/";
  settings.oldDirs = {root + "old/"};
  settings.outputFile = root + "patch.exe";
  settings.installDir = "C:\\Program Files\\Bench";
  CFileItem item("x");
  item.added = 1;
  settings.files.AddItem(item);
  CPatchBuilder builder;
  builder.Build(settings, nullptr);
  const uint64_t size = fs::exists(settings.outputFile) ? fs::file_size(settings.outputFile) : 0;
  fs::remove_all(root);
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  const bool fastest = argc == 5 && std::string(argv[4]) == "--fastest";
  if (argc != 4 && !fastest) {
    std::fprintf(stderr, "usage: patch_bench OLD_FOLDER NEW_FOLDER OUTPUT [--fastest]\n");
    return 2;
  }
  RegisterFennickResources();
  RegisterFennickStubs();
  if (const char* w = std::getenv("KYP_BENCH_WORKERS")) SetPatchWorkers(static_cast<unsigned>(std::atoi(w)));
  auto& reg = ResourceRegistry::Instance();
  reg.SetCurrentProgram(Program::Fennick);
  BenchHost host;
  host.echoToStderr = true;
  SetHost(&host);
  FixedDisks disks;
  SetDrives(&disks);

  const std::vector<uint8_t>* applier = reg.Find(Program::Fennick, rt::RcData, IDR_APPLIER);
  if (!applier) {
    std::fprintf(stderr, "no patch applier registered\n");
    return 1;
  }
  const uint64_t applierSize = applier->size();

  CPatchData settings;
  settings.newDir = Folder(argv[2]);
  settings.oldDirs = {Folder(argv[1])};
  settings.outputFile = fs::absolute(argv[3]).string();
  settings.installDir = "C:\\Program Files\\Bench";
  if (fastest) settings.flags |= CPatchData::kFlagFastest;

  // The compared files: those of the new folder (added when the old one lacks them), then those
  // only in the old folder (removed).
  Clock scan;
  CFileItemArray oldFiles;
  try {
    settings.files.ScanDirectory(settings.newDir, settings.newDir, true);
    oldFiles.ScanDirectory(settings.oldDirs[0], settings.oldDirs[0], true);
  } catch (const CException& e) {
    std::fprintf(stderr, "scan: %s\n", e.what());
    return 1;
  }
  uint32_t added = 0, removed = 0;
  for (size_t i = 0; i < settings.files.size(); ++i)
    if (!oldFiles.FindByName(settings.files[i].name)) {
      settings.files[i].added = 1;
      ++added;
    }
  for (const auto& item : oldFiles)
    if (!settings.files.FindByName(item.name)) {
      CFileItem gone(item.name);
      gone.removed = 1;
      settings.files.AddItem(gone);
      ++removed;
    }
  const double scanSeconds = scan.Wall();

  TimedReport report;
  CPatchBuilder builder;
  Clock build;
  builder.Build(settings, &report);
  report.Close();
  const double wall = build.Wall(), cpu = build.Cpu();
  if (!host.messages.empty() || builder.EntriesWritten() == 0 || !fs::exists(settings.outputFile)) {
    std::fprintf(stderr, "build failed\n");
    return 1;
  }
  const uint64_t fixedPart = FixedPart(settings.outputFile);

  uint32_t updated = 0, unchanged = 0;
  uint64_t input = 0, updatePacked = 0, addPacked = 0;
  double deltaCpu = 0, wholeCpu = 0;
  for (const auto& r : report.rows) {
    input += r.size;
    if (r.action == IDS_ACTION_UPDATE) {
      ++updated;
      deltaCpu += r.cpu;
      updatePacked += r.packed;
    } else if (r.action == IDS_ACTION_ADD) {
      wholeCpu += r.cpu;
      addPacked += r.packed;
    } else if (r.action == IDS_ACTION_NONE) {
      ++unchanged;
    }
  }
  std::vector<TimedReport::Row> slowest = report.rows;
  std::sort(slowest.begin(), slowest.end(), [](const auto& a, const auto& b) { return a.wall > b.wall; });
  slowest.resize(std::min<size_t>(slowest.size(), 5));

  std::printf(
      "{\"files\": %zu, \"added\": %u, \"removed\": %u, \"updated\": %u, \"unchanged\": %u, "
      "\"entries\": %u, \"input\": %llu, \"patch_size\": %llu, \"file_size\": %llu, \"applier\": %llu, "
      "\"fixed_part\": %llu, "
      "\"scan_seconds\": %.3f, \"seconds\": %.3f, \"cpu\": %.3f, \"update_cpu\": %.3f, \"add_cpu\": %.3f, "
      "\"update_packed\": %llu, \"add_packed\": %llu, "
      "\"progress_updates\": %llu, \"slowest\": [",
      settings.files.size(), added, removed, updated, unchanged, builder.EntriesWritten(),
      static_cast<unsigned long long>(input), static_cast<unsigned long long>(builder.PatchSize()),
      static_cast<unsigned long long>(fs::file_size(settings.outputFile)), static_cast<unsigned long long>(applierSize),
      static_cast<unsigned long long>(fixedPart), scanSeconds, wall, cpu, deltaCpu, wholeCpu,
      static_cast<unsigned long long>(updatePacked), static_cast<unsigned long long>(addPacked),
      static_cast<unsigned long long>(host.updates));
  for (size_t i = 0; i < slowest.size(); ++i)
    std::printf("%s{\"name\": %s, \"action\": %u, \"size\": %llu, \"packed\": %llu, \"seconds\": %.3f, \"cpu\": %.3f}",
                i ? ", " : "", Json(slowest[i].name).c_str(), slowest[i].action,
                static_cast<unsigned long long>(slowest[i].size), static_cast<unsigned long long>(slowest[i].packed),
                slowest[i].wall, slowest[i].cpu);
  std::printf("]}\n");
  return 0;
}
