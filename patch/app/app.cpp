/*
 * Starts the patch builder. InitInstance picks the profile, starts the shell, registers the
 * settings file type for interactive runs, creates the document, frame and view, and opens any
 * settings file named on the command line. In an unattended run that file is marked for
 * RunCommandLineBuild, which compares the folders, checks the output name, builds and leaves the
 * result in exitCode. view_ is made by the window factory, so the view-based methods need the
 * window created.
 */
#include "patch/app/app.h"

#include <QGuiApplication>
#include <QStatusBar>
#include <QTimer>

#include "common/ui/buildlog.h"
#include "common/ui/runnerpref.h"
#include "patch/app/aboutdlg.h"
#include "patch/app/buildpage.h"
#include "patch/app/document.h"
#include "patch/app/dropdowngrid.h"
#include "patch/app/mainframe.h"
#include "patch/app/prefsdlg.h"
#include "patch/app/sheet.h"
#include "patch/app/view.h"
#include "patch/engine/compare.h"
#include "platform/file.h"
#include "platform/host.h"
#include "platform/launcher.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/tempfiles.h"
#include "platform/text.h"
#include "platform/ui/docview.h"
#include "platform/ui/filetype.h"
#include "platform/ui/help.h"
#include "platform/ui/modal.h"
#include "platform/ui/placement.h"
#include "platform/ui/prompts.h"
#include "platform/ui/qthost.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

namespace {
constexpr int kRecentFiles = 4;
}  // namespace

// Shared by every app built without its own profile; it is created on first use.
Profile& CFennickApp::OwnProfile() {
  static Profile profile("Marbelund", "Fennick");
  return profile;
}

// A null profile selects the shared one.
CFennickApp::CFennickApp(Profile* profile) : ownProfile_(profile ? profile : &OwnProfile()) {}

CFennickApp::~CFennickApp() = default;

CMainFrame* CFennickApp::Frame() const { return static_cast<CMainFrame*>(ShellFrame()); }

CFennickDoc* CFennickApp::Doc() const { return static_cast<CFennickDoc*>(ShellDoc()); }

bool CFennickApp::InitInstance(const std::vector<std::string>& args) {
  // Set first, so settings read later, such as the wizard preference, come from this profile.
  UseProfile(ownProfile_);
  ui::SetHelpFolder(hostpath::Folder(ProgramPath()) + "help/fennick/");
  RegisterDropDownGridClass();

  cmd_.Parse(args);
  // The lambda shows the temporary-file error when StartShell calls it; a false result ends
  // start-up with kExitBuildFailed.
  if (!StartShell(cmd_, "Fennick", [] { MessageBoxId(IDS_NO_TEMP_FILE, mb::OK | mb::ICONERROR); })) {
    exitCode = kExitBuildFailed;
    return false;
  }
  const bool batch = Unattended();
  if (!batch) {
    ui::RegisterFileType(ProgramPath(),
                         {"application/x-fennick-settings", "Marbelund Fennick Settings", ResString(IDS_SETTINGS_TYPE),
                          "*.fns", "fennick-settings", "fennick", "Marbelund Fennick", "Patch builder", FennickIcon()});
  }

  WindowParts parts{std::make_unique<CFennickDoc>(),
                    std::make_unique<CMainFrame>(profile_, host_.get()),
                    [this](ui::CShellFrame* frame) {
                      // Made inside the frame during CreateShellWindow; it gets the command line's
                      // test file.
                      view_ = new CFennickView(Doc(), frame);
                      view_->testFile = TestFile();
                      return view_;
                    },
                    FennickIcon(),
                    {ResString(IDS_SETTINGS_FILTER), "fns"},
                    kRecentFiles};
  if (!CreateShellWindow(std::move(parts))) {
    exitCode = kExitBuildFailed;
    return false;
  }
  ShowShellWindow(false);

  if (!cmd_.settingsFile.empty()) {
    const std::string path = hostpath::Absolute(cmd_.settingsFile);
    // If the file fails to open in an interactive run, start-up goes on with the window; only a
    // batch run exits, with kExitCannotOpen.
    const bool opened = OpenDocumentFile(path);
    if (opened && batch) {
      // The build runs from RunCommandLineBuild once the window exists.
      buildPending_ = true;
    } else if (!opened && batch) {
      exitCode = kExitCannotOpen;
      return false;
    }
  }
  // From here on the main window exists: a new document asks the wizard.
  Doc()->mainWindow = Frame();
  // The wizard is offered only to an interactive start without a settings file whose preference is
  // not 0.
  wizardPending_ = cmd_.settingsFile.empty() && !batch && GeneralSettings().GetInt(kPrefWizard) != 0;
  Frame()->Commands().UpdateAll();
  return true;
}

void CFennickApp::BindCommands() {
  view_->BindCommands(Frame()->Commands());
  BindShellCommands(
      ID_FILE_PREFERENCES,
      [this] {
        // The view is told only when the preferences dialog reports a change.
        if (RunPreferences(Frame())) view_->OnPrefsChanged();
      },
      [this] { RunAboutBox(Frame()); });
}

bool CFennickApp::BuildRunning() const { return view_->Sheet()->BuildPage()->IsBuilding(); }

void CFennickApp::RequestBuildStop() { view_->Sheet()->BuildPage()->RequestCancel(); }

ui::FileDialogOptions CFennickApp::OpenOptions() const {
  ui::FileDialogOptions o;
  o.title = ResString(IDS_OPEN_TITLE);
  o.filter = ResString(IDS_SETTINGS_FILTER);
  o.defaultExtension = "fns";
  o.mustExist = true;
  // An unsaved document leaves the initial folder unset.
  if (!Doc()->GetPathName().empty()) o.initialFolder = hostpath::Folder(Doc()->GetPathName());
  return o;
}

int CFennickApp::RunCommandLineBuild() {
  // Cleared first, so whatever the outcome the build does not start a second time.
  buildPending_ = false;
  CBuildPage* page = view_->Sheet()->BuildPage();
  // The file list is compared afresh, as the Files page does when settings are opened.
  // A comparison given up (a folder that cannot be read) builds nothing from the stale list.
  if (CPatchData* data = Doc()->Data(); data && !data->newDir.empty() && !CompareVersions(*data, data->newDir, true)) {
    exitCode = kExitBuildFailed;
    return exitCode;
  }
  // Nobody is there to choose the patch's name.
  if (CPatchData* data = Doc()->Data(); data && data->outputFile.empty()) {
    MessageBoxId(IDS_NO_OUTPUT_FILE, mb::OK | mb::ICONERROR);
    exitCode = kExitBuildFailed;
    return exitCode;
  }
  view_->Sheet()->StartBuild();
  // Read after StartBuild returns, from the page's record of its last build.
  exitCode = page->LastBuildSucceeded() ? kExitWritten : kExitBuildFailed;
  return exitCode;
}

}  // namespace kyp::fennick
