// The excluded-zone dialog: where a zone starts (an offset or the first place of a byte
// pattern), how long it is, whether the patch restores it from the installed file, and a check
// of the zone on the file of the new version and of every old version.
#pragma once

#include <string>

#include "patch/engine/fileitem.h"
#include "platform/ui/dialogmanager.h"

namespace kyp::fennick {

class CPatchData;

class CExcludedZoneDlg : public ui::TemplateDialog {
  Q_OBJECT
 public:
  CExcludedZoneDlg(const CExcludedZone& zone, const CPatchData* settings, std::string name, QWidget* parent);

  const CExcludedZone& GetZone() const { return zone_; }
  void OnInitDialog() override;
  void OnCommand(int id, ui::Notify code) override;
  // Shows how the zone lies in each version's file.
  void OnCheck();

 private:
  void Validate();

  CExcludedZone zone_;
  const CPatchData* settings_;
  std::string name_;
};

}  // namespace kyp::fennick
