// Shared set-up of the program's tests: the application object, kyp's resources and stubs, and a
// scratch profile.
#pragma once

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <memory>

#include "installer/build/stubs/kyp_stubs.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/ui/prompts.h"
#include "resources/registration.h"
#include "scopedenv.h"
#include "testutil.h"

namespace kyp::dialogtest {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "app_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    QApplication* a = qApp ? static_cast<QApplication*>(qApp) : new QApplication(argc, argv);
    RegisterKypResources();
    RegisterKypStubs();
    ResourceRegistry::Instance().SetCurrentProgram(Program::Kyp);
    return a;
  }();
  return *app;
}

// The application exists from here on (a fixture's first member, for members that need it).
struct AppReady {
  AppReady() { App(); }
};

// The program in a scratch folder of its own: its settings file and data folder there, and every
// question answered by the test's script. A window test's fixture derives from it first.
struct AppSandbox {
  AppReady ready;
  kyptest::ScratchDir dir;
  kyptest::ScopedEnv xdgData{"XDG_DATA_HOME", dir / "xdg"};
  Profile profile{dir / "cfg.ini"};
  ScopedAppProfile useProfile{&profile};
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts usePrompts{&prompts};
};

// A profile of its own for one test; the previous store again afterwards.
class ScratchProfile {
 public:
  Profile& Get() { return profile_; }
  std::string Path() const { return dir_ / "test.ini"; }

 private:
  kyptest::ScratchDir dir_;
  Profile profile_{dir_ / "test.ini"};
  ScopedAppProfile installed_{&profile_};
};

// Renders a widget into build/screens/<name>.png.
inline void SaveScreen(QWidget& w, const QString& name) {
  const QString out = QString(KYP_BINARY_DIR) + "/screens";
  QDir().mkpath(out);
  w.grab().save(out + "/" + name + ".png");
}

}  // namespace kyp::dialogtest
