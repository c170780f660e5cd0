// The application object both programs build on, and the program start around it. The shell
// holds the host, the prompts of a run without a person, the reserved test file, the document,
// the main frame and the document manager, binds the File commands, recent files, title and close
// question, and ends cleanly; each program adds its document, view, command line and build.
#pragma once

#include <QIcon>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/docview.h"
#include "platform/ui/prompts.h"
#include "platform/ui/unattended.h"

class QWidget;

namespace kyp {
class IHost;
class Profile;
namespace ui {

class CCommandLineInfo;
class CShellFrame;
class QtHost;

class CShellApp {
 public:
  virtual ~CShellApp();

  // Start-up; false ends the program (with `exitCode`).
  virtual bool InitInstance(const std::vector<std::string>& args) = 0;
  // After the event loop: the reserved test file is removed. Returns the exit status.
  virtual int ExitInstance(int loopResult);
  // The exit status of a "/B" run.
  int exitCode = 0;

  // A "/B" run with a file that opened: the build runs once the event loop runs, then the end.
  bool BatchBuildPending() const { return buildPending_; }
  // Started without a file while the wizard preference asks for it: once the window shows,
  // File > New runs again, now with the wizard.
  bool NewWizardPending() const { return wizardPending_; }
  // Runs the pending build; returns the exit status.
  virtual int RunCommandLineBuild() = 0;
  // Runs the pending build from the event loop and ends the loop after it.
  virtual void StartCommandLineBuild();

  // File > Open: the open dialog of OpenOptions, then OpenDocumentFile.
  void OnFileOpen();
  virtual bool OpenDocumentFile(const std::string& path);

  CShellFrame* ShellFrame() const { return frame_.get(); }
  CSingleDocManager* DocManager() const { return docManager_.get(); }
  // The file reserved at start-up for test runs.
  const std::string& TestFile() const { return testFile_; }
  // A run without a person ("/B" with a file): prompts answer themselves, no window shows.
  bool Unattended() const { return IsUnattended(); }

 protected:
  CShellApp() = default;

  // `profile` is the program's preferences store until the application ends.
  void UseProfile(Profile* profile);
  // The start both programs share, after the command line is read: the runner of Windows
  // programs, the prompts of a run without a person, the host, the reserved test file. False when
  // the file cannot be reserved: `reportNoTestFile` tells the user.
  bool StartShell(const CCommandLineInfo& cmd, const char* programName, const std::function<void()>& reportNoTestFile);

  struct WindowParts {
    std::unique_ptr<CDocument> doc;
    std::unique_ptr<CShellFrame> frame;
    std::function<QWidget*(CShellFrame*)> makeView;  // the view, a child of the frame
    QIcon icon;
    CSingleDocManager::FileTypes fileTypes;
    int maxRecent = CSingleDocManager::kMaxRecent;
  };
  // The window: document, frame (the main window from here on), view, document manager, the
  // commands (BindCommands) and the first, new document. False when that cannot be made.
  bool CreateShellWindow(WindowParts parts);
  // The stored placement, then the window shows (in a run without a person only when
  // `showUnattended`).
  void ShowShellWindow(bool showUnattended);

  // The File commands, preferences, about box, title, recent files and close question.
  void BindShellCommands(int preferencesCommand, std::function<void()> preferences, std::function<void()> about);
  // Binds every command; called by CreateShellWindow before the first document.
  virtual void BindCommands() = 0;
  // The open dialog of File > Open.
  virtual FileDialogOptions OpenOptions() const = 0;
  // A build runs; closing then asks it to stop and leaves the window open.
  virtual bool BuildRunning() const = 0;
  virtual void RequestBuildStop() = 0;
  // While a long operation runs the window's commands are held (the frame's lock); a program adds
  // what else its window holds.
  virtual void LockWindow(bool locked);

  CDocument* ShellDoc() const { return doc_.get(); }

  Profile* profile_ = nullptr;
  std::unique_ptr<QtHost> host_;
  std::string testFile_;
  bool buildPending_ = false;
  bool wizardPending_ = false;

 private:
  Profile* previousProfile_ = nullptr;
  IHost* previousHost_ = nullptr;
  std::unique_ptr<BatchPrompts> batchPrompts_;
  IPrompts* previousPrompts_ = nullptr;
  std::unique_ptr<CDocument> doc_;
  std::unique_ptr<CShellFrame> frame_;
  std::unique_ptr<CSingleDocManager> docManager_;
  // A "/B" run with a file is unattended until the application ends.
  std::optional<ScopedUnattended> unattended_;
};

// What main() does once the program's resources are registered: the command line, help or a
// missing display, termination signals, the Qt application, the application object made by
// `makeApp`, the event loop (the pending build or the wizard) and the exit status.
int RunProgram(int argc, char** argv, CCommandLineInfo& cmd, uint32_t usageText, const char* applicationName,
               const std::function<std::unique_ptr<CShellApp>()>& makeApp);

}  // namespace ui
}  // namespace kyp
