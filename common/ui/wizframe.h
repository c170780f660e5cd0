// The wizard frame both programs' new-document wizards use: a stack of template pages under a
// separator line and the Back, Next (Finish in its place), Cancel and optional Help buttons. Pages
// post which buttons they offer; Back and Next go to the nearest page that applies, a page can
// refuse to be shown or left, and every page paints the wizard's side picture. (A QWizard cannot
// go back to a page it has shown, which the new-project wizard's version loop needs.)
#pragma once

#include <QDialog>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <string>
#include <vector>

#include "common/ui/dibpicture.h"
#include "platform/resources.h"
#include "platform/ui/dialogmanager.h"

class QPainter;
class QPushButton;
class QStackedWidget;

namespace kyp::ui {

class CWizardFrame;

class CWizardPage : public TemplatePage {
  Q_OBJECT
 public:
  // The side picture: bitmap resource `bitmap` of `program`, in the rectangle of the hidden frame
  // control `control` of the page.
  struct Picture {
    int control = 0;
    uint32_t bitmap = 0;
  };
  CWizardPage(Program program, uint32_t idd, CWizardFrame* frame, Picture picture);

  uint32_t GetIDD() const { return idd_; }
  // Whether the page applies to the answers given so far; Back and Next pass over it when not.
  virtual bool IsPageShown() const { return true; }

  // Once, before the page is first shown: the side picture. Pages that override call it first.
  virtual void OnInitDialog();
  // The page becomes active: pages fill their controls and post their buttons. False refuses
  // (the page shown before stays).
  virtual bool OnSetActive() { return true; }
  // The page is left by Back, Next or Finish: edits not yet stored are stored. False stays.
  virtual bool OnKillActive() { return true; }
  // Back and Next: 0 for the neighbouring page, -1 to stay, or the dialog id of the page to show.
  // By default the nearest page in that direction whose IsPageShown holds.
  virtual int OnWizardBack();
  virtual int OnWizardNext();
  // Finish: true closes the wizard as finished.
  virtual bool OnWizardFinish() { return true; }

  // The window counts as created once the page was first shown.
  bool HasWindow() const { return initialised_; }
  void EnsureInitialised();

  const CDibPicture& Header() const { return header_; }
  // Paints the side picture into the area to repaint (pages that paint more call it last).
  void PaintHeader(QPainter& painter, const QRect& update);

 protected:
  // Posts the wizard buttons (CWizardFrame::kBack, kNext, kFinish).
  void SetWizardButtons(int mask);
  void paintEvent(QPaintEvent* e) override;

  // True while OnInitDialog fills the controls: pages ignore their own change notifications then.
  bool filling_ = false;

 private:
  int Neighbour(int step) const;

  CWizardFrame* frame_;
  uint32_t idd_;
  Picture picture_;
  Program program_;
  CDibPicture header_;
  bool initialised_ = false;
};

class CWizardFrame : public QDialog {
  Q_OBJECT
 public:
  // The wizard buttons a page posts: Back, Next, Finish (Finish takes Next's place).
  enum : int { kBack = 1, kNext = 2, kFinish = 4 };

  // The look of a program's frame: the button captions (no Help button when `help` is empty),
  // the space around the button row, and the buttons' size (their natural size when empty).
  struct Look {
    std::string back, next, finish, cancel, help;
    int gap = 10;
    QSize buttonSize;
  };
  // An empty caption shows the active page's caption in the title bar.
  CWizardFrame(const std::string& caption, const Look& look, QWidget* parent);
  ~CWizardFrame() override;

  // The pages, in wizard order.
  int PageCount() const { return static_cast<int>(pages_.size()); }
  CWizardPage* PageAt(int index) const;
  int IndexOf(const CWizardPage* page) const;
  int IndexOfDialog(uint32_t idd) const;
  int ActiveIndex() const { return active_; }
  // Shows the page at `index` and activates it (set up first when it was never shown); false (the
  // previous page stays) when there is no such page or the page refused its activation.
  bool SetActivePage(int index);

  // Buttons: what a page posts, and the presses. PressButton presses Back, Next or Finish as the
  // user does; false when that button is not offered. Enter presses Next or Finish, F1 Help.
  void SetWizardButtons(int mask);
  int WizardButtons() const { return buttons_; }
  bool PressButton(int button);
  void PressBack() { PressButton(kBack); }
  void PressNext() { PressButton(kNext); }
  void PressFinish() { PressButton(kFinish); }
  void PressCancel() { reject(); }
  void reject() override;
  void PressHelp();
  QPushButton* Button(int which) const;  // kBack, kNext or kFinish

  // Whether the wizard was closed by Finish.
  bool Finished() const { return finished_; }

 protected:
  // Appends a page (the frame takes it).
  void AddPage(CWizardPage* page);
  // After the pages were added: the page area as large as the largest page, the buttons in the
  // pages' font, and the frame fixed at its size.
  void FitToPages();
  // Deletes the pages; the programs' frames call it before what their pages look at goes.
  void DeletePages();
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void UpdateTitle();

  std::string caption_;
  Look look_;
  std::vector<CWizardPage*> pages_;
  QStackedWidget* stack_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* finish_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* help_ = nullptr;
  int active_ = -1;
  int buttons_ = 0;
  bool finished_ = false;
};

}  // namespace kyp::ui
