// Builds an installer of one folder tree the way the Build page does (one version, normal
// compression), then compresses the same files with the compression layer alone, and prints
// both timings as JSON.
//   build_bench SOURCE_FOLDER OUTPUT [COMPRESSION]   (0 normal, 1 maximum, 2 fast)
//   build_bench --engine-only SOURCE_FOLDER OUTPUT   the build alone, without the compression pass
//   build_bench --engine-only PROJECT.kpj OUTPUT     the same for a saved project (loaded and its
//                                                    folders scanned again first, as opening does;
//                                                    timed apart as load_rescan_seconds)
//   build_bench --save-project PROJECT SOURCE_FOLDER OUTPUT   writes a project of the folder
//   build_bench --rescan PROJECT   loads a project and scans its folders again, as opening does
//   build_bench --versions OUTPUT FOLDER...   one version per folder (normal compression); prints the
//                                             installer size and the build time
// KYP_BENCH_WORKERS sets the build's worker threads (0 or unset: one per core, 1: none).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/clock.h"
#include "bench/common/countingfile.h"
#include "common/compress.h"
#include "installer/build/setupbuilder.h"
#include "installer/build/stubs/kyp_stubs.h"
#include "installer/model/project.h"
#include "installer/model/version.h"
#include "platform/archive.h"
#include "platform/exceptions.h"
#include "platform/host.h"
#include "resources/registration.h"

namespace {

using kypbench::CountingFile;

class NullReport : public kyp::IBuildReport {
 public:
  void AddLine(const std::string&) override {}
  void SetLineSizes(uint32_t, uint64_t, uint64_t) override {}
};

using kypbench::Clock;

kyp::CDataArray ProjectOf(const std::vector<std::string>& folders, const std::string& output, uint32_t compression) {
  kyp::CDataArray project;
  project.versions.clear();
  for (const std::string& folder : folders) {
    std::string root = std::filesystem::absolute(folder).string();
    if (root.back() != '/') root += '/';
    kyp::CData version;
    version.uninstallFile.clear();
    version.sourceFolders = {root};
    version.fileGroups.assign(1, kyp::CFileGroup());
    version.fileGroups[0].AddFolder(root, root, true);
    project.versions.push_back(version);
  }
  project.outputPath = std::filesystem::absolute(output).string();
  project.compression = compression;
  return project;
}

int SaveProject(const std::string& path, const std::string& folder, const std::string& output) {
  kyp::CDataArray project = ProjectOf({folder}, output, 0);
  project.automaticBuild = true;
  kyp::CFile file(std::filesystem::absolute(path).string(), kyp::CFile::modeCreate | kyp::CFile::modeWrite);
  kyp::CArchive ar(&file, kyp::CArchive::store);
  project.Serialize(ar);
  ar.Close();
  file.Close();
  return 0;
}

// Loads a saved project and scans its folders again, as opening it does; returns the files added.
size_t LoadAndRescan(const std::string& path, kyp::CDataArray& project) {
  kyp::CFile file(std::filesystem::absolute(path).string(), kyp::CFile::modeRead);
  kyp::CArchive ar(&file, kyp::CArchive::load);
  project.Reset();
  project.Serialize(ar);
  std::vector<std::string> added, removed, cancelled;
  kyp::ScanNotes notes;
  for (auto& version : project.versions) {
    const std::vector<std::string> folders = version.sourceFolders;
    const kyp::CFileGroupArray groups = version.fileGroups;
    version.RescanFolders(folders, groups, &added, &removed, &notes, &cancelled);
  }
  return added.size();
}

int Rescan(const std::string& path) {
  Clock clock;
  kyp::CDataArray project;
  const size_t added = LoadAndRescan(path, project);
  std::printf("{\"added\": %zu, \"rescan_seconds\": %.3f, \"rescan_cpu\": %.3f}\n", added, clock.Wall(), clock.Cpu());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* w = std::getenv("KYP_BENCH_WORKERS")) kyp::SetBuildWorkers(static_cast<unsigned>(std::atoi(w)));
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--save-project" && argc == 5) return SaveProject(argv[2], argv[3], argv[4]);
  if (mode == "--rescan" && argc == 3) return Rescan(argv[2]);
  const bool versions = mode == "--versions";
  const bool engineOnly = mode == "--engine-only";
  if (engineOnly || versions) {
    ++argv;
    --argc;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: build_bench SOURCE_FOLDER OUTPUT [COMPRESSION]\n");
    return 2;
  }
  RegisterKypResources();
  RegisterKypStubs();
  kyp::HeadlessHost host;
  host.defaultAnswer = [](const std::string&, unsigned) { return kyp::IDYES; };
  host.echoToStderr = true;
  kyp::SetHost(&host);

