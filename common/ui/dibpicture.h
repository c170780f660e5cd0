// A bitmap resource shown at its natural size, centred in a static control of a dialog, with a
// thin sunken frame; 8-bit pictures carry a palette of their own.
#pragma once

#include <QColor>
#include <QImage>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/resources.h"

class QPainter;
class QRect;
class QWidget;

namespace kyp {

struct PaletteEntry {
  uint8_t red = 0, green = 0, blue = 0, flags = 0;
};
constexpr uint8_t PC_NOCOLLAPSE = 0x04;

// A logical palette (version 0x300).
struct LogPalette {
  uint16_t version = 0x300;
  std::vector<PaletteEntry> entries;
};

// A device-independent bitmap checked against its bytes: either the resource form
// (BITMAPINFOHEADER, colour table, bits) or a .bmp file (with the 14-byte file header).
struct DibInfo {
  int32_t width = 0;
  int32_t height = 0;  // rows, always positive
  bool topDown = false;
  uint16_t bitCount = 0;
  uint32_t colorsUsed = 0;
  size_t headerOffset = 0;  // where the BITMAPINFOHEADER starts
  size_t tableOffset = 0;   // colour table
  size_t tableEntries = 0;
  size_t bitsOffset = 0;  // pixel bits
  size_t stride = 0;      // bytes per row (rounded up to 4)
};

// Checks the headers of a DIB against its size. Raises cCustomException with a clear message when
// the data is shorter than the headers claim, an offset lies outside it, or the format is not one
// of 1, 4, 8, 16, 24 or 32 bits per pixel without compression.
DibInfo ParseDib(const std::vector<uint8_t>& data);
// The picture as an image (top row first). Raises as ParseDib.
QImage DecodeDib(const std::vector<uint8_t>& data);
// The palette of an 8-bit picture: 256 entries from the colour table (entries past a shorter
// table are black), PC_NOCOLLAPSE for 10..245. With `systemPalette` (an 8-bit palette display),
// entries 0..9 and 246..255 are taken from it. Null for other depths.
std::unique_ptr<LogPalette> BuildDibPalette(const std::vector<uint8_t>& data,
                                            const std::array<PaletteEntry, 256>* systemPalette = nullptr);

// Fills (x, y, width, height) with a colour.
void DrawSolidRect(QPainter& painter, int x, int y, int width, int height, const QColor& color);

class CDibPicture {
 public:
  CDibPicture() = default;
  ~CDibPicture();
  CDibPicture(const CDibPicture&) = delete;
  CDibPicture& operator=(const CDibPicture&) = delete;

  // Remembers the dialog and the id of the static control that frames the picture (the control is
  // the child whose "ctlId" property is the id).
  void Attach(QWidget* parent, int controlId);
  // Selects the bitmap resource `id` of `program` and builds its palette. A missing or damaged
  // resource leaves no picture: Paint draws nothing and Error() tells why.
  void SetBitmap(uint32_t id, Program program = Program::Kyp);
  // Paints into the parent's coordinates; `update` is the area to paint.
  void Paint(QPainter& painter, const QRect& update);
  // Releases the palette.
  void Release();

  const LogPalette* Palette() const { return palette_.get(); }
  uint32_t BitmapId() const { return bitmapId_; }
  const std::string& Error() const { return error_; }
  // The control's rectangle in the parent, or an empty one when not attached.
  QRect ControlRect() const;

 private:
  std::unique_ptr<LogPalette> palette_;
  QWidget* parent_ = nullptr;
  int32_t controlId_ = 0;
  uint32_t bitmapId_ = 0;
  Program program_ = Program::Kyp;
  QImage image_;
  std::string error_;
};

}  // namespace kyp
