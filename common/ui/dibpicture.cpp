/*
 * Checks and decodes device-independent bitmaps held as bytes, and shows one in a dialog's static
 * control. ParseDib checks every header and offset against the data size. DecodeDib and
 * BuildDibPalette call it before reading, so their reads stay inside checked bounds. CDibPicture's
 * SetBitmap looks the resource up and keeps the decoded image, the palette or the error text.
 * Paint then centres the image in the control and draws a sunken frame around it.
 */
#include "common/ui/dibpicture.h"

#include <QPainter>
#include <QPalette>
#include <QRect>
#include <QWidget>
#include <algorithm>

#include "platform/bytes.h"
#include "platform/exceptions.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "resources/shared_ids.h"

namespace kyp {

namespace {

// `why` is the string id of the reason.
[[noreturn]] void Damaged(uint32_t why) {
  // Every failure becomes one cCustomException. Its message is the damaged-bitmap string with its
  // %s replaced by the reason string.
  throw cCustomException(ReplacePercentS(ResString(IDS_DIB_DAMAGED), {ResString(why)}));
}

constexpr int32_t kMaxSide = 32768;

// The colour table of a checked DIB.
std::vector<QRgb> ColourTable(const std::vector<uint8_t>& d, const DibInfo& info) {
  ByteReader r(d, "bitmap");
  r.Seek(info.tableOffset);
  std::vector<QRgb> table(info.tableEntries);
  for (QRgb& entry : table) {
    // Each entry takes four bytes, and the fourth is dropped. ParseDib has already checked that
    // the whole table lies inside the data.
    const auto quad = r.ReadView(4);  // blue, green, red, reserved
    entry = qRgb(quad[2], quad[1], quad[0]);
  }
  return table;
}

}  // namespace

DibInfo ParseDib(const std::vector<uint8_t>& d) {
  DibInfo info;
  ByteReader r(d, "bitmap");
  // A leading "BM" marks the .bmp file form with its 14-byte file header; otherwise
  // BITMAPINFOHEADER starts at byte 0.
  const bool isFile = r.Has(0, 2) && r.GetU16At(0) == 0x4D42;  // "BM"
  uint64_t fileBits = 0;
  if (isFile) {
    if (!r.Has(0, 14)) Damaged(IDS_DIB_NO_FILE_HEADER);
    fileBits = r.GetU32At(10);
    info.headerOffset = 14;
  }
  if (!r.Has(info.headerOffset, 40)) Damaged(IDS_DIB_NO_INFO_HEADER);
  // BITMAPINFOHEADER.
  r.Seek(info.headerOffset);
  const uint32_t headerSize = r.ReadU32();
  // Larger headers pass, but only their first 40 bytes are read, and the colour table is taken to
  // follow the whole header.
  if (headerSize < 40) Damaged(IDS_DIB_BAD_HEADER_SIZE);
  if (!r.Has(info.headerOffset, headerSize)) Damaged(IDS_DIB_HEADER_PAST_END);
  const int32_t width = r.ReadS32();
  const int32_t height = r.ReadS32();
  r.Skip(2);  // planes
  info.bitCount = r.ReadU16();
  const uint32_t compression = r.ReadU32();
  r.Skip(12);  // image size, resolution
  info.colorsUsed = r.ReadU32();
  if (width <= 0 || width > kMaxSide || height == 0 || height < -kMaxSide || height > kMaxSide)
    Damaged(IDS_DIB_BAD_SIZE);
  info.width = width;
  // A negative height means the rows are stored top row first: -64 gives 64 rows with topDown set.
  info.topDown = height < 0;
  info.height = height < 0 ? -height : height;
  switch (info.bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: Damaged(IDS_DIB_BAD_BIT_COUNT);
  }
  if (compression != 0) Damaged(IDS_DIB_COMPRESSED);
  // Colour table: the used-colour count, else 2^bits entries for up to 8 bits, none above.
  const uint64_t entries = info.colorsUsed != 0 ? info.colorsUsed : (info.bitCount <= 8 ? (1u << info.bitCount) : 0);
  info.tableOffset = info.headerOffset + headerSize;
  if (!r.Has(info.tableOffset, 4 * entries)) Damaged(IDS_DIB_TABLE_PAST_END);
  info.tableEntries = size_t(entries);
  uint64_t bits = info.tableOffset + 4 * entries;
  if (isFile) {
    // The file's bits offset may not point back into the headers or table, and it must lie inside
    // the data.
    if (fileBits < info.tableOffset || !r.Has(fileBits, 0)) Damaged(IDS_DIB_BITS_OUTSIDE);
    bits = fileBits;
  }
  info.bitsOffset = size_t(bits);
  // Rows are padded to four bytes: width 3 at 24 bits is 72 bits, and (72 + 31) / 32 * 4 = 12
  // bytes.
  info.stride = size_t((uint64_t(info.width) * info.bitCount + 31) / 32 * 4);
  if (!r.Has(bits, uint64_t(info.stride) * info.height)) Damaged(IDS_DIB_BITS_SHORT);
  return info;
}

QImage DecodeDib(const std::vector<uint8_t>& d) {
  DibInfo info = ParseDib(d);
  const std::vector<QRgb> table = ColourTable(d, info);
  // An index past the table gives black; this can happen when colorsUsed is smaller than the bit
  // depth allows.
  auto colour = [&](uint32_t index) { return index < table.size() ? table[index] : qRgb(0, 0, 0); };
  QImage image(info.width, info.height, QImage::Format_RGB32);
  for (int32_t row = 0; row < info.height; ++row) {
    const uint8_t* src = d.data() + info.bitsOffset + size_t(row) * info.stride;
    // Bottom-up data stores the last image row first, so data row 0 lands on line height - 1.
    int y = info.topDown ? row : info.height - 1 - row;
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int32_t x = 0; x < info.width; ++x) {
      switch (info.bitCount) {
        // Pixels are packed from the high bit: pixel x is bit 7 - x % 8 of byte x / 8, and at 4
        // bits the even pixel is the high nibble.
        case 1: out[x] = colour((src[x / 8] >> (7 - x % 8)) & 1); break;
        case 4: out[x] = colour((src[x / 2] >> (x % 2 ? 0 : 4)) & 0xF); break;
        case 8: out[x] = colour(src[x]); break;
        case 16: {
          const uint16_t v = GetU16(src + 2 * x);
          // Five bits each of red, green and blue are taken, with the top bit ignored, and scaled
          // to 0..255: a field of 16 gives 16 * 255 / 31 = 131.
          out[x] = qRgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
          break;
        }
        case 24: out[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]); break;
        case 32: out[x] = qRgb(src[4 * x + 2], src[4 * x + 1], src[4 * x]); break;
      }
    }
  }
  return image;
}

