/*
 * Clamps a window's frame into the available area of its screen, first shrinking the frame
 * wherever it is larger than that area.
 */
#include "platform/ui/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace kyp::ui {

QRect FitRect(const QRect& frame, const QRect& area) {
  if (area.isEmpty()) return frame;
  QRect r = frame;
  r.setWidth(std::min(r.width(), area.width()));
  r.setHeight(std::min(r.height(), area.height()));
  // With an area spanning 0..1919 and a frame 800 wide at left 1500, the left edge is clamped to
  // 1919 - 800 + 1 = 1120, so the right edge lands on 1919.
  r.moveLeft(std::clamp(r.left(), area.left(), area.right() - r.width() + 1));
  r.moveTop(std::clamp(r.top(), area.top(), area.bottom() - r.height() + 1));
  return r;
}

void KeepOnScreen(QWidget* window) {
  if (!window || window->isMaximized() || window->isFullScreen() || window->isMinimized()) return;
  const QRect frame = window->frameGeometry();
  // The screen under the frame's centre is used; when the centre lies off every screen, the
  // window's own screen is used instead.
  QScreen* screen = QGuiApplication::screenAt(frame.center());
  if (!screen) screen = window->screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QRect fitted = FitRect(frame, area);
  if (fitted == frame) return;
  // The decorations keep their size: the client area takes the change.
  const QRect client = window->geometry();
  const int dw = frame.width() - client.width(), dh = frame.height() - client.height();
  // If the frame is 20 wider and 40 taller than the client, a fitted frame of 800 by 600 resizes
  // the client to 780 by 560. The minimum of 1 keeps the size positive.
  window->resize(std::max(1, fitted.width() - dw), std::max(1, fitted.height() - dh));
  window->move(fitted.topLeft());
}

}  // namespace kyp::ui
