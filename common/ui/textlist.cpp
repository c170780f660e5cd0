#include "common/ui/textlist.h"

#include <QHeaderView>

#include "common/ui/layoutpage.h"
#include "platform/text.h"
#include "platform/ui/editlist.h"
#include "platform/ui/prompts.h"

namespace kyp::ui {

void WatchLabelEdits(QTreeWidget* list, std::function<void(int, std::optional<std::string>)> done,
                     std::function<void(int)> began) {
  auto* delegate = new InPlaceEditDelegate(list);
  if (began) delegate->onBegin = [began](QLineEdit*, int row) { began(row); };
  delegate->onEnd = [done](int row, const std::optional<std::string>& text) {
    if (row >= 0) done(row, text);
  };
}

void EndLabelEdit(QTreeWidget* list) {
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

void SetUpWizardTextList(QTreeWidget* list, QObject* filter,
                         std::function<void(int, std::optional<std::string>)> done, std::function<void(int)> began) {
  OneColumn(list, 1069, 2 * list->contentsRect().width());
  list->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                        QAbstractItemView::EditKeyPressed);
  WatchLabelEdits(list, std::move(done), std::move(began));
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
