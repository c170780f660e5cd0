// Fennick's application object: start-up (own profile, the reserved test-patch file, file-type
// registration, command line, first document), File > Open, the build of "/B", and the clean-up
// at exit.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/ui/shellapp.h"
#include "patch/app/cmdline.h"

namespace kyp {
class Profile;

namespace fennick {

class CFennickDoc;
class CFennickView;
class CMainFrame;

// Exit statuses of a "/B" run.
constexpr int kExitWritten = 0, kExitBuildFailed = 1, kExitCannotOpen = 2;

class CFennickApp : public ui::CShellApp {
 public:
  // `profile` replaces the program's own preferences store (tests).
  explicit CFennickApp(Profile* profile = nullptr);
  ~CFennickApp() override;

  bool InitInstance(const std::vector<std::string>& args) override;
  int RunCommandLineBuild() override;

  CMainFrame* Frame() const;
  CFennickDoc* Doc() const;
  CFennickView* View() const { return view_; }
  const CFennickCommandLineInfo& CommandLine() const { return cmd_; }

  // The program's preferences store: $XDG_CONFIG_HOME/Marbelund/Fennick.ini.
  static Profile& OwnProfile();

 private:
  void BindCommands() override;
  ui::FileDialogOptions OpenOptions() const override;
  bool BuildRunning() const override;
  void RequestBuildStop() override;

  CFennickCommandLineInfo cmd_;
  Profile* ownProfile_;
  CFennickView* view_ = nullptr;
};

}  // namespace fennick
}  // namespace kyp
