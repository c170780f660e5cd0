// Menus and accelerators from their resources, bound to the command table.
#pragma once

#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <vector>

#include "platform/menutemplate.h"
#include "platform/ui/commands.h"
#include "platform/ui/prompts.h"

namespace kyp::ui {

// Fills a menu bar from a menu template: popups become menus, items the command table's actions
// (their texts set from the template; the text after a tab is the shortcut shown).
void BuildMenuBar(QMenuBar* bar, const MenuTemplate& menu, CommandTable& commands);
// Fills a menu from the items of one popup.
void BuildMenu(QMenu* menu, const std::vector<MenuItem>& items, CommandTable& commands);
// The popup-menu items of a menu's items (separators, sub-menus, texts, grayed and checked
// states as the template gives them).
std::vector<PopupItem> PopupItemsOf(const std::vector<MenuItem>& items);
// Fills a popup menu with items: each action carries its command as data; an item with children
// is a sub-menu, greyed with its children when the item is.
void FillPopupMenu(QMenu* menu, const std::vector<PopupItem>& items);
// The items of popup `index` of a menu resource; empty when there is none.
std::vector<PopupItem> LoadPopupItems(Program program, uint32_t menuId, size_t index);
// Shows the recent files in `menu` as commands firstId, firstId + 1, ... before `anchor`, which
// stays hidden while there are files; `shown` holds the actions of the previous call.
void ShowRecentFiles(QMenu* menu, QAction* anchor, CommandTable& commands, int firstId,
                     const std::vector<std::string>& files, std::vector<QAction*>& shown,
                     const std::function<void(const std::string&)>& open);
// The key sequence of an accelerator (virtual keys and characters).
QKeySequence KeyOf(const Accelerator& accel);
// Sets the shortcuts of the commands from an accelerator table.
void ApplyAccelerators(const std::vector<Accelerator>& table, CommandTable& commands);

}  // namespace kyp::ui
