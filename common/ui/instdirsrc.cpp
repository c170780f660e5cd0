/*
 * Implements the INI-source and registry-source dialogs. Each one copies its public fields into
 * the controls in OnInitDialog. It copies them back whenever an edit loses focus and again in
 * OnOK, so after the dialog is accepted the fields hold the typed text. The registry root is taken
 * only on a list selection change.
 */
#include "common/ui/instdirsrc.h"

#include <QComboBox>

#include "platform/ui/help.h"
#include "platform/ui/prompts.h"
#include "resources/shared_ids.h"

namespace kyp::ui {

const std::vector<std::string>& RegistryRootChoices() {
  static const std::vector<std::string> roots = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                                 "HKEY_USERS", "HKEY_LOCAL_MACHINE or CURRENT_USER"};
  return roots;
}

std::string WithIniExtension(const std::string& file) {
  // A dot anywhere keeps the name as it is: "setup" becomes "setup.ini", while "setup.cfg" and ""
  // stay unchanged.
  if (file.empty() || file.find('.') != std::string::npos) return file;
  return file + ".ini";
}

CIniSourceDlg::CIniSourceDlg(Program program, uint32_t idd, const std::string& f, const std::string& s,
                             const std::string& e, QWidget* parent)
    : TemplateDialog(program, idd, parent), file(f), section(s), entry(e), idd_(idd) {}

void CIniSourceDlg::OnInitDialog() {
  Controls().SetText(IDC_SRC_INI_FILE, file);
  Controls().SetText(IDC_SRC_INI_SECTION, section);
  Controls().SetText(IDC_SRC_INI_ENTRY, entry);
}

void CIniSourceDlg::ReadBack() {
  file = WithIniExtension(Controls().GetText(IDC_SRC_INI_FILE));
  section = Controls().GetText(IDC_SRC_INI_SECTION);
  entry = Controls().GetText(IDC_SRC_INI_ENTRY);
}

void CIniSourceDlg::OnCommand(int id, Notify code) {
  const bool field = id == IDC_SRC_INI_FILE || id == IDC_SRC_INI_SECTION || id == IDC_SRC_INI_ENTRY;
  if (field && code == Notify::KillFocus) ReadBack();
  else if (id == ID_HELP && code == Notify::Clicked) ShowHelp(HelpContextOf(idd_));
}

// Enter accepts without moving the focus: read what the focus change would have read.
void CIniSourceDlg::OnOK() {
  ReadBack();
  accept();
}

CRegSourceDlg::CRegSourceDlg(Program program, uint32_t idd, std::vector<std::string> roots, int r, const std::string& k,
                             const std::string& v, QWidget* parent)
    : TemplateDialog(program, idd, parent), root(r), key(k), value(v), idd_(idd), roots_(std::move(roots)) {}

void CRegSourceDlg::OnInitDialog() {
  if (auto* list = Controls().ItemAs<QComboBox>(IDC_SRC_REG_ROOT)) {
    list->clear();
    for (const std::string& name : roots_) list->addItem(Q(name));
    // A stored root outside the list leaves nothing selected, and root keeps its value until the
    // user picks one.
    list->setCurrentIndex(root >= 0 && root < list->count() ? root : -1);
  }
  Controls().SetText(IDC_SRC_REG_KEY, key);
  Controls().SetText(IDC_SRC_REG_VALUE, value);
}

// Only the two edits are read here; root is set by the list's selection changes alone.
void CRegSourceDlg::ReadBack() {
  key = Controls().GetText(IDC_SRC_REG_KEY);
  value = Controls().GetText(IDC_SRC_REG_VALUE);
}

void CRegSourceDlg::OnCommand(int id, Notify code) {
  if ((id == IDC_SRC_REG_KEY || id == IDC_SRC_REG_VALUE) && code == Notify::KillFocus) {
    ReadBack();
  } else if (id == IDC_SRC_REG_ROOT && code == Notify::SelChange) {
    auto* list = Controls().ItemAs<QComboBox>(IDC_SRC_REG_ROOT);
    // A selection change without a current item leaves root as it was.
    if (list && list->currentIndex() >= 0) root = list->currentIndex();
  } else if (id == ID_HELP && code == Notify::Clicked) {
    ShowHelp(HelpContextOf(idd_));
  }
}

void CRegSourceDlg::OnOK() {
  ReadBack();
  accept();
}

}  // namespace kyp::ui
