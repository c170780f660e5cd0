// Fennick's preferences: whether File > New runs the wizard, the columns of the build report
// and the colours of the file list, kept under the program's own profile; and the dialog that
// edits them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/profilesettings.h"
#include "patch/app/dropdowngrid.h"
#include "platform/ui/dialogmanager.h"

class QWidget;

namespace kyp::fennick {

// "General": 0 wizard. "Output": 0 output_ratio, 1 output_packedsize, 2 output_originalsize.
// "Color": 0 color_removed, 1 color_added, 2 color_common (COLORREF values).
const CProfileSettings& GeneralSettings();
const CProfileSettings& OutputSettings();
const CProfileSettings& ColorSettings();
enum { kPrefWizard = 0 };
enum { kPrefOutputRatio = 0, kPrefOutputPackedSize = 1, kPrefOutputOriginalSize = 2 };
enum { kPrefColorRemoved = 0, kPrefColorAdded = 1, kPrefColorCommon = 2 };

class CPrefsDlg : public ui::TemplateDialog {
  Q_OBJECT
 public:
  explicit CPrefsDlg(QWidget* parent = nullptr);

  int wizard = 0, showRatio = 0, showPackedSize = 0, showOriginalSize = 0;
  uint32_t colorRemoved = 0, colorAdded = 0, colorCommon = 0;
  // The runner of Windows programs ("General"/"runner").
  std::string runner;

  void OnInitDialog() override;
  void OnOK() override;
  void OnCommand(int id, ui::Notify code) override;
  // A picker reported a choice: its colour becomes the one held for it.
  void OnColorChanged(int id);
  // Writes the seven values: "General" 0; "Output" 0, 1, 2; "Color" 0, 1, 2; then the runner.
  void Store() const;

  CColorDropDownGrid& Picker(int id);

 private:
  CColorDropDownGrid removed_, added_, common_;
};

// Runs the preferences dialog; on OK stores the values and returns true, otherwise writes nothing.
bool RunPreferences(QWidget* parent = nullptr);

}  // namespace kyp::fennick
