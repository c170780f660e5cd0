// Shared set-up of Fennick's program tests: the application object with Fennick's resources and
// what it carries, a scratch profile, old and new version folders, and settings files made by
// the engine's own code.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "patch/engine/compare.h"
#include "patch/engine/patchdata.h"
#include "patch/stubs/fennick_stubs.h"
#include "platform/archive.h"
#include "platform/file.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/dialogmanager.h"
#include "platform/ui/prompts.h"
#include "realinput.h"
#include "resources/registration.h"
#include "scopedenv.h"
#include "testutil.h"

namespace kyp::fennick::test {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "fennick_app_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    QApplication* a = qApp ? static_cast<QApplication*>(qApp) : new QApplication(argc, argv);
    RegisterFennickResources();
    RegisterFennickStubs();
    ResourceRegistry::Instance().SetCurrentProgram(Program::Fennick);
    return a;
  }();
  return *app;
}

// A profile of its own for one test; the previous store again afterwards.
class ScratchProfile {
 public:
  Profile& Get() { return profile_; }

 private:
  kyptest::ScratchDir dir_;
  Profile profile_{dir_ / "fennick.ini"};
  ScopedAppProfile installed_{&profile_};
};

// What a test of the program's window stands on: the application, a scratch folder (`root`, with
// its trailing slash), a data folder of its own and a scratch profile.
struct AppSandbox {
  AppSandbox() { App(); }
  kyptest::ScratchDir dir;
  kyptest::ScopedEnv xdgData{"XDG_DATA_HOME", dir / "xdg"};
  std::string root = dir.str();
  ScratchProfile profile;
};

// Two old versions and a new one below `root`: old1 and old2 hold a.txt (changed in new) and
// b.txt (removed); new adds sub/c.txt; same.txt is the same everywhere.
inline void MakeVersions(const std::string& root) {
  for (const char* d : {"old1", "old2", "new/sub"}) std::filesystem::create_directories(root + d);
  std::string manual;
  for (int i = 0; i < 400; ++i) manual += "line " + std::to_string(i) + " of the manual\r\n";
  kyptest::WriteFile(root + "old1/a.txt", manual);
  kyptest::WriteFile(root + "old2/a.txt", manual + "second edition\r\n");
  kyptest::WriteFile(root + "new/a.txt", manual + "third edition, with more\r\n");
  for (const char* d : {"old1", "old2"}) kyptest::WriteFile(root + d + "/b.txt", "removed in the new version\r\n");
  for (const char* d : {"old1", "old2", "new"}) kyptest::WriteFile(root + d + "/same.txt", "unchanged\r\n");
  kyptest::WriteFile(root + "new/sub/c.txt", "added in the new version\r\n");
}

// Settings over the folders of MakeVersions, compared, with the output named.
inline CPatchData MakeSettings(const std::string& root, const std::string& output) {
  CPatchData s;
  s.oldDirs = {root + "old1/", root + "old2/"};
  s.outputFile = output;
  CompareVersions(s, root + "new/");
  return s;
}

inline void SaveSettings(const CPatchData& settings, const std::string& path) {
  CPatchData copy = settings;
  CFile file(path, CFile::modeCreate | CFile::modeWrite);
  CArchive ar(&file, CArchive::store);
  copy.Serialize(ar);
  ar.Close();
  file.Close();
}

// Types a text into an edit of a page as a person does: the page's window shown and active, a
// click in the field, its text replaced key by key (a line break as Enter), then the field left
// with Tab (Shift+Tab from a multi-line edit, where Tab is typed as text).
inline void TypeInto(ui::ControlMap& controls, int id, const std::string& text) {
  QWidget* w = controls.Item(id);
  if (!w) return;
  ASSERT_TRUE(kyptest::ShowActive(w->window()));
  QTest::mouseClick(w, Qt::LeftButton);
  ASSERT_EQ(QApplication::focusWidget(), w) << "the click gave the field no focus";
  QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(w, Qt::Key_Backspace);
  const QStringList lines = ui::Q(text).split('\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i) QTest::keyClick(w, Qt::Key_Return);
    kyptest::Type(w, lines[i]);
  }
  const bool multiLine = qobject_cast<QPlainTextEdit*>(w) != nullptr;
  if (multiLine) QTest::keyClick(w, Qt::Key_Backtab, Qt::ShiftModifier);
  else QTest::keyClick(w, Qt::Key_Tab);
  EXPECT_NE(QApplication::focusWidget(), w) << "the field was not left";
}

// Renders a widget into build/screens/fennick-<name>.png.
inline void SaveScreen(QWidget& w, const QString& name) {
  const QString out = QString(KYP_BINARY_DIR) + "/screens";
  QDir().mkpath(out);
  w.grab().save(out + "/fennick-" + name + ".png");
}

}  // namespace kyp::fennick::test
