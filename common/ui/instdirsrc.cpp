#include "common/ui/instdirsrc.h"

#include <QComboBox>

#include "platform/ui/help.h"
#include "platform/ui/prompts.h"

namespace kyp::ui {

namespace {
constexpr int kHelp = 57670;
constexpr uint32_t kHelpBase = 0x20000;
}  // namespace

const std::vector<std::string>& RegistryRootChoices() {
  static const std::vector<std::string> roots = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                                 "HKEY_USERS", "HKEY_LOCAL_MACHINE or CURRENT_USER"};
  return roots;
}

std::string WithIniExtension(const std::string& file) {
  if (file.empty() || file.find('.') != std::string::npos) return file;
  return file + ".ini";
}

CIniSourceDlg::CIniSourceDlg(Program program, uint32_t idd, const std::string& f, const std::string& s,
                             const std::string& e, QWidget* parent)
    : TemplateDialog(program, idd, parent), file(f), section(s), entry(e), idd_(idd) {}

void CIniSourceDlg::OnInitDialog() {
  Controls().SetText(1045, file);
  Controls().SetText(1046, section);
  Controls().SetText(1047, entry);
}

void CIniSourceDlg::ReadBack() {
  file = WithIniExtension(Controls().GetText(1045));
  section = Controls().GetText(1046);
  entry = Controls().GetText(1047);
}

void CIniSourceDlg::OnCommand(int id, Notify code) {
  if ((id == 1045 || id == 1046 || id == 1047) && code == Notify::KillFocus) ReadBack();
  else if (id == kHelp && code == Notify::Clicked) ShowHelp(kHelpBase + idd_);
}

// Enter accepts without moving the focus: read what the focus change would have read.
void CIniSourceDlg::OnOK() {
  ReadBack();
  accept();
}

CRegSourceDlg::CRegSourceDlg(Program program, uint32_t idd, std::vector<std::string> roots, int r,
                             const std::string& k, const std::string& v, QWidget* parent)
    : TemplateDialog(program, idd, parent), root(r), key(k), value(v), idd_(idd), roots_(std::move(roots)) {}

void CRegSourceDlg::OnInitDialog() {
  if (auto* list = Controls().ItemAs<QComboBox>(1037)) {
    list->clear();
    for (const std::string& name : roots_) list->addItem(Q(name));
    list->setCurrentIndex(root >= 0 && root < list->count() ? root : -1);
  }
  Controls().SetText(1044, key);
  Controls().SetText(1048, value);
}

void CRegSourceDlg::ReadBack() {
  key = Controls().GetText(1044);
  value = Controls().GetText(1048);
}

void CRegSourceDlg::OnCommand(int id, Notify code) {
  if ((id == 1044 || id == 1048) && code == Notify::KillFocus) {
    ReadBack();
  } else if (id == 1037 && code == Notify::SelChange) {
    if (auto* list = Controls().ItemAs<QComboBox>(1037); list && list->currentIndex() >= 0) root = list->currentIndex();
  } else if (id == kHelp && code == Notify::Clicked) {
    ShowHelp(kHelpBase + idd_);
  }
}

void CRegSourceDlg::OnOK() {
  ReadBack();
  accept();
}

}  // namespace kyp::ui
