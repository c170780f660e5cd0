// The properties dialog of one object: the common style boxes and what its kind offers.
#pragma once

#include "installer/designer/core/objects.h"
#include "installer/designer/core/props.h"
#include "platform/ui/dialogmanager.h"
#include "resources/kyp/resource.h"

namespace kyp::designer {

class CDlgObjPropsDlg : public ui::TemplateDialog {
  Q_OBJECT
 public:
  static constexpr uint32_t IDD = IDD_DLGOBJ_PROPS;
  CDlgObjPropsDlg(const DlgObj& obj, QWidget* parent);

  void OnInitDialog() override;
  void OnOK() override;
  uint32_t Style() const { return style_; }
  uint32_t ExStyle() const { return exStyle_; }

  // Runs the dialog for the object and writes the new styles into it on OK.
  static bool Run(DlgObj& obj, QWidget* parent);
  // True while a properties dialog is open (the editors ignore keys meanwhile).
  static bool IsOpen();

 private:
  int type_;
  uint32_t style_, exStyle_;
  ObjectProps props_;
};

}  // namespace kyp::designer
