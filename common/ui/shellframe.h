// The main window both programs build on: the menu bar and accelerators of menu 128, the
// recent files of the File menu, the toolbar and status bar toggles, Exit, the status bar with
// the host's idle text, the title with "*" while modified, the close question and the window
// placement under "Settings"/"Window". Each program adds its toolbar and its own commands.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "platform/ui/commands.h"

class QMenu;
class QToolBar;

namespace kyp {
class Profile;
namespace ui {
class QtHost;

class CShellFrame : public QMainWindow {
  Q_OBJECT
 public:
  // `appTitle` begins the window title; `readyText` is the status bar's idle text (a string id).
  CShellFrame(Program program, const char* appTitle, uint32_t readyText, Profile* profile, QtHost* host,
              QWidget* parent = nullptr);
  ~CShellFrame() override;

  CommandTable& Commands() { return commands_; }

  // The title: `appTitle`, " - " and the document title when there is one, "*" while modified.
  static std::string TitleFor(const std::string& appTitle, const std::string& docTitle, bool modified);
  void UpdateFrameTitle(const std::string& docTitle, bool modified);

  // Recent files in the File menu (command 57616 onwards), in place of the menu's greyed
  // placeholder, which shows while the list is empty.
  void SetRecentFiles(const std::vector<std::string>& files);
  std::function<void(const std::string&)> onOpenRecent;

  // While a long operation runs (the host is busy): every command is disabled, and the toolbar
  // with them.
  virtual void SetLocked(bool locked);

  // Places the window as stored under "Settings"/"Window", before the first show.
  virtual void RestoreStoredPlacement() = 0;
  // Writes the placement under "Settings"/"Window" in the program's form; nothing without a profile.
  void SavePlacement();

  // Closing asks the owner (a running build asks to stop first); true allows the close.
  std::function<bool()> canClose;

  // The first action with command `id` in `menu` or its sub-menus, and the menu holding it.
  static QAction* FindAction(QMenu* menu, int id, QMenu** owner);

 protected:
  // The toolbar the View menu shows and hides and the lock disables; set by the program.
  void SetMainToolBar(QToolBar* bar) { mainToolBar_ = bar; }
  // The stored placement text ("" when none); the program parses it in its own form.
  std::string StoredPlacement() const;
  // The placement text of the window's normal rectangle; "" writes nothing.
  virtual std::string PlacementText(const QRect& normal, bool maximized) const = 0;
  // Runs when the close is allowed, after the placement is saved.
  virtual void OnClosing() {}

  void closeEvent(QCloseEvent* e) override;

  Program program_;
  Profile* profile_;
  QtHost* host_;

 private:
  CommandTable commands_;
  std::string appTitle_;
  QToolBar* mainToolBar_ = nullptr;
  QPointer<QMenu> fileMenu_;
  QAction* recentAnchor_ = nullptr;
  std::vector<QAction*> recentActions_;
};

}  // namespace ui
}  // namespace kyp