std::unique_ptr<LogPalette> BuildDibPalette(const std::vector<uint8_t>& d,
                                            const std::array<PaletteEntry, 256>* systemPalette) {
  DibInfo info = ParseDib(d);
  if (info.bitCount != 8) return nullptr;
  const std::vector<QRgb> table = ColourTable(d, info);
  auto palette = std::make_unique<LogPalette>();
  palette->entries.resize(256);
  for (size_t i = 0; i < 256; ++i) {
    PaletteEntry& e = palette->entries[i];
    if (i < table.size()) {
      e.red = static_cast<uint8_t>(qRed(table[i]));
      e.green = static_cast<uint8_t>(qGreen(table[i]));
      e.blue = static_cast<uint8_t>(qBlue(table[i]));
    }
    // The ten entries at each end keep the table's colours unless a system palette replaces them
    // below.
    e.flags = (i >= 10 && i <= 245) ? PC_NOCOLLAPSE : 0;
  }
  if (systemPalette) {
    for (size_t i = 0; i < 256; ++i)
      if (i < 10 || i > 245) palette->entries[i] = (*systemPalette)[i];
  }
  return palette;
}

void DrawSolidRect(QPainter& painter, int x, int y, int width, int height, const QColor& color) {
  if (width <= 0 || height <= 0) return;
  painter.fillRect(QRect(x, y, width, height), color);
}

CDibPicture::~CDibPicture() { Release(); }

void CDibPicture::Release() { palette_.reset(); }

void CDibPicture::Attach(QWidget* parent, int controlId) {
  parent_ = parent;
  controlId_ = controlId;
}

QRect CDibPicture::ControlRect() const {
  if (!parent_) return {};
  // Searches all descendants and takes the first match, then maps that control's origin into the
  // parent's coordinates.
  for (QWidget* w : parent_->findChildren<QWidget*>()) {
    if (w->property("ctlId").isValid() && w->property("ctlId").toInt() == controlId_)
      return QRect(w->mapTo(parent_, QPoint(0, 0)), w->size());
  }
  return {};
}

void CDibPicture::SetBitmap(uint32_t id, Program program) {
  palette_.reset();
  bitmapId_ = id;
  program_ = program;
  image_ = QImage();
  error_.clear();
  const std::vector<uint8_t>* data = ResourceRegistry::Instance().Find(program, rt::Bitmap, id);
  if (data) {
    try {
      image_ = DecodeDib(*data);
      palette_ = BuildDibPalette(*data);  // Qt displays are true-colour: no system entries
    } catch (const CException& e) {
      e.GetErrorMessage(error_);
      image_ = QImage();
    }
  } else if (id != 0) {
    // Id 0 without a resource means no picture and no error; only a missing non-zero id is
    // reported.
    error_ = ResString(IDS_DIB_NOT_FOUND);
  }
  QRect r = ControlRect();
  if (parent_ && !r.isEmpty()) parent_->update(r);
}

void CDibPicture::Paint(QPainter& painter, const QRect& update) {
  QRect r = ControlRect();
  if (r.isEmpty() || !r.intersects(update) || bitmapId_ == 0 || image_.isNull()) return;
  painter.save();
  painter.setClipRect(r);
  const int W = r.width(), H = r.height(), w = image_.width(), h = image_.height();
  painter.drawImage(QPoint(r.left() + (W - w) / 2, r.top() + (H - h) / 2), image_);
  const int fw = std::min(w, W), fh = std::min(h, H);
  // The frame surrounds the visible part: a 100 x 80 control and a 60 x 40 image give a frame at
  // (20, 20, 60, 40). A larger image is clipped, and the frame then follows the control's edge.
  const int x = w < W ? r.left() + (W - w) / 2 : r.left();
  const int y = h < H ? r.top() + (H - h) / 2 : r.top();
  const QPalette pal = parent_->palette();
  const QColor shadow = pal.color(QPalette::Dark), light = pal.color(QPalette::Light);
  // Dark lines on top and left with light ones on bottom and right give the sunken look; the dark
  // lines stop a pixel short of the light corners.
  DrawSolidRect(painter, x, y, fw - 1, 1, shadow);
  DrawSolidRect(painter, x, y, 1, fh - 1, shadow);
  DrawSolidRect(painter, x, y + fh - 1, fw, 1, light);
  DrawSolidRect(painter, x + fw - 1, y, 1, fh, light);
  painter.restore();
}

}  // namespace kyp
