/*
 * Turns a QListWidget into a list of strings that is edited in place. InPlaceEditDelegate installs
 * itself on a view and opens a QLineEdit for each edit; instead of writing the text into the
 * model, it holds the text and hands (row, text or nothing) to onEnd when the editor is destroyed.
 * EditList owns one such delegate for its list and maps keys and calls onto new, edit, delete and
 * move operations. Each closed editor is routed through OnEditorClosed to the onAdd or onRename
 * hooks, and filling_ counts changes made by code so that their selection changes raise no
 * notification. EditListBox lays out a caption, a row of tool buttons with drawn icons and the
 * list, and wires each button to the matching EditList operation.
 */
#include "platform/ui/editlist.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/ui/prompts.h"

namespace kyp::ui {

namespace {
// Three 2x2 squares at x 3, 7 and 11 along the bottom, in the palette's text colour, drawn as the
// editor's trailing browse action.
QIcon BrowseIcon() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setBrush(QApplication::palette().color(QPalette::WindowText));
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 3; ++i) p.drawRect(3 + i * 4, 11, 2, 2);
  return QIcon(pm);
}
}  // namespace

// ---- in-place editing ----

InPlaceEditDelegate::InPlaceEditDelegate(QAbstractItemView* view, QObject* parent)
    : QStyledItemDelegate(parent ? parent : view), view_(view) {
  // The delegate replaces the view's item delegate; when no parent is given the view owns it.
  view->setItemDelegate(this);
}

QLineEdit* InPlaceEditDelegate::Editor() const { return editor_; }

QWidget* InPlaceEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                           const QModelIndex& index) const {
  auto* edit = new QLineEdit(parent);
  edit->setFrame(true);
  // Only the latest editor is tracked, and the pending text is reset so that an earlier edit's
  // text is never reported for this row.
  editor_ = edit;
  // A persistent index follows the row when rows above it are inserted or removed during the edit,
  // and it turns invalid if the row itself is removed.
  row_ = index;
  text_.reset();
  if (onBegin) onBegin(edit, index.row());
  return edit;
}

void InPlaceEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* e = qobject_cast<QLineEdit*>(editor)) e->setText(index.data(Qt::DisplayRole).toString());
}

// The text is kept for `onEnd` instead of going into the model.
void InPlaceEditDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const {
  // Cancel emits no commitData, so text_ stays unset and onEnd receives nullopt.
  if (editor == editor_) text_ = S(editor_->text());
}

void InPlaceEditDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                               const QModelIndex&) const {
  QRect r = option.rect;
  // The editor is at least as tall as its size hint, so a short row still shows a whole line edit.
  r.setHeight(std::max(r.height(), editor->sizeHint().height()));
  editor->setGeometry(r);
}

// Every way an editor closes (the delegate's own signals, the view committing it on a current
// change, rows removed, a reset) passes here once the view has let go of it.
void InPlaceEditDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  if (editor == editor_) {
    // A row removed during the edit is reported as -1.
    const int row = row_.isValid() ? row_.row() : -1;
    const std::optional<std::string> text = text_;
    // State is cleared before onEnd runs, so onEnd may start another edit without seeing this one.
    editor_ = nullptr;
    row_ = QPersistentModelIndex();
    text_.reset();
    if (onEnd) onEnd(row, text);
  }
  QStyledItemDelegate::destroyEditor(editor, index);
}

void InPlaceEditDelegate::Commit() {
  // commitData makes the view call setModelData, which stores the text, before closeEditor leads
  // to destroyEditor; with no open editor nothing happens.
  if (QLineEdit* e = editor_) {
    emit commitData(e);
    emit closeEditor(e, QAbstractItemDelegate::SubmitModelCache);
  }
}

void InPlaceEditDelegate::Cancel() {
  if (QLineEdit* e = editor_) emit closeEditor(e, QAbstractItemDelegate::RevertModelCache);
}

