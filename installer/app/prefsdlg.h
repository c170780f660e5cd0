// Program preferences: integer profile values whose defaults are decimal texts in the string
// table, and the preferences dialog.
#pragma once

#include <functional>

#include "common/ui/prefsdlg.h"

class QWidget;

namespace kyp {

const CProfileSettings& GeneralSettings();
const CProfileSettings& OutputSettings();

class CPrefsDlg : public ui::CPrefsDlgBase {
  Q_OBJECT
 public:
  explicit CPrefsDlg(QWidget* parent = nullptr);
};

// Runs the preferences dialog; on OK stores the values and returns true, otherwise writes nothing.
// `run` replaces the modal loop in tests (returns the dialog's result code).
bool RunPreferences(QWidget* parent = nullptr, const std::function<int(CPrefsDlg&)>& run = {});

}  // namespace kyp
