#include "installer/app/pathvarmenu.h"

#include <QCursor>

#include "platform/ui/dialogmanager.h"

namespace kyp {

namespace {
struct PathVar {
  int id;
  const char* text;
  const char* label;
};
const PathVar kVars[] = {
    {5000, "#Windows#", "Windows 目录(&W)"},
    {5001, "#System#", "System 目录(&S)"},
    {5002, "#Program Files#", "Programs Files 目录(&P)"},
    {5003, "#InstallDir#", "安装目录(&I)"},
    {5004, "#SourceDir#", "原始目录(&R)"},
    {5008, "#Date#", "当前日期(&D)"},
    {5009, "#Start Menu#", "开始菜单根部(&R)"},
    {5010, "#Startup#", "开始菜单(&S)"},
    {5014, "#CommonFiles#", "Common Files 目录(&C)"},
    {5015, "#MyDocuments#", "My Documents 目录(&Y)"},
    {5016, "#AppData#", "Application Data 目录(A)"},
    {5017, "#TempDir#", "临时目录(&T)"},
    {5018, "#LocalAppData#", "Local Settings / Application Data 目录(&L)"},
    {5019, "#AllUsersAppData#", "All Users / Application Data 目录(&A)"},
    {5020, "#UserDir#", "当前用户目录(&C)"},
    {5021, "#AllUsersDir#", "所有用户目录(&A)"},
    {5022, "#QuickLaunch#", "快速启动栏(&Q)"},
    {5023, "#AllUsersDocuments#", "All Users / Documents 目录(&A)"},
    {5024, "#Desktop#", "Desktop 目录(&D)"},
    {5025, "#AllUsersDesktop#", "All Users / Desktop 目录(&A)"},
    {5026, "#Year#", "当前年份(&Y)"},
    {5027, "#Month#", "当前月份(&M)"},
    {5028, "#Day#", "当前日期(&D)"},
};

const PathVar* Find(int id) {
  for (const PathVar& v : kVars)
    if (v.id == id) return &v;
  return nullptr;
}

const std::vector<int> kFolderItems = {5000, 5001, 5002, 5014, 5015, 5024, 5016,
                                       5017, 5018, 5019, 5023, 5025, 5020, 5021};
}  // namespace

std::optional<std::string> GetPathVariable(int commandId) {
  const PathVar* v = Find(commandId);
  if (!v) return std::nullopt;
  return std::string(v->text);
}

std::string PathVariableLabel(int commandId) {
  const PathVar* v = Find(commandId);
  return v ? v->label : "";
}

std::vector<ui::PopupItem> PathVariablePopup(int popupIndex) {
  std::vector<int> ids;  // 0 = separator
  switch (popupIndex) {
    case kPopupFolders: ids = kFolderItems; break;
    case kPopupTexts: ids = {5000, 5001, 5002, 0, 5003, 5004, 0, 5008, 5026, 5027, 5028}; break;
    case kPopupStartMenu: ids = {5009, 5010, 5022}; break;
    case kPopupCommandLine: ids = {5003, 5004}; break;
    case kPopupPaths:
      ids = {5003, 0};
      ids.insert(ids.end(), kFolderItems.begin(), kFolderItems.end());
      break;
    default: break;
  }
  std::vector<ui::PopupItem> items;
  for (int id : ids) {
    ui::PopupItem item;
    item.command = id;
    if (id) item.text = PathVariableLabel(id);
    items.push_back(item);
  }
  return items;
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
    target_ = int(i);
    const int command = TrackPathVariableMenu(owner, buttons_[i].popup);
    if (command >= kPathVarFirst && command <= kPathVarLast) Insert(controls, command);
    return true;
  }
  return false;
}

std::string CPathVarButtons::Insert(ui::ControlMap& controls, int commandId) {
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
