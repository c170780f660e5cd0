// Fennick's main window: the menu bar, the flat toolbar with its large images and text labels,
// the status bar with the build's progress, the title, and the window placement.
#pragma once

#include <QToolBar>
#include <string>
#include <vector>

#include "common/ui/shellframe.h"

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

class CMainFrame : public ui::CShellFrame {
  Q_OBJECT
 public:
  static constexpr const char* kAppTitle = "Marbelund Fennick";

  CMainFrame(Profile* profile, ui::QtHost* host, QWidget* parent = nullptr);
  ~CMainFrame() override;

  CToolBarEx* ToolBar() const { return toolbar_; }

  // The application title, " - " and the document title when there is one, "*" while modified.
  static std::string TitleFor(const std::string& docTitle, bool modified) {
    return CShellFrame::TitleFor(kAppTitle, docTitle, modified);
  }

  // Window placement "x,y,width,height" under "Settings"/"Window".
  void RestorePlacement(const std::vector<QRect>& screens);
  void RestoreStoredPlacement() override { RestorePlacement(ScreenRects()); }
  // A stored placement, when it is well formed and lies whole on one of the screens.
  static bool ParsePlacement(const std::string& text, const std::vector<QRect>& screens, QRect& rect);
  // The geometries of the screens now attached.
  static std::vector<QRect> ScreenRects();

  // While a build runs: every command, the menus and the toolbar are disabled.
  void SetLocked(bool locked) override;

 protected:
  std::string PlacementText(const QRect& normal, bool maximized) const override;

 private:
  CToolBarEx* toolbar_ = nullptr;
};

}  // namespace fennick
}  // namespace kyp
