#include "patch/app/app.h"

#include <QGuiApplication>
#include <QStatusBar>
#include <QTimer>

#include "common/ui/buildlog.h"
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
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/system.h"
#include "platform/text.h"
#include "platform/ui/docview.h"
#include "platform/ui/filetype.h"
#include "platform/ui/help.h"
#include "platform/ui/prompts.h"
#include "platform/ui/modal.h"
#include "platform/ui/placement.h"
#include "platform/ui/qthost.h"
#include "common/ui/runnerpref.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

namespace {
constexpr int kRecentFiles = 4;
}  // namespace

Profile& CFennickApp::OwnProfile() {
  static Profile profile("Marbelund", "Fennick");
  return profile;
}

CFennickApp::CFennickApp(Profile* profile) : profile_(profile ? profile : &OwnProfile()) {}

CFennickApp::~CFennickApp() {
  if (frame_) frame_->canClose = nullptr;
  if (frame_ && ui::MainWindow() == frame_.get()) ui::SetMainWindow(nullptr);
  docManager_.reset();
  frame_.reset();
  doc_.reset();
  if (host_ && &Host() == host_.get()) SetHost(previousHost_);
  if (batchPrompts_) ui::SetPrompts(previousPrompts_);
  if (previousProfile_) SetAppProfile(previousProfile_);
}

bool CFennickApp::InitInstance(const std::vector<std::string>& args) {
  previousProfile_ = &AppProfile();
  SetAppProfile(profile_);
  ui::SetHelpFolder(hostpath::Folder(ProgramPath()) + "help/fennick/");
  RegisterDropDownGridClass();

  cmd_.Parse(args);
  const bool batch = cmd_.IsUnattendedBuild();
  // Test patches start through the runner of the preferences.
  ui::ApplyStoredRunner();
  if (batch) {
    // Nobody answers a run without a person: it never waits for an answer.
    batchPrompts_ = std::make_unique<ui::BatchPrompts>("Fennick");
    previousPrompts_ = ui::SetPrompts(batchPrompts_.get());
  }
  host_ = std::make_unique<ui::QtHost>();
  previousHost_ = SetHost(host_.get());
  // Nobody watches an unattended run: scans and the build dispatch events on the log's clock.
  if (batch) host_->SetPumpInterval(ui::CBuildLog::kFlushInterval);

  if (!MakeTempFileName("tmp", testFile_)) {
    MessageBoxId(IDS_NO_TEMP_FILE, mb::OK | mb::ICONERROR);
    exitCode = kExitBuildFailed;
    return false;
  }
  if (!batch) {
    ui::RegisterFileType(ProgramPath(), {"application/x-fennick-settings", "Marbelund Fennick Settings",
                                         ResString(IDS_SETTINGS_TYPE), "*.fns", "fennick-settings", "fennick",
                                         "Marbelund Fennick", "Patch builder", FennickIcon()});
  }

  doc_ = std::make_unique<CFennickDoc>();
  // Set before any document opens: settings moved with their folders are not marked changed,
  // so nothing asks to save them.
  doc_->batch = batch;
  frame_ = std::make_unique<CMainFrame>(profile_, host_.get());
  // From here on every dialog and message belongs to the window.
  ui::SetMainWindow(frame_.get());
  const QIcon icon = FennickIcon();
  QGuiApplication::setWindowIcon(icon);
  frame_->setWindowIcon(icon);
  view_ = new CFennickView(doc_.get(), frame_.get());
  view_->testFile = testFile_;
  frame_->setCentralWidget(view_);
  docManager_ = std::make_unique<ui::CSingleDocManager>(doc_.get(), profile_, frame_.get());
  docManager_->SetMaxRecent(kRecentFiles);
  docManager_->SetFileTypes({ResString(IDS_SETTINGS_FILTER), "fns"});
  BindCommands();
  if (!doc_->OnNewDocument()) {
    exitCode = kExitBuildFailed;
    return false;
  }
  doc_->onTitleChanged();
  // The window shows before settings open, so the questions of the opening belong to it.
  frame_->RestorePlacement(CMainFrame::ScreenRects());
  if (!batch) {
    frame_->show();
    QTimer::singleShot(0, frame_.get(), [f = frame_.get()] { ui::KeepOnScreen(f); });
  }

  if (!cmd_.settingsFile.empty()) {
    const std::string path = hostpath::Absolute(cmd_.settingsFile);
    const bool opened = OpenDocumentFile(path);
    if (opened && batch) {
      // The build runs from RunCommandLineBuild once the window exists.
      doc_->Data()->batch = 1;
      buildPending_ = true;
    } else if (!opened && batch) {
      exitCode = kExitCannotOpen;
      return false;
    }
  }
  // From here on the main window exists: a new document asks the wizard.
  doc_->mainWindow = frame_.get();
  wizardPending_ = cmd_.settingsFile.empty() && !batch && GeneralSettings().GetInt(kPrefWizard) != 0;
  frame_->Commands().UpdateAll();
  return true;
}

