/*
 * Keeps Fennick's general, output and colour preferences in profile settings and edits them in a
 * modal dialog. The three colours are read from the Color settings when the dialog is built and
 * shown in three colour drop-down grids. They are tracked as the grids report choices and taken
 * from the grids again on OK. Store writes them after the base class writes its shared values, and
 * RunPreferences writes only when the dialog is accepted.
 */
#include "patch/app/prefsdlg.h"

#include "platform/ui/modal.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

namespace {
const char* const kColorKeys[] = {"color_removed", "color_added", "color_common"};
// Parallel to kColorKeys and indexed by kPrefColorRemoved, kPrefColorAdded and kPrefColorCommon:
// key i defaults to string resource i.
const uint32_t kColorDefaults[] = {IDS_DEFAULT_COLOR_REMOVED, IDS_DEFAULT_COLOR_ADDED, IDS_DEFAULT_COLOR_COMMON};
}  // namespace

const CProfileSettings& GeneralSettings() { return ui::GeneralSettings(Program::Fennick); }
const CProfileSettings& OutputSettings() { return ui::OutputSettings(Program::Fennick); }

const CProfileSettings& ColorSettings() {
  // The function-local static is built on first use and then shared by every caller.
  static const CProfileSettings settings(Program::Fennick, "Color", kColorKeys, kColorDefaults);
  return settings;
}

CPrefsDlg::CPrefsDlg(QWidget* parent)
    : ui::CPrefsDlgBase(Program::Fennick, IDD_PREFERENCES,
                        {IDC_PREFS_WIZARD, IDC_PREFS_SHOW_RATIO, IDC_PREFS_SHOW_PACKED, IDC_PREFS_SHOW_ORIGINAL,
                         IDC_PREFS_RUNNER, IDC_PREFS_RUNNER_BROWSE},
                        parent) {
  colorRemoved = static_cast<uint32_t>(ColorSettings().GetInt(kPrefColorRemoved));
  colorAdded = static_cast<uint32_t>(ColorSettings().GetInt(kPrefColorAdded));
  colorCommon = static_cast<uint32_t>(ColorSettings().GetInt(kPrefColorCommon));
}

// Any id other than the removed or added pickers yields the common picker.
CColorDropDownGrid& CPrefsDlg::Picker(int id) {
  return id == IDC_PREFS_COLOR_REMOVED ? removed_ : id == IDC_PREFS_COLOR_ADDED ? added_ : common_;
}

void CPrefsDlg::OnInitDialog() {
  ui::CPrefsDlgBase::OnInitDialog();
  const struct {
    int id;
    uint32_t color;
  } pickers[] = {{IDC_PREFS_COLOR_REMOVED, colorRemoved},
                 {IDC_PREFS_COLOR_ADDED, colorAdded},
                 {IDC_PREFS_COLOR_COMMON, colorCommon}};
  // Each picker is set up and given its loaded colour. Only a grid that is found gets connected to
  // OnColorChanged.
  for (const auto& p : pickers) {
    auto* grid = Controls().ItemAs<CDropDownGrid>(p.id);
    Picker(p.id).SetupColors(grid);
    Picker(p.id).SetColor(p.color);
    if (grid) connect(grid, &CDropDownGrid::selectionNotified, this, [this, id = p.id] { OnColorChanged(id); });
  }
}

void CPrefsDlg::OnColorChanged(int id) {
  const uint32_t c = Picker(id).GetColor();
  if (id == IDC_PREFS_COLOR_REMOVED) colorRemoved = c;
  else if (id == IDC_PREFS_COLOR_ADDED) colorAdded = c;
  else if (id == IDC_PREFS_COLOR_COMMON) colorCommon = c;
}

void CPrefsDlg::OnOK() {
  // The pickers show palette colours: those are what is stored.
  colorRemoved = removed_.GetColor();
  colorAdded = added_.GetColor();
  colorCommon = common_.GetColor();
  // The colours are set before the base OnOK, so Store later writes the final picker values.
  ui::CPrefsDlgBase::OnOK();
}

void CPrefsDlg::Store() const {
  ui::CPrefsDlgBase::Store();
  ColorSettings().SetInt(kPrefColorRemoved, static_cast<int>(colorRemoved));
  ColorSettings().SetInt(kPrefColorAdded, static_cast<int>(colorAdded));
  ColorSettings().SetInt(kPrefColorCommon, static_cast<int>(colorCommon));
}

bool RunPreferences(QWidget* parent) {
  CPrefsDlg dlg(parent);
  // A rejected or closed dialog writes nothing.
  if (RunModal(dlg) != QDialog::Accepted) return false;
  dlg.Store();
  return true;
}

}  // namespace kyp::fennick
