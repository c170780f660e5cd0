/*
 * Decodes an object's kind and styles into check boxes and an alignment choice, shows them, and
 * encodes the user's answers back into styles. The constructor turns the styles into props_,
 * OnInitDialog fills the controls from it, and OnOK reads them back and re-encodes style_ and
 * exStyle_. Run writes those styles into the object only when the dialog is accepted. A counter
 * raised around the modal run answers IsOpen.
 */
#include "installer/designer/propsdlg.h"

#include <QComboBox>

#include "platform/resources.h"
#include "platform/ui/help.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"

namespace kyp::designer {

namespace {
// A function-local static shared by every dialog; two nested runs raise it to 2, and IsOpen stays
// true until both have returned.
int& OpenCount() {
  static int n = 0;
  return n;
}
}  // namespace

CDlgObjPropsDlg::CDlgObjPropsDlg(const DlgObj& obj, QWidget* parent)
    : TemplateDialog(Program::Kyp, IDD, parent), type_(obj.type), style_(obj.style), exStyle_(obj.exStyle) {
  props_ = PropsFromStyles(type_, style_, exStyle_);
}

void CDlgObjPropsDlg::OnInitDialog() {
  ui::ControlMap& c = Controls();
  c.SetCheck(IDC_PROPS_VISIBLE, props_.visible);
  c.SetCheck(IDC_PROPS_DISABLED, props_.disabled);
  c.SetCheck(IDC_PROPS_BORDER, props_.border);
  c.SetCheck(IDC_PROPS_CLIENTEDGE, props_.clientEdge);
  c.SetCheck(IDC_PROPS_STATICEDGE, props_.staticEdge);
  c.SetCheck(IDC_PROPS_RTLREADING, props_.rightToLeft);
  // Each kind-specific box starts disabled and is enabled below only when props_ says the kind
  // offers it.
  for (int id : {IDC_PROPS_ALIGN, IDC_PROPS_MULTILINE, IDC_PROPS_LEFTTEXT, IDC_PROPS_SMOOTH, IDC_PROPS_VERTICAL})
    c.Enable(id, false);
  // Choices are added in the order of alignChoices, so props_.alignment is an index into that
  // list; an empty list leaves the combo empty and disabled.
  if (auto* combo = c.ItemAs<QComboBox>(IDC_PROPS_ALIGN); combo && !props_.alignChoices.empty()) {
    for (uint32_t s : props_.alignChoices) combo->addItem(ui::Q(ResString(s)));
    combo->setCurrentIndex(props_.alignment);
    c.Enable(IDC_PROPS_ALIGN, true);
  }
  if (props_.hasMultiline) {
    c.Enable(IDC_PROPS_MULTILINE, true);
    c.SetCheck(IDC_PROPS_MULTILINE, props_.multiline);
  }
  if (props_.hasLeftText) {
    c.Enable(IDC_PROPS_LEFTTEXT, true);
    c.SetCheck(IDC_PROPS_LEFTTEXT, props_.leftText);
  }
  if (props_.hasProgress) {
    c.Enable(IDC_PROPS_SMOOTH, true);
    c.Enable(IDC_PROPS_VERTICAL, true);
    c.SetCheck(IDC_PROPS_SMOOTH, props_.smooth);
    c.SetCheck(IDC_PROPS_VERTICAL, props_.vertical);
  }
}

void CDlgObjPropsDlg::OnOK() {
  ui::ControlMap& c = Controls();
  props_.visible = c.GetCheck(IDC_PROPS_VISIBLE);
  props_.disabled = c.GetCheck(IDC_PROPS_DISABLED);
  props_.border = c.GetCheck(IDC_PROPS_BORDER);
  props_.clientEdge = c.GetCheck(IDC_PROPS_CLIENTEDGE);
  props_.staticEdge = c.GetCheck(IDC_PROPS_STATICEDGE);
  props_.rightToLeft = c.GetCheck(IDC_PROPS_RTLREADING);
  // With no current item (index -1) the decoded alignment is kept.
  if (auto* combo = c.ItemAs<QComboBox>(IDC_PROPS_ALIGN); combo && combo->currentIndex() >= 0)
    props_.alignment = combo->currentIndex();
  props_.multiline = c.GetCheck(IDC_PROPS_MULTILINE);
  props_.leftText = c.GetCheck(IDC_PROPS_LEFTTEXT);
  props_.smooth = c.GetCheck(IDC_PROPS_SMOOTH);
  props_.vertical = c.GetCheck(IDC_PROPS_VERTICAL);
  ApplyProps(type_, props_, style_, exStyle_);
  accept();
}

bool CDlgObjPropsDlg::Run(DlgObj& obj, QWidget* parent) {
  CDlgObjPropsDlg dlg(obj, parent);
  ++OpenCount();
  const int result = RunModal(dlg);
  --OpenCount();
  // On cancel the object's styles are left as they were.
  if (result != QDialog::Accepted) return false;
  obj.style = dlg.Style();
  obj.exStyle = dlg.ExStyle();
  return true;
}

bool CDlgObjPropsDlg::IsOpen() { return OpenCount() > 0; }

}  // namespace kyp::designer
