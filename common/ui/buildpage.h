// The Build page of both programs: the Build button, the log of the build (the rows the engine
// reports through IBuildReport), the lock of the window while the engine runs on this thread,
// and the engine's cancel. A program's page adds its settings controls, its log's extra column
// and the engine it runs, whose build refuses what it cannot build.
#pragma once

#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/buildengine.h"
#include "common/buildreport.h"
#include "common/ui/buildlog.h"
#include "common/ui/sheet.h"

class QTreeWidget;

namespace kyp::ui {

// One build as the page runs it: the engine, and the call that builds the program's data.
struct BuildJob {
  std::unique_ptr<IBuildControl> engine;
  std::function<void(IBuildReport*)> run;
};

template <class Project>
BuildJob MakeBuildJob(std::unique_ptr<IBuildEngineOf<Project>> engine, Project& project) {
  IBuildEngineOf<Project>* e = engine.get();
  return {std::move(engine), [e, &project](IBuildReport* report) { e->Build(project, report); }};
}

class CBuildPageBase : public CSheetPage, public IBuildReport {
  Q_OBJECT
 public:
  // The log's columns; a program may add one for the operation.
  enum Column { kColFile, kColPacked, kColSize, kColRatio, kColOperation };

  // What differs in the page's resources: the ids of its controls, the popup of its log and the
  // filter of the output dialog.
  struct Resources {
    int buildButton;
    int log;
    std::vector<uint32_t> columnTitles;  // string ids; a fifth column is the operation's
    uint32_t menu;                       // the menu resource and popup index of the log's menu
    size_t popup;
    int clearCommand;
    uint32_t outputFilter;  // string id
  };

  CBuildPageBase(Program program, uint32_t idd, CSheet* sheet, Resources resources);
  ~CBuildPageBase() override;

  bool OnInitPage() override;
  void OnPrefsChanged() override { UpdateFromData(); }
  void OnCommand(int id, Notify code) override;

  // Asks for the output when needed, locks the window, runs the engine with this page as its
  // report and unlocks. While a build runs it asks the engine to stop instead.
  void OnBuild();
  // Empties the log (once the page's window exists).
  void OnClearOutput();

  void AddLine(const std::string& text) override;
  // Unattended, the row goes to standard error too, with the messages.
  void AddFailureLine(const std::string& text) override;
  void SetLineSizes(uint32_t action, uint64_t size, uint64_t packed) override;

  bool IsBuilding() const { return running_ != nullptr; }
  // Asks the running build to stop (its engine confirms with the user).
  void RequestCancel();
  // Whether the last build kept its output.
  bool LastBuildSucceeded() const { return lastSucceeded_; }
  QTreeWidget* Log() const;

  // Called when a build starts (true) and ends (false): the frame locks its commands.
  std::function<void(bool)> onLockChanged;

 protected:
  // Which of the packed, size and ratio columns the preferences show.
  struct ShownColumns {
    bool packed, size, ratio;
  };

  // The output path of the data to build; null when there is nothing to build.
  virtual std::string* OutputPath() = 0;
  // A named output is built without the file dialog.
  virtual bool BuildsWithoutAsking() const = 0;
  // The engine of this build over the program's data.
  virtual BuildJob NewBuild() = 0;
  // Disables (or enables again) what the build must not change: the sheet's tabs or the whole
  // sheet, and the page's own controls.
  virtual void LockControls(bool locked) = 0;
  virtual ShownColumns Shown() const = 0;
  // The line an unattended build writes for a finished row.
  virtual std::string EchoLine(const QStringList& row) const = 0;
  // A command of the page's own controls.
  virtual void OnPageCommand(int /*id*/, Notify /*code*/) {}
  // After the log was emptied.
  virtual void OnLogCleared() {}

  // Column widths from the preferences; the file column takes the rest of the log's width.
  void ApplyColumnWidths();

  void keyPressEvent(QKeyEvent* e) override;

 private:
  void Lock(bool locked);
  // The control that had the keyboard may be disabled now: the window keeps it, on the Build
  // button when it stops the build, else on the window itself.
  void KeepKeyboard();
  void ShowLogMenu(const QPoint& globalPos);
  bool HasOperationColumn() const { return resources_.columnTitles.size() > kColOperation; }

  Program program_;
  Resources resources_;
  CBuildLog rows_;
  IBuildControl* running_ = nullptr;
  bool lastSucceeded_ = false;
};

}  // namespace kyp::ui
