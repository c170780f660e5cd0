// What both programs' preferences share: whether File > New runs the wizard, the three columns of
// the build report and the runner of Windows programs, and the dialog part that edits them.
#pragma once

#include <string>

#include "common/profilesettings.h"
#include "platform/resources.h"
#include "platform/ui/dialogmanager.h"

class QWidget;

namespace kyp {

// The indexes of "General" (0 wizard) and "Output" (0 output_ratio, 1 output_packedsize,
// 2 output_originalsize) in both programs.
enum { kPrefWizard = 0 };
enum { kPrefOutputRatio = 0, kPrefOutputPackedSize = 1, kPrefOutputOriginalSize = 2 };

}  // namespace kyp

namespace kyp::ui {

// The two sections of a program's profile; the defaults are the decimal texts 2000 to 2003 of its
// string table.
const CProfileSettings& GeneralSettings(Program program);
const CProfileSettings& OutputSettings(Program program);

// The dialog's shared controls, by the program's ids.
struct PrefsControls {
  int wizard, ratio, packedSize, originalSize, runner, runnerBrowse;
};

class CPrefsDlgBase : public TemplateDialog {
 public:
  CPrefsDlgBase(Program program, int dialogId, const PrefsControls& ids, QWidget* parent);

  int wizard = 0, showRatio = 0, showPackedSize = 0, showOriginalSize = 0;
  // The runner of Windows programs ("General"/"runner").
  std::string runner;

  void OnInitDialog() override;
  // Takes the shared values from the controls and accepts; a program's own values are read first
  // by the override.
  void OnOK() override;
  void OnCommand(int id, Notify code) override;
  // Writes "General" 0, then "Output" 0, 1, 2; then the runner.
  virtual void Store() const;

 private:
  Program program_;
  PrefsControls ids_;
};

}  // namespace kyp::ui
