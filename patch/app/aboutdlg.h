// Help > About: the program icon and the credits rolling over a tiled background.
#pragma once

#include "common/ui/creditsctrl.h"
#include "platform/ui/dialogmanager.h"

namespace kyp::fennick {

// The credits text: strings 9001, 9002, ... up to the first empty one.
std::string FennickCredits();
// The program icon (icon group 128).
QIcon FennickIcon();

class CAboutDlg : public ui::TemplateDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
  void OnInitDialog() override;
  ui::CCreditsCtrl* Credits() const { return credits_; }

 private:
  ui::CCreditsCtrl* credits_ = nullptr;
};

// Command 57664: the box run modally.
void RunAboutBox(QWidget* parent = nullptr);

}  // namespace kyp::fennick
