// The start-menu and shortcut pages of the file options sheet.
#include <QComboBox>
#include <cstdlib>

#include "installer/app/fileopts.h"
#include "installer/app/filespage.h"
#include "installer/model/project.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"

namespace kyp {

namespace {

// Adds the three window-state texts, whose string ids run on from IDS_FOPT_SHOW_NORMAL; the chosen
// row index is the value StoreShowState stores.
void FillShowStates(ui::ControlMap& controls) {
  if (auto* c = controls.ItemAs<QComboBox>(IDC_FOPT_SHOW))
    for (uint32_t id = IDS_FOPT_SHOW_NORMAL; id < IDS_FOPT_SHOW_NORMAL + 3; ++id) c->addItem(ui::Q(ResString(id)));
}

// A signed number as the edit shows it; text that is not a number reads as 0.
int32_t ReadIndex(const std::string& text) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // strtol reads a leading number and stops at the first other character, so "12px" gives 12 and
  // "-3" gives -3; text with no leading number gives 0.
  return end == text.c_str() ? 0 : int32_t(v);
}

// One field of a single selected file.
template <typename T>
bool StoreIfDifferent(T& field, const T& value) {
  // Returns whether the field changed, so callers redraw and mark the document modified only on a
  // real change.
  if (field == value) return false;
  field = value;
  return true;
}

// The window state kept in `shift` of flags2, for every selected file whose state differs.
void StoreShowState(CFilesPage& files, int index, int shift) {
  // An index of -1 means the combo has no selection, and every file is left as it is.
  if (index < 0) return;
  bool changed = false;
  for (CFileItem* item : files.SelectedItems()) {
    const uint32_t state = (item->flags2 >> shift) & 3;
    if (state == uint32_t(index)) continue;
    // Clears the two bits at shift and puts the index there; e.g. flags2 0b0101, shift 2 and index
    // 2 give 0b1001.
    item->flags2 = (item->flags2 & ~(3u << shift)) | (uint32_t(index) << shift);
    changed = true;
  }
  // The document is marked modified once, and only if some file changed.
  if (changed) files.MarkModified();
}

}  // namespace

void BrowseIconFile(COptPage& page, int target) {
  CFilesPage* files = page.Files();
  CData* d = page.Data();
  // The icon belongs to one selected file; without it there is nothing to browse for.
  if (!files || !d || !files->SingleSelected()) return;
  ui::FileDialogOptions o;
  o.filter = ResString(IDS_FOPT_ICON_FILTER);
  o.defaultExtension = "ico";
  o.mustExist = true;
  // The first source folder is the base for relative icon names and the starting folder of the
  // dialog.
  const std::string first = d->sourceFolders.empty() ? std::string() : hostpath::WithSlash(d->sourceFolders[0]);
  std::string current = page.Controls().GetText(target);
  // An empty field starts browsing in the first source folder with an *.ico pattern.
  if (current.empty()) {
    o.initialFolder = first;
    o.initialName = "*.ico";
  } else {
    std::replace(current.begin(), current.end(), '\\', '/');
    // After backslashes become slashes, a name starting with '/' is used as it is and any other is
    // resolved against the first source folder; e.g. "icons\app.ico" opens in first + "icons" with
    // app.ico preselected.
    const std::string full = current.front() == '/' ? current : first + current;
    o.initialFolder = hostpath::Folder(full);
    o.initialName = hostpath::FileName(full);
  }
  std::string chosen;
  if (!ui::Prompts().OpenFile(&page, o, chosen)) return;
  // A file outside the source folders gets no name, so the user is warned and the field is
  // emptied.
  std::optional<std::string> name = NameInSourceFolders(d->sourceFolders, chosen);
  if (!name) ui::Prompts().MessageBox(&page, ResString(IDS_FOPT_NOT_IN_SOURCES), mb::OK | mb::ICONWARNING);
  page.Controls().SetText(target, name.value_or(std::string()));
}

// ---- Start menu -------------------------------------------------------------------------------

