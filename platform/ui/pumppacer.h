// The pace of a long operation's pumps: events are dispatched at most once per interval, and what
// the operation shows in between (the latest of each kind) is shown when they are, so a long run
// of files does not draw the window again for each.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <map>

#include "platform/host.h"

namespace kyp::ui {

using kyp::kWatchedPumpInterval;
using kyp::PacedPumps;

class PumpPacer : public QObject {
  Q_OBJECT
 public:
  explicit PumpPacer(QObject* parent = nullptr);

  // Whether this pump dispatches events: not while held, nor within the interval of the last one
  // that did. A pump that does starts the next interval and shows what waits.
  bool Due();
  // The interval in milliseconds (0: every pump dispatches); returns the previous. Shows what waits.
  int SetInterval(int ms);
  int Interval() const { return interval_; }
  bool Paced() const { return interval_ > 0; }
  // Pumps dispatch nothing until an event loop runs (a run that nobody watches: what they would
  // dispatch waits for the event loop instead of slowing the opening of a project).
  void HoldUntilEventLoop();

  // Shows something now when not paced; while paced, `show` waits in its `slot` (replacing what
  // waited there) until events are dispatched.
  void Show(int slot, std::function<void()> show);
  // Shows what waits now.
  void Flush();

 private:
  int interval_ = 0;
  bool held_ = false;
  QElapsedTimer sinceDispatch_;
  std::map<int, std::function<void()>> waiting_;
  // Shows what waits once the event loop runs.
  QTimer flushTimer_;
};

}  // namespace kyp::ui
