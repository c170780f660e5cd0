/*
 * Answers, at each step of a long operation, whether to stop: a noted termination signal wins,
 * then a quit seen while pumping, then Esc or a cancel request, which stops at once or asks.
 */
#include "platform/stop.h"

#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/signals.h"
#include "resources/shared_ids.h"

namespace kyp {

bool StopRequested(StopQuestion question, bool* cancelRequest) {
  // A termination signal stops an unattended run as a cancel does, without asking.
  if (TerminationRequested()) return true;
  IHost& host = Host();
  if (!host.PumpMessages()) {
    host.PostQuit(1);
    return true;
  }
  const bool escape = host.IsEscapeDown();
  if (question == StopQuestion::kNone) return escape;
  if (!escape && !(cancelRequest && *cancelRequest)) return false;
  if (escape) host.AwaitEscapeRelease();
  const int answer = MessageBoxId(IDS_ASK_STOP, mb::YESNO | mb::ICONQUESTION);
  // Cleared after either answer, so one request asks only once.
  if (cancelRequest) *cancelRequest = false;
  return answer == IDYES;
}

void PumpOrStop(bool* cancelRequest) {
  if (StopRequested(StopQuestion::kAsk, cancelRequest)) throw CUserException();
}

}  // namespace kyp
