// Fennick's preferences: whether File > New runs the wizard, the columns of the build report
// and the colours of the file list, kept under the program's own profile; and the dialog that
// edits them.
#pragma once

#include <cstdint>

#include "common/ui/prefsdlg.h"
#include "patch/app/dropdowngrid.h"

class QWidget;

namespace kyp::fennick {

// "Color": 0 color_removed, 1 color_added, 2 color_common (COLORREF values).
const CProfileSettings& GeneralSettings();
const CProfileSettings& OutputSettings();
const CProfileSettings& ColorSettings();
enum { kPrefColorRemoved = 0, kPrefColorAdded = 1, kPrefColorCommon = 2 };

class CPrefsDlg : public ui::CPrefsDlgBase {
  Q_OBJECT
 public:
  explicit CPrefsDlg(QWidget* parent = nullptr);

  uint32_t colorRemoved = 0, colorAdded = 0, colorCommon = 0;

  void OnInitDialog() override;
  void OnOK() override;
  // A picker reported a choice: its colour becomes the one held for it.
  void OnColorChanged(int id);
  // Writes the shared values, then "Color" 0, 1, 2.
  void Store() const override;

  CColorDropDownGrid& Picker(int id);

 private:
  CColorDropDownGrid removed_, added_, common_;
};

// Runs the preferences dialog; on OK stores the values and returns true, otherwise writes nothing.
bool RunPreferences(QWidget* parent = nullptr);

}  // namespace kyp::fennick
