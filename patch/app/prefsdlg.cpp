#include "patch/app/prefsdlg.h"

#include "common/ui/runnerpref.h"
#include "platform/ui/help.h"
#include "platform/ui/modal.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

namespace {
const char* const kGeneralKeys[] = {"wizard"};
const uint32_t kGeneralDefaults[] = {2000};
const char* const kOutputKeys[] = {"output_ratio", "output_packedsize", "output_originalsize"};
const uint32_t kOutputDefaults[] = {2001, 2002, 2003};
const char* const kColorKeys[] = {"color_removed", "color_added", "color_common"};
const uint32_t kColorDefaults[] = {2004, 2005, 2006};
}  // namespace

const CProfileSettings& GeneralSettings() {
  static const CProfileSettings settings(Program::Fennick, "General", kGeneralKeys, kGeneralDefaults);
  return settings;
}

const CProfileSettings& OutputSettings() {
  static const CProfileSettings settings(Program::Fennick, "Output", kOutputKeys, kOutputDefaults);
  return settings;
}

const CProfileSettings& ColorSettings() {
  static const CProfileSettings settings(Program::Fennick, "Color", kColorKeys, kColorDefaults);
  return settings;
}

CPrefsDlg::CPrefsDlg(QWidget* parent) : ui::TemplateDialog(Program::Fennick, IDD_PREFERENCES, parent) {
  wizard = GeneralSettings().GetInt(kPrefWizard);
  showRatio = OutputSettings().GetInt(kPrefOutputRatio);
  showPackedSize = OutputSettings().GetInt(kPrefOutputPackedSize);
  showOriginalSize = OutputSettings().GetInt(kPrefOutputOriginalSize);
  colorRemoved = static_cast<uint32_t>(ColorSettings().GetInt(kPrefColorRemoved));
  colorAdded = static_cast<uint32_t>(ColorSettings().GetInt(kPrefColorAdded));
  colorCommon = static_cast<uint32_t>(ColorSettings().GetInt(kPrefColorCommon));
  runner = ui::StoredRunner();
}

CColorDropDownGrid& CPrefsDlg::Picker(int id) {
  return id == IDC_PREFS_COLOR_REMOVED ? removed_ : id == IDC_PREFS_COLOR_ADDED ? added_ : common_;
}

void CPrefsDlg::OnInitDialog() {
  Controls().SetCheck(IDC_PREFS_WIZARD, wizard ? 1 : 0);
  Controls().SetCheck(IDC_PREFS_SHOW_RATIO, showRatio ? 1 : 0);
  Controls().SetCheck(IDC_PREFS_SHOW_PACKED, showPackedSize ? 1 : 0);
  Controls().SetCheck(IDC_PREFS_SHOW_ORIGINAL, showOriginalSize ? 1 : 0);
  Controls().SetText(IDC_PREFS_RUNNER, runner);
  const struct {
    int id;
    uint32_t color;
  } pickers[] = {{IDC_PREFS_COLOR_REMOVED, colorRemoved},
                 {IDC_PREFS_COLOR_ADDED, colorAdded},
                 {IDC_PREFS_COLOR_COMMON, colorCommon}};
  for (const auto& p : pickers) {
    auto* grid = Controls().ItemAs<CDropDownGrid>(p.id);
    Picker(p.id).SetupColors(grid);
    Picker(p.id).SetColor(p.color);
    if (grid) connect(grid, &CDropDownGrid::selectionNotified, this, [this, id = p.id] { OnColorChanged(id); });
  }
}

void CPrefsDlg::OnCommand(int id, ui::Notify code) {
  if (id != IDC_PREFS_RUNNER_BROWSE || code != ui::Notify::Clicked) return;
  std::string chosen = Controls().GetText(IDC_PREFS_RUNNER);
  if (ui::BrowseRunner(this, chosen)) Controls().SetText(IDC_PREFS_RUNNER, chosen);
}

void CPrefsDlg::OnColorChanged(int id) {
  const uint32_t c = Picker(id).GetColor();
  if (id == IDC_PREFS_COLOR_REMOVED) colorRemoved = c;
  else if (id == IDC_PREFS_COLOR_ADDED) colorAdded = c;
  else if (id == IDC_PREFS_COLOR_COMMON) colorCommon = c;
}

void CPrefsDlg::OnOK() {
  wizard = Controls().GetCheck(IDC_PREFS_WIZARD) ? 1 : 0;
  showRatio = Controls().GetCheck(IDC_PREFS_SHOW_RATIO) ? 1 : 0;
  showPackedSize = Controls().GetCheck(IDC_PREFS_SHOW_PACKED) ? 1 : 0;
  showOriginalSize = Controls().GetCheck(IDC_PREFS_SHOW_ORIGINAL) ? 1 : 0;
  // The pickers show palette colours: those are what is stored.
  colorRemoved = removed_.GetColor();
  colorAdded = added_.GetColor();
  colorCommon = common_.GetColor();
  runner = Controls().GetText(IDC_PREFS_RUNNER);
  accept();
}


void CPrefsDlg::Store() const {
  GeneralSettings().SetInt(kPrefWizard, wizard);
  OutputSettings().SetInt(kPrefOutputRatio, showRatio);
  OutputSettings().SetInt(kPrefOutputPackedSize, showPackedSize);
  OutputSettings().SetInt(kPrefOutputOriginalSize, showOriginalSize);
  ColorSettings().SetInt(kPrefColorRemoved, static_cast<int>(colorRemoved));
  ColorSettings().SetInt(kPrefColorAdded, static_cast<int>(colorAdded));
  ColorSettings().SetInt(kPrefColorCommon, static_cast<int>(colorCommon));
  ui::StoreRunner(runner);
}

bool RunPreferences(QWidget* parent) {
  CPrefsDlg dlg(parent);
  if (RunModal(dlg) != QDialog::Accepted) return false;
  dlg.Store();
  return true;
}

}  // namespace kyp::fennick
