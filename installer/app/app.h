// The installer builder's application object: start-up (profile, toolbar layout version, test
// file, file-type registration, command line, first document), File > Open with the ".kjt"
// conversion, the unattended build of "/B", and the clean-up at exit.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "installer/app/cmdline.h"
#include "platform/ui/prompts.h"

namespace kyp {

class CMainFrame;
class CKSBDoc;
class CKSBView;
class Profile;
class IHost;
namespace ui {
class QtHost;
class CSingleDocManager;
}  // namespace ui

// The filter of the project open and save dialogs: the document string's filter name and
// extension, then all files.
std::string ProjectFileFilter();

// Shell integration on XDG desktops: a shared-mime-info type for ".kpj" and a desktop entry,
// under $XDG_DATA_HOME (default ~/.local/share). Returns false when a file cannot be written.
bool RegisterFileType(const std::string& programPath);

class CKSBApp {
 public:
  CKSBApp();
  ~CKSBApp();

  // Start-up; false ends the program (with `exitCode`).
  bool InitInstance(const std::vector<std::string>& args);
  // Runs after the event loop: the reserved test file is removed. Returns the exit status.
  int ExitInstance(int loopResult);
  // The exit status of a "/B" run: 0 when the build kept its output.
  int exitCode = 0;
  // A "/B" run: the build runs after start-up and the program ends after it.
  bool batchBuildPending() const { return buildPending_; }
  // Runs the pending command-line build; returns the exit status.
  int RunCommandLineBuild();
  // Starts the pending command-line build from the event loop: the Files page's build timer when
  // it runs (it posts the exit), else RunCommandLineBuild; the loop ends after the build.
  void StartCommandLineBuild();

  void OnFileOpen();
  bool OpenDocumentFile(const std::string& path);

  CMainFrame* Frame() const { return frame_.get(); }
  CKSBDoc* Doc() const { return doc_.get(); }
  CKSBView* View() const { return view_; }
  ui::CSingleDocManager* DocManager() const { return docManager_.get(); }
  const CKSBCommandLineInfo& CommandLine() const { return cmd_; }

  // The toolbar layout version stored as "General"/"tbver".
  static int ToolbarVersion();
  // A stored "tbver" that differs (or `reset`): the saved toolbar layout is deleted.
  static void CheckToolbarVersion(Profile& profile, bool reset);

 private:
  void BindCommands();

  CKSBCommandLineInfo cmd_;
  std::unique_ptr<ui::QtHost> host_;
  std::unique_ptr<ui::BatchPrompts> batchPrompts_;
  ui::IPrompts* previousPrompts_ = nullptr;
  IHost* previousHost_ = nullptr;
  std::unique_ptr<CKSBDoc> doc_;
  std::unique_ptr<CMainFrame> frame_;
  CKSBView* view_ = nullptr;
  std::unique_ptr<ui::CSingleDocManager> docManager_;
  bool buildPending_ = false;
};

}  // namespace kyp
