/*
 * Keeps one table-owned action per command id, with optional run and update callbacks in maps
 * keyed by the same id. Every trigger goes through Execute, which refreshes the update callback,
 * rechecks the enabled state and the lock, ends the focused edit and only then runs the handler
 * and signals. The lock is applied to new actions and rechecked in both UpdateAll and Execute.
 */
#include "platform/ui/commands.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace kyp::ui {

CommandTable::CommandTable(QObject* parent) : QObject(parent) {}

QAction* CommandTable::Action(int id) {
  auto it = actions_.find(id);
  if (it != actions_.end()) return it->second;
  auto* action = new QAction(this);
  action->setData(id);
  action->setEnabled(!locked_);
  // Menu clicks and shortcuts go through Execute, so the lock and the update callback apply to
  // them too.
  connect(action, &QAction::triggered, this, [this, id] { Execute(id); });
  actions_[id] = action;
  return action;
}

void CommandTable::SetHandler(int id, std::function<void()> handler) {
  Action(id);
  handlers_[id] = std::move(handler);
}

void CommandTable::SetUpdateHandler(int id, std::function<void(QAction*)> update) {
  Action(id);
  updates_[id] = std::move(update);
}

void CommandTable::UpdateAll() {
  for (auto& [id, action] : actions_) {
    if (locked_) {
      action->setEnabled(false);
      continue;
    }
    auto u = updates_.find(id);
    if (u != updates_.end()) u->second(action);
    else action->setEnabled(handlers_.count(id) != 0);
  }
}

bool CommandTable::Execute(int id) {
  if (locked_) return false;
  auto a = actions_.find(id);
  if (a != actions_.end()) {
    // Refreshed here so a state gone stale since the last UpdateAll is not trusted; an id with no
    // action skips this check and goes straight to its handler.
    auto u = updates_.find(id);
    if (u != updates_.end()) u->second(a->second);
    if (!a->second->isEnabled()) return false;
  }
  auto h = handlers_.find(id);
  if (h == handlers_.end()) return false;
  EndFocusedEdit();
  if (locked_) return false;  // what the edit's end ran started a build
  h->second();
  emit commandExecuted(id);
  return true;
}

void CommandTable::SetLocked(bool locked) {
  locked_ = locked;
  UpdateAll();
}

std::set<int> CommandTable::Ids() const {
  std::set<int> ids;
  for (const auto& [id, a] : actions_) ids.insert(id);
  return ids;
}

void EndFocusedEdit() {
  // Guarded pointers, since clearing the focus may delete the focused control or its parent.
  QPointer<QWidget> focus = QApplication::focusWidget();
  if (!focus) return;
  QPointer<QWidget> owner = focus->parentWidget();
  focus->clearFocus();
  if (QApplication::focusWidget()) return;  // a handler of the focus loss placed it
  if (focus && focus->isVisible() && focus->isEnabled()) {
    focus->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Otherwise the nearest visible, enabled, focusable ancestor below the window takes the focus.
  for (QWidget* w = owner; w && !w->isWindow(); w = w->parentWidget())
    if (w->isVisible() && w->isEnabled() && (w->focusPolicy() != Qt::NoFocus || w->focusProxy())) {
      w->setFocus(Qt::OtherFocusReason);
      return;
    }
}

}  // namespace kyp::ui
