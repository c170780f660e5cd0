/*
 * Backs the wizard texts page: a page list of kinds, the first of which can be reordered, a text
 * list showing the selected kind's text group of the current version, and the Hide, Titles,
 * product title, designer and preview controls. The free functions hold the rules (row kinds,
 * allowed moves, enables, the texts menu and its language texts), so the page methods only read
 * widgets and write CData. Selecting or moving a page runs SyncPageRows and then UpdateFromData,
 * which refills the text list for the kind stored in the selected row's kKindRole data. In-place
 * edits come back through OnEndLabelEdit, which uses the kind remembered when the edit began.
 */
#include "installer/app/textspage.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

#include "common/fileutil.h"
#include "common/ui/templtitles.h"
#include "common/ui/textlist.h"
#include "installer/app/buildengine.h"
#include "installer/app/document.h"
#include "installer/app/smalldlgs.h"
#include "installer/designer/pageoptdlg.h"
#include "installer/model/project.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/docview.h"
#include "platform/ui/modal.h"

namespace kyp {

namespace {
// Item data role that holds each page-list row's kind number, so rows are identified by kind
// rather than by caption or position.
constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kDefaultKinds[kPageListRows] = {0, 1, 10, 2, 3, 4, 5, 6, 7, 8};

uint32_t KindNameId(int kind) {
  switch (kind) {
    case 0: return IDS_TEXTS_PAGE_WELCOME;
    case 1: return IDS_TEXTS_PAGE_INFORMATION;
    case 2: return IDS_TEXTS_PAGE_LICENCE;
    case 3: return IDS_TEXTS_PAGE_DIRECTORY;
    case 4: return IDS_TEXTS_PAGE_CONFIRM;
    case 5: return IDS_TEXTS_PAGE_PROGRESS;
    case 6: return IDS_TEXTS_PAGE_END;
    case 7: return IDS_TEXTS_PAGE_MISC;
    case 8: return IDS_TEXTS_PAGE_BUTTONS;
    case 10: return IDS_TEXTS_PAGE_VERSIONS;
    default: return 0;
  }
}

bool IsMovableKind(int kind) { return kind == 0 || kind == 1 || kind == 2 || kind == 10; }

std::string Placeholder() { return ResString(IDS_EMPTY_TEXT); }
}  // namespace

// Example: order {1, 0} gives {1, 0, 10, 2, 3, ...}. Entries past the tenth are ignored, so the
// result always has kPageListRows entries.
std::vector<int> PageListKinds(const std::vector<uint8_t>& order) {
  std::vector<int> kinds(kDefaultKinds, kDefaultKinds + kPageListRows);
  for (size_t i = 0; i < kinds.size() && i < order.size(); ++i) kinds[i] = order[i];
  return kinds;
}

std::string PageKindName(int kind) {
  const uint32_t id = KindNameId(kind);
  return id ? ResString(id) : std::to_string(kind);
}

// Up needs a row above it, and the row itself must lie inside the stored order. Down is limited to
// positions 0 to 2 and needs the next entry to be stored. With a four-entry order, position 3 can
// move up (swapping entries 2 and 3) but not down, while position 2 can move down.
bool CanMovePage(const std::vector<uint8_t>& order, int position, int kind, bool up) {
  if (!IsMovableKind(kind) || position < 0) return false;
  if (up) return position > 0 && size_t(position) < order.size();
  return position < 3 && size_t(position) + 1 < order.size();
}

bool IsHideableKind(int kind) { return kind == 0 || kind == 1 || (kind >= 3 && kind <= 6); }

// No selection and kinds 7 to 9 enable neither control. Hideable kinds keep Hide on and lose
// Preview while hidden. Every other kind, including any above 10, gets Preview only.
PageKindEnables EnablesForKind(int kind, bool hidden) {
  if (kind < 0 || (kind >= 7 && kind <= 9)) return {};
  if (IsHideableKind(kind)) return {true, !hidden};
  return {false, true};  // 2 and 10 on
}

bool IsLongText(int kind, int row) { return (kind == 1 && row == 2) || (kind == 2 && row == 3); }

std::vector<std::string> TemplateLanguages() { return TemplateLanguages(ResString(IDS_DEFAULT_LANGUAGE)); }

// Each top-level item with children gets a separator and then the language commands. The loop
// stops when the command id range runs out, even if more languages exist. Without a selected row,
// every item and child that has a command is disabled.
std::vector<ui::PopupItem> TextsMenu(const std::vector<std::string>& languages, bool rowSelected) {
  std::vector<ui::PopupItem> items = PagePopup(3);
  for (ui::PopupItem& item : items) {
    if (item.children.empty()) continue;
    if (!languages.empty()) item.children.push_back(ui::PopupItem());
    for (size_t i = 0; i < languages.size() && ID_TEXTS_LANGUAGE_FIRST + int(i) <= ID_TEXTS_LANGUAGE_LAST; ++i) {
      ui::PopupItem language;
      language.command = ID_TEXTS_LANGUAGE_FIRST + int(i);
      language.text = languages[i];
      item.children.push_back(language);
    }
  }
  if (!rowSelected)
    for (ui::PopupItem& item : items) {
      if (item.command) item.enabled = false;
      for (ui::PopupItem& child : item.children)
        if (child.command) child.enabled = false;
    }
  return items;
}

// A language command picks its language by its offset from ID_TEXTS_LANGUAGE_FIRST, so
// ID_TEXTS_LANGUAGE_FIRST + 2 reads languages[2]. Offsets outside the list return nothing without
// reading a file. A read failure is reported to the user and also returns nothing, so callers only
// need to test the optional.
std::optional<CWizTextArray> CommandTexts(int command, const std::vector<std::string>& languages) {
  std::string title;
  if (command != ID_TEXTS_DEFAULT) {
    const int n = command - ID_TEXTS_LANGUAGE_FIRST;
    if (n < 0 || size_t(n) >= languages.size()) return std::nullopt;
    title = languages[size_t(n)];
  }
  try {
    return LanguageTexts(GetTemplatesDir(), title);
  } catch (const std::exception& e) {
    ui::CDocument::ReportException(e, ResString(IDS_CANNOT_READ_FILE));
    return std::nullopt;
  }
}

// The group is grown so the row fits, and changed is set only for rows whose text really differs.
// Every selected row is redrawn, even an unchanged one.
bool ApplySelectedTexts(CData& version, int group, QTreeWidget* list, const CWizTextArray& from) {
  if (!list || group < 0 || size_t(group) >= version.texts.size()) return false;
  std::vector<std::string>& texts = version.texts[size_t(group)];
  bool changed = false;
  for (int r : ui::SelectedRowIndexes(list)) {
    const std::string text = from.Text(group, r);
    if (size_t(r) >= texts.size()) texts.resize(size_t(r) + 1);
    if (texts[size_t(r)] != text) {
      texts[size_t(r)] = text;
      changed = true;
    }
    list->topLevelItem(r)->setText(0, ui::Q(ShownText(text, Placeholder())));
  }
  return changed;
}

// ---- the page list ----

CPageOrderList::CPageOrderList(CWizardPagesPage* page, const std::string& caption, QWidget* parent)
    : ui::EditListBox(caption, kUp | kDown, {{}, {}, ResString(IDS_EDITLIST_UP), ResString(IDS_EDITLIST_DOWN)}, parent),
      page_(page) {
  // The edit list's hooks are replaced so the box can only reorder: New does nothing, rows can't
  // be removed or renamed, and selections and moves are forwarded to the page.
  ui::EditList& e = Edit();
  List()->setEditTriggers(QAbstractItemView::NoEditTriggers);
  e.onNew = [] { return true; };  // nothing is added
  e.canRemove = [](int) { return false; };
  e.onRename = [](int, const std::string&) {};
  e.onSelectionChanged = [page](int) { page->OnPageSelected(); };
  e.onMovedUp = [page](int row) { page->OnPageMoved(row, true); };
  e.onMovedDown = [page](int row) { page->OnPageMoved(row, false); };
}

// ---- the page ----

CWizardPagesPage::CWizardPagesPage(CKSBSheet* sheet) : CBasePage(sheet, IDD) {
  // Activation keeps the page as it is; the sheet's refreshes and its own list refill it.
  sharedActivation_ = false;
}

QTreeWidget* CWizardPagesPage::TextList() { return Controls().ItemAs<QTreeWidget>(IDC_TEXTS_LIST); }

// The page list is built inside the IDC_TEXTS_PAGES label, taking the label's text as its caption
// and its rectangle as its geometry. Clearing the label's text and frame leaves only the list
// visible.
bool CWizardPagesPage::OnInitPage() {
  if (auto* holder = Controls().ItemAs<QLabel>(IDC_TEXTS_PAGES)) {
    const std::string caption = Controls().GetText(IDC_TEXTS_PAGES);
    holder->setText({});
    holder->setFrameShape(QFrame::NoFrame);
    pageList_ = new CPageOrderList(this, caption, holder);
    pageList_->setGeometry(holder->rect());
    pageList_->show();
  }
  // The begin-edit hook stores the selected kind in editKind_, so OnEndLabelEdit writes to the
  // group that was shown when editing started. Long-text rows are routed to EditText and its
  // dialog.
  if (QTreeWidget* list = TextList()) {
    ui::SetUpWizardTextList(
        list, this, [this](int row, std::optional<std::string> text) { OnEndLabelEdit(row, text); },
        [this](int) { editKind_ = GetSelectedPageType(); },
        {[this](int row) { return IsLongText(GetSelectedPageType(), row); }, [this](int row) { EditText(row); }});
  }
  FillPageList();
  SelectPage(0);
  return true;
}

std::vector<int> CWizardPagesPage::RowKinds() const {
  std::vector<int> kinds;
  if (!pageList_) return kinds;
  QListWidget* list = pageList_->List();
  for (int i = 0; i < list->count(); ++i) kinds.push_back(list->item(i)->data(kKindRole).toInt());
  return kinds;
}

// An item that is current but not selected counts as no selection and gives -1.
int CWizardPagesPage::GetSelectedPageType() const {
  if (!pageList_) return -1;
  QListWidgetItem* item = pageList_->List()->currentItem();
  return item && item->isSelected() ? item->data(kKindRole).toInt() : -1;
}

void CWizardPagesPage::SyncPageRows() {
  CDataArray* p = owner_->GetDataArray();
  if (!pageList_ || !p) return;
  const std::vector<int> kinds = PageListKinds(p->pageOrder);
  // When the rows already match, the function returns early, so a refresh with an unchanged order
  // leaves the list and its selection untouched.
  if (kinds == RowKinds()) return;
  ui::EditList& e = pageList_->Edit();
  // The position is remembered only when a row is really selected. After the refill the same
  // position is selected again, even if it now shows another kind.
  const int selected = GetSelectedPageType() >= 0 ? e.Selected() : -1;
  std::vector<std::string> names;
  for (int k : kinds) names.push_back(PageKindName(k));
  e.Fill(names);
  // Fill sets only the captions, so each row's kind is attached afterwards; RowKinds and
  // GetSelectedPageType rely on it.
  for (size_t i = 0; i < kinds.size(); ++i) e.List()->item(int(i))->setData(kKindRole, kinds[i]);
  if (selected >= 0) e.Select(selected);
  UpdateMoveButtons();
}

void CWizardPagesPage::FillPageList() {
  SyncPageRows();
  UpdateFromData();
}

// Calls OnPageSelected itself, so the buttons and the text list follow the new row just as after a
// user's click.
void CWizardPagesPage::SelectPage(int position) {
  if (!pageList_) return;
  pageList_->Edit().Select(position);
  OnPageSelected();
}

void CWizardPagesPage::UpdateMoveButtons() {
  if (!pageList_) return;
  const CDataArray* p = owner_->GetDataArray();
  const int kind = GetSelectedPageType();
  // Without a selected kind the position is -1, and without data the order is empty, so
  // CanMovePage disables both buttons.
  const int position = kind >= 0 ? pageList_->Edit().Selected() : -1;
  const std::vector<uint8_t> none;
  const std::vector<uint8_t>& order = p ? p->pageOrder : none;
  pageList_->ButtonOf(ui::EditListBox::kUp)->setEnabled(CanMovePage(order, position, kind, true));
  pageList_->ButtonOf(ui::EditListBox::kDown)->setEnabled(CanMovePage(order, position, kind, false));
}

void CWizardPagesPage::OnPageSelected() {
  UpdateMoveButtons();
  UpdateFromData();
  Controls().SetText(IDC_TEXTS_USAGE, "");
}

void CWizardPagesPage::OnPageMoved(int position, bool up) {
  CDataArray* p = owner_->GetDataArray();
  if (!p || !pageList_) return;
  // The list has moved the row already; the move counts only where the order allows it.
  const int from = up ? position + 1 : position - 1;
  const std::vector<int> kinds = PageListKinds(p->pageOrder);
  const int kind = from >= 0 && from < int(kinds.size()) ? kinds[size_t(from)] : -1;
  if (!CanMovePage(p->pageOrder, from, kind, up)) {
    // Back as the order has it.
    SyncPageRows();
    // SyncPageRows sees that the rows differ from the order, so it refills them. Selecting from
    // then reselects the original row at its old place.
    pageList_->Edit().Select(from);
    UpdateMoveButtons();
    return;
  }
  // a is the upper of the two swapped entries. Moving up from 2 to 1 and moving down from 1 to 2
  // both give a = 1 and swap entries 1 and 2. CanMovePage has already checked that both indexes
  // lie inside the stored order.
  const size_t a = size_t(up ? position : position - 1);
  std::swap(p->pageOrder[a], p->pageOrder[a + 1]);
  FillPageList();
  MarkModified();
  SelectPage(position);
}

void CWizardPagesPage::FillTextList() {
  CData* v = owner_->GetCurrentData();
  QTreeWidget* list = TextList();
  if (!v || !list) return;
  // refilling_ is raised while the title is set, so OnCommand ignores the IDC_TEXTS_TITLE change
  // notification this raises instead of marking the document modified.
  ++refilling_;
  Controls().SetText(IDC_TEXTS_TITLE, v->productTitle);
  --refilling_;
  const int k = GetSelectedPageType();
  static const std::vector<std::string> kNone;
  // When no kind is selected, or the kind lies beyond the version's groups, an empty list is
  // shown.
  if (k < 0) {
    ui::FillTextRows(list, kNone, Placeholder());
    return;
  }
  ui::FillTextRows(list, size_t(k) < v->texts.size() ? v->texts[size_t(k)] : kNone, Placeholder());
}

void CWizardPagesPage::UpdateFromData() {
  SyncPageRows();
  FillTextList();
  CData* v = owner_->GetCurrentData();
  const int k = GetSelectedPageType();
  ui::ControlMap& c = Controls();
  bool hidden = false;
  if (v && k >= 0) {
    // Each hideable kind has bit 1 << kind in pageHideMask; for example, kind 3 uses bit 8. The
    // titles flag lives in the same mask.
    hidden = IsHideableKind(k) && (v->pageHideMask & (1u << k));
    c.SetCheck(IDC_TEXTS_HIDE, hidden ? 1 : 0);
    c.SetCheck(IDC_TEXTS_TITLES, (v->pageHideMask & pagekind::kShowTitles) ? 1 : 0);
  }
  // Without data both controls are disabled. The checkboxes keep their last state while nothing is
  // selected.
  const PageKindEnables e = v ? EnablesForKind(k, hidden) : PageKindEnables{};
  c.Enable(IDC_TEXTS_HIDE, e.hide);
  c.Enable(IDC_TEXTS_PREVIEW, e.preview);
}

void CWizardPagesPage::OnCommand(int id, ui::Notify code) {
  CData* v = owner_->GetCurrentData();
  CDataArray* p = owner_->GetDataArray();
  QTreeWidget* list = TextList();
  if (!v || !p || !list) return;
  const int k = GetSelectedPageType();
  if (id == IDC_TEXTS_HIDE && code == ui::Notify::Clicked) {
    // A kind of 32 or more would shift past the 32-bit mask, so it is ignored.
    if (k < 0 || k >= 32) return;
    const bool on = Controls().GetCheck(IDC_TEXTS_HIDE) == 1;
    v->pageHideMask = on ? v->pageHideMask | (1u << k) : v->pageHideMask & ~(1u << k);
    const PageKindEnables e = EnablesForKind(k, IsHideableKind(k) && on);
    Controls().Enable(IDC_TEXTS_HIDE, e.hide);
    Controls().Enable(IDC_TEXTS_PREVIEW, e.preview);
    MarkModified();
  } else if (id == IDC_TEXTS_TITLES && code == ui::Notify::Clicked) {
    const bool on = Controls().GetCheck(IDC_TEXTS_TITLES) == 1;
    v->pageHideMask = on ? v->pageHideMask | pagekind::kShowTitles : v->pageHideMask & ~pagekind::kShowTitles;
    MarkModified();
  } else if (id == IDC_TEXTS_TITLE && code == ui::Notify::Changed) {
    // Ignores the change raised when FillTextList sets the title, and any unchanged text, so only
    // a typed change marks the document.
    if (refilling_) return;
    const std::string text = Controls().GetText(IDC_TEXTS_TITLE);
    if (text == v->productTitle) return;
    v->productTitle = text;
    MarkModified();
  } else if (id == IDC_TEXTS_LIST && code == ui::Notify::SelChange) {
    const std::vector<int> rows = ui::SelectedRowIndexes(list);
    Controls().SetText(IDC_TEXTS_USAGE, rows.empty() || k < 0 ? "" : v->descriptions.Text(k, rows.front()));
  } else if (id == ID_TEXTS_EDIT && code == ui::Notify::Clicked) {
    const std::vector<int> rows = ui::SelectedRowIndexes(list);
    if (!rows.empty()) EditText(rows.front());
  } else if (id >= ID_TEXTS_DEFAULT && id <= ID_TEXTS_LANGUAGE_LAST && code == ui::Notify::Clicked) {
    OnDefaultLanguage(id);
  } else if (id == IDC_TEXTS_DESIGNER && code == ui::Notify::Clicked) {
    // The designer opens at the selected kind, or at 0 when nothing is selected or the kind is 7
    // or 8.
    const int start = k < 0 || k == 7 || k == 8 ? 0 : k;
    if (designer::RunPageOptions(*p, v, start, this)) MarkModified();
  } else if (id == IDC_TEXTS_PREVIEW && code == ui::Notify::Clicked) {
    if (k >= 0) RunTestWizard(*p, TheApp().testFile, k);
  }
}

void CWizardPagesPage::EditText(int row) {
  CData* v = owner_->GetCurrentData();
  QTreeWidget* list = TextList();
  const int k = GetSelectedPageType();
  if (!v || !list || k < 0 || row < 0 || row >= list->topLevelItemCount()) return;
  // Ordinary rows are edited in place; only the two long texts open CEditTextDlg.
  if (!IsLongText(k, row)) {
    ui::StartLabelEdit(list, row);
    return;
  }
  CEditTextDlg dlg(v->texts.Text(k, row), this);
  if (RunModal(dlg) != QDialog::Accepted) return;
  std::vector<std::string>& group = v->texts[size_t(k)];
  if (size_t(row) >= group.size()) group.resize(size_t(row) + 1);
  std::string text = dlg.text;
  // Line ends coming from the dialog are stored as LF only.
  CrLfToLf(text);
  group[size_t(row)] = text;
  list->topLevelItem(row)->setText(0, ui::Q(ShownText(text, Placeholder())));
  MarkModified();
}

void CWizardPagesPage::OnEndLabelEdit(int row, const std::optional<std::string>& text) {
  CData* v = owner_->GetCurrentData();
  QTreeWidget* list = TextList();
  // The texts of the page whose row was opened, even when another page is selected by now.
  const int k = editKind_ >= 0 ? editKind_ : GetSelectedPageType();
  // shown is false when the user selected another page during the edit. The text is then stored in
  // its own group, but the list is left alone because it shows other rows, and its row count isn't
  // checked.
  const bool shown = k == GetSelectedPageType();
  // editKind_ is reset at every end, including a cancel, so a later edit without a begin hook
  // falls back to the selected kind.
  editKind_ = -1;
  if (!v || !list || !text || k < 0 || size_t(k) >= v->texts.size() || row < 0 ||
      (shown && row >= list->topLevelItemCount()))
    return;
  // StoredText and ShownText translate between the placeholder shown for an empty text and the
  // stored text.
  const std::string stored = StoredText(*text, Placeholder());
  if (shown) list->topLevelItem(row)->setText(0, ui::Q(ShownText(stored, Placeholder())));
  std::vector<std::string>& group = v->texts[size_t(k)];
  if (size_t(row) >= group.size()) group.resize(size_t(row) + 1);
  group[size_t(row)] = stored;
  MarkModified();
}

void CWizardPagesPage::ContextMenu(QPoint globalPos) {
  QTreeWidget* list = TextList();
  if (!owner_->GetCurrentData() || !list) return;
  // The languages are reread for each menu and kept in languages_, so CommandTexts resolves the
  // chosen command's offset against the same list.
  languages_ = TemplateLanguages();
  const std::vector<ui::PopupItem> items = TextsMenu(languages_, !ui::SelectedRowIndexes(list).empty());
  if (const int command = ui::Prompts().PopupMenu(this, items, globalPos)) OnCommand(command, ui::Notify::Clicked);
}

void CWizardPagesPage::OnDefaultLanguage(int command) {
  CData* v = owner_->GetCurrentData();
  const int k = GetSelectedPageType();
  if (!v || k < 0 || ui::SelectedRowIndexes(TextList()).empty()) return;
  const std::optional<CWizTextArray> texts = CommandTexts(command, languages_);
  // MarkModified runs only when a text really changed; a failed read has already been reported by
  // CommandTexts.
  if (texts && ApplySelectedTexts(*v, k, TextList(), *texts)) MarkModified();
}

bool CWizardPagesPage::eventFilter(QObject* watched, QEvent* e) {
  QTreeWidget* list = TextList();
  // Context menus on the text list's viewport open the texts menu and are consumed; every other
  // event goes to the base page.
  if (list && watched == list->viewport() && e->type() == QEvent::ContextMenu) {
    ContextMenu(static_cast<QContextMenuEvent*>(e)->globalPos());
    return true;
  }
  return CBasePage::eventFilter(watched, e);
}

}  // namespace kyp
