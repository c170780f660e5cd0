/*
 * Implements a button-like control that shows its selected cell beside an arrow and drops a popup
 * grid of cells below itself. OpenPopup closes any grid already open, and a guarded static pointer
 * tracks the open one: Open sets it, and closeEvent and the destructor clear it. Both the control
 * and the popup draw cells only through the control's drawCell callback. A press, drag and release
 * in the popup picks a cell, writes it back with SetSelection and emits selectionNotified, and any
 * close writes the highlighted cell back too. CColorDropDownGrid fills that callback from a
 * sixteen-entry COLORREF palette and maps colours to the nearest entry.
 */
#include "patch/app/dropdowngrid.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <algorithm>

#include "common/ui/dibpicture.h"
#include "platform/exceptions.h"
#include "platform/resources.h"
#include "platform/ui/dialogmanager.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

namespace {

QPointer<CDropDownGridWindow>& OpenPopupRef() {
  // A function-local static, so it exists on first use; QPointer turns null when the popup is
  // deleted.
  static QPointer<CDropDownGridWindow> open;
  return open;
}

// COLORREF keeps red in the low byte: 0x00FF0000 gives (0, 0, 255), blue.
QColor FromColorref(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The sunken 1-pixel frame around a cell: shadow on top and left, highlight on right and bottom.
void SunkenFrame(QPainter& p, const QRect& r, const QPalette& pal) {
  p.setPen(pal.color(QPalette::Dark));
  p.drawLine(r.left(), r.top(), r.right(), r.top());
  p.drawLine(r.left(), r.top(), r.left(), r.bottom());
  p.setPen(pal.color(QPalette::Light));
  p.drawLine(r.right(), r.top() + 1, r.right(), r.bottom());
  p.drawLine(r.left() + 1, r.bottom(), r.right(), r.bottom());
}

// A missing resource or a decoding exception gives a null image, which paintEvent skips.
QImage ArrowImage(bool enabled) {
  const auto* data = ResourceRegistry::Instance().Find(Program::Fennick, rt::Bitmap,
                                                       enabled ? IDB_DROPDOWN_ARROW : IDB_DROPDOWN_ARROW_DISABLED);
  if (!data) return {};
  try {
    QImage image = DecodeDib(*data).convertToFormat(QImage::Format_ARGB32);
    // The grays of the bitmap stand for the system's 3D colours: the face becomes see-through.
    const QRgb face = qRgb(0xC0, 0xC0, 0xC0);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) == (face & 0xFFFFFF)) image.setPixel(x, y, 0);
    return image;
  } catch (const CException&) {
    return {};
  }
}

}  // namespace

void RegisterDropDownGridClass() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  ui::RegisterControlClass("Ctl_DropDnGrid",
                           [](const DialogItem&, QWidget* parent) -> QWidget* { return new CDropDownGrid(parent); });
}

// ---------------------------------------------------------------------------------------------

