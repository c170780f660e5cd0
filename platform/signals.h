// Termination signals (SIGINT, SIGTERM, SIGHUP) turned into a request that builds act on; the
// file-size limit's signal ignored.
#pragma once

namespace kyp {

// Termination signals of an unattended run. After CatchTerminationSignals, SIGINT, SIGTERM and
// SIGHUP only note a request to stop (a second one ends the program at once, as usual); the
// builds ask TerminationRequested at each pump and stop as if cancelled, so that their temporary
// and unfinished files go and the program can end with its own status.
void CatchTerminationSignals();
bool TerminationRequested();
// The first thing a program does: CatchTerminationSignals, so that a signal during start-up
// (loading resources, making the window) stops the program with its own status as one during the
// build does. With KYP_SIGNAL_AT_START set to a signal number the process then sends itself that
// signal, which lets a test make a signal come at this earliest moment.
void TakeTerminationSignalsFirst();

// A write past the file-size limit (ulimit -f) fails with EFBIG, which the program reports like any
// write error, so that its unfinished files go; SIGXFSZ would end it on the spot instead.
void IgnoreFileSizeSignal();

// While a hold is alive (a build runs), a termination request is the build's to act on: it stops
// at its next pump as if cancelled, and its unfinished files go.
class TerminationHold {
 public:
  TerminationHold();
  ~TerminationHold();
  TerminationHold(const TerminationHold&) = delete;
  TerminationHold& operator=(const TerminationHold&) = delete;
};
bool TerminationHeld();
// Raises the cancel (CUserException) when a termination signal asked a running build to stop:
// long reads call it between pieces, so that one signal stops a build reading a large file.
void StopIfTerminationRequested();
// The name of the noted signal ("SIGTERM").
const char* TerminationSignalName();
// Ends the program as the noted signal would have, after removing the private temporary folder.
[[noreturn]] void EndByTerminationSignal();

}  // namespace kyp
