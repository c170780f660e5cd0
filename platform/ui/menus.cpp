/*
 * Turns menu templates and accelerator tables into Qt menus and shortcuts. Template items with a
 * command id become the command table's shared actions, so a menu entry, the menu bar and a
 * shortcut all run and enable through one table entry; popups recurse into sub-menus. Context
 * menus take another path: PopupItemsOf copies template items into plain PopupItems, and
 * FillPopupMenu makes separate actions that carry the command id as data. The recent-file list
 * borrows a block of command ids for its entries.
 */
#include "platform/ui/menus.h"

#include "platform/text.h"
#include "platform/ui/prompts.h"

namespace kyp::ui {

void BuildMenu(QMenu* menu, const std::vector<MenuItem>& items, CommandTable& commands) {
  for (const MenuItem& item : items) {
    if (item.separator) {
      menu->addSeparator();
    } else if (item.popup) {
      QMenu* sub = menu->addMenu(Q(item.text));
      BuildMenu(sub, item.children, commands);
    } else {
      // The action is the table's own, so its text, checkable state and shortcut are shared by
      // every place that shows the command; a text "&Open\tCtrl+O" is shown as "&Open".
      QAction* action = commands.Action(static_cast<int>(item.id));
      const QString text = Q(item.text);
      const int tab = text.indexOf('\t');
      action->setText(tab >= 0 ? text.left(tab) : text);
      if (item.checked()) action->setCheckable(true);
      menu->addAction(action);
    }
  }
  // Every menu, sub-menus included, refreshes the whole table just before it opens, so enabled and
  // checked states are current when they are seen.
  QObject::connect(menu, &QMenu::aboutToShow, &commands, [&commands] { commands.UpdateAll(); });
}

void BuildMenuBar(QMenuBar* bar, const MenuTemplate& menu, CommandTable& commands) {
  for (const MenuItem& item : menu.items) {
    if (item.popup) {
      QMenu* m = bar->addMenu(Q(item.text));
      BuildMenu(m, item.children, commands);
    } else if (!item.separator) {
      QAction* action = commands.Action(static_cast<int>(item.id));
      action->setText(Q(item.text));
      bar->addAction(action);
    }
  }
}

std::vector<PopupItem> PopupItemsOf(const std::vector<MenuItem>& items) {
  std::vector<PopupItem> out;
  for (const MenuItem& item : items) {
    PopupItem p;
    if (!item.separator) {
      // A separator keeps the default-made item, and FillPopupMenu reads an item with command 0
      // and no text as a separator. A popup gets command 0 because only its children run commands.
      p.command = item.popup ? 0 : static_cast<int>(item.id);
      p.text = item.text;
      p.enabled = !item.grayed();
      p.checked = item.checked();
      if (item.popup) p.children = PopupItemsOf(item.children);
    }
    out.push_back(std::move(p));
  }
  return out;
}

void FillPopupMenu(QMenu* menu, const std::vector<PopupItem>& items) {
  for (const auto& item : items) {
    // Only an item with children becomes a sub-menu: a popup whose children list is empty falls
    // through to the last branch as a plain item with command 0.
    if (!item.children.empty()) {
      QMenu* sub = menu->addMenu(Q(item.text));
      sub->menuAction()->setEnabled(item.enabled);
      FillPopupMenu(sub, item.children);
    } else if (item.command == 0 && item.text.empty()) {
      menu->addSeparator();
    } else {
      QAction* a = menu->addAction(Q(item.text));
      a->setData(item.command);
      a->setEnabled(item.enabled);
      if (item.checked) {
        a->setCheckable(true);
        a->setChecked(true);
      }
    }
  }
}

std::vector<PopupItem> LoadPopupItems(Program program, uint32_t menuId, size_t index) {
  MenuTemplate menu;
  if (!LoadMenuTemplate(program, menuId, menu) || index >= menu.items.size()) return {};
  return PopupItemsOf(menu.items[index].children);
}

void ShowRecentFiles(QMenu* menu, QAction* anchor, CommandTable& commands, int firstId,
                     const std::vector<std::string>& files, std::vector<QAction*>& shown,
                     const std::function<void(const std::string&)>& open) {
  // The previous entries come out first, so repeated calls never stack them; with no menu the list
  // is only forgotten.
  for (QAction* a : shown)
    if (menu) menu->removeAction(a);
  shown.clear();
  if (!menu || !anchor) return;
  // The files are commands of the table, so the lock of a build covers them too.
  for (size_t i = 0; i < files.size() && i < 16; ++i) {
    // At most 16 files are shown. With firstId 100 and two files, commands 100 and 101 read "&1 "
    // and "&2 " followed by each path.
    const int id = firstId + static_cast<int>(i);
    QAction* a = commands.Action(id);
    a->setText(Q(Format("&%d %s", static_cast<int>(i + 1), files[i].c_str())));
    // The path is copied into the handler, so the handler does not depend on `files` living on.
    const std::string path = files[i];
    commands.SetHandler(id, [open, path] {
      if (open) open(path);
    });
    menu->insertAction(anchor, a);
    shown.push_back(a);
  }
  commands.UpdateAll();
  // The anchor shows only while the list is empty.
  anchor->setVisible(files.empty());
}

QKeySequence KeyOf(const Accelerator& a) {
  int key = 0;
  if (a.flags & accel::VIRTKEY) {
    const uint16_t vk = a.key;
    // Digits and letters are their own virtual key codes. From 0x70 the codes count function keys,
    // so 0x72 gives Key_F1 + 2, which is F3.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) key = vk;
    else if (vk >= 0x70 && vk <= 0x87) key = Qt::Key_F1 + (vk - 0x70);
    else {
      switch (vk) {
        case 0x08: key = Qt::Key_Backspace; break;
        case 0x09: key = Qt::Key_Tab; break;
        case 0x0D: key = Qt::Key_Return; break;
        case 0x1B: key = Qt::Key_Escape; break;
        case 0x20: key = Qt::Key_Space; break;
        case 0x21: key = Qt::Key_PageUp; break;
        case 0x22: key = Qt::Key_PageDown; break;
        case 0x23: key = Qt::Key_End; break;
        case 0x24: key = Qt::Key_Home; break;
        case 0x25: key = Qt::Key_Left; break;
        case 0x26: key = Qt::Key_Up; break;
        case 0x27: key = Qt::Key_Right; break;
        case 0x28: key = Qt::Key_Down; break;
        case 0x2D: key = Qt::Key_Insert; break;
        case 0x2E: key = Qt::Key_Delete; break;
        // A virtual key outside these gives an empty sequence, and ApplyAccelerators skips it.
        default: return {};
      }
    }
    if (a.flags & accel::CONTROL) key |= Qt::CTRL;
    if (a.flags & accel::SHIFT) key |= Qt::SHIFT;
    if (a.flags & accel::ALT) key |= Qt::ALT;
  } else {
    // A control character is typed with Ctrl: 3 gives Ctrl plus 'A' + 2, which is Ctrl+C.
    if (a.key < 0x20) key = Qt::CTRL | ('A' + a.key - 1);  // "^X" characters
    else key = a.key;
  }
  return QKeySequence(key);
}

void ApplyAccelerators(const std::vector<Accelerator>& table, CommandTable& commands) {
  std::map<int, QList<QKeySequence>> keys;
  for (const auto& a : table) {
    const QKeySequence k = KeyOf(a);
    // Several accelerators of one command become that command's list of shortcuts. Commands the
    // table does not name keep whatever shortcuts they already have.
    if (!k.isEmpty()) keys[a.id].append(k);
  }
  for (auto& [id, list] : keys) commands.Action(id)->setShortcuts(list);
}

}  // namespace kyp::ui