void CFennickApp::BindCommands() {
  ui::CommandTable& c = frame_->Commands();
  view_->BindCommands(c);
  c.SetHandler(ID_FILE_NEW, [this] { docManager_->FileNew(); });
  c.SetHandler(ID_FILE_OPEN, [this] { OnFileOpen(); });
  c.SetHandler(ID_FILE_SAVE, [this] { docManager_->FileSave(); });
  c.SetHandler(ID_FILE_SAVE_AS, [this] { docManager_->FileSaveAs(); });
  c.SetHandler(ID_FILE_PREFERENCES, [this] {
    if (RunPreferences(frame_.get())) view_->OnPrefsChanged();
  });
  c.SetHandler(ID_APP_ABOUT, [this] { RunAboutBox(frame_.get()); });
  doc_->onTitleChanged = [this] { frame_->UpdateFrameTitle(doc_->GetTitle(), doc_->IsModified()); };
  frame_->onOpenRecent = [this](const std::string& path) { OpenDocumentFile(path); };
  docManager_->onRecentChanged = [this] { frame_->SetRecentFiles(docManager_->RecentFiles()); };
  frame_->SetRecentFiles(docManager_->RecentFiles());
  CBuildPage* page = view_->Sheet()->BuildPage();
  page->onLockChanged = [this](bool locked) { frame_->SetLocked(locked); };
  frame_->canClose = [this, page] {
    if (page->IsBuilding()) {
      // The engine asks whether to stop; the window stays open until the build has ended.
      page->RequestCancel();
      return false;
    }
    return docManager_->SaveModified();
  };
}

bool CFennickApp::OpenDocumentFile(const std::string& path) { return docManager_->OpenDocumentFile(path); }

void CFennickApp::OnFileOpen() {
  ui::FileDialogOptions o;
  o.title = ResString(IDS_OPEN_TITLE);
  o.filter = ResString(IDS_SETTINGS_FILTER);
  o.defaultExtension = "fns";
  o.mustExist = true;
  if (!doc_->GetPathName().empty()) o.initialFolder = hostpath::Folder(doc_->GetPathName());
  std::string path;
  if (ui::Prompts().OpenFile(frame_.get(), o, path)) OpenDocumentFile(path);
}

int CFennickApp::RunCommandLineBuild() {
  buildPending_ = false;
  CBuildPage* page = view_->Sheet()->BuildPage();
  page->batch = true;
  // The file list is compared afresh, as the Files page does when settings are opened.
  // A comparison given up (a folder that cannot be read) builds nothing from the stale list.
  if (CPatchData* data = doc_->Data(); data && !data->newDir.empty() && !CompareVersions(*data, data->newDir)) {
    exitCode = kExitBuildFailed;
    return exitCode;
  }
  // Nobody is there to choose the patch's name.
  if (CPatchData* data = doc_->Data(); data && data->outputFile.empty()) {
    MessageBoxId(IDS_NO_OUTPUT_FILE, mb::OK | mb::ICONERROR);
    exitCode = kExitBuildFailed;
    return exitCode;
  }
  view_->Sheet()->StartBuild();
  exitCode = page->LastBuildSucceeded() ? kExitWritten : kExitBuildFailed;
  return exitCode;
}

int CFennickApp::ExitInstance(int loopResult) {
  if (!testFile_.empty()) {
    RemoveFileQuietly(testFile_);
    testFile_.clear();
  }
  return loopResult;
}

}  // namespace kyp::fennick
