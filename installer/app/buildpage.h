// The Build page: part size, separate data files, compression, the Build button and the log.
#pragma once

#include <string>
#include <vector>

#include "common/ui/buildpage.h"
#include "installer/app/buildengine.h"
#include "installer/app/sheet.h"
#include "resources/kyp/resource.h"

namespace kyp {

// Installer-builder Build page: the base class runs the build and the log, and this class maps its
// controls onto the project.
class CBuildPage : public ui::CBuildPageBase {
  Q_OBJECT
 public:
  explicit CBuildPage(CKSBSheet* sheet);
  ~CBuildPage() override;

  bool OnInitPage() override;
  void UpdateFromData() override;
  std::vector<ui::LAYOUTITEM>* GetLayoutTable() override { return &table_; }

  void UpdateEnables();
  void OnSaveLog();

 protected:
  std::string* OutputPath() override;
  bool BuildsWithoutAsking() const override;
  ui::BuildJob NewBuild() override;
  void LockControls(bool locked) override;
  ShownColumns Shown() const override;
  std::string EchoLine(const QStringList& row) const override;
  void OnPageCommand(int id, ui::Notify code) override;
  // Refilling also runs UpdateEnables, so Save log turns off once the log is empty.
  void OnLogCleared() override { UpdateFromData(); }

 private:
  CKSBSheet* owner_;
  // Build and Save log move with the right edge, while the log grows in both directions.
  std::vector<ui::LAYOUTITEM> table_{
      {IDC_BUILD_BUILD, ui::kMoveX}, {IDC_BUILD_SAVE_LOG, ui::kMoveX}, {IDC_BUILD_LOG, ui::kSizeX | ui::kSizeY}};
  // Set while code writes controls, so their change notifications are not taken as user edits.
  bool filling_ = false;
};

}  // namespace kyp
