// The installer builder's main window: menu bar (menu 128), the standard toolbar, the status bar
// with the build's progress, user tools, window placement, minimum size and the title rule.
#pragma once

#include <QPointer>
#include <string>
#include <vector>

#include "common/ui/shellframe.h"
#include "resources/kyp/resource.h"

class QToolBar;
class QMenu;

namespace kyp {
class Profile;
namespace ui {
class QtHost;
class CSingleDocManager;
}  // namespace ui

// One user tool: a name and the command that starts it.
struct UserTool {
  std::string name;
  std::string command;
  std::string arguments;
  bool operator==(const UserTool&) const = default;
};

class CMainFrame : public ui::CShellFrame {
  Q_OBJECT
 public:
  static constexpr const char* kFrameTitle = "Marbelund Kestrany Pro";
  static constexpr int kFirstToolCommand = ID_TOOLS_FIRST;
  static constexpr int kMaxTools = 10;

  CMainFrame(Profile* profile, ui::QtHost* host, QWidget* parent = nullptr);
  ~CMainFrame() override;

  QToolBar* ToolBar() const { return toolbar_; }

  // The title: frame title, " - " and the document title when there is one, "*" while modified.
  static std::string TitleFor(const std::string& docTitle, bool modified) {
    return CShellFrame::TitleFor(kFrameTitle, docTitle, modified);
  }

  // Window placement "%d,%d,%d,%d,%d" under "Settings"/"Window": restored before the first show.
  void RestorePlacement(const QSize& screen);
  void RestoreStoredPlacement() override;
  // Parses a stored placement; false when it is malformed or off the screen.
  static bool ParsePlacement(const std::string& text, const QSize& screen, QRect& rect, bool& maximized);

  // The smallest client size the view needs (the sheet's designed size plus the version bar).
  void SetMinimumClientSize(const QSize& size);

  // User tools (commands 32806 onwards); the default list when none is stored.
  const std::vector<UserTool>& Tools() const { return tools_; }
  void SetTools(std::vector<UserTool> tools);
  // The desktop's file manager and text editor, then the patch builder when it is registered.
  static std::vector<UserTool> DefaultTools();
  // The desktop's own tools: the file manager (the open service, kDesktopOpen) and the desktop's
  // text editor when it names one.
  static std::vector<UserTool> DesktopTools();
  // A stored list without the Windows tools of earlier versions, the desktop's tools in their place.
  static std::vector<UserTool> WithoutWindowsDefaults(std::vector<UserTool> tools);
  // The command of a tool that opens its arguments through the desktop's open service.
  static constexpr const char* kDesktopOpen = "xdg-open";
  // The patch builder's open command from its desktop entry, "" when it is not registered.
  static std::string PatchBuilderCommand();
  bool RunTool(int index, std::string* error = nullptr);

  // The standard toolbar's buttons (command ids, 0 = separator) and its text labels.
  static std::vector<int> DefaultButtons();
  const std::vector<int>& Buttons() const { return buttons_; }
  void SetButtons(std::vector<int> buttons);
  bool TextLabels() const { return textLabels_; }
  void SetTextLabels(bool on);
  // The commands of the main menu that can be placed on the toolbar, with their menu texts.
  std::vector<std::pair<int, std::string>> ToolbarCommands() const;
  // Command 32770: the customisation dialog for the toolbar and the user tools.
  void OnCustomize();

  // Shows the toolbar's popup menu (menu 131, sub-menu 0) at a global position.
  void ShowToolbarMenu(const QPoint& globalPos);
  // Toolbar state and user tools under "TBSettings".
  void SaveBarState();
  void LoadBarState();

 protected:
  std::string PlacementText(const QRect& normal, bool maximized) const override;
  void OnClosing() override { SaveBarState(); }

 private:
  void CreateBars();
  void RebuildToolsMenu();

  QToolBar* toolbar_ = nullptr;
  QPointer<QMenu> toolsMenu_;
  QAction* toolsAnchor_ = nullptr;
  std::vector<QAction*> toolActions_;
  std::vector<UserTool> tools_;
  std::vector<int> buttons_;
  bool textLabels_ = true;
  QSize minClient_;
};

}  // namespace kyp
