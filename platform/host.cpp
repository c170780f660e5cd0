#include "platform/host.h"

#include <algorithm>
#include <cstdio>

#include "platform/resources.h"
#include "platform/text.h"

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

PacedPumps::PacedPumps(int ms) : host_(Host()), previous_(host_.SetPumpInterval(std::max(ms, host_.PumpInterval()))) {}

PacedPumps::~PacedPumps() {
  // A host that was taken out (its window closed while the operation ran) may be gone already.
  if (&Host() == &host_) host_.SetPumpInterval(previous_);
}

int MessageBoxId(uint32_t id, unsigned flags) { return Host().MessageBox(ResString(id), flags); }

std::string FormatProgress(int value) { return Format("%2.2d.%2.2d %%", value / 100, value % 100); }

bool HeadlessHost::PumpMessages() {
  ++pumps;
  if (escapeAtPump >= 0 && pumps >= escapeAtPump) {
    escapePending_ = true;
    escapeAtPump = -1;
  }
  return !(quitAtPump >= 0 && pumps >= quitAtPump);
}

bool HeadlessHost::IsEscapeDown() {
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

int HeadlessHost::MessageBox(const std::string& text, unsigned flags) {
  int answer;
  if (!answers.empty()) {
    answer = answers.front();
    answers.pop_front();
  } else if (defaultAnswer) {
    answer = defaultAnswer(text, flags);
  } else {
    answer = SafeAnswer(flags);
  }
  messages.push_back({text, flags, answer});
  if (echoToStderr) std::fprintf(stderr, "%s\n", text.c_str());
  return answer;
}

MessagesAboutFile::MessagesAboutFile(std::string path) : previous_(&Host()), path_(std::move(path)) {
  SetHost(this);
}

MessagesAboutFile::~MessagesAboutFile() {
  if (&Host() == this) SetHost(previous_ == this ? nullptr : previous_);
}

std::string MessagesAboutFile::Naming(const std::string& path, const std::string& text) {
  if (path.empty() || text.find(path) != std::string::npos) return text;
  return path + "\n" + text;
}

int MessagesAboutFile::MessageBox(const std::string& text, unsigned flags) {
  return previous_->MessageBox(Naming(path_, text), flags);
}

}  // namespace kyp
