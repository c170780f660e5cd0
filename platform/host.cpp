/*
 * Provides the host seam and its scoped helpers. Host() returns the installed IHost or else a
 * process-wide HeadlessHost, and SetHost swaps it and returns the old one. PacedPumps, BusyScope
 * and ForwardingHost remember the host that was current when they began, and undo their change at
 * destruction only if that host is still current. QuestionReasons keeps its chain of scopes
 * through one global pointer, and PumpsBetweenSteps a per-thread flag that HeadlessHost reads to
 * count its two kinds of pump apart. SafeAnswer and UnattendedAnswerLines choose and describe the
 * answer of a run with no one to ask.
 */
#include "platform/host.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/resources.h"
#include "platform/text.h"
#include "resources/shared_ids.h"

namespace kyp {

namespace {
HeadlessHost& DefaultHost() {
  static HeadlessHost host;
  return host;
}
IHost* g_host = nullptr;
}  // namespace

IHost& Host() { return g_host ? *g_host : DefaultHost(); }

IHost* SetHost(IHost* host) {
  IHost* old = g_host;
  g_host = host;
  return old;
}

// The interval only grows: the longer of ms and the current interval is set and the old one kept,
// so with a host at 50 and ms 20, 50 stays.
PacedPumps::PacedPumps(int ms) : host_(Host()), previous_(host_.SetPumpInterval(std::max(ms, host_.PumpInterval()))) {}

PacedPumps::~PacedPumps() {
  // A host that was taken out (its window closed while the operation ran) may be gone already.
  if (&Host() == &host_) host_.SetPumpInterval(previous_);
}

BusyScope::~BusyScope() {
  if (&Host() == &host_) host_.EndBusy();
}

int MessageBoxId(uint32_t id, unsigned flags) { return Host().MessageBox(ResString(id), flags); }

// printf-style: 1234 gives "12.34 %", where value / 100 is the whole percent, value % 100 the
// hundredths, and %% a literal percent sign.
std::string FormatProgress(int value) { return Format("%2.2d.%2.2d %%", value / 100, value % 100); }

namespace {
thread_local bool pumpsBetweenSteps = false;
}  // namespace

// std::exchange sets the flag and keeps the old value, so nested scopes restore it in reverse
// order.
PumpsBetweenSteps::PumpsBetweenSteps() : previous_(std::exchange(pumpsBetweenSteps, true)) {}
PumpsBetweenSteps::~PumpsBetweenSteps() { pumpsBetweenSteps = previous_; }
bool PumpsBetweenSteps::Active() { return pumpsBetweenSteps; }

bool HeadlessHost::PumpMessages() {
  // Pumps between steps add only to stepPumps, so escapeAtPump and quitAtPump count only the other
  // pumps; quitting is still reported once pumps reaches quitAtPump.
  if (PumpsBetweenSteps::Active()) {
    ++stepPumps;
    if (onStepPump) onStepPump();
    return !(quitAtPump >= 0 && pumps >= quitAtPump);
  }
  ++pumps;
  // Esc is armed once: with escapeAtPump 3 the third pump sets it pending and resets escapeAtPump
  // to -1.
  if (escapeAtPump >= 0 && pumps >= escapeAtPump) {
    escapePending_ = true;
    escapeAtPump = -1;
  }
  return !(quitAtPump >= 0 && pumps >= quitAtPump);
}

bool HeadlessHost::IsEscapeDown() {
  // Reading the flag clears it, so each press is reported once.
  const bool down = escapePending_;
  escapePending_ = false;
  return down;
}

int SafeAnswer(unsigned flags) {
  switch (flags & mb::BUTTONS_MASK) {
    case mb::YESNO: return IDNO;
    case mb::YESNOCANCEL:
    case mb::OKCANCEL:
    case mb::RETRYCANCEL: return IDCANCEL;
    case mb::ABORTRETRYIGNORE: return IDABORT;
    default: return IDOK;
  }
}

namespace {
const QuestionReasons* g_reasons = nullptr;
}  // namespace

// Each scope links to the one current at construction and becomes current itself; destruction
// restores that one, so scopes must end in reverse order.
QuestionReasons::QuestionReasons(std::vector<std::string> reasons) : reasons_(std::move(reasons)), outer_(g_reasons) {
  g_reasons = this;
}

QuestionReasons::~QuestionReasons() { g_reasons = outer_; }

const std::vector<std::string>& QuestionReasons::Current() {
  static const std::vector<std::string> kNone;
  return g_reasons ? g_reasons->reasons_ : kNone;
}

std::vector<std::string> UnattendedAnswerLines(const std::string& text, unsigned flags) {
  // A plain OK message is just its text, with no reasons and no answer line.
  if ((flags & mb::BUTTONS_MASK) == mb::OK) return {text};
  std::vector<std::string> lines = QuestionReasons::Current();
  lines.push_back(text);
  uint32_t answer = IDS_ANSWER_NO;
  switch (SafeAnswer(flags)) {
    case IDCANCEL: answer = IDS_ANSWER_CANCEL; break;
    case IDABORT: answer = IDS_ANSWER_ABORT; break;
    default: break;
  }
  lines.push_back(ReplaceFirstPercentS(ResString(IDS_UNATTENDED_ANSWER), ResString(answer)));
  return lines;
}

int HeadlessHost::MessageBox(const std::string& text, unsigned flags) {
  int answer;
  // Scripted answers come first, in order, then defaultAnswer, then SafeAnswer; each answer is
  // recorded.
  if (!answers.empty()) {
    answer = answers.front();
    answers.pop_front();
  } else if (defaultAnswer) {
    answer = defaultAnswer(text, flags);
  } else {
    answer = SafeAnswer(flags);
  }
  messages.push_back({text, flags, answer});
  if (echoToStderr)
    for (const std::string& line : UnattendedAnswerLines(text, flags)) std::fprintf(stderr, "%s\n", line.c_str());
  return answer;
}

ForwardingHost::ForwardingHost() : previous_(&Host()) { SetHost(this); }

ForwardingHost::~ForwardingHost() {
  // Restores only while still current; installing null, when previous_ is this host, brings back
  // the default headless host.
  if (&Host() == this) SetHost(previous_ == this ? nullptr : previous_);
}

std::string MessagesAboutFile::Naming(const std::string& path, const std::string& text) {
  // An empty path, or a text already containing it, is returned as is; otherwise "/a/x.dat" and
  // "Bad format" give the path line, then the text.
  if (path.empty() || text.find(path) != std::string::npos) return text;
  return path + "\n" + text;
}

int MessagesAboutFile::MessageBox(const std::string& text, unsigned flags) {
  return Previous().MessageBox(Naming(path_, text), flags);
}

}  // namespace kyp
