// Bitmap files for the tests of the picture choosers, written byte by byte.
#pragma once

#include <cstdint>
#include <string>

namespace kyp::dialogtest {

// A 24-bit .bmp file of w x h pixels (h < 0: top-down); `infoSize` is the info header's size field.
inline std::string BmpFile(int32_t w, int32_t h, uint32_t infoSize = 40) {
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  const uint32_t row = (uint32_t(w < 0 ? 0 : w) * 3 + 3) & ~3u;
  const uint32_t pixels = row * uint32_t(h < 0 ? -h : h);
  std::string b = "BM" + u32(54 + pixels) + u32(0) + u32(54);
  b += u32(infoSize) + u32(uint32_t(w)) + u32(uint32_t(h)) + std::string{1, 0, 24, 0} + u32(0) + u32(pixels) +
       u32(2835) + u32(2835) + u32(0) + u32(0);
  return b + std::string(pixels, '\x5a');
}

}  // namespace kyp::dialogtest
