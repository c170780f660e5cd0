/*
 * Queues a Build page's log rows in pending_ and decides when they reach the tree widget or
 * standard output. In the window, AddRow inserts a row at once outside a build. During a build it
 * flushes when 50 ms have passed since the last flush, or else arms a single-shot timer, and Flush
 * inserts all waiting rows in one call. In batch, pending_ holds only the newest row, so
 * SetLastRowText can still fill its cells; the next AddRow or End echoes it through echoLine.
 * Begin comes before a build's rows and End after them, and the destructor calls End.
 */
#include "common/ui/buildlog.h"

#include <QResizeEvent>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>

#include "platform/host.h"
#include "platform/ui/qthost.h"

namespace kyp::ui {

CBuildLog::CBuildLog() {
  // AddRow starts the timer only when it is not already running, so a burst of rows gets one flush
  // at most 50 ms after the first waiting row.
  timer_.setSingleShot(true);
  timer_.setInterval(kFlushInterval);
  connect(&timer_, &QTimer::timeout, this, [this] { Flush(); });
}

CBuildLog::~CBuildLog() { End(); }

void CBuildLog::Attach(QTreeWidget* list, int columns, std::vector<int> rightAligned) {
  // The filter moves from the old list to the new one, so resizes of a detached list no longer
  // change its column widths.
  if (list_) list_->viewport()->removeEventFilter(this);
  list_ = list;
  columns_ = columns;
  rightAligned_ = std::move(rightAligned);
  if (list_) list_->viewport()->installEventFilter(this);
}

bool CBuildLog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && list_ && watched == list_->viewport()) {
    const auto* resize = static_cast<QResizeEvent*>(event);
    // Column 0 takes the whole width change: with a viewport going from 400 to 417 wide, a column
    // 0 of 200 becomes 217, and it never goes below 0.
    const int before = resize->oldSize().width();
    const int first = list_->columnWidth(0);
    // Only once the page has given the columns their widths (column 0 non-zero).
    if (before > 0 && first > 0) list_->setColumnWidth(0, std::max(0, first + resize->size().width() - before));
  }
  // The event still reaches the viewport; the filter only adjusts widths.
  return QObject::eventFilter(watched, event);
}

void CBuildLog::Begin(bool batch) {
  // Clear empties both pending_ and the list, so the new build's row indices start again from 0.
  Clear();
  running_ = true;
  batch_ = batch;
  sinceFlush_.start();
  // Events are dispatched on a clock, not at every pump: the flush clock when nobody watches,
  // often enough for the eye in the window.
  paced_.emplace(batch ? kFlushInterval : kWatchedPumpInterval);
}

void CBuildLog::End() {
  if (!running_) return;
  if (batch_) {
    // In batch, pending_ holds at most the last row, whose sizes may have arrived since AddRow, so
    // it is written only now.
    for (const QStringList& row : pending_) Echo(row);
    pending_.clear();
    std::fflush(stdout);
  } else {
    Flush();
  }
  timer_.stop();
  running_ = false;
  batch_ = false;
  paced_.reset();
}

bool CBuildLog::AddRow(const QString& text) {
  QStringList row;
  row << text;
  for (int c = 1; c < columns_; ++c) row << QString();
  if (running_ && batch_) {
    // Standard output only: the row before is finished now.
    for (const QStringList& done : pending_) Echo(done);
    pending_.clear();
    pending_.push_back(row);
    // In batch lastRow_ just counts rows; it only has to be non-negative so HasLastRow and
    // SetLastRowText accept the newest row.
    ++lastRow_;
    // Lines reach a pipe or a file on the flush clock, not one write per file.
    if (sinceFlush_.elapsed() >= kFlushInterval) {
      std::fflush(stdout);
      sinceFlush_.start();
    }
    return true;
  }
  if (!list_) {
    lastRow_ = -1;
    return false;
  }
  pending_.push_back(row);
  // The index the row will have once it is flushed: with 10 rows in the list and this one third in
  // pending_, that is 10 + 3 - 1 = 12.
  lastRow_ = list_->topLevelItemCount() + static_cast<int>(pending_.size()) - 1;
  // Outside a build every row goes in at once; during a build a flush happens only once 50 ms have
  // passed, and otherwise the timer catches the rows later.
  if (!running_ || sinceFlush_.elapsed() >= kFlushInterval) Flush();
  else if (!timer_.isActive()) timer_.start();
  return true;
}

void CBuildLog::SetLastRowText(int column, const QString& text) {
  if (lastRow_ < 0 || column < 0 || column >= columns_) return;
  // Flush always empties pending_ completely, so while rows wait, the last row added is the back
  // of pending_.
  if (!pending_.empty()) {
    LastPending()[column] = text;
    return;
  }
  // The list may have been cleared, replaced or destroyed since the row was added, which QPointer
  // turns into null.
  if (!list_ || lastRow_ >= list_->topLevelItemCount()) return;
  list_->topLevelItem(lastRow_)->setText(column, text);
}

void CBuildLog::Flush() {
  // The clock restarts even when nothing is inserted, so AddRow's 50 ms are counted from the last
  // flush attempt.
  sinceFlush_.start();
  if (batch_ || pending_.empty() || !list_) return;
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(pending_.size()));
  for (const QStringList& row : pending_) {
    auto* item = new QTreeWidgetItem(row);
    for (int c : rightAligned_) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    items.append(item);
  }
  pending_.clear();
  list_->addTopLevelItems(items);
  // items is not empty here because pending_ was not empty.
  list_->scrollToItem(items.back());
}

void CBuildLog::Clear() {
  pending_.clear();
  timer_.stop();
  lastRow_ = -1;
  if (list_) list_->clear();
}

void CBuildLog::Echo(const QStringList& row) {
  // Without echoLine, a batch build's rows are dropped.
  if (!echoLine) return;
  const std::string line = echoLine(row);
  std::fprintf(stdout, "%s\n", line.c_str());
}

}  // namespace kyp::ui
