// Builds an installer of one folder tree the way the Build page does (one version, normal
// compression), then compresses the same files with the compression layer alone, and prints
// both timings as JSON.
//   build_bench SOURCE_FOLDER OUTPUT [COMPRESSION]   (0 normal, 1 maximum, 2 fast)

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/common/clock.h"
#include "bench/common/countingfile.h"
#include "common/compress.h"
#include "installer/build/setupbuilder.h"
#include "installer/build/stubs/kyp_stubs.h"
#include "installer/model/project.h"
#include "installer/model/version.h"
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

}  // namespace

int main(int argc, char** argv) {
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

  std::string root = std::filesystem::absolute(argv[1]).string();
  if (root.back() != '/') root += '/';
  kyp::CDataArray project;
  project.versions.clear();
  kyp::CData version;
  version.uninstallFile.clear();
  version.sourceFolders = {root};
  version.fileGroups.assign(1, kyp::CFileGroup());
  version.fileGroups[0].AddFolder(root, root, true);
  project.versions.push_back(version);
  project.outputPath = std::filesystem::absolute(argv[2]).string();
  project.compression = argc > 3 ? static_cast<uint32_t>(std::stoul(argv[3])) : 0;

  NullReport report;
  kyp::CSetupBuilder builder;
  Clock build;
  builder.Build(project, &report);
  const double buildSeconds = build.Wall(), buildCpu = build.Cpu();
  if (!builder.succeeded()) {
    std::fprintf(stderr, "build failed\n");
    return 1;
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
