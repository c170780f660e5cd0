// Menus and accelerators from their resources, bound to the command table.
#pragma once

#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <vector>

#include "platform/menutemplate.h"
#include "platform/ui/commands.h"

namespace kyp::ui {

// Fills a menu bar from a menu template: popups become menus, items the command table's actions
// (their texts set from the template; the text after a tab is the shortcut shown).
void BuildMenuBar(QMenuBar* bar, const MenuTemplate& menu, CommandTable& commands);
// Fills a menu from the items of one popup.
void BuildMenu(QMenu* menu, const std::vector<MenuItem>& items, CommandTable& commands);
// The key sequence of an accelerator (virtual keys and characters).
QKeySequence KeyOf(const Accelerator& accel);
// Sets the shortcuts of the commands from an accelerator table.
void ApplyAccelerators(const std::vector<Accelerator>& table, CommandTable& commands);

}  // namespace kyp::ui
