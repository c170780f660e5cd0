// The Build page: smallest or fastest patch, the Build button and the report of the build.
#pragma once

#include <functional>
#include <string>

#include "common/reportrows.h"
#include "common/buildreport.h"
#include "common/ui/buildlog.h"
#include "patch/app/buildengine.h"
#include "patch/app/sheet.h"

class QTreeWidget;

namespace kyp::fennick {

class CBuildPage : public CPatchPage, public IBuildReport {
  Q_OBJECT
 public:
  // Report columns: file, packed size, original size, ratio, operation.
  enum Column { kColFile, kColPacked, kColOriginal, kColRatio, kColOperation, kColumnCount };

  explicit CBuildPage(CPatchSheet* sheet);
  ~CBuildPage() override;

  bool OnInitPage() override;
  void UpdateFromData() override;
  void OnPrefsChanged() override { UpdateFromData(); }
  std::vector<ui::LAYOUTITEM>* GetLayoutTable() override { return &table_; }
  void OnCommand(int id, ui::Notify code) override;

  void OnBuild();
  void OnClearOutput();

  void AddLine(const std::string& text) override;
  void SetLineSizes(uint32_t operation, uint64_t original, uint64_t packed) override;

  bool IsBuilding() const { return running_ != nullptr; }
  // Asks the running build to stop (the engine confirms with the user).
  void RequestCancel();
  // Whether the last build wrote its patch.
  bool LastBuildSucceeded() const { return lastSucceeded_; }
  QTreeWidget* Report() const;
  int CurrentRow() const { return rows_.LastRow(); }

  // Called when a build starts (true) and ends (false): the frame locks every command.
  std::function<void(bool)> onLockChanged;
  // Runs without a person: every finished row goes to standard output instead of the report.
  bool batch = false;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void Lock(bool locked);
  void ApplyColumnWidths();
  void ShowContextMenu(const QPoint& globalPos);

  std::vector<ui::LAYOUTITEM> table_{{1035, 0x1}, {1036, 0x30}};
  ui::CBuildLog rows_;
  IPatchEngine* running_ = nullptr;
  bool lastSucceeded_ = false;
};

}  // namespace kyp::fennick
