// Widgets driven as a person drives them: a window shown and active, clicks on rows, buttons and
// check boxes, text typed into the focused field and in-place edits ended with a key.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <map>
#include <string>

namespace kyptest {

// Shows the window and waits until it is the active one, so that keys reach its focus widget (a
// dialog counts as active already while its parent window is).
inline bool ShowActive(QWidget* window) {
  window->show();
  window->activateWindow();
  return QTest::qWaitForWindowActive(window) &&
         QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

inline QPoint RowCenter(QAbstractItemView* view, int row) {
  return view->visualRect(view->model()->index(row, 0)).center();
}
// A click on the row, scrolled into view first as a person would.
inline void ClickRow(QAbstractItemView* view, int row, Qt::KeyboardModifiers mods = {}) {
  view->scrollTo(view->model()->index(row, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, RowCenter(view, row));
}
// A click on a push button, tool button or a check box's box (its left end).
inline void Click(QWidget* control) {
  QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(6, control->height() / 2));
}

// A right click's context-menu request at `pos` of `widget` (an item view's viewport).
inline void RightClick(QWidget* widget, QPoint pos) {
  QContextMenuEvent menu(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
  QApplication::sendEvent(widget, &menu);
}

// A right click at `pos` of `widget` that opens the program's real popup menu (ui::QtPrompts in
// use): once the menu shows, `inMenu` reads it or presses its keys; a menu left open is closed.
// False when no menu showed or the window did not get the keys back.
inline bool RightClickMenu(QWidget* widget, QPoint pos, const std::function<void(QMenu*)>& inMenu) {
  bool shown = false;
  QTimer poll;
  poll.setInterval(0);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    poll.stop();
    shown = true;
    inMenu(menu);
    if (menu && menu->isVisible()) menu->close();
  });
  poll.start();
  RightClick(widget, pos);
  // The window gets the keys back when its popup closes (the offscreen platform forgets that).
  if (!widget->window()->isActiveWindow()) {
    widget->window()->activateWindow();
    if (!QTest::qWaitForWindowActive(widget->window())) return false;
  }
  return shown;
}

// The enabled state of each entry of the menu by its text ("删除(&R)" -> true).
inline std::map<std::string, bool> MenuEntries(const QMenu* menu) {
  std::map<std::string, bool> entries;
  for (const QAction* a : menu->actions())
    if (!a->isSeparator()) entries[a->text().toStdString()] = a->isEnabled();
  return entries;
}

// Types `text` into `field`: Latin-1 as key presses, anything else as an input method's commit.
inline void Type(QWidget* field, const QString& text) {
  for (QChar ch : text) {
    if (ch.unicode() < 0x80) {
      QTest::keyClicks(field, QString(ch));
    } else {
      QInputMethodEvent commit;
      commit.setCommitString(QString(ch));
      QApplication::sendEvent(field, &commit);
    }
  }
}

// Replaces the text of the open in-place editor (the focus widget) by `typed` and ends the edit
// with `end` (Enter, Tab, Esc...). False when no editor has the focus.
inline bool TypeIntoEditorAndEnd(const QString& typed, Qt::Key end, Qt::KeyboardModifiers endMods = {}) {
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  if (!editor) return false;
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(editor, Qt::Key_Backspace);
  Type(editor, typed);
  QTest::keyClick(editor, end, endMods);
  QApplication::processEvents();
  return true;
}

// A double click on the row. Its first click goes alone, with the events it posts handled, as a
// window system delivers it: QTest sends the double click's own events in one go.
inline void DoubleClickRow(QAbstractItemView* view, int row) {
  ClickRow(view, row);
  QApplication::processEvents();
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, RowCenter(view, row));
}

// Opens the row's editor with a double click, types and ends the edit.
inline bool EditRow(QAbstractItemView* view, int row, const QString& typed, Qt::Key end) {
  DoubleClickRow(view, row);
  return TypeIntoEditorAndEnd(typed, end);
}

// The combo box's entry `index` chosen with the Up and Down keys, as a person does from the keyboard.
inline void ChooseWithArrows(QComboBox* combo, int index) {
  for (int i = 0; i < combo->count() && combo->currentIndex() != index; ++i)
    QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
}

// A field clicked, its text replaced by `text` and (unless told) left with Tab.
inline void TypeIntoField(QWidget* field, const QString& text, bool leave = true) {
  QTest::mouseClick(field, Qt::LeftButton);
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Backspace);
  Type(field, text);
  if (leave) QTest::keyClick(field, Qt::Key_Tab);
}

// The field's text replaced at once by pasting `text` over it (Ctrl+A, Ctrl+V), then left with Tab.
inline void PasteIntoField(QWidget* field, const QString& text) {
  QApplication::clipboard()->setText(text);
  QTest::mouseClick(field, Qt::LeftButton);
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Tab);
}

// A key pressed or let go in the window that has the keyboard, through the platform as a window
// system delivers it (nothing else is dispatched with it); `repeat` marks a held key's
// auto-repeat. False when no window has the keyboard.
inline bool KeyEventToFocusWindow(Qt::Key key, bool press, bool repeat = false) {
  QWindow* w = QGuiApplication::focusWindow();
  if (!w) return false;
  qt_handleKeyEvent(w, press ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier, QString(), repeat);
  return true;
}
// One auto-repeat of a held key as X11 sends it: a release and a press, both marked as repeats.
inline bool KeyRepeatToFocusWindow(Qt::Key key) {
  return KeyEventToFocusWindow(key, false, true) && KeyEventToFocusWindow(key, true, true);
}

}  // namespace kyptest
