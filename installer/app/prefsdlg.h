// Program preferences: integer profile values whose defaults are decimal texts in the string
// table, and the preferences dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/profilesettings.h"
#include "platform/ui/dialogmanager.h"

class QWidget;

namespace kyp {

// "General": 0 wizard. "Output": 0 output_ratio, 1 output_packedsize, 2 output_originalsize.
const CProfileSettings& GeneralSettings();
const CProfileSettings& OutputSettings();
enum { kPrefWizard = 0 };
enum { kPrefOutputRatio = 0, kPrefOutputPackedSize = 1, kPrefOutputOriginalSize = 2 };

class CPrefsDlg : public ui::TemplateDialog {
  Q_OBJECT
 public:
  explicit CPrefsDlg(QWidget* parent = nullptr);

  int wizard = 0, showRatio = 0, showPackedSize = 0, showSize = 0;
  // The runner of Windows programs ("General"/"runner").
  std::string runner;

  void OnInitDialog() override;
  void OnOK() override;
  void OnCommand(int id, ui::Notify code) override;
  // Writes the four values: "General" 0, then "Output" 0, 1, 2; then the runner.
  void Store() const;
};

// Runs the preferences dialog; on OK stores the values and returns true, otherwise writes nothing.
// `run` replaces the modal loop in tests (returns the dialog's result code).
bool RunPreferences(QWidget* parent = nullptr, const std::function<int(CPrefsDlg&)>& run = {});

}  // namespace kyp
