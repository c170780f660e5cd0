// Small modal dialogs: a source folder that was not found, the files added and removed since the
// last edit, and the editor for long texts.
#pragma once

#include <string>
#include <vector>

#include "common/ui/dlglayout.h"
#include "platform/host.h"
#include "platform/ui/dialogmanager.h"
#include "resources/kyp/resource.h"

namespace kyp {

class CDirNotFoundDlg : public ui::TemplateDialog {
  Q_OBJECT
 public:
  explicit CDirNotFoundDlg(const std::string& folder, QWidget* parent = nullptr);

  std::string folder;  // after validation: the last non-empty text, with a trailing '/'
  int okState = -1;    // -1 before the first validation, then the enabled state given to OK

  void OnInitDialog() override;
  void OnCommand(int id, ui::Notify code) override;
  // Enables OK exactly when `text` names an existing folder.
  void Validate(const std::string& text);
};

class CFileChangesDlg : public ui::TemplateDialog {
  Q_OBJECT
 public:
  CFileChangesDlg(std::vector<std::string> added, std::vector<std::string> removed, QWidget* parent = nullptr);

  std::vector<std::string> added, removed;
  // The note above the lists, a line each: folders that were not read, each with its reason,
  // then names a Windows machine cannot take (NameFindingLine).
  std::vector<std::string> notRead;
  std::vector<std::string> badNames;

  void OnInitDialog() override;

  // The note's text: one line for each entry.
  static std::string NoteText(const std::vector<std::string>& lines);
  // The note grows to this many lines of text; a longer one scrolls.
  static constexpr int kMaxNoteLines = 12;

 private:
  void ShowNote();
};

class CEditTextDlg : public ui::TemplateDialog {
  Q_OBJECT
 public:
  explicit CEditTextDlg(const std::string& text, QWidget* parent = nullptr);

  std::string text;
  bool initialised = false;

  void OnInitDialog() override;
  void OnOK() override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  // The text grows with the dialog; OK, Cancel and Help keep to the right edge.
  std::vector<ui::LAYOUTITEM> table_{
      {IDC_ET_TEXT, ui::kSizeX | ui::kSizeY}, {IDOK, ui::kMoveX}, {IDCANCEL, ui::kMoveX}, {ID_HELP, ui::kMoveX}};
  ui::CDlgLayout layout_;
};

}  // namespace kyp
