#include "installer/app/prefsdlg.h"

#include <cstdlib>

#include "common/ui/runnerpref.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/ui/help.h"
#include "platform/ui/modal.h"
#include "resources/kyp/resource.h"

namespace kyp {

namespace {
const char* const kGeneralKeys[] = {"wizard"};
const uint32_t kGeneralDefaults[] = {IDS_DEFAULT_WIZARD};
const char* const kOutputKeys[] = {"output_ratio", "output_packedsize", "output_originalsize"};
const uint32_t kOutputDefaults[] = {IDS_DEFAULT_SHOW_RATIO, IDS_DEFAULT_SHOW_PACKED, IDS_DEFAULT_SHOW_SIZE};
}  // namespace

const CProfileSettings& GeneralSettings() {
  static const CProfileSettings settings(Program::Kyp, "General", kGeneralKeys, kGeneralDefaults);
  return settings;
}

const CProfileSettings& OutputSettings() {
  static const CProfileSettings settings(Program::Kyp, "Output", kOutputKeys, kOutputDefaults);
  return settings;
}

CPrefsDlg::CPrefsDlg(QWidget* parent) : ui::TemplateDialog(Program::Kyp, IDD_PREFERENCES, parent) {
  wizard = GeneralSettings().GetInt(kPrefWizard);
  showRatio = OutputSettings().GetInt(kPrefOutputRatio);
  showPackedSize = OutputSettings().GetInt(kPrefOutputPackedSize);
  showSize = OutputSettings().GetInt(kPrefOutputOriginalSize);
  runner = ui::StoredRunner();
}

void CPrefsDlg::OnInitDialog() {
  Controls().SetCheck(IDC_PREF_WIZARD, wizard ? 1 : 0);
  Controls().SetCheck(IDC_PREF_RATIO, showRatio ? 1 : 0);
  Controls().SetCheck(IDC_PREF_PACKED_SIZE, showPackedSize ? 1 : 0);
  Controls().SetCheck(IDC_PREF_SIZE, showSize ? 1 : 0);
  Controls().SetText(IDC_PREF_RUNNER, runner);
}

void CPrefsDlg::OnCommand(int id, ui::Notify code) {
  if (id != IDC_PREF_RUNNER_BROWSE || code != ui::Notify::Clicked) return;
  std::string chosen = Controls().GetText(IDC_PREF_RUNNER);
  if (ui::BrowseRunner(this, chosen)) Controls().SetText(IDC_PREF_RUNNER, chosen);
}

void CPrefsDlg::OnOK() {
  wizard = Controls().GetCheck(IDC_PREF_WIZARD) ? 1 : 0;
  showRatio = Controls().GetCheck(IDC_PREF_RATIO) ? 1 : 0;
  showPackedSize = Controls().GetCheck(IDC_PREF_PACKED_SIZE) ? 1 : 0;
  showSize = Controls().GetCheck(IDC_PREF_SIZE) ? 1 : 0;
  runner = Controls().GetText(IDC_PREF_RUNNER);
  accept();
}


void CPrefsDlg::Store() const {
  GeneralSettings().SetInt(kPrefWizard, wizard);
  OutputSettings().SetInt(kPrefOutputRatio, showRatio);
  OutputSettings().SetInt(kPrefOutputPackedSize, showPackedSize);
  OutputSettings().SetInt(kPrefOutputOriginalSize, showSize);
  ui::StoreRunner(runner);
}

bool RunPreferences(QWidget* parent, const std::function<int(CPrefsDlg&)>& run) {
  CPrefsDlg dlg(parent);
  const int result = run ? run(dlg) : RunModal(dlg);
  if (result != QDialog::Accepted) return false;
  dlg.Store();
  return true;
}

}  // namespace kyp
