// The new-project wizard's look pages, shown while the first version is defined: the installer's
// window (kind, background colours, text, with a sketch of the result), the full-screen
// background picture, and the wizard template with the pages' left and top bitmaps.
#pragma once

#include <QImage>
#include <string>

#include "installer/app/newwizard/wizpage.h"
#include "installer/app/windowopts.h"

namespace kyp {

class CWizWindowPage : public CWizPage {
  Q_OBJECT
 public:
  explicit CWizWindowPage(CWizSheet* owner);
  bool IsPageShown() const override;
  void OnInitDialog() override;
  bool OnSetActive() override;
  void OnCommand(int id, ui::Notify code) override;
  // The sketch's area in the page.
  QRect SketchRect() const;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void UpdateEnables();
  void PaintSketch(QPainter& painter, const QRect& r);
  void PaintWindowPicture(QPainter& painter, const QRect& r);
  QImage window_;  // bitmap 155
  bool filling_ = false;
};

// The resolution slot of a background picture chosen in the wizard: the first of 640 x 480,
// 800 x 600, 1024 x 768, 1280 x 1024 and 1400 x 1050 that holds it both ways, else 1600 x 1200.
PictureSize WizardPictureSlot(int32_t width, int32_t height);

class CWizBitmapPage : public CWizPage {
  Q_OBJECT
 public:
  explicit CWizBitmapPage(CWizSheet* owner);
  bool IsPageShown() const override;
  void OnInitDialog() override;
  bool OnSetActive() override;
  void OnCommand(int id, ui::Notify code) override;

 private:
  void OnBrowse();
  bool filling_ = false;
};

class CWizTemplatePage : public CWizPage {
  Q_OBJECT
 public:
  explicit CWizTemplatePage(CWizSheet* owner);
  bool IsPageShown() const override;
  void OnInitDialog() override;
  bool OnSetActive() override;
  void OnCommand(int id, ui::Notify code) override;

 private:
  void Refresh();
  void OnTemplateChosen();
  void OnBrowse(bool top);
  // The page kind of the first layout that shows the shared bitmap; -1 when none does.
  int PreviewKind(bool top) const;
  bool filling_ = false;
};

}  // namespace kyp
