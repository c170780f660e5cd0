// Command ids mapped to actions, their update-UI handlers, and the lock while a build runs. A
// command ends the edit open in the focused control before it runs.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <set>

namespace kyp::ui {

class CommandTable : public QObject {
  Q_OBJECT
 public:
  explicit CommandTable(QObject* parent = nullptr);

  // The action of a command id (created on first use).
  QAction* Action(int id);
  bool Has(int id) const { return actions_.count(id) != 0; }
  // What the command does.
  void SetHandler(int id, std::function<void()> handler);
  bool HasHandler(int id) const { return handlers_.count(id) != 0; }
  // Decides enabled/checked state; runs on UpdateAll.
  void SetUpdateHandler(int id, std::function<void(QAction*)> update);
  // Runs every update handler (menus about to show, an idle timer); a locked table keeps all off.
  void UpdateAll();
  // Runs a command as the user would, after EndFocusedEdit; false when it is unknown, disabled or
  // locked.
  bool Execute(int id);

  // While locked every command is disabled (Help, Exit, recent files, tools and accelerators).
  void SetLocked(bool locked);
  bool IsLocked() const { return locked_; }
  std::set<int> Ids() const;

 signals:
  void commandExecuted(int id);

 private:
  std::map<int, QAction*> actions_;
  std::map<int, std::function<void()>> handlers_;
  std::map<int, std::function<void(QAction*)>> updates_;
  bool locked_ = false;
};

// Ends what is being typed into the focused control as the focus leaving it would end it (an
// in-place editor commits, a field that stores its text when left stores it), then gives the
// focus back: to the control, or to the view whose editor closed.
void EndFocusedEdit();

}  // namespace kyp::ui
