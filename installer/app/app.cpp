/*
 * Starts the installer builder and ties the framework's hooks to its view. InitInstance clears a
 * stale toolbar layout, parses the command line and starts the shell. It then creates the
 * document, frame and view, and opens the project named on the command line, marking a build
 * pending when one was requested. StartCommandLineBuild later runs that build from the event loop,
 * either by leaving the exit to the Files page's timer or by running it directly and quitting;
 * exitCode carries the result. Opening a ".kjt" file turns the document into a modified project.
 */
#include "installer/app/app.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/ui/buildlog.h"
#include "common/ui/runnerpref.h"
#include "installer/app/aboutdlg.h"
#include "installer/app/buildengine.h"
#include "installer/app/buildpage.h"
#include "installer/app/document.h"
#include "installer/app/filespage.h"
#include "installer/app/mainframe.h"
#include "installer/app/prefsdlg.h"
#include "installer/app/sheet.h"
#include "installer/app/view.h"
#include "installer/model/version.h"
#include "platform/host.h"
#include "platform/launcher.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/tempfiles.h"
#include "platform/text.h"
#include "platform/ui/docview.h"
#include "platform/ui/filetype.h"
#include "platform/ui/modal.h"
#include "platform/ui/placement.h"
#include "platform/ui/qthost.h"
#include "resources/kyp/resource.h"