bool InPlaceEditDelegate::eventFilter(QObject* object, QEvent* event) {
  // While holdOpen is set, focus-out and hide events are swallowed for every watched object, so a
  // browse dialog taking the focus does not close the editor.
  if (holdOpen && (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide)) return true;
  if (object == editor_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl or Alt combinations fall through to the base filter.
    const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    const bool tab = plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab);
    if (tab || (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))) {
      // Ended here, in this row: the view's own Tab would open the next row's editor first.
      const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
      Commit();
      if (tab && view_ && view_->hasFocus()) {
        QKeyEvent move(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab,
                       back ? Qt::ShiftModifier : Qt::NoModifier);
        // The replayed key carries Shift for Backtab, so the view moves backwards in that case.
        QCoreApplication::sendEvent(view_, &move);
      }
      return true;
    }
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

// ---- the edit list ----

EditList::EditList(QListWidget* list) : QObject(list), list_(list) {
  delegate_ = new InPlaceEditDelegate(list_, this);
  delegate_->onBegin = [this](QLineEdit* edit, int row) {
    if (onBrowse) {
      QAction* browse = edit->addAction(BrowseIcon(), QLineEdit::TrailingPosition);
      connect(browse, &QAction::triggered, this, [this] { Browse(); });
    }
    // editIsNew_ survives only when the editor opens on the row NewEntry just marked; an edit
    // opened by double click elsewhere becomes an edit of an existing entry.
    editIsNew_ = editRow_ == row && editIsNew_;
    editRow_ = row;
  };
  delegate_->onEnd = [this](int row, const std::optional<std::string>& text) { OnEditorClosed(row, text); };
  // Edits open only on a double click or the platform's edit key.
  list_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // The list's key presses reach eventFilter below.
  list_->installEventFilter(this);
  // A click makes the row current before it selects it, a key selects before it makes it current.
  connect(list_, &QListWidget::currentRowChanged, this, [this] { SelectionMoved(); });
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { SelectionMoved(); });
}

void EditList::SelectionMoved() {
  const int current = list_->currentRow();
  int row = -1;
  // Example: a click on row 3 while row 1 is selected first reports current 3 unselected with row
  // 1 still selected, so the call returns; itemSelectionChanged then reports row 3.
  if (current >= 0 && list_->item(current)->isSelected()) row = current;
  else if (!list_->selectedItems().isEmpty()) return;  // half way through a change
  if (row == selected_) return;
  selected_ = row;
  // selected_ is updated during filling too, so a later user change is compared with the row set
  // by code.
  if (!Filling() && onSelectionChanged) onSelectionChanged(row);
}

QLineEdit* EditList::Editor() const { return IsEditing() ? delegate_->Editor() : nullptr; }

// This is the current row, which can differ from the last row reported to onSelectionChanged.
int EditList::Selected() const { return list_->currentRow(); }

void EditList::Select(int row) {
  if (row < 0 || row >= list_->count()) return;
  ++filling_;
  list_->setCurrentRow(row);
  --filling_;
}

void EditList::Fill(const std::vector<std::string>& texts) {
  ++filling_;
  // Items are taken out from the end and deleted one by one.
  for (int i = list_->count() - 1; i >= 0; --i) delete list_->takeItem(i);
  for (const std::string& t : texts) AddItem(t);
  --filling_;
}

void EditList::AddItem(const std::string& text) {
  ++filling_;
  auto* item = new QListWidgetItem(Q(text), list_);
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  // UserRole holds the item's index at insertion; moves and removals leave it unchanged.
  item->setData(Qt::UserRole, list_->count() - 1);
  --filling_;
}

std::string EditList::Text(int row) const {
  QListWidgetItem* item = list_->item(row);
  return item ? S(item->text()) : std::string();
}

void EditList::SetText(int row, const std::string& text) {
  if (QListWidgetItem* item = list_->item(row)) {
    ++filling_;
    item->setText(Q(text));
    --filling_;
  }
}

void EditList::RemoveItem(int row) {
  if (row < 0 || row >= list_->count()) return;
  ++filling_;
  delete list_->takeItem(row);
  --filling_;
}

