// Menus used as a person uses them: a click on the menu bar opens a menu, a click on an entry
// runs it.
#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <string>
#include <vector>

namespace kyptest {

// Opens top-level menu `index` of the window's menu bar with a click on its title.
inline QMenu* ClickMenuBar(QMainWindow& window, int index) {
  QMenuBar* bar = window.menuBar();
  QAction* top = bar->actions().at(index);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
  return top->menu();
}

// Clicks an entry of an open menu.
inline void ClickMenuEntry(QMenu* menu, QAction* entry) {
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
}

// The visible entries of a menu in order, a separator as "-".
inline std::vector<QAction*> VisibleEntries(QMenu* menu) {
  std::vector<QAction*> out;
  for (QAction* a : menu->actions())
    if (a->isVisible()) out.push_back(a);
  return out;
}
inline std::vector<std::string> VisibleTexts(QMenu* menu) {
  std::vector<std::string> out;
  for (QAction* a : VisibleEntries(menu)) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  return out;
}

}  // namespace kyptest
