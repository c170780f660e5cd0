// The Build page: part size, separate data files, compression, the Build button and the log.
#pragma once

#include <functional>
#include <memory>

#include "common/buildreport.h"
#include "common/reportrows.h"
#include "common/ui/buildlog.h"
#include "installer/app/buildengine.h"
#include "installer/app/sheet.h"

class QTreeWidget;

namespace kyp {


class CBuildPage : public CBasePage, public IBuildReport {
  Q_OBJECT
 public:
  explicit CBuildPage(CKSBSheet* sheet);
  ~CBuildPage() override;

  bool OnInitPage() override;
  void UpdateFromData() override;
  void OnPrefsChanged() override { UpdateFromData(); }
  std::vector<ui::LAYOUTITEM>* GetLayoutTable() override { return &table_; }
  void OnCommand(int id, ui::Notify code) override;

  void UpdateEnables();
  void OnBuild();
  void OnSaveLog();
  void OnClearOutput();

  void AddLine(const std::string& text) override;
  void SetLineSizes(uint32_t actionId, uint64_t uncompressed, uint64_t stored) override;

  bool IsBuilding() const { return running_ != nullptr; }
  // Asks the running build to stop (its engine confirms with the user).
  void RequestCancel();
  // Whether the last build kept its output.
  bool LastBuildSucceeded() const { return lastSucceeded_; }
  QTreeWidget* Log() const;

  // Called when a build starts (true) and ends (false): the frame locks its commands.
  std::function<void(bool)> onLockChanged;
  // Batch runs write each finished row to standard output instead of the log.
  bool batch = false;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void Lock(bool locked);
  void ApplyColumnWidths();

  std::vector<ui::LAYOUTITEM> table_{{1035, 0x1}, {1037, 0x1}, {1036, 0x10 | 0x20}};
  ui::CBuildLog rows_;
  IBuildEngine* running_ = nullptr;
  bool lastSucceeded_ = false;
  bool filling_ = false;
};

}  // namespace kyp
