/*
 * Moves the preferences both programs share between the profile, public fields and the dialog's
 * controls. The constructor reads the stored values into the fields. OnInitDialog copies the
 * fields into the check boxes and the runner field, and OnOK copies the controls back into the
 * fields and accepts. Nothing is written until the owner calls Store, which saves the fields and
 * hands the runner to the launcher.
 */
#include "common/ui/prefsdlg.h"

#include "common/ui/runnerpref.h"
#include "resources/shared_ids.h"

namespace kyp::ui {

namespace {
// Each key array lines up with its defaults array by index, and the indexes are the kPref enums,
// so a new key needs a default at the same position.
const char* const kGeneralKeys[] = {"wizard"};
const uint32_t kGeneralDefaults[] = {IDS_DEFAULT_WIZARD};
const char* const kOutputKeys[] = {"output_ratio", "output_packedsize", "output_originalsize"};
const uint32_t kOutputDefaults[] = {IDS_DEFAULT_SHOW_RATIO, IDS_DEFAULT_SHOW_PACKED, IDS_DEFAULT_SHOW_SIZE};
}  // namespace

// Each program gets its own static object, built on the first call. Any program other than Fennick
// gets the kyp one.
const CProfileSettings& GeneralSettings(Program program) {
  static const CProfileSettings kyp(Program::Kyp, "General", kGeneralKeys, kGeneralDefaults);
  static const CProfileSettings fennick(Program::Fennick, "General", kGeneralKeys, kGeneralDefaults);
  return program == Program::Fennick ? fennick : kyp;
}

const CProfileSettings& OutputSettings(Program program) {
  static const CProfileSettings kyp(Program::Kyp, "Output", kOutputKeys, kOutputDefaults);
  static const CProfileSettings fennick(Program::Fennick, "Output", kOutputKeys, kOutputDefaults);
  return program == Program::Fennick ? fennick : kyp;
}

CPrefsDlgBase::CPrefsDlgBase(Program program, int dialogId, const PrefsControls& ids, QWidget* parent)
    : TemplateDialog(program, dialogId, parent), program_(program), ids_(ids) {
  wizard = GeneralSettings(program).GetInt(kPrefWizard);
  showRatio = OutputSettings(program).GetInt(kPrefOutputRatio);
  showPackedSize = OutputSettings(program).GetInt(kPrefOutputPackedSize);
  showOriginalSize = OutputSettings(program).GetInt(kPrefOutputOriginalSize);
  runner = StoredRunner();
}

void CPrefsDlgBase::OnInitDialog() {
  // Any nonzero stored value counts as checked. A stored 2 shows checked and comes back from OnOK
  // as 1.
  Controls().SetCheck(ids_.wizard, wizard ? 1 : 0);
  Controls().SetCheck(ids_.ratio, showRatio ? 1 : 0);
  Controls().SetCheck(ids_.packedSize, showPackedSize ? 1 : 0);
  Controls().SetCheck(ids_.originalSize, showOriginalSize ? 1 : 0);
  Controls().SetText(ids_.runner, runner);
}

void CPrefsDlgBase::OnCommand(int id, Notify code) {
  if (id != ids_.runnerBrowse || code != Notify::Clicked) return;
  // The field's current text seeds the browse, not the stored runner, so an edit the user has not
  // saved decides the starting folder.
  std::string chosen = Controls().GetText(ids_.runner);
  // A cancelled browse leaves the field as typed.
  if (BrowseRunner(this, chosen)) Controls().SetText(ids_.runner, chosen);
}

void CPrefsDlgBase::OnOK() {
  wizard = Controls().GetCheck(ids_.wizard) ? 1 : 0;
  showRatio = Controls().GetCheck(ids_.ratio) ? 1 : 0;
  showPackedSize = Controls().GetCheck(ids_.packedSize) ? 1 : 0;
  showOriginalSize = Controls().GetCheck(ids_.originalSize) ? 1 : 0;
  // The text is kept exactly as typed, unchecked; an empty runner is stored as empty.
  runner = Controls().GetText(ids_.runner);
  accept();
}

// Every value is written, changed or not.
void CPrefsDlgBase::Store() const {
  GeneralSettings(program_).SetInt(kPrefWizard, wizard);
  OutputSettings(program_).SetInt(kPrefOutputRatio, showRatio);
  OutputSettings(program_).SetInt(kPrefOutputPackedSize, showPackedSize);
  OutputSettings(program_).SetInt(kPrefOutputOriginalSize, showOriginalSize);
  StoreRunner(runner);
}

}  // namespace kyp::ui
