#include "installer/app/prefsdlg.h"

#include <cstdlib>

#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/ui/help.h"
#include "platform/ui/modal.h"

namespace kyp {

namespace {
const char* const kGeneralKeys[] = {"wizard"};
const uint32_t kGeneralDefaults[] = {2000};
const char* const kOutputKeys[] = {"output_ratio", "output_packedsize", "output_originalsize"};
const uint32_t kOutputDefaults[] = {2001, 2002, 2003};
constexpr uint32_t kHelpBase = 0x20000;
}  // namespace

const CProfileSettings& GeneralSettings() {
  static const CProfileSettings settings(Program::Kyp, "General", kGeneralKeys, kGeneralDefaults);
  return settings;
}

const CProfileSettings& OutputSettings() {
  static const CProfileSettings settings(Program::Kyp, "Output", kOutputKeys, kOutputDefaults);
  return settings;
}

CPrefsDlg::CPrefsDlg(QWidget* parent) : ui::TemplateDialog(Program::Kyp, 421, parent) {
  wizard = GeneralSettings().GetInt(kPrefWizard);
  showRatio = OutputSettings().GetInt(kPrefOutputRatio);
  showPackedSize = OutputSettings().GetInt(kPrefOutputPackedSize);
  showSize = OutputSettings().GetInt(kPrefOutputOriginalSize);
}

void CPrefsDlg::OnInitDialog() {
  Controls().SetCheck(1084, wizard ? 1 : 0);
  Controls().SetCheck(1079, showRatio ? 1 : 0);
  Controls().SetCheck(1080, showPackedSize ? 1 : 0);
  Controls().SetCheck(1081, showSize ? 1 : 0);
}

void CPrefsDlg::OnOK() {
  wizard = Controls().GetCheck(1084) ? 1 : 0;
  showRatio = Controls().GetCheck(1079) ? 1 : 0;
  showPackedSize = Controls().GetCheck(1080) ? 1 : 0;
  showSize = Controls().GetCheck(1081) ? 1 : 0;
  accept();
}

void CPrefsDlg::OnCommand(int id, ui::Notify code) {
  if (id == 57670 && code == ui::Notify::Clicked) ui::ShowHelp(kHelpBase + 421);
}

void CPrefsDlg::Store() const {
  GeneralSettings().SetInt(kPrefWizard, wizard);
  OutputSettings().SetInt(kPrefOutputRatio, showRatio);
  OutputSettings().SetInt(kPrefOutputPackedSize, showPackedSize);
  OutputSettings().SetInt(kPrefOutputOriginalSize, showSize);
}

bool RunPreferences(QWidget* parent, const std::function<int(CPrefsDlg&)>& run) {
  CPrefsDlg dlg(parent);
  const int result = run ? run(dlg) : RunModal(dlg);
  if (result != QDialog::Accepted) return false;
  dlg.Store();
  return true;
}

}  // namespace kyp
