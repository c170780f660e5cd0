/*
 * Edits a copy of an excluded zone. The dialog starts from the zone passed in, every edit goes
 * into zone_, and the caller reads the result through GetZone. OK and Check are enabled only while
 * the zone's texts are valid. This is checked again after each change to the start text, the size
 * text or the start kind. While the start or size field has focus, the hint shows number help, or
 * pattern help for a pattern start. Check reports on the new-version folder and each old-version
 * folder from the settings.
 */
#include "patch/app/zonedlg.h"

#include "patch/engine/compare.h"
#include "patch/engine/patchdata.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

CExcludedZoneDlg::CExcludedZoneDlg(const CExcludedZone& zone, const CPatchData* settings, std::string name,
                                   QWidget* parent)
    : ui::TemplateDialog(Program::Fennick, IDD_EXCLUDED_ZONE, parent),
      zone_(zone),
      settings_(settings),
      name_(std::move(name)) {}

void CExcludedZoneDlg::OnInitDialog() {
  ui::ControlMap& c = Controls();
  // Exactly one of the two radio buttons is checked, chosen by the zone's start kind.
  c.SetCheck(zone_.startKind == CExcludedZone::kPattern ? IDC_ZONE_BY_PATTERN : IDC_ZONE_BY_OFFSET, 1);
  const std::string start = zone_.startText, size = zone_.sizeText;
  c.SetText(IDC_ZONE_START, start);
  c.SetText(IDC_ZONE_SIZE, size);
  c.SetCheck(IDC_ZONE_COPY, zone_.copyFromInstalled ? 1 : 0);
  // Run once here so that OK and Check match the initial texts before any edit.
  Validate();
}

void CExcludedZoneDlg::Validate() {
  const bool valid = zone_.AreTextsValid();
  Controls().Enable(IDOK, valid);
  Controls().Enable(IDC_ZONE_CHECK, valid);
}

void CExcludedZoneDlg::OnCommand(int id, ui::Notify code) {
  ui::ControlMap& c = Controls();
  switch (id) {
    case IDC_ZONE_START:
    case IDC_ZONE_SIZE: {
      // A reference to the zone field that belongs to the edited control, so the assignments below
      // write straight into zone_.
      std::string& text = id == IDC_ZONE_START ? zone_.startText : zone_.sizeText;
      if (code == ui::Notify::SetFocus) {
        // Only the start field can take a pattern, and only with the pattern kind. The size field
        // always shows the number hint.
        const bool pattern = id == IDC_ZONE_START && zone_.startKind == CExcludedZone::kPattern;
        c.SetText(IDC_ZONE_HINT, ResString(pattern ? IDS_ZONE_HINT_PATTERN : IDS_ZONE_HINT_NUMBER));
      } else if (code == ui::Notify::KillFocus) {
        // The field is read again on leaving it, and the hint is cleared.
        text = c.GetText(id);
        c.SetText(IDC_ZONE_HINT, {});
      } else if (code == ui::Notify::Changed) {
        text = c.GetText(id);
      } else {
        // Other notifications from the edit fields neither change the zone nor trigger
        // revalidation.
        return;
      }
      Validate();
      break;
    }
    case IDC_ZONE_BY_OFFSET:
    case IDC_ZONE_BY_PATTERN:
      if (code != ui::Notify::Clicked) return;
      // The start kind is part of the zone that Validate checks, so switching kinds revalidates
      // it.
      zone_.startKind = id == IDC_ZONE_BY_PATTERN ? CExcludedZone::kPattern : CExcludedZone::kOffset;
      Validate();
      break;
    case IDC_ZONE_COPY:
      // Stored as 1 only when the box reads exactly 1. Any other check state counts as 0.
      if (code == ui::Notify::Clicked) zone_.copyFromInstalled = c.GetCheck(IDC_ZONE_COPY) == 1 ? 1 : 0;
      break;
    case IDC_ZONE_CHECK:
      if (code == ui::Notify::Clicked) OnCheck();
      break;
    default: break;
  }
}

void CExcludedZoneDlg::OnCheck() {
  // Without settings there are no folders to check, so the button does nothing.
  if (!settings_) return;
  Host().MessageBox(ZoneCheckReport(zone_, *settings_, name_), mb::OK | mb::ICONINFORMATION);
}

}  // namespace kyp::fennick
