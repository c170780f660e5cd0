/*
 * Edits the project's versions in a dialog whose list is driven by a ui::EditList. The list
 * changes first, then one of the hooks below brings `project.versions` in line and refills the
 * list from it, so the list ends up showing the project's names in order. The dialog works on its
 * own copy of the project, and EditVersions copies that back only when the dialog is accepted.
 */
#include "installer/app/versionsdlg.h"

#include <QListWidget>

#include "platform/host.h"
#include "platform/resources.h"
#include "platform/ui/help.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"

namespace kyp {

namespace {
// Strips spaces, tabs and line breaks from both ends; a string of only such characters gives an
// empty string.
std::string Trim(const std::string& s) {
  const char* ws = " \t\r\n\v\f";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}
}  // namespace

CVersionsDlg::CVersionsDlg(const CDataArray& source, QWidget* parent)
    : ui::TemplateDialog(Program::Kyp, IDD_VERSIONS, parent), project(source) {}

QListWidget* CVersionsDlg::List() const { return Controls().ItemAs<QListWidget>(kList); }

int CVersionsDlg::Selected() const { return List() ? List()->currentRow() : -1; }

void CVersionsDlg::Select(int i) {
  if (edit_) edit_->Select(i);
}

void CVersionsDlg::OnInitDialog() {
  if (QListWidget* list = List()) {
    edit_ = new ui::EditList(list);
    edit_->onAdd = [this](int i, const std::string& text) { OnAdd(i, text); };
    edit_->onRename = [this](int i, const std::string& text) { OnRename(i, text); };
    edit_->canRemove = [this](int i) { return ConfirmDelete(i); };
    edit_->onRemove = [this](int i) { OnRemove(i); };
    edit_->onMovedUp = [this](int i) { OnMovedUp(i); };
    edit_->onMovedDown = [this](int i) { OnMovedDown(i); };
  }
  Fill();
  Select(project.currentVersion);
}

void CVersionsDlg::Fill() {
  if (!edit_) return;
  std::vector<std::string> names;
  for (const CData& v : project.versions) names.push_back(v.name);
  edit_->Fill(names);
}

// An empty name refills the list, which drops the blank entry. A new version starts as a copy of
// the current version's data under the new name, or as a default CData when currentVersion is out
// of range, and is appended at the end.
bool CVersionsDlg::OnAdd(int i, const std::string& text) {
  if (text.empty()) {
    Fill();
    return false;
  }
  if (project.versions.size() >= CDataArray::kMaxVersions) {
    Fill();
    ui::Prompts().MessageBox(this, ResString(IDS_TOO_MANY_VERSIONS), mb::OK | mb::ICONWARNING);
    return false;
  }
  int cur = project.currentVersion;
  CData copy = (cur >= 0 && size_t(cur) < project.versions.size()) ? project.versions[cur] : CData();
  copy.name = text;
  project.versions.push_back(std::move(copy));
  Fill();
  Select(i);
  return true;
}

// Names are trimmed. A name that trims to nothing removes the entry, which OnRemove refuses
// (refilling the list) when it is the only version.
void CVersionsDlg::OnRename(int i, const std::string& text) {
  if (i < 0 || size_t(i) >= project.versions.size()) return;
  std::string name = Trim(text);
  if (name.empty()) {
    OnRemove(i);
    return;
  }
  project.versions[i].name = name;
  Fill();
  Select(i);
}

bool CVersionsDlg::ConfirmDelete(int i) {
  // Fewer than two versions or a negative index is refused without asking, so the last remaining
  // version cannot be deleted.
  if (project.versions.size() < 2 || i < 0) return false;
  return ui::Prompts().MessageBox(this, ResString(IDS_DELETE_VERSION), mb::YESNO | mb::ICONQUESTION) == IDYES;
}

void CVersionsDlg::OnRemove(int i) {
  const int count = int(project.versions.size());
  if (count <= 1 || i < 0 || i >= count) {
    Fill();
    return;
  }
  // Deleting the last row makes the new last version current. Otherwise the current version
  // stays the one the user had; when it is the one deleted, the version that takes its place.
  int& cur = project.currentVersion;
  const int left = count - 1;
  // With 3 versions, current 2 and row 1 deleted, cur > i gives 1, which after the erase is the
  // old version 2. With current 1 and row 1 deleted, cur stays 1, which is now the old version 2.
  if (i == left) cur = left - 1;
  else if (cur > i) --cur;
  project.versions.erase(project.versions.begin() + i);
  if (cur >= left) cur = left - 1;
  if (cur < 0) cur = 0;
  Fill();
  // The selection stays on the same row, or moves to the new last row.
  Select(std::min(i, left - 1));
}

void CVersionsDlg::OnMovedUp(int i) {
  // The edit list has already moved the entry from i + 1 to i; the project is given the entry's
  // former index so it makes the same move.
  project.MoveVersionUp(i + 1);
  Fill();
  Select(i);
}

void CVersionsDlg::OnMovedDown(int i) {
  project.MoveVersionDown(i - 1);
  Fill();
  Select(i);
}

void CVersionsDlg::OnCommand(int id, ui::Notify code) {
  // Only button clicks act. Up needs a row above the selection and Down a row below it; otherwise
  // the click does nothing.
  if (code != ui::Notify::Clicked) return;
  const int row = Selected();
  switch (id) {
    case kNew:
      if (edit_) edit_->NewEntry();
      break;
    case kDelete:
      if (edit_) edit_->DeleteEntry(row);
      break;
    case kUp:
      if (edit_ && row >= 1 && row < int(project.versions.size())) edit_->MoveUp(row);
      break;
    case kDown:
      if (edit_ && row >= 0 && row + 1 < int(project.versions.size())) edit_->MoveDown(row);
      break;
  }
}

bool EditVersions(CDataArray& target, QWidget* parent, const std::function<int(CVersionsDlg&)>& run) {
  CVersionsDlg dlg(target, parent);
  // `run` stands in for the modal loop; any result but Accepted leaves `target` untouched.
  if ((run ? run(dlg) : RunModal(dlg)) != QDialog::Accepted) return false;
  target = dlg.project;
  return true;
}

}  // namespace kyp