CDropDownGrid::CDropDownGrid(QWidget* parent) : QWidget(parent) {
  // StrongFocus lets Tab and clicks give the control the focus that the opening keys need.
  setFocusPolicy(Qt::StrongFocus);
  // Allowed because paintEvent fills the whole client rectangle first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

CDropDownGrid::~CDropDownGrid() {
  if (popup_) popup_->deleteLater();
}

void CDropDownGrid::Setup(int count, int columns, int rows, int cellSize, int userData) {
  // Every size is raised to at least 1, so the popup's divisions and modulo never meet zero; the
  // current selection is then re-clamped to the new count.
  count_ = std::max(1, count);
  columns_ = std::max(1, columns);
  rows_ = std::max(1, rows);
  cellSize_ = std::max(1, cellSize);
  userData_ = userData;
  SetSelection(selection_);
  update();
}

void CDropDownGrid::SetSelection(int index) {
  // With 16 cells, -3 becomes 0 and 20 becomes 15; an unchanged index skips the repaint.
  index = std::clamp(index, 0, count_ - 1);
  if (index == selection_) return;
  selection_ = index;
  update();
}

void CDropDownGrid::DrawCell(QPainter& p, const QRect& r, int index) const {
  if (drawCell) drawCell(p, r, index);
}

void CDropDownGrid::NotifySelection() { emit selectionNotified(selection_); }

CDropDownGridWindow* CDropDownGrid::OpenGrid() { return OpenPopupRef().data(); }

void CDropDownGrid::OpenPopup() {
  // Any open grid, even another control's, is closed first.
  if (CDropDownGridWindow* open = OpenGrid()) open->Close();
  popup_ = new CDropDownGridWindow(this);
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  // Without any screen, a fixed 1024 by 768 area is assumed.
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  // If Open reports failure, the unshown popup is deleted at once.
  if (!popup_->Open(area)) delete popup_.data();
}

void CDropDownGrid::SetPressed(bool pressed) {
  if (pressed_ == pressed) return;
  pressed_ = pressed;
  update();
}

void CDropDownGrid::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  const QRect client = rect();
  p.fillRect(client, pal.color(QPalette::Button));
  QStyleOptionButton button;
  button.initFrom(this);
  button.rect = client;
  button.state |= pressed_ ? QStyle::State_Sunken : QStyle::State_Raised;
  if (!isEnabled()) button.state &= ~QStyle::State_Enabled;
  style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &button, &p, this);
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = client.adjusted(3, 3, -3, -3);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
  }
  // The arrow strip is as wide as a scroll bar in the current style.
  const int arrowWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const int shift = pressed_ ? 1 : 0;
  // The client minus the arrow strip, inset 4, then widened 3 to the right: a 100 by 24 control
  // with a 16-pixel strip gives x 4 to 82 and y 4 to 19.
  QRect cell = client.adjusted(0, 0, -arrowWidth, 0).adjusted(4, 4, -4, -4).adjusted(0, 0, 3, 0);
  // While pressed, the cell and arrow shift one pixel down and right, like a pushed button.
  cell.translate(shift, shift);
  SunkenFrame(p, cell, pal);
  // Content goes inside the 1-pixel frame, only when room is left for it.
  if (cell.width() > 2 && cell.height() > 2) DrawCell(p, cell.adjusted(1, 1, -1, -1), selection_);
  const QImage arrow = ArrowImage(isEnabled());
  if (!arrow.isNull()) {
    const QRect strip =
        QRect(client.right() - arrowWidth + 1, client.top(), arrowWidth, client.height()).adjusted(2, 2, -2, -2);
    const QPoint at(strip.left() + (strip.width() - arrow.width()) / 2 + shift,
                    strip.top() + (strip.height() - arrow.height()) / 2 + shift);
    // Clipping keeps an oversized arrow bitmap inside its strip.
    p.setClipRect(strip.translated(shift, shift));
    p.drawImage(at, arrow);
  }
}

void CDropDownGrid::mousePressEvent(QMouseEvent* e) {
  // Only the left button presses and opens; other buttons go to QWidget.
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  setFocus(Qt::MouseFocusReason);
  SetPressed(true);
  OpenPopup();
}

void CDropDownGrid::mouseMoveEvent(QMouseEvent* e) {
  // While dragging, the control looks pressed only while the pointer is over it.
  if (e->buttons() & Qt::LeftButton) SetPressed(rect().contains(e->position().toPoint()));
}

void CDropDownGrid::mouseReleaseEvent(QMouseEvent*) { SetPressed(false); }

void CDropDownGrid::keyPressEvent(QKeyEvent* e) {
  // The keyboard opens the grid as the mouse does.
  if (e->key() == Qt::Key_Space || e->key() == Qt::Key_F4 ||
      (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier))) {
    OpenPopup();
    return;
  }
  QWidget::keyPressEvent(e);
}

void CDropDownGrid::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  // Repaints to add or remove the focus rectangle; focusOutEvent does the same.
  update();
}

void CDropDownGrid::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  update();
}

// ---------------------------------------------------------------------------------------------

CDropDownGridWindow::CDropDownGridWindow(CDropDownGrid* owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint),
      owner_(owner),
      count_(owner->CellCount()),
      columns_(owner->Columns()),
      rows_(owner->Rows()),
      cellSize_(owner->CellSize()),
      current_(owner->Selection()),
      opened_(owner->Selection()),
      down_(owner->Selection()) {
  // The popup frees itself when closed, which also nulls the owner's popup_ pointer.
  setAttribute(Qt::WA_DeleteOnClose);
  // Moves arrive even without a button, but mouseMoveEvent acts only while buttonDown_ is set.
  setMouseTracking(true);
}

