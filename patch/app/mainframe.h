// Fennick's main window: the menu bar, the flat toolbar with its large images and text labels,
// the status bar with the build's progress, the title, and the window placement.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QToolBar>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/commands.h"

class QMenu;

namespace kyp {
class Profile;
namespace ui {
class QtHost;
}

namespace fennick {

// The toolbar: buttons of toolbar resource 128 with the images of bitmap 170 (magenta shows the
// button face), the text after the last "\n" of each command's string below its image, flat
// buttons framed under the mouse and embossed images on disabled buttons.
class CToolBarEx : public QToolBar {
  Q_OBJECT
 public:
  CToolBarEx(ui::CommandTable& commands, QWidget* parent = nullptr);

  // Command ids of toolbar resource 128 in order, 0 for a separator; the image size in `size`.
  static std::vector<int> LoadButtons(QSize* size = nullptr);
  // The images of bitmap 170, magenta replaced by `face` (see-through when it is invalid); empty
  // when the bitmap is missing.
  static std::vector<QImage> LoadImages(const QColor& face, const QSize& imageSize);
  // The embossed form of an image for a disabled button: the image's shape, not face- or
  // highlight-coloured, drawn in the highlight colour one pixel right and down, then in the
  // shadow colour.
  static QImage Embossed(const QImage& image, const QColor& face, const QColor& highlight, const QColor& shadow);
  // The button text of a command: its string after the last "\n".
  static std::string ButtonText(int command);
  const std::vector<int>& Buttons() const { return buttons_; }

 private:
  std::vector<int> buttons_;
};

class CMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr const char* kAppTitle = "Marbelund Fennick";

  CMainFrame(Profile* profile, ui::QtHost* host, QWidget* parent = nullptr);
  ~CMainFrame() override;

  ui::CommandTable& Commands() { return commands_; }
  CToolBarEx* ToolBar() const { return toolbar_; }

  // The application title, " - " and the document title when there is one, "*" while modified.
  static std::string TitleFor(const std::string& docTitle, bool modified);
  void UpdateFrameTitle(const std::string& docTitle, bool modified);

  // Window placement "x,y,width,height" under "Settings"/"Window".
  void RestorePlacement(const std::vector<QRect>& screens);
  void SavePlacement();
  // A stored placement, when it is well formed and lies whole on one of the screens.
  static bool ParsePlacement(const std::string& text, const std::vector<QRect>& screens, QRect& rect);
  // The geometries of the screens now attached.
  static std::vector<QRect> ScreenRects();

  // Recent files in the File menu (command 57616 onwards).
  void SetRecentFiles(const std::vector<std::string>& files);
  std::function<void(const std::string&)> onOpenRecent;

  // While a build runs: every command, the menus and the toolbar are disabled.
  void SetLocked(bool locked);
  // Closing asks the owner (a running build is asked to stop first); true allows the close.
  std::function<bool()> canClose;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void CreateBars();

  Profile* profile_;
  ui::QtHost* host_;
  ui::CommandTable commands_;
  CToolBarEx* toolbar_ = nullptr;
  QPointer<QMenu> fileMenu_;
  QAction* recentAnchor_ = nullptr;
  std::vector<QAction*> recentActions_;
};

}  // namespace fennick
}  // namespace kyp
