// Inputs for the compression tests: text, noise and mixtures like a folder of program files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "testutil.h"

namespace kyptest {

using Bytes = std::vector<uint8_t>;

inline Bytes Text(size_t n, uint32_t seed = 7) {
  static const char* words[] = {"setup ", "install ", "folder ",   "version ", "the ",  "file ",
                                "data ",  "block ",   "registry ", "\r\n",     "程序 ", "安装 "};
  std::mt19937 rng(seed);
  Bytes b;
  while (b.size() < n) {
    const char* w = words[rng() % std::size(words)];
    b.insert(b.end(), w, w + std::char_traits<char>::length(w));
  }
  b.resize(n);
  return b;
}

// Segments of text, noise, runs and structured records, like a folder of program files.
inline Bytes Mixed(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b;
  b.reserve(n);
  while (b.size() < n) {
    const size_t len = 1000 + rng() % 60000;
    switch (rng() % 4) {
      case 0: {
        const Bytes text = Text(len, rng());
        b.insert(b.end(), text.begin(), text.end());
        break;
      }
      case 1:
        for (size_t i = 0; i < len; ++i) b.push_back(static_cast<uint8_t>(rng()));
        break;
      case 2: b.insert(b.end(), len, static_cast<uint8_t>(rng())); break;
      default:
        for (uint32_t i = 0, base = rng(); i < len / 4; ++i) {
          const uint32_t v = base + i * 16;
          for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
        }
    }
  }
  b.resize(n);
  return b;
}

inline void WriteBytes(const std::string& path, const Bytes& b) { WriteFile(path, std::string(b.begin(), b.end())); }

}  // namespace kyptest
