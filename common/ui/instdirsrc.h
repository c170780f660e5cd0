// The two small dialogs that edit where an installer finds the folder of an earlier installation:
// an INI entry (file, section, entry) or a registry value (root, key, value name). Both programs
// carry them under their own dialog ids; the registry roots offered differ.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "platform/ui/dialogmanager.h"

namespace kyp::ui {

// The registry roots the root lists offer, in stored order; the patch builder's list holds the
// first four.
const std::vector<std::string>& RegistryRootChoices();

// A file name typed without any '.' gets ".ini"; an empty name and one with a dot stay.
std::string WithIniExtension(const std::string& file);

class CIniSourceDlg : public TemplateDialog {
  Q_OBJECT
 public:
  CIniSourceDlg(Program program, uint32_t idd, const std::string& file, const std::string& section,
                const std::string& entry, QWidget* parent = nullptr);

  std::string file, section, entry;

  void OnInitDialog() override;
  void OnCommand(int id, Notify code) override;
  void OnOK() override;

 private:
  void ReadBack();
  uint32_t idd_;
};

class CRegSourceDlg : public TemplateDialog {
  Q_OBJECT
 public:
  // `roots`: the names of the roots offered, in list order (index = stored root).
  CRegSourceDlg(Program program, uint32_t idd, std::vector<std::string> roots, int root, const std::string& key,
                const std::string& value, QWidget* parent = nullptr);

  int root;
  std::string key, value;

  void OnInitDialog() override;
  void OnCommand(int id, Notify code) override;
  void OnOK() override;

 private:
  void ReadBack();
  uint32_t idd_;
  std::vector<std::string> roots_;
};

}  // namespace kyp::ui
