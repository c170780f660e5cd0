// The installer builder's application object: start-up (profile, toolbar layout version, test
// file, file-type registration, command line, first document), File > Open with the ".kjt"
// conversion, the unattended build of "/B", and the clean-up at exit.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/ui/shellapp.h"
#include "installer/app/cmdline.h"
#include "platform/ui/prompts.h"

namespace kyp {

class CMainFrame;
class CKSBDoc;
class CKSBView;
class Profile;

// The filter of the project open and save dialogs: the document string's filter name and
// extension, then all files.
std::string ProjectFileFilter();

// Shell integration on XDG desktops: a shared-mime-info type for ".kpj" and a desktop entry,
// under $XDG_DATA_HOME (default ~/.local/share). Returns false when a file cannot be written.
bool RegisterFileType(const std::string& programPath);

class CKSBApp : public ui::CShellApp {
 public:
  CKSBApp();
  ~CKSBApp() override;

  bool InitInstance(const std::vector<std::string>& args) override;
  // Runs after the event loop: the reserved test file is removed. Returns the exit status.
  int ExitInstance(int loopResult) override;
  int RunCommandLineBuild() override;
  // Starts the pending command-line build from the event loop: the Files page's build timer when
  // it runs (it posts the exit), else RunCommandLineBuild; the loop ends after the build.
  void StartCommandLineBuild() override;

  // The framework's opening, then the ".kjt" conversion.
  bool OpenDocumentFile(const std::string& path) override;

  CMainFrame* Frame() const;
  CKSBDoc* Doc() const;
  CKSBView* View() const { return view_; }
  const CKSBCommandLineInfo& CommandLine() const { return cmd_; }

  // The toolbar layout version stored as "General"/"tbver".
  static int ToolbarVersion();
  // A stored "tbver" that differs (or `reset`): the saved toolbar layout is deleted.
  static void CheckToolbarVersion(Profile& profile, bool reset);

 private:
  void BindCommands() override;
  ui::FileDialogOptions OpenOptions() const override;
  bool BuildRunning() const override;
  void RequestBuildStop() override;
  void LockWindow(bool locked) override;

  CKSBCommandLineInfo cmd_;
  CKSBView* view_ = nullptr;
};

}  // namespace kyp
