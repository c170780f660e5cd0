#include "common/ui/textlist.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QTimer>
#include <memory>

#include "common/ui/layoutpage.h"
#include "platform/text.h"
#include "platform/ui/prompts.h"

namespace kyp::ui {

void WatchLabelEdits(QTreeWidget* list, std::function<void(int, std::optional<std::string>)> done) {
  auto committed = std::make_shared<bool>(false);
  QAbstractItemDelegate* d = list->itemDelegate();
  QObject::connect(d, &QAbstractItemDelegate::commitData, list, [committed](QWidget*) { *committed = true; });
  QObject::connect(d, &QAbstractItemDelegate::closeEditor, list, [list, committed, done](QWidget*) {
    const bool took = *committed;
    *committed = false;
    QTreeWidgetItem* item = list->currentItem();
    const int row = item ? list->indexOfTopLevelItem(item) : -1;
    if (row < 0) return;
    std::optional<std::string> text;
    if (took) text = S(item->text(0));
    QTimer::singleShot(0, list, [done, row, text] { done(row, text); });
  });
}

void StartLabelEdit(QTreeWidget* list, int row) {
  QTreeWidgetItem* item = list->topLevelItem(row);
  if (!item) return;
  list->setFocus();
  list->setCurrentItem(item);
  list->scrollToItem(item);
  list->editItem(item, 0);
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
  list->clear();
  for (const std::string& t : texts) list->addTopLevelItem(EditableRow(ShownText(t, placeholder)));
}

}  // namespace kyp::ui
