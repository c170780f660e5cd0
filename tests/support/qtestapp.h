// One application object for the widget tests of a test program.
#pragma once

#include <QApplication>

namespace kyptest {

inline QApplication& QtApp() {
  static int argc = 1;
  static char name[] = "ui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = qApp ? static_cast<QApplication*>(qApp) : new QApplication(argc, argv);
  return *app;
}

}  // namespace kyptest