namespace kyp {

std::string ProjectFileFilter() {
  // Fields of the document string: title, base name, new-file name, filter name, extension, ...
  std::vector<std::string> fields(1);
  // Splits the document string at newlines. For example, fields[3] "Projects" and fields[4] ".kpj"
  // give "Projects|*.kpj|" ahead of the all-files entry.
  for (char c : ResString(IDR_MAINFRAME)) {
    if (c == '\n') fields.emplace_back();
    else fields.back() += c;
  }
  std::string filter;
  // Without a filter name only the all-files entry remains.
  if (fields.size() > 4 && !fields[3].empty()) filter = fields[3] + "|*" + fields[4] + "|";
  return filter + ResString(IDS_ALL_FILES_FILTER) + "|*.*||";
}

bool RegisterFileType(const std::string& programPath) {
  return ui::RegisterFileType(
      programPath, {"application/x-kestrany-project", "Kestrany Pro Project", ResString(IDS_PROJECT_FILE_TYPE), "*.kpj",
                    "kestrany-pro", "kestrany-pro", "Marbelund Kestrany Pro", "Installer builder", ProgramIcon()});
}

CKSBApp::CKSBApp() = default;

CKSBApp::~CKSBApp() = default;

CMainFrame* CKSBApp::Frame() const { return static_cast<CMainFrame*>(ShellFrame()); }

CKSBDoc* CKSBApp::Doc() const { return static_cast<CKSBDoc*>(ShellDoc()); }

// For example, the string "3" gives 196609. The +1 keeps the value from ever being 0, even when
// the string is "0" or not a number.
int CKSBApp::ToolbarVersion() { return 65536 * std::atoi(ResString(IDS_TOOLBAR_VERSION).c_str()) + 1; }

void CKSBApp::CheckToolbarVersion(Profile& profile, bool reset) {
  const int v = ToolbarVersion();
  // A missing "tbver" reads as 0, which never equals ToolbarVersion, so a fresh profile is cleared
  // too.
  if (profile.GetInt("General", "tbver", 0) != v || reset) {
    for (const std::string& key : profile.Keys("TBSettings")) profile.DeleteKey("TBSettings", key);
    profile.DeleteSection("TBSettings");
    for (int i = 0; i < CMainFrame::kMaxTools; ++i) profile.DeleteSection(Format("TBSettings\\Tool%d", i));
  }
  profile.WriteInt("General", "tbver", v);
}

bool CKSBApp::InitInstance(const std::vector<std::string>& args) {
  Profile& profile = AppProfile();
  const auto mods = QGuiApplication::queryKeyboardModifiers();
  // Holding Shift and Ctrl at start-up forces the reset.
  CheckToolbarVersion(profile, (mods & Qt::ShiftModifier) && (mods & Qt::ControlModifier));

  cmd_.Parse(args);
  // The model holds "/Z" for the whole run; everything after this reads IsNoRescan().
  SetNoRescan(cmd_.noRescan);
  if (!StartShell(cmd_, "kyp", [] {
        Host().MessageBox("Cannot create file into temporary Windows directory.", mb::OK | mb::ICONERROR);
      })) {
    // Exit status 1 means the shell could not start; 2 below means the project named for a build
    // could not be opened.
    exitCode = 1;
    return false;
  }
  TheApp().testFile = TestFile();
  // The desktop learns the project type from the window only, not from unattended builds.
  if (!Unattended()) RegisterFileType(ProgramPath());

  auto doc = std::make_unique<CKSBDoc>();
  doc->SetDefaultTitle("Install");
  // The view factory runs inside CreateShellWindow and stores view_. The minimum size,
  // BindCommands and the build helpers all dereference view_ afterwards.
  WindowParts parts{std::move(doc),
                    std::make_unique<CMainFrame>(&profile, host_.get()),
                    [this](ui::CShellFrame* frame) {
                      view_ = new CKSBView(Doc(), frame);
                      return view_;
                    },
                    ProgramIcon(),
                    {ProjectFileFilter(), "kpj"}};
  if (!CreateShellWindow(std::move(parts))) {
    exitCode = 1;
    return false;
  }
  Frame()->SetMinimumClientSize(view_->minimumSize());
  // The installer builder's window shows in an unattended run too (on the offscreen platform).
  ShowShellWindow(true);

  if (!cmd_.projectFile.empty()) {
    const std::string project = hostpath::Absolute(cmd_.projectFile);
    // This is set before opening, so it is already in place when the document opens. The output
    // path is made absolute against the current folder.
    if (cmd_.build)
      Doc()->BuildOnceOpened(cmd_.outputFile.empty() ? std::string() : hostpath::Absolute(cmd_.outputFile));
    const bool opened = OpenDocumentFile(project);
    // A successful open with a build leaves buildPending_ set for StartCommandLineBuild. A failed
    // open without a build keeps the window running.
    if (opened && cmd_.build) {
      buildPending_ = true;
    } else if (!opened) {
      if (cmd_.build) {
        // An unattended run has nobody to continue with the default project.
        exitCode = 2;
        return false;
      }
    }
  } else if (GeneralSettings().GetInt(kPrefWizard)) {
    // The first project was made before the window showed: a second File > New, once the event
    // loop runs, makes one through the wizard.
    QTimer::singleShot(0, Frame(), [this] { Frame()->Commands().Execute(ID_FILE_NEW); });
  }
  Frame()->Commands().UpdateAll();
  return true;
}

void CKSBApp::BindCommands() {
  ui::CommandTable& c = Frame()->Commands();
  view_->BindCommands(c);
  BindShellCommands(
      ID_PREFERENCES,
      [this] {
        if (RunPreferences(Frame())) view_->OnPrefsChanged();
      },
      [this] { RunAboutBox(Frame()); });
}

void CKSBApp::LockWindow(bool locked) {
  CShellApp::LockWindow(locked);
  view_->VersionBar().setEnabled(!locked);
  // Commands and the version bar stay disabled while the window is locked.
  view_->commandsEnabled = !locked;
}

bool CKSBApp::BuildRunning() const { return view_->Sheet()->BuildPage()->IsBuilding(); }

void CKSBApp::RequestBuildStop() { view_->Sheet()->BuildPage()->RequestCancel(); }

bool CKSBApp::OpenDocumentFile(const std::string& path) {
  if (!CShellApp::OpenDocumentFile(path)) return false;
  CKSBDoc* doc = Doc();
  const std::string& opened = doc->GetPathName();
  // For example, "setup.kjt" looks for "setup.kpj". If that file exists, the document becomes
  // untitled so saving cannot overwrite it; otherwise it takes that name and joins the recent
  // files. Either way it is marked modified.
  if (EqualsNoCase(hostpath::Extension(opened), ".kjt")) {
    const std::string project = hostpath::ChangeExtension(opened, ".kpj");
    CFile probe;
    if (probe.Open(project, CFile::modeRead | CFile::shareDenyNone)) {
      doc->SetPathName({});
    } else {
      doc->SetPathName(project);
      DocManager()->AddToRecentFiles(project);
    }
    doc->SetModifiedFlag(true);
  }
  return true;
}

ui::FileDialogOptions CKSBApp::OpenOptions() const {
  ui::FileDialogOptions o;
  o.title = ResString(IDS_OPEN_TITLE);
  o.filter = ProjectFileFilter();
  o.defaultExtension = "kpj";
  o.mustExist = true;
  o.initialFolder = CKSBDoc::LastProjectFolder();
  return o;
}

void CKSBApp::StartCommandLineBuild() {
  CFilesPage* files = view_->Sheet()->FilesPage();
  // While the Files page's timer is pending, the build is left to it. postExit then records the
  // result in exitCode and ends the loop.
  if (files && files->BuildTimerActive()) {
    files->postExit = [this] {
      buildPending_ = false;
      exitCode = view_->Sheet()->BuildPage()->LastBuildSucceeded() ? 0 : 1;
      QCoreApplication::quit();
    };
    return;
  }
  // Otherwise the build runs on the next turn of the loop, and the loop quits after it.
  QTimer::singleShot(0, [this] {
    RunCommandLineBuild();
    QCoreApplication::quit();
  });
}

int CKSBApp::RunCommandLineBuild() {
  buildPending_ = false;
  // The build runs now: the Files page's automatic build must not start a second one.
  if (CFilesPage* files = view_->Sheet()->FilesPage()) files->StopBuildTimer();
  CBuildPage* page = view_->Sheet()->BuildPage();
  view_->Sheet()->StartBuild();
  // LastBuildSucceeded is read as soon as StartBuild returns, and a failed build gives 1.
  exitCode = page->LastBuildSucceeded() ? 0 : 1;
  return exitCode;
}

int CKSBApp::ExitInstance(int loopResult) {
  TheApp().testFile.clear();
  // Prepared build state is dropped before the base class finishes the exit.
  DropPreparedBuild();
  return CShellApp::ExitInstance(loopResult);
}

}  // namespace kyp
