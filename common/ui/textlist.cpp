/*
 * Sets up one-column tree widgets whose rows are edited in place through an InPlaceEditDelegate,
 * with helpers to start, end and refill those edits. WatchEdits installs the delegate and routes
 * its begin and end callbacks to the owner. Given a DialogRows test, it installs a delegate that
 * sends the chosen rows to a dialog instead. StartLabelEdit and FillTextRows both commit any open
 * edit through EndLabelEdit before they touch rows.
 */
#include "common/ui/textlist.h"

#include <QHeaderView>
#include <QPointer>
#include <QTimer>

#include "common/ui/layoutpage.h"
#include "platform/text.h"
#include "platform/ui/editlist.h"
#include "platform/ui/prompts.h"
#include "resources/shared_ids.h"

namespace kyp::ui {

namespace {

// Rows that open a dialog get no in-place editor: the view's request opens the dialog.
class DialogRowsDelegate : public InPlaceEditDelegate {
 public:
  DialogRowsDelegate(QTreeWidget* list, DialogRows rows)
      : InPlaceEditDelegate(list), list_(list), rows_(std::move(rows)) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Rows get the usual line editor when there is no dialog test or the test says no.
    if (!rows_.inDialog || !rows_.inDialog(index.row()))
      return InPlaceEditDelegate::createEditor(parent, option, index);
    // The dialog opens on a later event-loop turn, after the edit request has returned. The
    // QPointer drops the call if the list is gone by then.
    QTimer::singleShot(0, list_, [list = QPointer<QTreeWidget>(list_), open = rows_.openDialog, row = index.row()] {
      if (list && open) open(row);
    });
    // Returning no editor leaves the view with no edit for this request.
    return nullptr;
  }

 private:
  QTreeWidget* list_;
  DialogRows rows_;
};

void WatchEdits(QTreeWidget* list, std::function<void(int, std::optional<std::string>)> done,
                std::function<void(int)> began, DialogRows dialogRows) {
  // The dialog-aware delegate is chosen only when an inDialog test is given.
  auto* delegate =
      dialogRows.inDialog ? new DialogRowsDelegate(list, std::move(dialogRows)) : new InPlaceEditDelegate(list);
  if (began) delegate->onBegin = [began](QLineEdit*, int row) { began(row); };
  delegate->onEnd = [done](int row, const std::optional<std::string>& text) {
    // Negative rows are dropped, so `done` only hears of edits that are tied to a row.
    if (row >= 0) done(row, text);
  };
}

}  // namespace

void WatchLabelEdits(QTreeWidget* list, std::function<void(int, std::optional<std::string>)> done,
                     std::function<void(int)> began) {
  WatchEdits(list, std::move(done), std::move(began), {});
}

void EndLabelEdit(QTreeWidget* list) {
  // A null list, or a list whose delegate is not an InPlaceEditDelegate, makes this a no-op.
  if (auto* delegate = dynamic_cast<InPlaceEditDelegate*>(list ? list->itemDelegate() : nullptr)) delegate->Commit();
}

void StartLabelEdit(QTreeWidget* list, int row) {
  EndLabelEdit(list);
  QTreeWidgetItem* item = list->topLevelItem(row);
  if (!item) return;
  list->setFocus();
  list->setCurrentItem(item);
  list->scrollToItem(item);
  list->editItem(item, 0);
}

void SetUpWizardTextList(QTreeWidget* list, QObject* filter, std::function<void(int, std::optional<std::string>)> done,
                         std::function<void(int)> began, DialogRows dialogRows) {
  // The column starts twice as wide as the list's content area. OneColumn also clears the edit
  // triggers, which the next line sets again.
  OneColumn(list, IDS_TEXTS_COL_TEXT, 2 * list->contentsRect().width());
  list->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                        QAbstractItemView::EditKeyPressed);
  WatchEdits(list, std::move(done), std::move(began), std::move(dialogRows));
  list->viewport()->installEventFilter(filter);
}

void OneColumn(QTreeWidget* list, uint32_t titleId, int width) {
  SetColumnTitles(list, {titleId});
  list->header()->setStretchLastSection(false);
  list->setColumnWidth(0, width);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

QTreeWidgetItem* EditableRow(const std::string& text) {
  auto* row = new QTreeWidgetItem(QStringList{Q(text)});
  row->setFlags(row->flags() | Qt::ItemIsEditable);
  return row;
}

std::vector<int> SelectedRowIndexes(const QTreeWidget* list) {
  std::vector<int> rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->isSelected()) rows.push_back(i);
  return rows;
}

void FillTextRows(QTreeWidget* list, const std::vector<std::string>& texts, std::string_view placeholder) {
  EndLabelEdit(list);
  list->clear();
  for (const std::string& t : texts) list->addTopLevelItem(EditableRow(ShownText(t, placeholder)));
}

}  // namespace kyp::ui
