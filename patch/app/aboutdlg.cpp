/*
 * Fills the About box once its template controls exist: icon labels get the program icon, and a
 * credits control replaces a placeholder control and starts scrolling the credits strings over a
 * bitmap background.
 */
#include "patch/app/aboutdlg.h"

#include <QLabel>

#include "platform/ui/modal.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

std::string FennickCredits() { return ui::LoadCredits(IDS_CREDITS_FIRST); }

QIcon FennickIcon() { return ui::ProgramIcon(Program::Fennick, IDI_FENNICK); }

CAboutDlg::CAboutDlg(QWidget* parent) : ui::TemplateDialog(Program::Fennick, IDD_ABOUTBOX, parent) {}

void CAboutDlg::OnInitDialog() {
  // The icon statics show the program icon at the size Windows gives them.
  const QIcon icon = FennickIcon();
  for (QLabel* label : findChildren<QLabel*>())
    if ((label->property("ctlStyle").toUInt() & ui::ss::TYPEMASK) == ui::ss::ICON && !icon.isNull()) {
      label->setPixmap(icon.pixmap(32, 32));
      label->resize(32, 32);
    }
  // Without the placeholder no credits are shown and credits_ stays null.
  QWidget* area = Controls().Item(IDC_ABOUT_CREDITS);
  if (!area) return;
  credits_ = new ui::CCreditsCtrl(Program::Fennick, this);
  credits_->setGeometry(area->geometry());
  area->hide();
  if (QWidget* text = Controls().Item(IDC_ABOUT_CREDITS_TEXT))
    credits_->SetTextArea(QRect(text->geometry().topLeft() - area->geometry().topLeft(), text->size()));
  credits_->SetText(FennickCredits(), "|");
  credits_->SetSpeed(1, 0);
  credits_->SetColors(0, 0xFFFFFF);
  for (int i = 1; i <= 4; ++i) credits_->SetColors(i, 0);
  const int heights[] = {26, 22, 18, 14};
  for (int i = 0; i < 4; ++i) credits_->SetFontSizes(i, heights[i]);
  credits_->SetTransparent(true);
  credits_->LoadBackground(IDB_CREDITS_BACKGROUND);
  credits_->show();
  credits_->Start();
}

void RunAboutBox(QWidget* parent) {
  CAboutDlg dlg(parent);
  RunModal(dlg);
}

}  // namespace kyp::fennick
