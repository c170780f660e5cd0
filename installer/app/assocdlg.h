// A file type registered by the installer: the association dialog asks for extension, type
// name, program, options and icon and gives three registry values; the list dialog shows their
// keys for confirmation.
#pragma once

#include <string>

#include "installer/app/pathvarmenu.h"
#include "installer/model/writeops.h"
#include "platform/ui/dialogmanager.h"
#include "resources/kyp/resource.h"

namespace kyp {

class CData;

struct FileAssociation {
  std::string extension, typeName, program, options, icon;
  int iconIndex = 0;
};

// Whether the association can be made: an extension starting with '.', a type name, a program
// other than the bare install directory.
bool IsAssociationComplete(const std::string& extension, const std::string& typeName, const std::string& program);
// The three registry values under HKEY_CLASSES_ROOT: extension -> type, the open command, the icon.
CRegInfoArray MakeAssociationOps(const FileAssociation& a);

// What adding registry values from outside did to a version.
struct MergeResult {
  std::vector<size_t> appended;  // indexes of new operations
  std::vector<size_t> replaced;  // indexes of operations whose data was replaced
  bool keysAdded = false;        // uninstall keys appended
};
// Adds each value to the version: a value with the same key and value name (without regard to
// case) stays, flags included, and takes the new data when it differs; any other is appended. Each value's root and
// first key component is added to the keys the uninstaller deletes, once.
MergeResult MergeRegistryOps(CData& version, const CRegInfoArray& ops);

class CFileAssocDlg : public ui::TemplateDialog {
  Q_OBJECT
 public:
  static constexpr uint32_t IDD = IDD_FILE_ASSOC;
  CFileAssocDlg(CRegInfoArray& out, QWidget* parent = nullptr);

  void OnInitDialog() override;
  void OnCommand(int id, ui::Notify code) override;
  void OnOK() override;

 private:
  void UpdateOk();
  CRegInfoArray& out_;
  CPathVarButtons vars_;
};

class CRegListDlg : public ui::TemplateDialog {
  Q_OBJECT
 public:
  static constexpr uint32_t IDD = IDD_REG_LIST;
  CRegListDlg(const CRegInfoArray& ops, QWidget* parent = nullptr);

  void OnInitDialog() override;
  void OnCommand(int id, ui::Notify code) override;

 private:
  const CRegInfoArray& ops_;
};

}  // namespace kyp
