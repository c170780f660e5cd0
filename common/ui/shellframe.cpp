#include "common/ui/shellframe.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "platform/menutemplate.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "platform/ui/inputhold.h"
#include "platform/ui/menus.h"
#include "platform/ui/qthost.h"
#include "resources/shared_ids.h"

namespace kyp::ui {

namespace {
constexpr uint32_t kMainMenu = 128;  // menu and accelerators of the main window
}  // namespace

QAction* CShellFrame::FindAction(QMenu* menu, int id, QMenu** owner) {
  if (!menu) return nullptr;
  for (QAction* a : menu->actions()) {
    if (a->menu()) {
      if (QAction* found = FindAction(a->menu(), id, owner)) return found;
    } else if (a->data().toInt() == id && !a->isSeparator()) {
      if (owner) *owner = menu;
      return a;
    }
  }
  return nullptr;
}

CShellFrame::CShellFrame(Program program, const char* appTitle, uint32_t readyText, Profile* profile, QtHost* host,
                         QWidget* parent)
    : QMainWindow(parent), program_(program), profile_(profile), host_(host), appTitle_(appTitle) {
  MenuTemplate menu;
  if (LoadMenuTemplate(program, kMainMenu, menu)) BuildMenuBar(menuBar(), menu, commands_);
  std::vector<Accelerator> accels;
  if (LoadAcceleratorTable(program, kMainMenu, accels)) ApplyAccelerators(accels, commands_);
  for (QAction* top : menuBar()->actions()) {
    QMenu* owner = nullptr;
    if (top->menu() && FindAction(top->menu(), ID_FILE_MRU_FIRST, &owner)) fileMenu_ = owner;
  }
  // The menu's recent-file item is a placeholder: it stays where it is, greyed, while the list
  // is empty. It is an action of its own, because its command becomes the first entry.
  if (QAction* placeholder = FindAction(fileMenu_, ID_FILE_MRU_FIRST, nullptr)) {
    recentAnchor_ = new QAction(placeholder->text(), fileMenu_);
    recentAnchor_->setEnabled(false);
    fileMenu_->insertAction(placeholder, recentAnchor_);
    fileMenu_->removeAction(placeholder);
  }

  commands_.SetHandler(ID_VIEW_TOOLBAR, [this] {
    if (mainToolBar_) mainToolBar_->setVisible(!mainToolBar_->isVisible());
  });
  commands_.SetUpdateHandler(ID_VIEW_TOOLBAR, [this](QAction* a) {
    a->setEnabled(mainToolBar_ != nullptr);
    a->setCheckable(true);
    a->setChecked(mainToolBar_ && mainToolBar_->isVisible());
  });
  commands_.SetHandler(ID_VIEW_STATUS_BAR, [this] { statusBar()->setVisible(!statusBar()->isVisible()); });
  commands_.SetUpdateHandler(ID_VIEW_STATUS_BAR, [this](QAction* a) {
    a->setEnabled(true);
    a->setCheckable(true);
    a->setChecked(statusBar()->isVisible());
  });
  commands_.SetHandler(ID_APP_EXIT, [this] { close(); });

  statusBar()->showMessage(Q(ResString(readyText)));
  if (host_) {
    host_->SetIdleText(ResString(readyText));
    host_->Attach(statusBar(), this);
  }

  // Idle update of the commands' states (menus also update when they open).
  auto* idle = new QTimer(this);
  connect(idle, &QTimer::timeout, this, [this] { commands_.UpdateAll(); });
  idle->start(300);
  connect(&commands_, &CommandTable::commandExecuted, this, [this] { commands_.UpdateAll(); });
  UpdateFrameTitle({}, false);
}

CShellFrame::~CShellFrame() = default;

std::string CShellFrame::TitleFor(const std::string& appTitle, const std::string& docTitle, bool modified) {
  std::string t = appTitle;
  if (!docTitle.empty()) t += " - " + docTitle;
  if (modified) t += "*";
  return t;
}

void CShellFrame::UpdateFrameTitle(const std::string& docTitle, bool modified) {
  const QString t = Q(TitleFor(appTitle_, docTitle, modified));
  if (windowTitle() != t) setWindowTitle(t);
}

void CShellFrame::SetRecentFiles(const std::vector<std::string>& files) {
  ShowRecentFiles(fileMenu_, recentAnchor_, commands_, ID_FILE_MRU_FIRST, files, recentActions_,
                  [this](const std::string& path) {
                    if (onOpenRecent) onOpenRecent(path);
                  });
}

void CShellFrame::SetLocked(bool locked) {
  commands_.SetLocked(locked);
  if (mainToolBar_) mainToolBar_->setEnabled(!locked);
}

std::string CShellFrame::StoredPlacement() const {
  return profile_ ? profile_->GetString("Settings", "Window") : std::string();
}

void CShellFrame::SavePlacement() {
  if (!profile_) return;
  // A minimised or maximised window keeps the place it has when restored.
  const QRect r = isMaximized() || isMinimized() ? normalGeometry() : geometry();
  const std::string text = PlacementText(r, isMaximized());
  if (!text.empty()) profile_->WriteString("Settings", "Window", text);
}

void CShellFrame::closeEvent(QCloseEvent* e) {
  // A long operation runs: it is asked to stop, as Esc asks it; the window stays.
  if (InputHold::Instance().Active()) {
    InputHold::Instance().RequestStop();
    e->ignore();
    return;
  }
  // What is being typed belongs to the document the close asks about.
  EndFocusedEdit();
  if (canClose && !canClose()) {
    e->ignore();
    return;
  }
  SavePlacement();
  OnClosing();
  QMainWindow::closeEvent(e);
}

}  // namespace kyp::ui
