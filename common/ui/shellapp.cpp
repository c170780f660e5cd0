#include "common/ui/shellapp.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>

#include "common/ui/buildlog.h"
#include "common/ui/cmdlineinfo.h"
#include "common/ui/runnerpref.h"
#include "common/ui/shellframe.h"
#include "platform/host.h"
#include "platform/leftovers.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/signals.h"
#include "platform/tempfiles.h"
#include "platform/text.h"
#include "platform/ui/inputhold.h"
#include "platform/ui/modal.h"
#include "platform/ui/placement.h"
#include "platform/ui/qthost.h"
#include "platform/ui/qtsetup.h"
#include "platform/ui/startup.h"
#include "resources/shared_ids.h"

namespace kyp::ui {

namespace {
// An unattended run on a platform without a screen: nobody can see its window.
bool UnseenRun() {
  const QString platform = QGuiApplication::platformName();
  return IsUnattended() && (platform == "offscreen" || platform == "minimal");
}
}  // namespace

CShellApp::~CShellApp() {
  if (frame_) frame_->canClose = nullptr;
  if (frame_ && MainWindow() == frame_.get()) SetMainWindow(nullptr);
  docManager_.reset();
  frame_.reset();
  doc_.reset();
  if (host_ && &Host() == host_.get()) SetHost(previousHost_);
  if (batchPrompts_) SetPrompts(previousPrompts_);
  if (previousProfile_) SetAppProfile(previousProfile_);
}

void CShellApp::UseProfile(Profile* profile) {
  if (!previousProfile_) previousProfile_ = &AppProfile();
  profile_ = profile;
  SetAppProfile(profile);
}

bool CShellApp::StartShell(const CCommandLineInfo& cmd, const char* programName,
                           const std::function<void()>& reportNoTestFile) {
  if (!profile_) profile_ = &AppProfile();
  unattended_.emplace(cmd.IsUnattendedBuild());
  // Test runs and user tools start Windows programs through the runner of the preferences.
  ApplyStoredRunner();
  if (IsUnattended()) {
    // Nobody answers a run without a person: it never waits for an answer.
    batchPrompts_ = std::make_unique<BatchPrompts>(programName);
    previousPrompts_ = SetPrompts(batchPrompts_.get());
  }
  host_ = std::make_unique<QtHost>();
  previousHost_ = SetHost(host_.get());
  // Nobody watches an unattended run: scans and the build dispatch events on the log's clock.
  if (IsUnattended()) host_->SetPumpInterval(CBuildLog::kFlushInterval);
  // Nor does anybody see the window while the project opens: nothing is dispatched before the
  // event loop runs. A window on a screen keeps showing how the opening goes.
  if (UnseenRun()) host_->HoldPumpsUntilEventLoop();

  if (!MakeTempFileName("tmp", testFile_)) {
    if (reportNoTestFile) reportNoTestFile();
    return false;
  }
  return true;
}

bool CShellApp::CreateShellWindow(WindowParts parts) {
  doc_ = std::move(parts.doc);
  frame_ = std::move(parts.frame);
  // From here on every dialog and message belongs to the window.
  SetMainWindow(frame_.get());
  QGuiApplication::setWindowIcon(parts.icon);
  frame_->setWindowIcon(parts.icon);
  frame_->setCentralWidget(parts.makeView(frame_.get()));
  docManager_ = std::make_unique<CSingleDocManager>(doc_.get(), profile_, frame_.get());
  if (parts.maxRecent != CSingleDocManager::kMaxRecent) docManager_->SetMaxRecent(parts.maxRecent);
  docManager_->SetFileTypes(std::move(parts.fileTypes));
  BindCommands();
  // Every long operation (an opening, a re-read, a comparison, a build) holds the commands.
  QObject::connect(&InputHold::Instance(), &InputHold::busyChanged, frame_.get(),
                   [this](bool busy) { LockWindow(busy); });
  if (!doc_->OnNewDocument()) return false;
  doc_->onTitleChanged();
  return true;
}

void CShellApp::ShowShellWindow(bool showUnattended) {
  // The window shows before a file opens, so the questions of the opening belong to it.
  frame_->RestoreStoredPlacement();
  if (IsUnattended() && !showUnattended) return;
  // A window nobody can see is shown, never drawn.
  if (UnseenRun()) frame_->setUpdatesEnabled(false);
  frame_->show();
  QTimer::singleShot(0, frame_.get(), [f = frame_.get()] { KeepOnScreen(f); });
}

void CShellApp::BindShellCommands(int preferencesCommand, std::function<void()> preferences,
                                  std::function<void()> about) {
  CommandTable& c = frame_->Commands();
  c.SetHandler(ID_FILE_NEW, [this] { docManager_->FileNew(); });
  c.SetHandler(ID_FILE_OPEN, [this] { OnFileOpen(); });
  c.SetHandler(ID_FILE_SAVE, [this] { docManager_->FileSave(); });
  c.SetHandler(ID_FILE_SAVE_AS, [this] { docManager_->FileSaveAs(); });
  c.SetHandler(preferencesCommand, std::move(preferences));
  c.SetHandler(ID_APP_ABOUT, std::move(about));
  doc_->onTitleChanged = [this] { frame_->UpdateFrameTitle(doc_->GetTitle(), doc_->IsModified()); };
  frame_->onOpenRecent = [this](const std::string& path) { OpenDocumentFile(path); };
  docManager_->onRecentChanged = [this] { frame_->SetRecentFiles(docManager_->RecentFiles()); };
  frame_->SetRecentFiles(docManager_->RecentFiles());
  frame_->canClose = [this] {
    if (BuildRunning()) {
      // The engine asks whether to stop; the window stays open until the build has ended.
      RequestBuildStop();
      return false;
    }
    return docManager_->SaveModified();
  };
}

bool CShellApp::OpenDocumentFile(const std::string& path) { return docManager_->OpenDocumentFile(path); }

void CShellApp::LockWindow(bool locked) { frame_->SetLocked(locked); }

void CShellApp::OnFileOpen() {
  std::string path;
  if (Prompts().OpenFile(frame_.get(), OpenOptions(), path)) OpenDocumentFile(path);
}

void CShellApp::StartCommandLineBuild() {
  RunCommandLineBuild();
  QCoreApplication::quit();
}

int CShellApp::ExitInstance(int loopResult) {
  if (!testFile_.empty()) {
    RemoveFileQuietly(testFile_);
    testFile_.clear();
  }
  return loopResult;
}

int RunProgram(int argc, char** argv, CCommandLineInfo& cmd, uint32_t usageText, const char* applicationName,
               const std::function<std::unique_ptr<CShellApp>()>& makeApp) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  // Help, or no display: decided before a window could exist.
  cmd.Parse(args);
  const bool unattended = cmd.IsUnattendedBuild();
  const int startup = CheckStartup(args, unattended, ResString(usageText));
  if (startup >= 0) return startup;
  // SIGINT and SIGTERM (taken at the start of main) stop a build through its cancel path: nothing
  // unfinished stays. A window then ends as the signal would have ended it. Standard error of an
  // unattended run carries only our own messages, not Qt's notices.
  // A file-size limit is a write error with its message, not the end of the program.
  IgnoreFileSizeSignal();
  // Temporary folders of runs that were killed go.
  SweepTempFolders();
  if (unattended) QuietQtMessages();

  QApplication app(argc, argv);
  QApplication::setApplicationName(applicationName);
  LoadQtTranslations();
  if (!unattended) EndOnTerminationSignals(&app);

  int rc = 0;
  {
    std::unique_ptr<CShellApp> shell = makeApp();
    if (!shell->InitInstance(args)) return shell->ExitInstance(shell->exitCode ? shell->exitCode : 1);
    if (shell->BatchBuildPending()) {
      QTimer::singleShot(0, &app, [&] { shell->StartCommandLineBuild(); });
      app.exec();
      rc = shell->exitCode;
      // Nobody watches the build: a signal that stopped it is said on standard error.
      if (rc != 0 && TerminationRequested())
        Host().MessageBox(ReplaceFirstPercentS(ResString(IDS_STOPPED_BY_SIGNAL), TerminationSignalName()),
                          mb::OK | mb::ICONINFORMATION);
    } else {
      if (shell->NewWizardPending()) {
        CShellFrame* frame = shell->ShellFrame();
        QTimer::singleShot(0, frame, [frame] { frame->Commands().Execute(ID_FILE_NEW); });
      }
      rc = app.exec();
    }
    rc = shell->ExitInstance(rc);
  }
  return rc;
}

}  // namespace kyp::ui
