// The base of the new-project wizard's pages: a page built from its dialog template with the
// side picture, the wizard's project and its current version (looked up on every use: versions
// come and go while the wizard runs), skipping of pages that do not apply, and the button post.
#pragma once

#include <QRect>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/ui/dibpicture.h"
#include "installer/app/newwizard/wizsheet.h"
#include "platform/ui/dialogmanager.h"

class QPainter;

namespace kyp {

class CWizPage : public ui::TemplatePage {
  Q_OBJECT
 public:
  CWizPage(CWizSheet* owner, uint32_t idd);

  // Whether the page applies to the answers given so far.
  virtual bool IsPageShown() const { return true; }
  uint32_t GetIDD() const { return idd_; }

  // Once, before the page is first shown: the side picture. Pages that override call it first.
  virtual void OnInitDialog();
  // The page becomes active: pages fill their controls and post their buttons. False refuses.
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

  CWizSheet* Owner() const { return owner_; }
  CDataArray* Project() const { return owner_->GetWizardProject(); }
  // The wizard project's current version now; null when the index is outside the versions.
  CData* CurrentVersion() const { return owner_->CurrentVersion(); }

  void PaintHeader(QPainter& painter, const QRect& update);
  const CDibPicture& Header() const { return header_; }

 protected:
  void SetWizardButtons(int mask) { owner_->SetWizardButtons(mask); }
  void paintEvent(QPaintEvent* e) override;

 private:
  int Neighbour(int step) const;

  CWizSheet* owner_;
  uint32_t idd_;
  CDibPicture header_;
  bool initialised_ = false;
};

// The titles (names without the extension) of the files of the templates folder whose extension
// is `extension` (".txt", ".ktm"; case-insensitive), folders left out.
std::vector<std::string> TemplateFileTitles(std::string_view extension);
// Sorts titles as a sorted list shows them (by the Chinese collation).
void SortTitles(std::vector<std::string>& titles);

// A page whose behaviour comes with a later part of the program: its dialog, its place in the
// skipping rules and the buttons of its place.
class CWizPlainPage : public CWizPage {
  Q_OBJECT
 public:
  CWizPlainPage(CWizSheet* owner, int index);
  bool IsPageShown() const override;
  bool OnSetActive() override;
  bool OnWizardFinish() override;

 private:
  int index_;
};

}  // namespace kyp
