/*
 * Loads the credits text from consecutive string resources, and a program icon from its icon
 * resource. CCreditsCtrl splits the text into lines, and on each timer tick scrolls a working
 * image up one row and draws the current line into a centred column. Each line's last character
 * marks its kind (titles, a picture by bitmap id, or normal text), and each line stays for as many
 * ticks as it is rows high. For painting, the working image, or a still layout when not rolling,
 * is laid over the tiled background picture wherever the key colour shows.
 */
#include "common/ui/creditsctrl.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

#include "common/ui/dibpicture.h"
#include "platform/exceptions.h"
#include "platform/resimage.h"

namespace kyp::ui {

namespace {
// Pixels of the working image in this colour let the background picture show through in Compose.
constexpr QRgb kKeyColour = 0xFFC0C0C0;  // see-through over the background picture

// Red is the lowest byte, then green, then blue: 0x0000FF is pure red.
QColor FromColorref(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
}  // namespace

std::string LoadCredits(uint32_t firstId) {
  std::string credits;
  // Ids are read upward from firstId until one is empty or all blanks; each piece loses its
  // leading blanks only, and the pieces are joined with nothing between them.
  for (uint32_t id = firstId;; ++id) {
    const std::string s = ResString(id);
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) break;
    credits += s.substr(b);
  }
  return credits;
}

QIcon ProgramIcon(Program program, uint32_t groupId) {
  QIcon icon;
  try {
    const std::vector<uint8_t> file = LoadIconFile(program, groupId);
    // With no icon the icon is empty, and a CException while loading or decoding also gives an
    // empty icon.
    if (file.empty()) return icon;
    QByteArray bytes(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    for (int i = 0; i < reader.imageCount(); ++i) {
      // The reader starts at image 0, and each later image is reached by jumping; a failed jump
      // ends the loop.
      if (i > 0 && !reader.jumpToNextImage()) break;
      QImage image = reader.read();
      if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
  } catch (const CException&) {
    return QIcon();
  }
  return icon;
}

CCreditsCtrl::CCreditsCtrl(Program program, QWidget* parent) : QWidget(parent), program_(program) {
  // paintEvent covers the whole widget with Frame(), so Qt does not need to erase it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

CCreditsCtrl::~CCreditsCtrl() { Stop(); }

void CCreditsCtrl::SetText(const std::string& text, const std::string& separator) {
  lines_.clear();
  // With an empty separator the whole text is one line; "A|B|" with "|" gives "A", "B" and an
  // empty line.
  if (separator.empty()) {
    lines_.push_back(text);
  } else {
    size_t start = 0;
    while (true) {
      const size_t at = text.find(separator, start);
      lines_.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
      if (at == std::string::npos) break;
      start = at + separator.size();
    }
  }
  // The roll starts again from the first line, which counts as part of the first pass that widens
  // the column.
  next_ = 0;
  tickCount_ = 1;
  rowsDrawn_ = 0;
  firstPass_ = true;
  lineOfFirstPass_ = true;
}

void CCreditsCtrl::SetSpeed(int index, int value) {
  if (index < 0 || index >= static_cast<int>(speeds_.size())) return;
  // A zero value keeps the stored speed but still selects that index.
  if (value != 0) speeds_[index] = value;
  speed_ = index;
}

void CCreditsCtrl::SetColors(int index, uint32_t colorref) {
  if (index >= 0 && index < static_cast<int>(colours_.size())) colours_[index] = colorref;
}

void CCreditsCtrl::SetFontSizes(int index, int height) {
  // A zero or negative height would make a line that never ends: at least one row.
  if (index >= 0 && index < static_cast<int>(heights_.size())) heights_[index] = std::max(1, height);
}

QImage CCreditsCtrl::LoadBitmap(uint32_t id) const {
  const auto* data = ResourceRegistry::Instance().Find(program_, rt::Bitmap, id);
  if (!data) return {};
  try {
    // RGB32 lets the pictures be drawn into, and compared with, the 32-bit working image.
    return DecodeDib(*data).convertToFormat(QImage::Format_RGB32);
  } catch (const CException&) {
    return {};
  }
}

bool CCreditsCtrl::LoadBackground(uint32_t bitmapId) {
  background_ = LoadBitmap(bitmapId);
  return !background_.isNull();
}

bool CCreditsCtrl::Start() {
  if (lines_.empty()) return false;
  // Dropping work_ makes the first tick create a fresh image of the current size and fill.
  work_ = QImage();
  if (!timer_) {
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &CCreditsCtrl::Tick);
  }
  // The selected speed is the timer's interval in milliseconds, so one row scrolls per interval.
  timer_->start(speeds_[speed_]);
  next_ = 0;
  tickCount_ = 1;
  rowsDrawn_ = 0;
  return true;
}

void CCreditsCtrl::Stop() {
  if (timer_) {
    timer_->stop();
    // The timer is deleted here, and Start creates and connects a new one.
    delete timer_;
    timer_ = nullptr;
  }
  work_ = QImage();
}

CCreditsCtrl::Kind CCreditsCtrl::KindOf(const std::string& line) const {
  if (line.empty()) return kNormal;
  const char last = line.back();
  // Markers are tested in this order, so if two of them share a character, the earlier kind wins.
  if (last == markers_[0]) return kMainTitle;
  if (last == markers_[1]) return kGroupTitle;
  if (last == markers_[2]) return kSectionTitle;
  if (last == markers_[3]) return kPicture;
  return kNormal;
}

QFont CCreditsCtrl::FontOf(Kind kind) const {
  QFont f("Arial");
  f.setStyleStrategy(QFont::NoAntialias);  // the key colour must not blend into the glyphs
  // A normal line uses heights_[3] and the thin weight.
  int height = heights_[3];
  int weight = 100;
  switch (kind) {
    case kMainTitle:
      height = heights_[0];
      weight = 700;
      break;
    case kGroupTitle:
      height = heights_[1];
      weight = 100;
      break;
    case kSectionTitle:
      height = heights_[2];
      weight = 400;
      break;
    default: break;
  }
  // The weight is mapped onto three Qt weights: 700 and more is bold, 400 and more is normal,
  // anything below is thin.
  f.setWeight(weight >= 700 ? QFont::Bold : weight >= 400 ? QFont::Normal : QFont::Thin);
  // The height is the whole cell, as a font's height is on Windows: the glyphs of a line, the
  // Chinese ones too, fit into its rows.
  int px = std::max(1, height);
  f.setPixelSize(px);
  while (px > 1 && QFontMetrics(f).height() > std::max(1, height)) f.setPixelSize(--px);
  return f;
}

QColor CCreditsCtrl::TextColour(Kind kind) const {
  switch (kind) {
    case kMainTitle:
    case kGroupTitle: return FromColorref(colours_[1]);
    case kSectionTitle: return FromColorref(colours_[2]);
    default: return FromColorref(colours_[3]);
  }
}

QColor CCreditsCtrl::BackgroundFill() const {
  // In transparent mode with a background, empty space takes the key colour so that Compose
  // replaces it with the picture.
  if (transparent_ && !background_.isNull()) return QColor::fromRgb(kKeyColour);
  return FromColorref(colours_[0]);
}

QRect CCreditsCtrl::Column() const {
  // An explicit text area wins; otherwise the column is centred and as wide as the widest line
  // seen so far, capped at the widget's width.
  if (!textArea_.isEmpty()) return textArea_;
  const int w = std::min(columnWidth_, width());
  return QRect((width() - w) / 2, 0, w, height());
}

void CCreditsCtrl::EnsureWork() {
  // The image is recreated only when it is missing or the widget's size has changed, and a resize
  // starts again from the plain fill, losing what had scrolled.
  if (!work_.isNull() && work_.size() == size()) return;
  // At least 1×1, so the scroll and the bottom-row fill always have a row to work on.
  work_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  work_.fill(BackgroundFill());
}

void CCreditsCtrl::BeginLine() {
  tickCount_ = 1;
  if (lines_.empty()) return;
  current_ = lines_[next_];
  lineOfFirstPass_ = firstPass_;
  // Wrapping to the first line ends the first pass, after which lines no longer widen the column.
  if (++next_ >= lines_.size()) {
    next_ = 0;
    firstPass_ = false;
  }
  rowsDrawn_ = 0;
  const Kind kind = KindOf(current_);
  picture_ = QImage();
  if (kind == kPicture) {
    const std::string name = current_.substr(0, current_.size() - 1);
    char* end = nullptr;
    const unsigned long id = std::strtoul(name.c_str(), &end, 10);
    // The name must parse entirely as a decimal number; otherwise there is no picture.
    if (!name.empty() && end && !*end) picture_ = LoadBitmap(static_cast<uint32_t>(id));
    // A missing picture shows nothing: the next line follows at the next step.
    lineHeight_ = picture_.isNull() ? 1 : std::max(1, picture_.height());
  } else {
    // The heights index for each kind is the same one FontOf uses.
    lineHeight_ = std::max(1, heights_[kind == kMainTitle      ? 0
                                       : kind == kGroupTitle   ? 1
                                       : kind == kSectionTitle ? 2
                                                               : 3]);
  }
}

void CCreditsCtrl::DrawLine(QPainter& p, const std::string& line, Kind kind, const QRect& column, int top,
                            const QImage& picture) const {
  if (kind == kPicture) {
    if (picture.isNull()) return;
    p.drawImage(QPoint(column.left() + (column.width() - picture.width()) / 2, top), picture);
    return;
  }
  std::string text = line;
  // Only non-normal lines end in a marker.
  if (kind != kNormal) text.pop_back();  // the marker is not shown
  if (text.empty()) return;
  const QString q = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  const QFont font = FontOf(kind);
  p.setFont(font);
  // The box is one font line high from top; the painter's clip keeps the text inside the column.
  const QRect box(column.left(), top, column.width(), QFontMetrics(font).height());
  if (shadow_) {
    p.setPen(Qt::black);
    // The black shadow is drawn first, one pixel right and down, so the text covers it.
    p.drawText(box.translated(1, 1), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, q);
  }
  p.setPen(TextColour(kind));
  p.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, q);
}

void CCreditsCtrl::Tick() {
  const int previous = tickCount_++;
  // Each line lasts lineHeight_ ticks: BeginLine sets the count back to 1, and the tick whose
  // previous count is a multiple of the height starts the next line, so with height 20, counts 1
  // to 19 continue and 20 begins the next line.
  if (previous % std::max(1, lineHeight_) == 0) BeginLine();
  const Kind kind = KindOf(current_);
  // Only during the first pass does the column widen to the widest text or picture seen, capped at
  // the widget's width.
  if (lineOfFirstPass_ && kind != kPicture && !current_.empty()) {
    std::string text = current_;
    if (kind != kNormal) text.pop_back();
    const int w = QFontMetrics(FontOf(kind)).horizontalAdvance(QString::fromStdString(text));
    columnWidth_ = std::min(std::max(columnWidth_, w), width());
  } else if (lineOfFirstPass_ && kind == kPicture && !picture_.isNull()) {
    columnWidth_ = std::min(std::max(columnWidth_, picture_.width()), width());
  }
  const QRect column = Column();
  EnsureWork();
  {
    // Scroll up one row; the uncovered bottom row takes the background.
    QPainter p(&work_);
    const QImage copy = work_.copy(0, 1, work_.width(), work_.height() - 1);
    p.drawImage(0, 0, copy);
    p.fillRect(0, work_.height() - 1, work_.width(), 1, BackgroundFill());
    p.setClipRect(column);
    // The line's top lies rowsDrawn_ rows above the column's lower edge. At 0 none of it is inside
    // the clip, and at 1 its first row fills the bottom row. Because the image has just scrolled
    // up by one, the rows drawn before land where they already were.
    DrawLine(p, current_, kind, column, column.top() + column.height() - rowsDrawn_, picture_);
  }
  ++rowsDrawn_;
  // The repaint is queued; paintEvent composes the frame from work_.
  update();
}

QImage CCreditsCtrl::Compose(const QImage& work) const {
  // Without a background picture, or with transparency off, the working image is the frame as it
  // is.
  if (background_.isNull() || !transparent_) return work;
  QImage out(work.size(), QImage::Format_RGB32);
  QPainter p(&out);
  // The background is tiled from the top-left corner to cover the whole frame.
  for (int y = 0; y < out.height(); y += background_.height())
    for (int x = 0; x < out.width(); x += background_.width()) p.drawImage(x, y, background_);
  p.end();
  for (int y = 0; y < out.height(); ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(work.constScanLine(y));
    QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((src[x] | 0xFF000000) != kKeyColour) dst[x] = src[x];
  }
  return out;
}

QImage CCreditsCtrl::Frame() const {
  // While rolling (between Start and Stop), the working image is shown.
  if (!work_.isNull()) return Compose(work_);
  // Not rolling: every line laid out once from the top of the text area.
  QImage still(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  still.fill(BackgroundFill());
  QPainter p(&still);
  QRect column = textArea_.isEmpty() ? rect() : textArea_;
  int top = column.top();
  for (const std::string& line : lines_) {
    const Kind kind = KindOf(line);
    QImage picture;
    int h;
    if (kind == kPicture) {
      const std::string name = line.substr(0, line.size() - 1);
      picture = LoadBitmap(static_cast<uint32_t>(std::strtoul(name.c_str(), nullptr, 10)));
      h = picture.height();
    } else {
      h = QFontMetrics(FontOf(kind)).height();
      // An empty line is as high as a 'W' in the normal font.
      if (line.empty()) h = QFontMetrics(FontOf(kNormal)).boundingRect('W').height();
    }
    DrawLine(p, line, kind, column, top, picture);
    top += std::max(1, h);
    // Layout stops after the first line that reaches past the area's bottom.
    if (top > column.bottom()) break;
  }
  p.end();
  return Compose(still);
}

void CCreditsCtrl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A whole frame is composed on each paint.
  p.drawImage(0, 0, Frame());
}

}  // namespace kyp::ui
