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
#include "installer/app/aboutdlg.h"
#include "installer/app/buildpage.h"
#include "installer/app/document.h"
#include "installer/app/filespage.h"
#include "installer/app/mainframe.h"
#include "installer/app/prefsdlg.h"
#include "installer/app/sheet.h"
#include "installer/app/view.h"
#include "installer/model/version.h"
#include "platform/host.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/system.h"
#include "platform/text.h"
#include "platform/ui/docview.h"
#include "platform/ui/filetype.h"
#include "platform/ui/modal.h"
#include "platform/ui/placement.h"
#include "platform/ui/qthost.h"
#include "common/ui/runnerpref.h"
#include "resources/kyp/resource.h"

namespace kyp {

std::string ProjectFileFilter() {
  // Fields of the document string: title, base name, new-file name, filter name, extension, ...
  std::vector<std::string> fields(1);
  for (char c : ResString(IDR_MAINFRAME)) {
    if (c == '\n') fields.emplace_back();
    else fields.back() += c;
  }
  std::string filter;
  if (fields.size() > 4 && !fields[3].empty()) filter = fields[3] + "|*" + fields[4] + "|";
  return filter + ResString(IDS_ALL_FILES_FILTER) + "|*.*||";
}

bool RegisterFileType(const std::string& programPath) {
  return ui::RegisterFileType(programPath, {"application/x-kestrany-project", "Kestrany Pro Project", ResString(IDS_PROJECT_FILE_TYPE),
                                            "*.kpj", "kestrany-pro", "kestrany-pro", "Marbelund Kestrany Pro",
                                            "Installer builder", ProgramIcon()});
}

CKSBApp::CKSBApp() = default;

CKSBApp::~CKSBApp() {
  if (frame_) frame_->canClose = nullptr;
  if (frame_ && ui::MainWindow() == frame_.get()) ui::SetMainWindow(nullptr);
  docManager_.reset();
  frame_.reset();
  doc_.reset();
  if (host_ && &Host() == host_.get()) SetHost(previousHost_);
  if (batchPrompts_) ui::SetPrompts(previousPrompts_);
}

int CKSBApp::ToolbarVersion() { return 65536 * std::atoi(ResString(IDS_TOOLBAR_VERSION).c_str()) + 1; }

void CKSBApp::CheckToolbarVersion(Profile& profile, bool reset) {
  const int v = ToolbarVersion();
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
  CheckToolbarVersion(profile, (mods & Qt::ShiftModifier) && (mods & Qt::ControlModifier));

  cmd_.Parse(args);
  // The model holds "/Z" for the whole run; everything after this reads IsNoRescan().
  SetNoRescan(cmd_.noRescan);
  // Test runs and user tools start Windows programs through the runner of the preferences.
  ui::ApplyStoredRunner();
  if (cmd_.build && !cmd_.projectFile.empty()) {
    // Nobody answers an unattended build.
    batchPrompts_ = std::make_unique<ui::BatchPrompts>("kyp");
    previousPrompts_ = ui::SetPrompts(batchPrompts_.get());
  }

  host_ = std::make_unique<ui::QtHost>();
  previousHost_ = SetHost(host_.get());
  // Nobody watches an unattended run: scans and the build dispatch events on the log's clock.
  if (batchPrompts_) host_->SetPumpInterval(ui::CBuildLog::kFlushInterval);

  std::string testFile;
  if (!MakeTempFileName("tmp", testFile)) {
    Host().MessageBox("Cannot create file into temporary Windows directory.", mb::OK | mb::ICONERROR);
    exitCode = 1;
    return false;
  }
  TheApp().testFile = testFile;
  // The desktop learns the project type from the window only, not from unattended builds.
  if (!batchPrompts_) RegisterFileType(ProgramPath());

  doc_ = std::make_unique<CKSBDoc>();
  doc_->SetDefaultTitle("Install");
  frame_ = std::make_unique<CMainFrame>(&profile, host_.get());
  // From here on every dialog and message belongs to the window.
  ui::SetMainWindow(frame_.get());
  QGuiApplication::setWindowIcon(ProgramIcon());
  frame_->setWindowIcon(ProgramIcon());
  view_ = new CKSBView(doc_.get(), frame_.get());
  frame_->setCentralWidget(view_);
  frame_->SetMinimumClientSize(view_->minimumSize());
  host_->Attach(frame_->statusBar(), frame_.get());
  docManager_ = std::make_unique<ui::CSingleDocManager>(doc_.get(), &profile, frame_.get());
  docManager_->SetFileTypes({ProjectFileFilter(), "kpj"});
  BindCommands();
  if (!doc_->OnNewDocument()) {
    exitCode = 1;
    return false;
  }
  doc_->onTitleChanged();
  // The window exists and shows before a project opens, so the questions of the opening (a
  // missing folder, the files that changed) belong to it.
  if (QScreen* screen = QGuiApplication::primaryScreen()) frame_->RestorePlacement(screen->size());
  frame_->show();
  QTimer::singleShot(0, frame_.get(), [f = frame_.get()] { ui::KeepOnScreen(f); });

  if (!cmd_.projectFile.empty()) {
    TheApp().batch = cmd_.build && !IsNoRescan();
    const std::string project = hostpath::Absolute(cmd_.projectFile);
    const bool opened = OpenDocumentFile(project);
    if (opened && cmd_.build) {
      CDataArray& p = doc_->project;
      if (p.currentVersion >= 0 && static_cast<size_t>(p.currentVersion) < p.versions.size())
        p.versions[p.currentVersion].answers.buildAfterWizard = 1;
      p.automaticBuild = true;
      if (!cmd_.outputFile.empty()) p.outputPath = hostpath::Absolute(cmd_.outputFile);
      view_->UpdateAllPages();
      buildPending_ = true;
    } else if (!opened) {
      TheApp().batch = false;
      if (cmd_.build) {
        // An unattended run has nobody to continue with the default project.
        exitCode = 2;
        return false;
      }
    }
  } else if (GeneralSettings().GetInt(kPrefWizard)) {
    // The first project was made before the window showed: a second File > New, once the event
    // loop runs, makes one through the wizard.
    QTimer::singleShot(0, frame_.get(), [this] { frame_->Commands().Execute(ID_FILE_NEW); });
  }
  frame_->Commands().UpdateAll();
  return true;
}

void CKSBApp::BindCommands() {
  ui::CommandTable& c = frame_->Commands();
  view_->BindCommands(c);
  c.SetHandler(ID_FILE_NEW, [this] { docManager_->FileNew(); });
  c.SetHandler(ID_FILE_OPEN, [this] { OnFileOpen(); });
  c.SetHandler(ID_FILE_SAVE, [this] { docManager_->FileSave(); });
  c.SetHandler(ID_FILE_SAVE_AS, [this] { docManager_->FileSaveAs(); });
  c.SetHandler(ID_PREFERENCES, [this] {
    if (RunPreferences(frame_.get())) view_->OnPrefsChanged();
  });
  c.SetHandler(ID_APP_ABOUT, [this] { RunAboutBox(frame_.get()); });
  doc_->onTitleChanged = [this] { frame_->UpdateFrameTitle(doc_->GetTitle(), doc_->IsModified()); };
  frame_->onOpenRecent = [this](const std::string& path) { OpenDocumentFile(path); };
  docManager_->onRecentChanged = [this] { frame_->SetRecentFiles(docManager_->RecentFiles()); };
  frame_->SetRecentFiles(docManager_->RecentFiles());
  CBuildPage* page = view_->Sheet()->BuildPage();
  page->onLockChanged = [this](bool locked) {
    frame_->Commands().SetLocked(locked);
    if (frame_->ToolBar()) frame_->ToolBar()->setEnabled(!locked);
    view_->VersionBar().setEnabled(!locked);
    view_->commandsEnabled = !locked;
  };
  frame_->canClose = [this, page] {
    if (page->IsBuilding()) {
      // The engine asks whether to stop; the window stays open until the build has ended.
      page->RequestCancel();
      return false;
    }
    return docManager_->SaveModified();
  };
}

bool CKSBApp::OpenDocumentFile(const std::string& path) {
  if (!docManager_->OpenDocumentFile(path)) return false;
  const std::string& opened = doc_->GetPathName();
  if (EqualsNoCase(hostpath::Extension(opened), ".kjt")) {
    const std::string project = hostpath::ChangeExtension(opened, ".kpj");
    CFile probe;
    if (probe.Open(project, CFile::modeRead | CFile::shareDenyNone)) {
      doc_->SetPathName({});
    } else {
      doc_->SetPathName(project);
      docManager_->AddToRecentFiles(project);
    }
    doc_->SetModifiedFlag(true);
  }
  return true;
}

void CKSBApp::OnFileOpen() {
  ui::FileDialogOptions o;
  o.title = ResString(IDS_OPEN_TITLE);
  o.filter = ProjectFileFilter();
  o.defaultExtension = "kpj";
  o.mustExist = true;
  o.initialFolder = CKSBDoc::LastProjectFolder();
  std::string path;
  if (ui::Prompts().OpenFile(frame_.get(), o, path)) OpenDocumentFile(path);
}

void CKSBApp::StartCommandLineBuild() {
  CFilesPage* files = view_->Sheet()->FilesPage();
  if (files && files->BuildTimerActive()) {
    view_->Sheet()->BuildPage()->batch = true;
    files->postExit = [this] {
      buildPending_ = false;
      exitCode = view_->Sheet()->BuildPage()->LastBuildSucceeded() ? 0 : 1;
      QCoreApplication::quit();
    };
    return;
  }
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
  page->batch = true;
  view_->Sheet()->StartBuild();
  exitCode = page->LastBuildSucceeded() ? 0 : 1;
  return exitCode;
}

int CKSBApp::ExitInstance(int loopResult) {
  if (!TheApp().testFile.empty()) {
    RemoveFileQuietly(TheApp().testFile);
    TheApp().testFile.clear();
  }
  return loopResult;
}

}  // namespace kyp
