// Keeping a window whole on a screen: a stored placement from another screen size or scale can
// put part of the window, or its title bar, out of reach.
#pragma once

#include <QRect>

class QWidget;

namespace kyp::ui {

// `frame` moved (and shrunk where it is larger) so that it lies whole inside `area`.
QRect FitRect(const QRect& frame, const QRect& area);
// Moves and, when needed, shrinks a shown top-level window so that its frame (title bar
// included) lies whole in the available area of the screen it is on. A maximised or full-screen
// window is left alone.
void KeepOnScreen(QWidget* window);

}  // namespace kyp::ui