CDropDownGridWindow::~CDropDownGridWindow() {
  if (OpenPopupRef() == this) OpenPopupRef() = nullptr;
}

// Each cell takes its size plus 2 pixels of frame: 4 columns of 12-pixel cells make 56 pixels.
QSize CDropDownGridWindow::ClientSize() const { return {columns_ * (cellSize_ + 2), rows_ * (cellSize_ + 2)}; }

bool CDropDownGridWindow::Open(const QRect& area) {
  if (!owner_) return false;
  // kFrame on every side adds 6 to each dimension, so the colour grid is 62 by 62.
  const QSize size = ClientSize() + QSize(2 * kFrame, 2 * kFrame);
  const QPoint bottomLeft = owner_->mapToGlobal(QPoint(0, owner_->height()));
  // The grid starts at the control's bottom-left and is shifted back inside the area; the top
  // check comes last, so it wins when the grid is taller than the area.
  QRect r(bottomLeft, size);
  if (r.right() > area.right()) r.moveRight(area.right());
  if (r.left() < area.left()) r.moveLeft(area.left());
  if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
  if (r.top() < area.top()) r.moveTop(area.top());
  setGeometry(r);
  OpenPopupRef() = this;
  show();
  return true;
}

QRect CDropDownGridWindow::CellRect(int index) const {
  // Row-major order: with 4 columns, index 6 is column 2, row 1, at x 3 + 28 = 31 and y 3 + 14 =
  // 17 for 12-pixel cells.
  const int col = index % columns_, row = index / columns_;
  return QRect(kFrame + col * (cellSize_ + 2), kFrame + row * (cellSize_ + 2), cellSize_ + 2, cellSize_ + 2);
}

int CDropDownGridWindow::CellAt(const QPoint& p) const {
  const QRect client(QPoint(kFrame, kFrame), ClientSize());
  // Outside the cells, the cell of the last press stays current, so dragging off the grid keeps
  // it.
  if (!client.contains(p)) return down_;
  const int x = p.x() - kFrame, y = p.y() - kFrame;
  // Integer division picks the slot: with 14-pixel steps, point (31, 17) gives row 1, column 2,
  // index 6; a slot past the cell count is possible here.
  return (y / (cellSize_ + 2)) * columns_ + x / (cellSize_ + 2);
}

void CDropDownGridWindow::SetCurrent(int cell) {
  if (cell == current_) return;
  current_ = cell;
  update();
}

void CDropDownGridWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  p.fillRect(rect(), pal.color(QPalette::Button));
  // The dialog frame.
  p.setPen(pal.color(QPalette::Light));
  p.drawLine(0, 0, width() - 1, 0);
  p.drawLine(0, 0, 0, height() - 1);
  p.setPen(pal.color(QPalette::Shadow));
  p.drawLine(width() - 1, 0, width() - 1, height() - 1);
  p.drawLine(0, height() - 1, width() - 1, height() - 1);
  for (int row = 0; row < rows_; ++row) {
    for (int col = 0; col < columns_; ++col) {
      const int i = row * columns_ + col;
      // Each cell is drawn one pixel short of its slot, so neighbouring frames do not overlap.
      const QRect r = CellRect(i).adjusted(0, 0, -1, -1);
      // The highlighted cell gets a plain light box instead of the sunken frame.
      if (i == current_) {
        p.setPen(pal.color(QPalette::Light));
        p.drawRect(r);
      } else {
        SunkenFrame(p, r, pal);
      }
      // Every slot is drawn, including indexes past the cell count, which the colour callback
      // ignores.
      if (owner_) owner_->DrawCell(p, r.adjusted(1, 1, 0, 0).adjusted(0, 0, -1, -1), i);
    }
  }
}

void CDropDownGridWindow::mousePressEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (!rect().contains(pos)) {
    // A press outside the grid closes it without choosing.
    Close();
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  buttonDown_ = true;
  const int cell = CellAt(pos);
  SetCurrent(cell);
  // down_ is the cell CellAt falls back to when the pointer leaves the grid.
  down_ = current_;
}

