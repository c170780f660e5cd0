// Modal dialogs of the application run through one seam, so tests answer them without a modal loop.
// Every dialog belongs to a window: the program's main window is registered here, and a dialog or
// picker made without a parent is placed over it.
#pragma once

#include <functional>

#include "platform/scoped.h"

class QDialog;
class QWidget;

namespace kyp {

// Runs the dialog and returns its result code (QDialog::Accepted or Rejected).
using ModalRunner = std::function<int(QDialog&)>;

// Replaces the modal loop (an empty runner restores exec()); returns the previous runner.
ModalRunner SetModalRunner(ModalRunner runner);
// Runs the dialog modally; a dialog without a parent is first put over the window that
// DialogParent names, so that it is centred on it and never floats apart.
int RunModal(QDialog& dlg);
using ScopedModalRunner = ScopedSeam<&SetModalRunner>;

namespace ui {

// The program's main window (null until it exists; forgotten when it is destroyed). Returns the
// previous one.
QWidget* SetMainWindow(QWidget* window);
QWidget* MainWindow();
// The window a dialog or message belongs to: `given` when there is one, else the modal dialog
// open now, else the main window, else the active window (null when there is none).
QWidget* DialogParent(QWidget* given = nullptr);

}  // namespace ui

}  // namespace kyp
