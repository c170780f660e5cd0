/*
 * Turns a file association into three HKEY_CLASSES_ROOT registry operations, and merges operations
 * from outside into a version's list. The association dialog fills in defaults and enables OK only
 * while the extension, type and program pass IsAssociationComplete. On OK it writes the operations
 * through the reference it was given. The list dialog shows each operation's display key. Both
 * dialogs open help at kHelpBase plus their template id.
 */
#include "installer/app/assocdlg.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <cstdlib>

#include "installer/model/version.h"
#include "platform/text.h"
#include "platform/ui/help.h"
#include "platform/ui/prompts.h"

namespace kyp {

namespace {
constexpr uint32_t kHelpBase = 0x20000;

// Only a leading quote is checked. "a.exe" with quotes stays as it is, while a.exe becomes
// "a.exe".
std::string Quoted(const std::string& name) { return name.starts_with('"') ? name : "\"" + name + "\""; }

CRegInfo ClassesValue(const std::string& key, const std::string& data) {
  CRegInfo r;
  r.root = 0;
  r.key = key;
  r.data = data;
  return r;
}

// The root name and the first component of the key: "HKEY_CLASSES_ROOT\.txt".
std::string UninstallKey(const std::string& displayKey) {
  // For example, "HKEY_CLASSES_ROOT\XXXFile\shell\open\command" gives "HKEY_CLASSES_ROOT\XXXFile".
  // A key with no second backslash is returned whole.
  const size_t first = displayKey.find('\\');
  const size_t second = first == std::string::npos ? first : displayKey.find('\\', first + 1);
  return second == std::string::npos ? displayKey : displayKey.substr(0, second);
}
}  // namespace

bool IsAssociationComplete(const std::string& ext, const std::string& type, const std::string& program) {
  // The bare install directory is refused with or without its trailing backslash, in any case.
  return !ext.empty() && ext[0] == '.' && !type.empty() && !program.empty() &&
         !EqualsNoCase(program, "#InstallDir#\\") && !EqualsNoCase(program, "#InstallDir#");
}

CRegInfoArray MakeAssociationOps(const FileAssociation& a) {
  CRegInfoArray ops;
  ops.push_back(ClassesValue(a.extension, a.typeName));
  // For example, program #InstallDir#\a.exe with options "%1" gives "#InstallDir#\a.exe" in
  // quotes, a space, then "%1".
  std::string command = Quoted(a.program);
  if (!a.options.empty()) command += " " + a.options;
  ops.push_back(ClassesValue(a.typeName + "\\shell\\open\\command", command));
  // The program serves as the icon file when none is given. An ".ico" file takes no index; any
  // other file gets ",index" after its quoted name.
  const std::string& iconFile = a.icon.empty() ? a.program : a.icon;
  const std::string icon = Quoted(iconFile);
  ops.push_back(ClassesValue(a.typeName + "\\Defaulticon",
                             EndsWithNoCase(iconFile, ".ico") ? icon : Format("%s,%d", icon.c_str(), a.iconIndex)));
  return ops;
}

MergeResult MergeRegistryOps(CData& v, const CRegInfoArray& ops) {
  MergeResult result;
  for (const CRegInfo& op : ops) {
    const std::string display = op.GetDisplayKey();
    size_t i = 0;
    // Matches on display key and value name, both without regard to case; the first match wins.
    for (; i < v.regOps.size(); ++i)
      if (EqualsNoCase(v.regOps[i].GetDisplayKey(), display) && EqualsNoCase(v.regOps[i].valueName, op.valueName))
        break;
    if (i == v.regOps.size()) {
      v.regOps.push_back(op);
      // Taken before the push, so the index is the new operation's position.
      result.appended.push_back(i);
    } else if (v.regOps[i].data != op.data) {
      // The author's operation stays, flags included; only its data follows the association.
      v.regOps[i].data = op.data;
      result.replaced.push_back(i);
    }
    const std::string key = UninstallKey(display);
    bool known = false;
    // Each key is added at most once, compared without regard to case. keysAdded records whether
    // any key was new.
    for (const std::string& k : v.registryKeysToDelete) known = known || EqualsNoCase(k, key);
    if (!known) {
      v.registryKeysToDelete.push_back(key);
      result.keysAdded = true;
    }
  }
  return result;
}

CFileAssocDlg::CFileAssocDlg(CRegInfoArray& out, QWidget* parent)
    : ui::TemplateDialog(Program::Kyp, IDD, parent), out_(out) {
  vars_.Add(IDC_ASSOC_PROGRAM_VARS, IDC_ASSOC_PROGRAM, kPopupPaths);
  vars_.Add(IDC_ASSOC_ICON_VARS, IDC_ASSOC_ICON, kPopupPaths);
}

void CFileAssocDlg::OnInitDialog() {
  ui::ControlMap& c = Controls();
  c.SetText(IDC_ASSOC_EXT, ".xxx");
  c.SetText(IDC_ASSOC_TYPE, "XXXFile");
  c.SetText(IDC_ASSOC_PROGRAM, "#InstallDir#\\YourFile.exe");
  c.SetText(IDC_ASSOC_OPTIONS, "\"%1\"");
  c.SetText(IDC_ASSOC_ICON, "");
  c.SetText(IDC_ASSOC_ICON_INDEX, "0");
  // The defaults pass IsAssociationComplete, so OK starts enabled.
  UpdateOk();
}

void CFileAssocDlg::UpdateOk() {
  ui::ControlMap& c = Controls();
  c.Enable(IDOK,
           IsAssociationComplete(c.GetText(IDC_ASSOC_EXT), c.GetText(IDC_ASSOC_TYPE), c.GetText(IDC_ASSOC_PROGRAM)));
}

void CFileAssocDlg::OnCommand(int id, ui::Notify code) {
  if (code == ui::Notify::Changed && (id == IDC_ASSOC_EXT || id == IDC_ASSOC_TYPE || id == IDC_ASSOC_PROGRAM)) {
    UpdateOk();
  } else if (code == ui::Notify::Clicked && (id == IDC_ASSOC_PROGRAM_VARS || id == IDC_ASSOC_ICON_VARS)) {
    // The menu can change the program field, so OK is checked again.
    vars_.OnButton(this, Controls(), id);
    UpdateOk();
  } else if (code == ui::Notify::Clicked && id == ID_HELP) {
    ui::ShowHelp(kHelpBase + IDD);
  }
}

void CFileAssocDlg::OnOK() {
  ui::ControlMap& c = Controls();
  FileAssociation a{c.GetText(IDC_ASSOC_EXT),     c.GetText(IDC_ASSOC_TYPE), c.GetText(IDC_ASSOC_PROGRAM),
                    c.GetText(IDC_ASSOC_OPTIONS), c.GetText(IDC_ASSOC_ICON), 0};
  // Text that is not a number gives index 0.
  a.iconIndex = static_cast<int>(std::strtol(c.GetText(IDC_ASSOC_ICON_INDEX).c_str(), nullptr, 10));
  // Checked again here, so OK does nothing while the fields are incomplete.
  if (!IsAssociationComplete(a.extension, a.typeName, a.program)) return;
  // Replaces the caller's array instead of appending to it.
  out_ = MakeAssociationOps(a);
  accept();
}

CRegListDlg::CRegListDlg(const CRegInfoArray& ops, QWidget* parent)
    : ui::TemplateDialog(Program::Kyp, IDD, parent), ops_(ops) {}

void CRegListDlg::OnInitDialog() {
  auto* list = Controls().ItemAs<QTreeWidget>(IDC_REGLIST_KEYS);
  if (!list) return;
  list->setColumnCount(1);
  list->setHeaderLabels({QString()});
  list->setRootIsDecorated(false);
  list->header()->setStretchLastSection(false);
  list->setColumnWidth(0, 640);
  // Each item is owned by the list through its parent constructor.
  for (const CRegInfo& op : ops_) new QTreeWidgetItem(list, QStringList{ui::Q(op.GetDisplayKey())});
}

void CRegListDlg::OnCommand(int id, ui::Notify code) {
  if (id == ID_HELP && code == ui::Notify::Clicked) ui::ShowHelp(kHelpBase + IDD);
}

}  // namespace kyp
