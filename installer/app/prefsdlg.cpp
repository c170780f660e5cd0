/*
 * Binds the shared preferences dialog to this program's profile, dialog template and controls, and
 * runs it, storing the values only on OK.
 */
#include "installer/app/prefsdlg.h"

#include "platform/ui/modal.h"
#include "resources/kyp/resource.h"

namespace kyp {

const CProfileSettings& GeneralSettings() { return ui::GeneralSettings(Program::Kyp); }
const CProfileSettings& OutputSettings() { return ui::OutputSettings(Program::Kyp); }

CPrefsDlg::CPrefsDlg(QWidget* parent)
    : ui::CPrefsDlgBase(Program::Kyp, IDD_PREFERENCES,
                        {IDC_PREF_WIZARD, IDC_PREF_RATIO, IDC_PREF_PACKED_SIZE, IDC_PREF_SIZE, IDC_PREF_RUNNER,
                         IDC_PREF_RUNNER_BROWSE},
                        parent) {}

bool RunPreferences(QWidget* parent, const std::function<int(CPrefsDlg&)>& run) {
  CPrefsDlg dlg(parent);
  // A test's `run` stands in for RunModal. Any result other than QDialog::Accepted, such as a
  // cancel, leaves the profile untouched.
  const int result = run ? run(dlg) : RunModal(dlg);
  if (result != QDialog::Accepted) return false;
  dlg.Store();
  return true;
}

}  // namespace kyp
