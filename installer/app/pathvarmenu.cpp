/*
 * Maps path-variable command ids to the text each one inserts, and drives the ">" buttons that
 * append those texts to fields. The menu labels and the popups that group the commands come from
 * the page context-menu resource through PagePopup, while kVars supplies only the inserted text.
 * CPathVarButtons::OnButton records the clicked button as the target and tracks that button's
 * popup. Insert then appends the chosen variable to the target's field and writes the field back.
 */
#include "installer/app/pathvarmenu.h"

#include <QCursor>

#include "installer/app/sheet.h"
#include "platform/ui/dialogmanager.h"

namespace kyp {

namespace {
// The text each variable command inserts. Their menu labels are the items of the variable popups.
struct PathVar {
  int id;
  const char* text;
};
const PathVar kVars[] = {
    {ID_PATHVAR_WINDOWS, "#Windows#"},
    {ID_PATHVAR_SYSTEM, "#System#"},
    {ID_PATHVAR_PROGRAM_FILES, "#Program Files#"},
    {ID_PATHVAR_INSTALL_DIR, "#InstallDir#"},
    {ID_PATHVAR_SOURCE_DIR, "#SourceDir#"},
    {ID_PATHVAR_DATE, "#Date#"},
    {ID_PATHVAR_START_MENU, "#Start Menu#"},
    {ID_PATHVAR_STARTUP, "#Startup#"},
    {ID_PATHVAR_COMMON_FILES, "#CommonFiles#"},
    {ID_PATHVAR_MY_DOCUMENTS, "#MyDocuments#"},
    {ID_PATHVAR_APP_DATA, "#AppData#"},
    {ID_PATHVAR_TEMP_DIR, "#TempDir#"},
    {ID_PATHVAR_LOCAL_APP_DATA, "#LocalAppData#"},
    {ID_PATHVAR_ALL_USERS_APP_DATA, "#AllUsersAppData#"},
    {ID_PATHVAR_USER_DIR, "#UserDir#"},
    {ID_PATHVAR_ALL_USERS_DIR, "#AllUsersDir#"},
    {ID_PATHVAR_QUICK_LAUNCH, "#QuickLaunch#"},
    {ID_PATHVAR_ALL_USERS_DOCUMENTS, "#AllUsersDocuments#"},
    {ID_PATHVAR_DESKTOP, "#Desktop#"},
    {ID_PATHVAR_ALL_USERS_DESKTOP, "#AllUsersDesktop#"},
    {ID_PATHVAR_YEAR, "#Year#"},
    {ID_PATHVAR_MONTH, "#Month#"},
    {ID_PATHVAR_DAY, "#Day#"},
};

// A linear search in table order, where the first entry with the id wins.
const PathVar* Find(int id) {
  for (const PathVar& v : kVars)
    if (v.id == id) return &v;
  return nullptr;
}
}  // namespace

std::optional<std::string> GetPathVariable(int commandId) {
  const PathVar* v = Find(commandId);
  if (!v) return std::nullopt;
  return std::string(v->text);
}

std::string PathVariableLabel(int commandId) {
  // An id with no insert text gets no label even if it appears in a popup. Otherwise the label is
  // taken from the first item carrying the command, searching popups 7 to 11 in order.
  if (!Find(commandId)) return "";
  for (int popup = kPopupFolders; popup <= kPopupPaths; ++popup)
    for (const ui::PopupItem& item : PathVariablePopup(popup))
      if (item.command == commandId) return item.text;
  return "";
}

std::vector<ui::PopupItem> PathVariablePopup(int popupIndex) {
  // Any other index yields an empty list, so TrackPathVariableMenu returns 0 without showing a
  // menu.
  if (popupIndex < kPopupFolders || popupIndex > kPopupPaths) return {};
  return PagePopup(popupIndex);
}

int TrackPathVariableMenu(QWidget* owner, int popupIndex) {
  std::vector<ui::PopupItem> items = PathVariablePopup(popupIndex);
  if (items.empty()) return 0;
  return ui::Prompts().PopupMenu(owner, items, QCursor::pos());
}

std::string AppendPathVariable(const std::string& text, int commandId) {
  std::optional<std::string> var = GetPathVariable(commandId);
  return var ? text + *var : text;
}

void CPathVarButtons::Add(int buttonId, int fieldId, int popupIndex) {
  buttons_.push_back({buttonId, fieldId, popupIndex});
}

bool CPathVarButtons::OnButton(QWidget* owner, ui::ControlMap& controls, int id) {
  for (size_t i = 0; i < buttons_.size(); ++i) {
    if (buttons_[i].button != id) continue;
    // The target is set before the menu opens and stays set after a dismissed menu, so a later
    // Insert still goes to this field.
    target_ = int(i);
    const int command = TrackPathVariableMenu(owner, buttons_[i].popup);
    // A dismissed menu (0) or any command outside the path-variable range inserts nothing.
    if (command >= kPathVarFirst && command <= kPathVarLast) Insert(controls, command);
    return true;
  }
  return false;
}

std::string CPathVarButtons::Insert(ui::ControlMap& controls, int commandId) {
  // Before any button has been clicked there is no target, so no field is touched and the result
  // is empty.
  if (target_ < 0) return {};
  const Button& b = buttons_[size_t(target_)];
  std::string text = controls.GetText(b.field);
  for (const ui::PopupItem& item : PathVariablePopup(b.popup))
    if (item.command != 0 && item.command == commandId) {
      text = AppendPathVariable(text, commandId);
      break;
    }
  controls.SetText(b.field, text);
  return text;
}

}  // namespace kyp
