// The editors of one install-time write operation each: a string written into a file, an INI
// entry, a registry value. Each works on its own copy; OK is enabled only while the copy is
// complete, and the caller takes the copy after OK.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "installer/app/pathvarmenu.h"
#include "installer/model/writeops.h"
#include "platform/ui/dialogmanager.h"
#include "resources/kyp/resource.h"

namespace kyp {

// Whether a position text is valid for the kind (0 number, 1 byte pattern).
bool IsValidPosition(const std::string& text, int kind);
// The offset of the first occurrence of `pattern` in the file, nothing when it does not occur
// (or the file cannot be read). Patterns of any length, the file read in pieces.
std::optional<uint64_t> FindPatternInFile(const std::string& path, const std::vector<uint8_t>& pattern);
// The file a stored name refers to in one source folder (an absolute Windows name stays itself).
std::string PathInSourceFolder(const std::string& name, const std::string& folder);

class CFileInfoDlg : public ui::TemplateDialog {
  Q_OBJECT
 public:
  static constexpr uint32_t IDD = IDD_FILE_INFO;
  CFileInfoDlg(const CFileInfo& op, const std::vector<std::string>& sourceFolders, QWidget* parent = nullptr);

  CFileInfo info;
  std::vector<std::string> sourceFolders;

  void OnInitDialog() override;
  void OnCommand(int id, ui::Notify code) override;
  void OnOK() override;
  // OK's state after the last validation.
  bool IsComplete() const;

 private:
  void Validate();
  void OnBrowse();
  void OnCheck();
  bool guard_ = true;
  CPathVarButtons vars_;
};

class CIniInfoDlg : public ui::TemplateDialog {
  Q_OBJECT
 public:
  static constexpr uint32_t IDD = IDD_INI_INFO;
  explicit CIniInfoDlg(const CIniInfo& op, QWidget* parent = nullptr);

  CIniInfo info;

  void OnInitDialog() override;
  void OnCommand(int id, ui::Notify code) override;
  void OnOK() override;

 private:
  void StoreFile();
  bool Complete() const;
  bool guard_ = true;
  CPathVarButtons vars_;
};

class CRegInfoDlg : public ui::TemplateDialog {
  Q_OBJECT
 public:
  static constexpr uint32_t IDD = IDD_REG_INFO;
  explicit CRegInfoDlg(const CRegInfo& op, QWidget* parent = nullptr);

  CRegInfo info;

  void OnInitDialog() override;
  void OnCommand(int id, ui::Notify code) override;
  void OnOK() override;

 private:
  bool guard_ = true;  // set while the dialog fills its fields
  CPathVarButtons vars_;
};

}  // namespace kyp
