// The versions dialog: adds, renames, deletes and reorders the versions of a copy of the project;
// the caller copies the project back on OK.
#pragma once

#include <functional>
#include <string>

#include "installer/model/project.h"
#include "platform/ui/dialogmanager.h"
#include "platform/ui/editlist.h"
#include "resources/kyp/resource.h"

class QListWidget;

namespace kyp {

class CVersionsDlg : public ui::TemplateDialog {
  Q_OBJECT
 public:
  // Control ids of dialog 193.
  static constexpr int kList = IDC_VER_LIST, kNew = IDC_VER_NEW, kDelete = IDC_VER_DELETE, kUp = IDC_VER_UP,
                       kDown = IDC_VER_DOWN;

  CVersionsDlg(const CDataArray& project, QWidget* parent = nullptr);

  CDataArray project;

  void OnInitDialog() override;
  void OnCommand(int id, ui::Notify code) override;
  // The list refilled from the project's versions.
  void Fill();

  // Hooks of the edit list, each after the list changed (entry index i):
  // a new entry typed at i; false when it was refused (16 versions) or left empty.
  bool OnAdd(int i, const std::string& text);
  // Entry i edited to `text`.
  void OnRename(int i, const std::string& text);
  // Whether entry i may be deleted (asks the user).
  bool ConfirmDelete(int i);
  // Entry i removed.
  void OnRemove(int i);
  // Entry i + 1 moved to i / entry i - 1 moved to i.
  void OnMovedUp(int i);
  void OnMovedDown(int i);

  QListWidget* List() const;
  // The edit list over the template's list (keys Insert, Delete, Alt+Up, Alt+Down).
  ui::EditList* Edit() const { return edit_; }
  int Selected() const;

 private:
  void Select(int i);
  ui::EditList* edit_ = nullptr;
};

// Runs the dialog on a copy of `project`; on OK the project is replaced by the dialog's and true is
// returned. `run` replaces the modal loop in tests (returns the dialog's result code).
bool EditVersions(CDataArray& project, QWidget* parent = nullptr, const std::function<int(CVersionsDlg&)>& run = {});

}  // namespace kyp
