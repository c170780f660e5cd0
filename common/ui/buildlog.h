// The rows of a Build page's log while a build runs. Outside a build a row goes into the list at
// once. During a build in the window, rows wait and go into the list together about 20 times a
// second (one insertion, the last row scrolled into view), so the log keeps up with the build
// without laying the list out again for every file. A batch build writes every finished row to
// standard output only: the list stays empty.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/qthost.h"

class QTreeWidget;

namespace kyp::ui {

class CBuildLog : public QObject {
  Q_OBJECT
 public:
  // Rows are flushed at most this often (ms).
  static constexpr int kFlushInterval = 50;

  CBuildLog();
  ~CBuildLog() override;

  // The list (may be null: no log), its column count and the right-aligned columns. Column 0
  // takes up whatever the list's width gains or loses, also when a scroll bar comes or goes.
  void Attach(QTreeWidget* list, int columns, std::vector<int> rightAligned);
  // The line a finished row writes to standard output in batch builds.
  std::function<std::string(const QStringList&)> echoLine;

  // A build starts: the list is emptied. Batch: rows go to standard output only, and the
  // window's host dispatches events on the flush clock until End.
  void Begin(bool batch);
  // The build has ended: waiting rows go into the list, or the last one to standard output.
  void End();

  // Appends a row with this text in column 0. False when there is no list (outside batch).
  bool AddRow(const QString& text);
  // Sets a column of the last row added (nothing when there is none).
  void SetLastRowText(int column, const QString& text);
  // Whether a last row exists.
  bool HasLastRow() const { return lastRow_ >= 0; }
  // Index of the last row added, -1 none.
  int LastRow() const { return lastRow_; }
  // Puts waiting rows into the list now.
  void Flush();
  // Removes every row.
  void Clear();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Echo(const QStringList& row);
  QStringList& LastPending() { return pending_.back(); }

  QPointer<QTreeWidget> list_;
  int columns_ = 1;
  std::vector<int> rightAligned_;
  bool running_ = false;
  bool batch_ = false;
  int lastRow_ = -1;
  // Rows not yet in the list (window) or the last row not yet written (batch).
  std::vector<QStringList> pending_;
  QElapsedTimer sinceFlush_;
  QTimer timer_;
  std::optional<PacedPumps> paced_;
};

}  // namespace kyp::ui
