// The application object of the platform's widget tests (created once, offscreen in CTest).
#pragma once

#include <QApplication>

namespace kyp::uitest {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "ui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = qApp ? static_cast<QApplication*>(qApp) : new QApplication(argc, argv);
  return *app;
}

}  // namespace kyp::uitest
