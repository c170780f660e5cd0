// Background pictures of the full-screen installer window: one bitmap file per screen
// resolution, embedded whole in the installer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/archive.h"

namespace kyp {

class CBlockWriter;

class CBkdBitmap {
 public:
  static constexpr uint32_t kSchema = 0x6001;

  CBkdBitmap() = default;
  CBkdBitmap(std::string p, int32_t w, int32_t h) : path(std::move(p)), width(w), height(h) {}

  std::string path;     // host path of the .bmp file
  int32_t width = 640;  // screen resolution the picture is meant for
  int32_t height = 480;

  void Serialize(CArchive& ar);
  bool operator==(const CBkdBitmap&) const = default;
};

class CBkdBitmapArray : public std::vector<CBkdBitmap> {
 public:
  using std::vector<CBkdBitmap>::vector;
  static constexpr uint16_t kSizeTableBlock = 0x1444;
  static constexpr uint16_t kBitmapBlock = 0x1437;

  void Serialize(CArchive& ar) { SerializeArray(ar, *this); }
  // Writes the size table block and one block per usable bitmap file; unusable or unreadable
  // files are skipped silently.
  void WriteToSetup(CBlockWriter& writer) const;
};

// The file header and the BITMAPINFOHEADER of a .bmp file.
constexpr size_t kBitmapHeadersSize = 14 + 40;

// Whether the bytes of a .bmp file (from its start; at least the two headers) are usable: a
// whole BITMAPINFOHEADER at offset 14 with size 40 and positive width and height. One test for
// the picture table and the picture blocks, so the two always agree.
bool IsUsableBitmapFile(const uint8_t* file, size_t size);

}  // namespace kyp
