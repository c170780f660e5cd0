// Each step of a long operation (a build, the delta encoder, a scan of folders) lets the
// application run and learns whether to stop.
#pragma once

namespace kyp {

enum class StopQuestion {
  kAsk,   // a build: Esc or a cancel request asks "do you want to stop?" (the key let go first)
  kNone,  // a scan: Esc stops it at once
};

// Pumps the host's events, then: a termination signal stops without asking; the application
// quitting stops (the quit posted again, code 1, for the event loop the pump took it from); Esc
// pressed during the operation, or `*cancelRequest` (cleared once asked), stops as `question`
// says. True when the operation is to stop.
bool StopRequested(StopQuestion question, bool* cancelRequest = nullptr);

// StopRequested with the question; raises CUserException to stop.
void PumpOrStop(bool* cancelRequest = nullptr);

}  // namespace kyp
