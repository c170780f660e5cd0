#include "patch/app/textspage.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "common/ui/textlist.h"
#include "patch/app/document.h"
#include "patch/app/view.h"
#include "patch/engine/patchbuilder.h"
#include "patch/engine/patchdata.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/menus.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"

namespace kyp::fennick {

namespace {
constexpr size_t kTextsMenu = 4;  // popup "文字" of the context menus

// The same resource string is used both for showing a line and for storing one, so ShownText and
// StoredText agree.
std::string Placeholder() { return ResString(IDS_EMPTY_LINE); }
}  // namespace

// ---- the text edit dialog ----

CEditTextDlg::CEditTextDlg(const std::string& text, QWidget* parent)
    : ui::TemplateDialog(Program::Fennick, IDD, parent), text_(text) {}

void CEditTextDlg::OnInitDialog() { Controls().SetText(IDC_ET_TEXT, text_); }

void CEditTextDlg::OnOK() {
  // The text is passed through LineFeedsOnly before it is kept.
  text_ = LineFeedsOnly(Controls().GetText(IDC_ET_TEXT));
  accept();
}

// ---- the page ----

bool GroupHasPage(int group) { return group >= 0 && group <= 5; }

bool IsDialogText(int group, int line) { return group == CPatchData::kInformation && line == 1; }

CWizardPagesPage::CWizardPagesPage(CPatchSheet* sheet) : CPatchPage(sheet, IDD) {
  // Activation keeps the page as it is; the view's refreshes refill it.
  sharedActivation_ = false;
}

QTreeWidget* CWizardPagesPage::TextList() { return Controls().ItemAs<QTreeWidget>(IDC_TEXTS_LIST); }

int CWizardPagesPage::Group() {
  auto* combo = Controls().ItemAs<QComboBox>(IDC_TEXTS_GROUP);
  // Falls back to group 0 when the combo is missing or has no selection, so the result is never
  // negative.
  return combo && combo->currentIndex() >= 0 ? combo->currentIndex() : 0;
}

bool CWizardPagesPage::OnInitPage() {
  if (auto* combo = Controls().ItemAs<QComboBox>(IDC_TEXTS_GROUP)) {
    combo->clear();
    // The group names come from consecutive string resources starting at IDS_TEXT_GROUP_FIRST, one
    // per group.
    for (int g = 0; g < CPatchData::kGroupCount; ++g) combo->addItem(ui::Q(ResString(IDS_TEXT_GROUP_FIRST + g)));
    combo->setCurrentIndex(0);
  }
  Controls().Enable(IDC_TEXTS_PREVIEW, true);
  if (QTreeWidget* list = TextList()) {
    // The callbacks are, in order: the end of an in-place edit, its start (which records the group
    // being edited), and a pair that decides and runs the dialog edit for a row.
    ui::SetUpWizardTextList(
        list, this, [this](int row, std::optional<std::string> text) { OnEndLabelEdit(row, text); },
        [this](int) { editGroup_ = Group(); },
        {[this](int row) { return IsDialogText(Group(), row); }, [this](int row) { EditRow(row); }});
  }
  UpdateFromData();
  return true;
}

void CWizardPagesPage::FillTextList() {
  CPatchData* data = owner_->GetData();
  QTreeWidget* list = TextList();
  if (!data || !list) return;
  Controls().SetText(IDC_TEXTS_TITLE, data->productTitle);
  const int group = Group();
  // Preview is enabled only for groups 0 to 5.
  Controls().Enable(IDC_TEXTS_PREVIEW, GroupHasPage(group));
  static const std::vector<std::string> kNone;
  // A group beyond the stored texts shows as an empty list instead of reading out of range.
  ui::FillTextRows(list, size_t(group) < data->texts.size() ? data->texts[size_t(group)] : kNone, Placeholder());
}

void CWizardPagesPage::OnCommand(int id, ui::Notify code) {
  CPatchData* data = owner_->GetData();
  QTreeWidget* list = TextList();
  if (!data || !list) return;
  const int group = Group();
  if (id == IDC_TEXTS_GROUP && code == ui::Notify::SelChange) {
    FillTextList();
    // The usage text belonged to the previous group's selection, so it is cleared.
    Controls().SetText(IDC_TEXTS_USAGE, "");
  } else if (id == IDC_TEXTS_LIST && code == ui::Notify::SelChange) {
    const std::vector<int> rows = ui::SelectedRowIndexes(list);
    std::string usage;
    // Only the first selected row's description is shown. No selection, or a missing description,
    // leaves the box empty.
    if (!rows.empty() && size_t(group) < data->descriptions.size() &&
        size_t(rows.front()) < data->descriptions[size_t(group)].size())
      usage = data->descriptions[size_t(group)][size_t(rows.front())];
    Controls().SetText(IDC_TEXTS_USAGE, usage);
  } else if (id == ID_TEXTS_EDIT && code == ui::Notify::Clicked) {
    EditSelected();
  } else if (id == ID_TEXTS_DEFAULT && code == ui::Notify::Clicked) {
    OnDefault();
  } else if (id == IDC_TEXTS_TITLE && code == ui::Notify::KillFocus) {
    const std::string title = Controls().GetText(IDC_TEXTS_TITLE);
    // Compared exactly, so a change of case alone is stored.
    if (title == data->productTitle) return;
    data->productTitle = title;
    MarkModified();
  } else if (id == IDC_TEXTS_PREVIEW && code == ui::Notify::Clicked) {
    CFennickView* view = owner_->GetDoc() ? owner_->GetDoc()->FirstView() : nullptr;
    if (!view || !GroupHasPage(group)) return;
    CPatchBuilder builder;
    builder.TestWizard(*data, view->testFile, group);
  }
}

void CWizardPagesPage::EditSelected() {
  if (!TextList()) return;
  const std::vector<int> rows = ui::SelectedRowIndexes(TextList());
  if (!rows.empty()) EditRow(rows.front());
}

void CWizardPagesPage::EditRow(int row) {
  CPatchData* data = owner_->GetData();
  QTreeWidget* list = TextList();
  // A row outside the list, for example one from before a refill, is ignored.
  if (!data || !list || row < 0 || row >= list->topLevelItemCount()) return;
  const int group = Group();
  if (!IsDialogText(group, row)) {
    ui::StartLabelEdit(list, row);
    return;
  }
  if (size_t(group) >= data->texts.size() || size_t(row) >= data->texts[size_t(group)].size()) return;
  CEditTextDlg dlg(data->texts[size_t(group)][size_t(row)], this);
  if (RunModal(dlg) != QDialog::Accepted) return;
  data->texts[size_t(group)][size_t(row)] = dlg.GetText();
  // Only this row is updated; the list is not refilled.
  list->topLevelItem(row)->setText(0, ui::Q(ShownText(dlg.GetText(), Placeholder())));
  MarkModified();
}

void CWizardPagesPage::OnEndLabelEdit(int row, const std::optional<std::string>& text) {
  CPatchData* data = owner_->GetData();
  QTreeWidget* list = TextList();
  // The lines of the group whose line was opened, even when another group is selected by now.
  const int group = editGroup_ >= 0 ? editGroup_ : Group();
  const bool shown = group == Group();
  // Reset before any return, so the next edit records its own group.
  editGroup_ = -1;
  // A null text is a cancelled edit. The row is checked against the list only when its group is
  // shown, but it is always checked against the stored lines.
  if (!data || !list || !text || row < 0 || (shown && row >= list->topLevelItemCount()) ||
      size_t(group) >= data->texts.size() || size_t(row) >= data->texts[size_t(group)].size())
    return;
  const std::string stored = StoredText(*text, Placeholder());
  if (shown) list->topLevelItem(row)->setText(0, ui::Q(ShownText(stored, Placeholder())));
  data->texts[size_t(group)][size_t(row)] = stored;
  MarkModified();
}

void CWizardPagesPage::OnDefault() {
  CPatchData* data = owner_->GetData();
  QTreeWidget* list = TextList();
  if (!data || !list) return;
  const std::vector<int> rows = ui::SelectedRowIndexes(list);
  if (rows.empty()) return;
  const int group = Group();
  // A fresh CPatchData holds the default texts, and a row past the defaults becomes empty.
  const CPatchData defaults;
  for (int r : rows) {
    if (size_t(group) >= data->texts.size() || size_t(r) >= data->texts[size_t(group)].size()) continue;
    const std::string text =
        size_t(r) < defaults.texts[size_t(group)].size() ? defaults.texts[size_t(group)][size_t(r)] : std::string();
    data->texts[size_t(group)][size_t(r)] = text;
    list->topLevelItem(r)->setText(0, ui::Q(ShownText(text, Placeholder())));
  }
  // The document is marked even when every selected row was skipped.
  MarkModified();
}

void CWizardPagesPage::ContextMenu(QPoint globalPos) {
  QTreeWidget* list = TextList();
  if (!owner_->GetData() || !list) return;
  std::vector<ui::PopupItem> items = ui::LoadPopupItems(Program::Fennick, IDR_CONTEXT_MENUS, kTextsMenu);
  // With nothing selected, every item with a command is disabled; items with command 0 are left as
  // they are.
  if (ui::SelectedRowIndexes(list).empty())
    for (ui::PopupItem& item : items)
      if (item.command) item.enabled = false;
  // The chosen command is sent as a click, so it reaches the Edit or Default branch of OnCommand.
  if (const int command = ui::Prompts().PopupMenu(this, items, globalPos)) OnCommand(command, ui::Notify::Clicked);
}

bool CWizardPagesPage::eventFilter(QObject* watched, QEvent* e) {
  QTreeWidget* list = TextList();
  // Only context-menu events on the list's viewport open this menu, and returning true stops the
  // event from going further.
  if (list && watched == list->viewport() && e->type() == QEvent::ContextMenu) {
    ContextMenu(static_cast<QContextMenuEvent*>(e)->globalPos());
    return true;
  }
  return CPatchPage::eventFilter(watched, e);
}

}  // namespace kyp::fennick
