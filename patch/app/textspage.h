// The Wizard texts page: the texts of the patch wizard, one group at a time, edited in place in a
// list (the long information text in its own dialog), the product title that replaces "#title",
// and a test run of the group's wizard page.
#pragma once

#include <QPoint>
#include <optional>
#include <string>
#include <vector>

#include "patch/app/sheet.h"
#include "platform/ui/dialogmanager.h"
#include "resources/fennick/resource.h"

class QTreeWidget;

namespace kyp::fennick {

// The editor of a multi-line text. Its text holds line feeds only.
class CEditTextDlg : public ui::TemplateDialog {
  Q_OBJECT
 public:
  static constexpr uint32_t IDD = IDD_EDIT_TEXT;
  explicit CEditTextDlg(const std::string& text, QWidget* parent = nullptr);

  const std::string& GetText() const { return text_; }
  void OnInitDialog() override;
  void OnOK() override;

 private:
  std::string text_;
};

// Groups 0 to 5 belong to a wizard page that the preview shows.
bool GroupHasPage(int group);
// The information text (group 1, line 1) is edited in the dialog, not in place.
bool IsDialogText(int group, int line);

class CWizardPagesPage : public CPatchPage {
  Q_OBJECT
 public:
  static constexpr uint32_t IDD = IDD_TEXTS_PAGE;
  explicit CWizardPagesPage(CPatchSheet* sheet);

  bool OnInitPage() override;
  void UpdateFromData() override { FillTextList(); }
  std::vector<ui::LAYOUTITEM>* GetLayoutTable() override { return &table_; }
  void OnCommand(int id, ui::Notify code) override;

  void FillTextList();
  QTreeWidget* TextList();
  // The selected group (combo 1009), 0 when nothing is selected.
  int Group();
  // Edits the first selected line: in place, or in the dialog for the information text.
  void EditSelected();
  // The line in place, or a dialog text in the text editor.
  void EditRow(int row);
  // End of an in-place edit of `row`: the typed text, or nothing when it was cancelled.
  void OnEndLabelEdit(int row, const std::optional<std::string>& text);
  // The selected lines back to their default texts.
  void OnDefault();
  void ContextMenu(QPoint globalPos);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  std::vector<ui::LAYOUTITEM> table_{{IDC_TEXTS_GROUP, ui::kSizeX},
                                     {IDC_TEXTS_PREVIEW, ui::kMoveX},
                                     {IDC_TEXTS_TITLE, ui::kSizeX},
                                     {IDC_TEXTS_LIST, ui::kSizeX | ui::kSizeY},
                                     {IDC_TEXTS_USAGE_FRAME, ui::kMoveY | ui::kSizeX},
                                     {IDC_TEXTS_USAGE, ui::kMoveY | ui::kSizeX}};
  int editGroup_ = -1;  // the group of the line being edited in place
};

}  // namespace kyp::fennick
