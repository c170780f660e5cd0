/*
 * Gives every wizard page kyp's header control and picture, and gives plain pages their behaviour
 * from their index alone: skipping follows WizPageShownFor, and buttons follow position (Welcome
 * Next, End Back and Finish, others Back and Next).
 */
#include "installer/app/newwizard/wizpage.h"

#include "installer/model/project.h"
#include "resources/kyp/resource.h"

namespace kyp {

CWizPage::CWizPage(CWizSheet* owner, uint32_t idd)
    : ui::CWizardPage(Program::Kyp, idd, owner, {IDC_NEWWIZ_HEADER, IDB_NEWWIZ_HEADER}), owner_(owner) {}

CWizPlainPage::CWizPlainPage(CWizSheet* owner, int index) : CWizPage(owner, wizpage::kDialogs[index]), index_(index) {}

bool CWizPlainPage::IsPageShown() const { return WizPageShownFor(index_, *Project()); }

bool CWizPlainPage::OnSetActive() {
  if (index_ == wizpage::kWelcome) SetWizardButtons(wizbtn::kNext);
  else if (index_ == wizpage::kEnd) SetWizardButtons(wizbtn::kBack | wizbtn::kFinish);
  else SetWizardButtons(wizbtn::kBack | wizbtn::kNext);
  return true;
}

bool CWizPlainPage::OnWizardFinish() {
  // Finishing on the End page makes the first version current again.
  if (index_ == wizpage::kEnd) Project()->currentVersion = 0;
  return true;
}

}  // namespace kyp