void CFileOptIcon::OnInitPage() {
  FillShowStates(Controls());
  // The variables button inserts start-menu variables into the folder edit.
  vars_.Add(IDC_FOPT_VARS, IDC_FOPT_ICON_FOLDER, kPopupStartMenu);
}

void CFileOptIcon::UpdateFromData() {
  CFilesPage* files = Files();
  if (!files || !Data()) return;
  uint32_t common = 0, mask = 0;
  files->GetSelectedFlags(common, mask);
  ShowBit(IDC_FOPT_ALL_USERS, fileflag::kStartMenuAllUsers, common, mask);
  const std::vector<CFileItem*> items = files->SelectedItems();
  const bool single = items.size() == 1;
  // guard_ drops the Changed notices the SetText calls below raise, so OnCommand does not store
  // them back.
  guard_ = true;
  std::string folder, name, args, index, icon;
  int state = -1;
  if (!items.empty()) {
    const CFileItem& first = *items[0];
    folder = first.startMenuFolder;
    // The window state stays -1, selecting no row, if any selected file's state differs from the
    // first file's.
    state = int(first.flags2 & fileflag2::kStartMenuShowMask);
    for (const CFileItem* item : items) {
      // The folder shows only when all selected files share it, compared without regard to case;
      // otherwise the edit is left empty.
      if (!EqualsNoCase(item->startMenuFolder, first.startMenuFolder)) folder.clear();
      if (int(item->flags2 & fileflag2::kStartMenuShowMask) != state) state = -1;
    }
    // Name, arguments, icon index and icon file belong to one file; with several selected they
    // stay empty and are disabled below.
    if (single) {
      name = first.startMenuName;
      args = first.startMenuArgs;
      index = std::to_string(first.iconIndex);
      icon = first.iconFile;
    }
  }
  Controls().SetText(IDC_FOPT_ICON_FOLDER, folder);
  Controls().SetText(IDC_FOPT_ICON_NAME, name);
  Controls().SetText(IDC_FOPT_ICON_ARGS, args);
  Controls().SetText(IDC_FOPT_ICON_INDEX, index);
  Controls().SetText(IDC_FOPT_ICON_FILE, icon);
  SetSelection(IDC_FOPT_SHOW, state);
  for (int id : {IDC_FOPT_ICON_NAME, IDC_FOPT_ICON_ARGS, IDC_FOPT_ICON_INDEX, IDC_FOPT_ICON_FILE, IDC_FOPT_BROWSE})
    Controls().Enable(id, single);
  for (int id : {IDC_FOPT_ICON_FOLDER, IDC_FOPT_VARS, IDC_FOPT_SHOW}) Controls().Enable(id, !items.empty());
  guard_ = false;
}

void CFileOptIcon::OnCommand(int id, ui::Notify code) {
  CFilesPage* files = Files();
  if (!files || !Data()) return;
  if (code == ui::Notify::Changed) {
    if (guard_) return;
    const std::string text = Controls().GetText(id);
    CFileItem* single = files->SingleSelected();
    switch (id) {
      case IDC_FOPT_ICON_FOLDER:
      case IDC_FOPT_ICON_FILE:
        // Folder and icon file edits are written to every selected file, and each file that
        // changed is redrawn.
        for (CFileItem* item : files->SelectedItems()) {
          std::string& field = id == IDC_FOPT_ICON_FOLDER ? item->startMenuFolder : item->iconFile;
          if (StoreIfDifferent(field, text)) {
            Redraw(item);
            MarkModified();
          }
        }
        break;
      case IDC_FOPT_ICON_NAME:
      case IDC_FOPT_ICON_ARGS:
        // Name and arguments are stored only when exactly one file is selected.
        if (single &&
            StoreIfDifferent(id == IDC_FOPT_ICON_NAME ? single->startMenuName : single->startMenuArgs, text)) {
          Redraw(single);
          MarkModified();
        }
        break;
      case IDC_FOPT_ICON_INDEX:
        // The index edit is parsed with ReadIndex, so non-numeric text stores 0.
        if (single && StoreIfDifferent(single->iconIndex, ReadIndex(text))) {
          Redraw(single);
          MarkModified();
        }
        break;
      default: break;
    }
    return;
  }
  if (id == IDC_FOPT_SHOW && code == ui::Notify::SelChange) {
    // The start-menu window state lives in the lowest two bits of flags2, hence shift 0.
    StoreShowState(*files, Selection(IDC_FOPT_SHOW), 0);
  } else if (code == ui::Notify::Clicked) {
    if (id == IDC_FOPT_ALL_USERS) {
      const bool on = Checked(id);
      files->SetSelectedFlags(on ? fileflag::kStartMenuAllUsers : 0, on ? 0 : fileflag::kStartMenuAllUsers);
    } else if (id == IDC_FOPT_VARS) {
      vars_.OnButton(this, Controls(), id);
    } else if (id == IDC_FOPT_BROWSE) {
      BrowseIconFile(*this, IDC_FOPT_ICON_FILE);
    }
  }
}

