// Encodes one delta the way the build stores it and prints its size and time as JSON.
//   delta_bench TARGET REFERENCE OUTPUT [WINDOW_SHIFT]   (shift 3 by default: 128 KB window)
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "common/delta.h"
#include "platform/exceptions.h"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s TARGET REFERENCE OUTPUT [WINDOW_SHIFT]\n", argv[0]);
    return 2;
  }
  const int shift = argc == 5 ? std::atoi(argv[4]) : 3;
  try {
    kyp::CFile out(argv[3], kyp::CFile::modeCreate | kyp::CFile::modeWrite);
    kyp::CDeltaEncoder encoder;
    const auto start = std::chrono::steady_clock::now();
    encoder.Encode(out, argv[1], argv[2], shift);
    out.Close();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("{\"bytes\": %llu, \"commands\": %llu, \"literals\": %llu, \"seconds\": %.4f}\n",
                static_cast<unsigned long long>(encoder.TotalWritten()),
                static_cast<unsigned long long>(encoder.CommandStored()),
                static_cast<unsigned long long>(encoder.LiteralStored()), seconds);
  } catch (const kyp::CException& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