  std::string root = std::filesystem::absolute(argv[versions ? 2 : 1]).string();
  if (root.back() != '/') root += '/';
  kyp::CDataArray project;
  double loadSeconds = 0;
  if (engineOnly && std::filesystem::path(argv[1]).extension() == ".kpj") {
    Clock load;
    LoadAndRescan(argv[1], project);
    loadSeconds = load.Wall();
    project.outputPath = std::filesystem::absolute(argv[2]).string();
  } else {
    project = versions ? ProjectOf(std::vector<std::string>(argv + 2, argv + argc), argv[1], 0)
                       : ProjectOf({root}, argv[2], argc > 3 ? static_cast<uint32_t>(std::stoul(argv[3])) : 0);
  }

  NullReport report;
  kyp::CSetupBuilder builder;
  Clock build;
  builder.Build(project, &report);
  const double buildSeconds = build.Wall(), buildCpu = build.Cpu();
  if (!builder.Succeeded()) {
    std::fprintf(stderr, "build failed\n");
    return 1;
  }
  if (versions) {
    std::printf("{\"versions\": %zu, \"build_seconds\": %.3f, \"build_cpu\": %.3f, \"installer\": %llu}\n",
                project.versions.size(), buildSeconds, buildCpu,
                static_cast<unsigned long long>(builder.installerSize()));
    return 0;
  }
  if (engineOnly) {
    std::printf(
        "{\"files\": %zu, \"load_rescan_seconds\": %.3f, \"build_seconds\": %.3f, \"build_cpu\": %.3f, "
        "\"installer\": %llu}\n",
        project.versions[0].fileGroups[0].items.size(), loadSeconds, buildSeconds, buildCpu,
        static_cast<unsigned long long>(builder.installerSize()));
    return 0;
  }

  // The compression alone: every file once, best-of (or fast) as the build stores it.
  uint64_t input = 0, compressed = 0;
  Clock compress;
  for (const auto& item : project.versions[0].fileGroups[0].items) {
    std::string rel = item.name;
    for (auto& c : rel)
      if (c == '\\') c = '/';
    kyp::CFile in(root + rel, kyp::CFile::modeRead);
    CountingFile out;
    if (kyp::CompressBest(out, in, kyp::kWholeInput, nullptr, nullptr, project.compression == 2) != kyp::kCompressOk)
      return 1;
    input += in.GetLength();
    compressed += out.size();
  }
  const double compressSeconds = compress.Wall(), compressCpu = compress.Cpu();

  std::printf(
      "{\"files\": %zu, \"input\": %llu, \"build_seconds\": %.3f, \"build_cpu\": %.3f, \"installer\": %llu, "
      "\"stored\": %llu, \"compress_seconds\": %.3f, \"compress_cpu\": %.3f, \"compressed\": %llu}\n",
      project.versions[0].fileGroups[0].items.size(), static_cast<unsigned long long>(input), buildSeconds, buildCpu,
      static_cast<unsigned long long>(builder.installerSize()), static_cast<unsigned long long>(builder.totalStored()),
      compressSeconds, compressCpu, static_cast<unsigned long long>(compressed));
  return 0;
}