// ---- Shortcut ---------------------------------------------------------------------------------

void CFileOptShortCut::OnInitPage() { FillShowStates(Controls()); }

void CFileOptShortCut::UpdateFromData() {
  CFilesPage* files = Files();
  if (!files || !Data()) return;
  uint32_t common = 0, mask = 0;
  files->GetSelectedFlags(common, mask);
  ShowBit(IDC_FOPT_ALL_USERS, fileflag::kShortcutAllUsers, common, mask);
  const std::vector<CFileItem*> items = files->SelectedItems();
  const bool single = items.size() == 1;
  guard_ = true;
  std::string name, args, icon;
  int state = -1;
  if (!items.empty()) {
    // The shortcut state is read with the same shift of 2 that StoreShowState writes it with, so a
    // row index round-trips unchanged.
    state = int((items[0]->flags2 & fileflag2::kShortcutShowMask) >> 2);
    for (const CFileItem* item : items)
      if (int((item->flags2 & fileflag2::kShortcutShowMask) >> 2) != state) state = -1;
    if (single) {
      name = items[0]->shortcutName;
      args = items[0]->shortcutArgs;
      icon = items[0]->shortcutIconFile;
    }
  }
  Controls().SetText(IDC_FOPT_SC_NAME, name);
  Controls().SetText(IDC_FOPT_SC_ARGS, args);
  Controls().SetText(IDC_FOPT_SC_ICON_FILE, icon);
  SetSelection(IDC_FOPT_SHOW, state);
  for (int id : {IDC_FOPT_SC_NAME, IDC_FOPT_SC_ARGS, IDC_FOPT_SC_ICON_FILE, IDC_FOPT_BROWSE})
    Controls().Enable(id, single);
  Controls().Enable(IDC_FOPT_SHOW, !items.empty());
  guard_ = false;
}

void CFileOptShortCut::OnCommand(int id, ui::Notify code) {
  CFilesPage* files = Files();
  if (!files || !Data()) return;
  if (code == ui::Notify::Changed) {
    CFileItem* single = files->SingleSelected();
    // Shortcut edits apply only to a single selected file, matching the controls that
    // UpdateFromData enables.
    if (guard_ || !single) return;
    std::string* field = id == IDC_FOPT_SC_NAME        ? &single->shortcutName
                         : id == IDC_FOPT_SC_ARGS      ? &single->shortcutArgs
                         : id == IDC_FOPT_SC_ICON_FILE ? &single->shortcutIconFile
                                                       : nullptr;
    if (field && StoreIfDifferent(*field, Controls().GetText(id))) {
      Redraw(single);
      MarkModified();
    }
    return;
  }
  if (id == IDC_FOPT_SHOW && code == ui::Notify::SelChange) {
    StoreShowState(*files, Selection(IDC_FOPT_SHOW), 2);
  } else if (code == ui::Notify::Clicked) {
    if (id == IDC_FOPT_ALL_USERS) {
      const bool on = Checked(id);
      files->SetSelectedFlags(on ? fileflag::kShortcutAllUsers : 0, on ? 0 : fileflag::kShortcutAllUsers);
    } else if (id == IDC_FOPT_BROWSE) {
      BrowseIconFile(*this, IDC_FOPT_SC_ICON_FILE);
    }
  }
}

}  // namespace kyp
