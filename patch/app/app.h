// Fennick's application object: start-up (own profile, the reserved test-patch file, file-type
// registration, command line, first document), File > Open, the build of "/B", and the clean-up
// at exit.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "patch/app/cmdline.h"

namespace kyp {
class IHost;
class Profile;
namespace ui {
class BatchPrompts;
class CSingleDocManager;
class IPrompts;
class QtHost;
}  // namespace ui

namespace fennick {

class CFennickDoc;
class CFennickView;
class CMainFrame;

// Exit statuses of a "/B" run.
constexpr int kExitWritten = 0, kExitBuildFailed = 1, kExitCannotOpen = 2;

class CFennickApp {
 public:
  // `profile` replaces the program's own preferences store (tests).
  explicit CFennickApp(Profile* profile = nullptr);
  ~CFennickApp();

  // Start-up; false ends the program (with `exitCode`).
  bool InitInstance(const std::vector<std::string>& args);
  // After the event loop: the reserved test file is removed. Returns the exit status.
  int ExitInstance(int loopResult);
  int exitCode = 0;

  // A "/B" run with a settings file that opened: the build runs after start-up, then the end.
  bool BatchBuildPending() const { return buildPending_; }
  // Started without a settings file while the wizard preference is on: once the window shows,
  // File > New runs again, now with the new-settings wizard.
  bool NewWizardPending() const { return wizardPending_; }
  // Runs the pending build; returns the exit status.
  int RunCommandLineBuild();

  void OnFileOpen();
  bool OpenDocumentFile(const std::string& path);

  CMainFrame* Frame() const { return frame_.get(); }
  CFennickDoc* Doc() const { return doc_.get(); }
  CFennickView* View() const { return view_; }
  ui::CSingleDocManager* DocManager() const { return docManager_.get(); }
  const CFennickCommandLineInfo& CommandLine() const { return cmd_; }
  const std::string& TestFile() const { return testFile_; }

  // The program's preferences store: $XDG_CONFIG_HOME/Marbelund/Fennick.ini.
  static Profile& OwnProfile();

 private:
  void BindCommands();

  CFennickCommandLineInfo cmd_;
  Profile* profile_;
  Profile* previousProfile_ = nullptr;
  std::unique_ptr<ui::QtHost> host_;
  IHost* previousHost_ = nullptr;
  std::unique_ptr<ui::BatchPrompts> batchPrompts_;
  ui::IPrompts* previousPrompts_ = nullptr;
  std::unique_ptr<CFennickDoc> doc_;
  std::unique_ptr<CMainFrame> frame_;
  CFennickView* view_ = nullptr;
  std::unique_ptr<ui::CSingleDocManager> docManager_;
  std::string testFile_;
  bool buildPending_ = false;
  bool wizardPending_ = false;
};

}  // namespace fennick
}  // namespace kyp
