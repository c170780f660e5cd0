// The base of the new-project wizard's pages: a page of the shared wizard frame with kyp's side
// picture, the wizard's project and its current version (looked up on every use: versions come
// and go while the wizard runs).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/ui/templtitles.h"
#include "common/ui/wizframe.h"
#include "installer/app/newwizard/wizsheet.h"

namespace kyp {

class CWizPage : public ui::CWizardPage {
  Q_OBJECT
 public:
  CWizPage(CWizSheet* owner, uint32_t idd);

  CWizSheet* Owner() const { return owner_; }
  CDataArray* Project() const { return owner_->GetWizardProject(); }
  // The wizard project's current version now; null when the index is outside the versions.
  CData* CurrentVersion() const { return owner_->CurrentVersion(); }

 private:
  CWizSheet* owner_;
};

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
