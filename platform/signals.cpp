/*
 * The handler only records which signal arrived and sets a flag; the rest of the program polls
 * TerminationRequested. TerminationHold counts active holds, and StopIfTerminationRequested throws
 * CUserException only while a hold is active. EndByTerminationSignal removes the temp folder and
 * then dies by the recorded signal.
 */
#include "platform/signals.h"

#include <signal.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "platform/exceptions.h"
#include "platform/tempfiles.h"

namespace kyp {

namespace {

volatile std::sig_atomic_t g_terminationRequested = 0;
volatile std::sig_atomic_t g_terminationSignal = SIGTERM;
std::atomic<int> g_terminationHolds{0};

extern "C" void NoteTerminationSignal(int signal) {
  g_terminationSignal = signal;
  g_terminationRequested = 1;
}

}  // namespace

void CatchTerminationSignals() {
  struct sigaction action {};
  action.sa_handler = NoteTerminationSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART resumes interrupted system calls, and SA_RESETHAND restores the default action, so
  // a second signal ends the process at once.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

bool TerminationRequested() { return g_terminationRequested != 0; }

void TakeTerminationSignalsFirst() {
  CatchTerminationSignals();
  // A positive number in this variable raises that signal right after the handlers are installed.
  if (const char* at = std::getenv("KYP_SIGNAL_AT_START"))
    if (const int signal = std::atoi(at); signal > 0) ::raise(signal);
}

// With SIGXFSZ ignored, a write past the file-size limit fails with an error instead of killing
// the process.
void IgnoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

TerminationHold::TerminationHold() { ++g_terminationHolds; }
TerminationHold::~TerminationHold() { --g_terminationHolds; }
bool TerminationHeld() { return g_terminationHolds > 0; }

void StopIfTerminationRequested() {
  if (TerminationRequested() && TerminationHeld()) throw CUserException();
}

const char* TerminationSignalName() {
  switch (g_terminationSignal) {
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    // Any other recorded value also reports SIGTERM, its initial value.
    default: return "SIGTERM";
  }
}

void EndByTerminationSignal() {
  RemoveTempFolder();
  const int signal = g_terminationSignal;
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  // This is reached only if the raise did not end the process, and it exits with the shell-style
  // code 128 plus the signal number.
  std::_Exit(128 + signal);
}

}  // namespace kyp
