// Compresses every file of a list with CompressBest (best-of and fast mode) the way the build
// compresses file data, one tagged stream per file, and prints totals as JSON. Times are CPU
// seconds of this process, so that a busy machine disturbs them less.
//   compress_bench LISTFILE
#include <time.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/countingfile.h"
#include "common/compress.h"
#include "platform/exceptions.h"

namespace {

using kypbench::CountingFile;

double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

struct Totals {
  uint64_t in = 0, out = 0, zlibFiles = 0, bzipFiles = 0;
  double seconds = 0;
};

// Remembers the method byte of each tagged stream.
class TagFile : public CountingFile {
 public:
  void Write(const void* p, size_t n) override {
    if (size() == 0 && n) tag = *static_cast<const uint8_t*>(p);
    CountingFile::Write(p, n);
  }
  uint8_t tag = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s LISTFILE\n", argv[0]);
    return 2;
  }
  std::vector<std::string> files;
  std::ifstream list(argv[1]);
  for (std::string line; std::getline(list, line);)
    if (!line.empty()) files.push_back(line);

  Totals modes[2];  // best, fast
  try {
    for (int fast = 0; fast < 2; ++fast) {
      Totals& t = modes[fast];
      for (const auto& path : files) {
        kyp::CFile in(path, kyp::CFile::modeRead);
        TagFile out;
        const double start = CpuSeconds();
        const int rc = kyp::CompressBest(out, in, kyp::kWholeInput, nullptr, nullptr, fast != 0);
        t.seconds += CpuSeconds() - start;
        if (rc != kyp::kCompressOk) {
          std::fprintf(stderr, "%s: code %d\n", path.c_str(), rc);
          return 1;
        }
        t.in += in.GetLength();
        t.out += out.size();
        (out.tag == kyp::kTagZlib ? t.zlibFiles : t.bzipFiles)++;
      }
    }
  } catch (const kyp::CException& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::printf("{\"files\": %zu", files.size());
  const char* names[2] = {"best", "fast"};
  for (int m = 0; m < 2; ++m)
    std::printf(
        ", \"%s\": {\"in\": %llu, \"out\": %llu, \"seconds\": %.3f, \"zlib_files\": %llu, "
        "\"bzip2_files\": %llu}",
        names[m], static_cast<unsigned long long>(modes[m].in), static_cast<unsigned long long>(modes[m].out),
        modes[m].seconds, static_cast<unsigned long long>(modes[m].zlibFiles),
        static_cast<unsigned long long>(modes[m].bzipFiles));
  std::printf("}\n");
  return 0;
}
