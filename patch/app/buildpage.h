// The Build page: smallest or fastest patch, the Build button and the report of the build.
#pragma once

#include <string>
#include <vector>

#include "common/ui/buildpage.h"
#include "patch/app/buildengine.h"
#include "patch/app/sheet.h"

namespace kyp::fennick {

class CBuildPage : public ui::CBuildPageBase {
  Q_OBJECT
 public:
  // The report's columns are the base's (file, packed size, size, ratio) and the operation; the
  // size is the new file's original size.
  static constexpr int kColOriginal = kColSize;

  explicit CBuildPage(CPatchSheet* sheet);
  ~CBuildPage() override;

  void UpdateFromData() override;
  std::vector<ui::LAYOUTITEM>* GetLayoutTable() override { return &table_; }

 protected:
  std::string* OutputPath() override;
  bool BuildsWithoutAsking() const override;
  ui::BuildJob NewBuild() override;
  void LockControls(bool locked) override;
  ShownColumns Shown() const override;
  std::string EchoLine(const QStringList& row) const override;
  void OnPageCommand(int id, ui::Notify code) override;

 private:
  CPatchSheet* owner_;
  std::vector<ui::LAYOUTITEM> table_{{IDC_BUILD_BUILD, ui::kMoveX}, {IDC_BUILD_REPORT, ui::kSizeX | ui::kSizeY}};
};

}  // namespace kyp::fennick