void EditList::NewEntry() {
  // When onNew returns true it has handled the request, and no row is added.
  if (onNew && onNew()) return;
  // An open edit is committed with its current text before the new row appears.
  if (IsEditing()) CommitEditor(delegate_->Editor() ? S(delegate_->Editor()->text()) : std::string());
  AddItem({});
  const int row = list_->count() - 1;
  Select(row);
  // editRow_ is set before editItem because onBegin keeps editIsNew_ only for this row.
  editRow_ = row;
  editIsNew_ = true;
  list_->editItem(list_->item(row));
}

void EditList::EditEntry(int row) {
  if (row < 0 || row >= list_->count()) return;
  // Moving to another row cancels, rather than commits, the open edit.
  if (IsEditing()) CancelEditor();
  Select(row);
  editRow_ = row;
  editIsNew_ = false;
  list_->editItem(list_->item(row));
}

void EditList::DeleteEntry(int row) {
  if (row < 0 || row >= list_->count()) return;
  // canRemove can veto the removal; onRemove receives the index the row had.
  if (canRemove && !canRemove(row)) return;
  RemoveItem(row);
  if (onRemove) onRemove(row);
}

void EditList::MoveUp(int row) {
  // Row 0 and rows out of range are ignored; onMovedUp gets the row's new index.
  if (row < 1 || row >= list_->count()) return;
  ++filling_;
  QListWidgetItem* item = list_->takeItem(row);
  list_->insertItem(row - 1, item);
  list_->setCurrentRow(row - 1);
  --filling_;
  if (onMovedUp) onMovedUp(row - 1);
}

void EditList::MoveDown(int row) {
  // The last row cannot move down.
  if (row < 0 || row + 1 >= list_->count()) return;
  ++filling_;
  QListWidgetItem* item = list_->takeItem(row);
  list_->insertItem(row + 1, item);
  list_->setCurrentRow(row + 1);
  --filling_;
  if (onMovedDown) onMovedDown(row + 1);
}

void EditList::CommitEditor(const std::string& text) {
  if (!IsEditing()) return;
  // With a live editor the text goes into it and is committed, so closing runs through
  // destroyEditor and onEnd; if the editor is already gone, OnEditorClosed is called directly.
  if (QLineEdit* e = delegate_->Editor()) {
    e->setText(Q(text));
    delegate_->Commit();
  } else {
    OnEditorClosed(editRow_, text);
  }
}

void EditList::CancelEditor() {
  if (!IsEditing()) return;
  if (delegate_->Editor()) delegate_->Cancel();
  else OnEditorClosed(editRow_, std::nullopt);
}

void EditList::Browse() {
  if (!IsEditing() || !onBrowse) return;
  // QPointer guards against the editor being destroyed while onBrowse runs; without it, the row's
  // stored text is offered.
  QPointer<QLineEdit> e = delegate_->Editor();
  const std::string current = e ? S(e->text()) : Text(editRow_);
  delegate_->holdOpen = true;
  std::optional<std::string> chosen = onBrowse(editRow_, current, editIsNew_);
  delegate_->holdOpen = false;
  // A chosen value replaces the text and commits the edit; when nothing is chosen the focus
  // returns to the editor.
  if (chosen) CommitEditor(*chosen);
  else if (e) e->setFocus();
}

void EditList::OnEditorClosed(int row, const std::optional<std::string>& text) {
  const bool isNew = editIsNew_;
  // Edit state is cleared first, so the hooks may start another edit.
  editRow_ = -1;
  editIsNew_ = false;
  if (row < 0 || row >= list_->count()) return;
  // An existing entry edited to empty keeps its old text.
  if (!text || text->empty()) {
    // Nothing reaches the hooks; a new entry left empty is dropped.
    if (isNew) RemoveItem(row);
    return;
  }
  Commit(row, isNew, *text);
}

void EditList::Commit(int row, bool isNew, const std::string& text) {
  // A new entry's text is written into the list before onAdd runs; a rename with onRename set
  // leaves updating the list text to that hook.
  if (isNew) {
    SetText(row, text);
    if (onAdd) onAdd(row, text);
  } else if (onRename) {
    onRename(row, text);
  } else {
    SetText(row, text);
  }
}

