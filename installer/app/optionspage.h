// The Options page: the default install directory and where an earlier one is found, the
// conditions under which the installer does not start, downloads and two installer-wide flags.
#pragma once

#include "installer/app/pathvarmenu.h"
#include "installer/app/sheet.h"

namespace kyp {

class CInstDirPage : public CBasePage {
  Q_OBJECT
 public:
  static constexpr uint32_t IDD = IDD_PAGE_OPTIONS;
  explicit CInstDirPage(CKSBSheet* sheet);

  void UpdateFromData() override;
  bool OnInitPage() override;
  void OnCommand(int id, ui::Notify code) override;

 private:
  void OnEditChanged(int id);
  void OnCheck(int id);
  void OnDownloadFolder();
  void OnPreview();

  CPathVarButtons vars_;
};

}  // namespace kyp
