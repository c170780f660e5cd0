// The about box: a picture with the credits scrolling slowly upwards over it.
#pragma once

#include <QIcon>
#include <QImage>
#include <QUrl>
#include <string>
#include <vector>

#include "common/ui/creditsctrl.h"
#include "platform/ui/dialogmanager.h"
#include "resources/kyp/resource.h"

class QTimer;

namespace kyp {

struct CreditLine {
  std::string text;
  bool bold = false;
};

// Strings 701, 702, ... (leading white space removed) up to the first empty one, concatenated.
inline std::string LoadCredits() { return ui::LoadCredits(701); }
// Lines split at '|'; a line starting with "<b>" (any case) is bold, without the marker.
std::vector<CreditLine> ParseCredits(const std::string& credits);

// The program icon (icon group 128) with every size it holds; null when it is missing or damaged.
inline QIcon ProgramIcon() { return ui::ProgramIcon(Program::Kyp, IDR_MAINFRAME); }
// Where button IDC_ABOUT_LINK leads: string IDS_HELP_PAGE as a URL when it has a scheme, else a page beside
// the program.
QUrl AboutPageUrl();

// Help > About: the box run modally.
void RunAboutBox(QWidget* parent = nullptr);

class CAboutDlg : public ui::TemplateDialog {
  Q_OBJECT
 public:
  static constexpr int kLineHeight = 16, kTopBand = 52;

  explicit CAboutDlg(QWidget* parent = nullptr);

  void OnInitDialog() override;
  void OnCommand(int id, ui::Notify code) override;
  // One timer step: the credits rise by a pixel.
  void Tick();
  // Composes the current frame (and restarts the credits once they have passed the top).
  QImage RenderFrame();

  // The distance between two credits lines: 16 pixels, or the fonts' own line height when it is
  // taller (a CJK face), so that no line is cut at the bottom.
  int LineHeight() const;
  // Where a line whose top is at y is drawn (the frame's full width).
  QRect LineRect(int y) const;
  // The text of the web button: the address when it is a web address, else a caption.
  static std::string LinkCaption();

  int ScrollPosition() const { return scroll_; }
  const std::vector<CreditLine>& Lines() const { return lines_; }
  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QFont Font(bool bold) const;

  QImage picture_;
  std::vector<CreditLine> lines_;
  int scroll_ = 0;
  QTimer* timer_ = nullptr;
};

}  // namespace kyp