bool EditList::eventFilter(QObject* watched, QEvent* event) {
  // Keys act only while no edit is open; Insert and Delete with Alt pass through.
  if (watched == list_ && event->type() == QEvent::KeyPress && !IsEditing()) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool alt = key->modifiers() & Qt::AltModifier;
    if (key->key() == Qt::Key_Insert && !alt) {
      NewEntry();
      return true;
    }
    if (key->key() == Qt::Key_Delete && !alt) {
      DeleteEntry(Selected());
      return true;
    }
    // Alt+Up and Alt+Down move the selected row only when movable is set.
    if (movable && alt && key->key() == Qt::Key_Up) {
      MoveUp(Selected());
      return true;
    }
    if (movable && alt && key->key() == Qt::Key_Down) {
      MoveDown(Selected());
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

namespace {
// Each button's 16x16 icon is drawn at run time in the palette's text colour, with fixed green and
// red for new and delete.
QIcon DrawIcon(EditListBox::Button b) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = QApplication::palette().color(QPalette::WindowText);
  switch (b) {
    case EditListBox::kNew:
      p.setPen(ink);
      p.setBrush(Qt::white);
      p.drawRect(QRectF(2.5, 3.5, 11, 9));
      p.setPen(QPen(QColor(0, 128, 0), 2));
      p.drawLine(QPointF(8, 5), QPointF(8, 11));
      p.drawLine(QPointF(5, 8), QPointF(11, 8));
      break;
    case EditListBox::kDelete:
      p.setPen(QPen(QColor(192, 0, 0), 2));
      p.drawLine(QPointF(4, 4), QPointF(12, 12));
      p.drawLine(QPointF(12, 4), QPointF(4, 12));
      break;
    case EditListBox::kUp:
    case EditListBox::kDown: {
      QPainterPath path;
      if (b == EditListBox::kUp) {
        path.moveTo(8, 4);
        path.lineTo(13, 11);
        path.lineTo(3, 11);
      } else {
        path.moveTo(3, 5);
        path.lineTo(13, 5);
        path.lineTo(8, 12);
      }
      path.closeSubpath();
      p.fillPath(path, ink);
      break;
    }
  }
  return QIcon(pm);
}
}  // namespace

EditListBox::EditListBox(const std::string& caption, unsigned buttons, const Labels& labels, QWidget* parent)
    : QWidget(parent) {
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(1);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(2, 0, 0, 0);
  row->setSpacing(0);
  caption_ = new QLabel(Q(caption), this);
  row->addWidget(caption_, 1);
  list_ = new QListWidget(this);
  edit_ = new EditList(list_);
  // Keyboard moves are enabled when either move button is requested.
  edit_->movable = buttons & (kUp | kDown);
  // Buttons always appear in the order New, Delete, Up, Down, whatever bit order the caller used.
  const std::pair<Button, const std::string*> order[] = {
      {kNew, &labels.newEntry}, {kDelete, &labels.deleteEntry}, {kUp, &labels.moveUp}, {kDown, &labels.moveDown}};
  for (const auto& [b, tip] : order) {
    if (!(buttons & b)) continue;
    auto* t = new QToolButton(this);
    t->setIcon(DrawIcon(b));
    t->setAutoRaise(true);
    t->setToolTip(Q(*tip));
    t->setAccessibleName(Q(*tip));
    // NoFocus leaves the keyboard focus in the list when a button is clicked.
    t->setFocusPolicy(Qt::NoFocus);
    t->setFixedSize(20, 18);
    row->addWidget(t);
    buttons_.push_back({b, t});
    connect(t, &QToolButton::clicked, this, [this, b = b] {
      switch (b) {
        case kNew: edit_->NewEntry(); break;
        case kDelete: edit_->DeleteEntry(edit_->Selected()); break;
        case kUp: edit_->MoveUp(edit_->Selected()); break;
        case kDown: edit_->MoveDown(edit_->Selected()); break;
      }
    });
  }
  box->addLayout(row);
  box->addWidget(list_, 1);
}

// Returns nullptr for a button that was not requested in the constructor's bit set.
QToolButton* EditListBox::ButtonOf(Button b) const {
  for (const auto& [k, t] : buttons_)
    if (k == b) return t;
  return nullptr;
}

}  // namespace kyp::ui
