/*
 * Keeps the replaceable modal runner and the registered main window in function-local statics, and
 * picks the owner window for any dialog made without a parent.
 */
#include "platform/ui/modal.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <utility>

namespace kyp {

namespace {
ModalRunner& Runner() {
  static ModalRunner runner;
  return runner;
}

QPointer<QWidget>& Main() {
  static QPointer<QWidget> window;
  return window;
}
}  // namespace

ModalRunner SetModalRunner(ModalRunner runner) { return std::exchange(Runner(), std::move(runner)); }

int RunModal(QDialog& dlg) {
  if (!dlg.parentWidget()) {
    QWidget* owner = ui::DialogParent();
    // Passing Qt::Dialog with the new parent keeps the dialog a window of its own over the owner,
    // rather than a child widget drawn inside it.
    if (owner && owner != &dlg) dlg.setParent(owner, dlg.windowFlags() | Qt::Dialog);
  }
  return Runner() ? Runner()(dlg) : dlg.exec();
}

namespace ui {

QWidget* SetMainWindow(QWidget* window) {
  QWidget* previous = Main();
  Main() = window;
  return previous;
}

QWidget* MainWindow() { return Main(); }

QWidget* DialogParent(QWidget* given) {
  if (given) return given;
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* main = Main()) return main;
  return QApplication::activeWindow();
}

}  // namespace ui

}  // namespace kyp
