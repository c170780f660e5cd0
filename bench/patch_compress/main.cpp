// Compresses every file of a list with the patch builder's compressor, one stream per file (as
// a patch stores whole files), and prints the totals as JSON.
//   patch_compress_bench LISTFILE
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/common/countingfile.h"
#include "patch/engine/deflater.h"
#include "platform/exceptions.h"

namespace {

using kypbench::CountingFile;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: patch_compress_bench LISTFILE\n");
    return 2;
  }
  std::ifstream list(argv[1]);
  uint64_t in = 0, out = 0, files = 0;
  double seconds = 0;
  std::string path;
  try {
    while (std::getline(list, path)) {
      if (path.empty()) continue;
      kyp::CFile file(path, kyp::CFile::modeRead);
      CountingFile sink;
      const auto start = std::chrono::steady_clock::now();
      kyp::fennick::CDeflater deflater;
      deflater.Compress(sink, file);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      in += file.GetLength();
      out += sink.size();
      ++files;
    }
  } catch (const kyp::CException& e) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
    return 1;
  }
  std::printf("{\"files\": %llu, \"in\": %llu, \"out\": %llu, \"seconds\": %.3f}\n",
              static_cast<unsigned long long>(files), static_cast<unsigned long long>(in),
              static_cast<unsigned long long>(out), seconds);
  return 0;
}
