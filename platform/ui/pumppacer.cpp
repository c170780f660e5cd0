/*
 * Paces pumps: Due lets one dispatch at most once per interval and then flushes the waiting shows,
 * and Show keeps only the latest show per slot. A zero-interval single-shot timer flushes those
 * shows anyway once the event loop runs.
 */
#include "platform/ui/pumppacer.h"

#include <utility>

namespace kyp::ui {

PumpPacer::PumpPacer(QObject* parent) : QObject(parent) {
  flushTimer_.setSingleShot(true);
  flushTimer_.setInterval(0);
  connect(&flushTimer_, &QTimer::timeout, this, [this] { Flush(); });
}

bool PumpPacer::Due() {
  if (held_) return false;
  if (interval_ <= 0) return true;
  // An invalid timer, on the first pump or after SetInterval, lets the pump dispatch at once.
  if (sinceDispatch_.isValid() && sinceDispatch_.elapsed() < interval_) return false;
  sinceDispatch_.start();
  Flush();
  return true;
}

int PumpPacer::SetInterval(int ms) {
  sinceDispatch_.invalidate();
  Flush();
  return std::exchange(interval_, ms);
}

void PumpPacer::HoldUntilEventLoop() {
  held_ = true;
  QTimer::singleShot(0, this, [this] { held_ = false; });
}

void PumpPacer::Show(int slot, std::function<void()> show) {
  if (!Paced()) {
    show();
    return;
  }
  waiting_[slot] = std::move(show);
  if (!flushTimer_.isActive()) flushTimer_.start();
}

void PumpPacer::Flush() {
  flushTimer_.stop();
  // Shown in slot order; a show may ask for more, which waits for the next flush.
  std::map<int, std::function<void()>> waiting;
  waiting.swap(waiting_);
  for (auto& [slot, show] : waiting) show();
}

}  // namespace kyp::ui