void CDropDownGridWindow::mouseMoveEvent(QMouseEvent* e) {
  if (buttonDown_) SetCurrent(CellAt(e->position().toPoint()));
}

void CDropDownGridWindow::mouseReleaseEvent(QMouseEvent* e) {
  // The release of the press that opened the grid is not a choice.
  if (!buttonDown_ || e->button() != Qt::LeftButton) return;
  buttonDown_ = false;
  SetCurrent(CellAt(e->position().toPoint()));
  // The owner may already be gone, so the guarded pointer is checked before writing back.
  QPointer<CDropDownGrid> owner = owner_;
  if (owner) {
    owner->SetSelection(current_);
    owner->NotifySelection();
  }
  // closeEvent then writes current_ back once more.
  Close();
}

void CDropDownGridWindow::Close() {
  // A hidden popup is not closed again, so a second Close does nothing.
  if (isVisible()) close();
}

void CDropDownGridWindow::closeEvent(QCloseEvent* e) {
  if (OpenPopupRef() == this) OpenPopupRef() = nullptr;
  if (owner_) {
    // An index past the cell count falls back to the cell selected when the grid opened: with 5
    // cells in 3 columns, slot 5 restores that cell.
    owner_->SetSelection(current_ < owner_->CellCount() ? current_ : opened_);
    owner_->update();
  }
  QWidget::closeEvent(e);
}

// ---------------------------------------------------------------------------------------------

const std::array<uint32_t, 16>& CColorDropDownGrid::Palette() {
  // Red goes in the low byte, as in a COLORREF.
  auto rgb = [](uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); };
  static const std::array<uint32_t, 16> palette = {
      rgb(0, 0, 0),     rgb(0, 0, 128),     rgb(0, 128, 0),     rgb(0, 128, 128),  rgb(128, 0, 0), rgb(128, 0, 128),
      rgb(128, 128, 0), rgb(192, 192, 192), rgb(128, 128, 128), rgb(0, 0, 255),    rgb(0, 255, 0), rgb(0, 255, 255),
      rgb(255, 0, 0),   rgb(255, 0, 255),   rgb(255, 255, 0),   rgb(255, 255, 255)};
  return palette;
}

void CColorDropDownGrid::SetupColors(CDropDownGrid* grid) {
  grid_ = grid;
  if (!grid) return;
  const int count = static_cast<int>(Palette().size());
  // With the 16 palette colours, the grid is 4 by 4.
  const int columns = count > 16 ? 16 : 4;
  const int rows = count > 16 ? (count + 15) / 16 : 4;
  // The callback captures nothing and reads the static palette, so it does not depend on this
  // object's lifetime.
  grid->drawCell = [](QPainter& p, const QRect& r, int index) {
    if (index < 0 || index >= static_cast<int>(Palette().size())) return;
    p.fillRect(r, FromColorref(Palette()[index]));
  };
  grid->Setup(count, columns, rows, 12, 1);
}

void CColorDropDownGrid::SetColor(uint32_t colorref) {
  if (!grid_) return;
  // The entry with the smallest squared RGB distance wins, the first on ties: (200, 200, 200) is
  // 192 from silver and 9075 from white, so silver.
  int best = 0;
  long long bestDistance = -1;
  const int r = colorref & 0xFF, g = (colorref >> 8) & 0xFF, b = (colorref >> 16) & 0xFF;
  for (size_t i = 0; i < Palette().size(); ++i) {
    const uint32_t c = Palette()[i];
    const long long dr = r - static_cast<int>(c & 0xFF), dg = g - static_cast<int>((c >> 8) & 0xFF),
                    db = b - static_cast<int>((c >> 16) & 0xFF);
    const long long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  grid_->SetSelection(best);
}

uint32_t CColorDropDownGrid::GetColor() const {
  // 0 is also black's COLORREF, so a detached grid reads as black.
  if (!grid_) return 0;
  const int i = grid_->Selection();
  if (i < 0 || i >= static_cast<int>(Palette().size())) return 0;
  return Palette()[i];
}

}  // namespace kyp::fennick
