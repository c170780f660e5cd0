// The seam between the engines and the user: message pumping, Esc, questions, messages,
// status text, progress and the wait cursor. The UI installs its own; tests and batch runs
// use HeadlessHost.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/scoped.h"

namespace kyp {

// Message box buttons and icons (flags), and answers.
namespace mb {
constexpr unsigned OK = 0x0, OKCANCEL = 0x1, ABORTRETRYIGNORE = 0x2, YESNOCANCEL = 0x3, YESNO = 0x4, RETRYCANCEL = 0x5;
constexpr unsigned ICONERROR = 0x10, ICONQUESTION = 0x20, ICONWARNING = 0x30, ICONINFORMATION = 0x40;
constexpr unsigned DEFBUTTON2 = 0x100;
constexpr unsigned BUTTONS_MASK = 0xF, ICON_MASK = 0xF0;
}  // namespace mb
enum Answer : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

class IHost {
 public:
  virtual ~IHost() = default;

  // Dispatches pending events; returns false when the application is quitting.
  virtual bool PumpMessages() = 0;
  // Whether Esc was pressed during the long operation since the last ask: a request to stop,
  // reported once. A press before the operation (the one that closed a dialog, a picker or a
  // menu) and the key's auto-repeat are none.
  virtual bool IsEscapeDown() = 0;
  // Until the Esc that asked to stop is let go, so that its auto-repeat does not answer the
  // question that follows; bounded: a release that never arrives leaves nothing waiting.
  virtual void AwaitEscapeRelease() {}
  // Pumps dispatch events at most once in this many milliseconds (0: at every pump); returns the
  // previous interval. Hosts without a window have nothing to pace.
  virtual int SetPumpInterval(int ms) {
    (void)ms;
    return 0;
  }
  virtual int PumpInterval() const { return 0; }
  // A long operation that pumps events begins and ends (nested ones count too): the window holds
  // its commands and its input meanwhile. Taken through BusyScope.
  virtual void BeginBusy() {}
  virtual void EndBusy() {}
  // Shows a message box and returns the answer.
  virtual int MessageBox(const std::string& text, unsigned flags) = 0;
  // Status-bar pane 0 text.
  virtual void SetStatusText(const std::string& text) = 0;
  // Progress bar 0..10000 with its percentage text; ShowProgress(false) hides both.
  virtual void ShowProgress(bool visible) = 0;
  virtual void SetProgress(int position, const std::string& text) = 0;
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;
  // Asks the application to quit with an exit code (posted, not immediate).
  virtual void PostQuit(int code) = 0;
};

// The current host (a HeadlessHost until the UI installs its own).
IHost& Host();
// Installs a host; null restores the default headless host. Returns the previous one.
IHost* SetHost(IHost* host);
using ScopedHost = ScopedSeam<&SetHost>;

// The wait cursor for the life of the scope (on the host current when it began).
class WaitCursor {
 public:
  WaitCursor() : host_(Host()) { host_.BeginWaitCursor(); }
  ~WaitCursor() { host_.EndWaitCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  IHost& host_;
};

// While it lives, the window holds every command and all input to the windows open when it
// began (keys, clicks, drops, closing): only Esc, painting and resizing go through, and closing
// asks the operation to stop as Esc does. Input given meanwhile is dropped, never run after the
// end. Every operation that pumps events while it works takes one; scopes nest.
class BusyScope {
 public:
  BusyScope() : host_(Host()) { host_.BeginBusy(); }
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  IHost& host_;
};

// A window a person watches is drawn again about 50 times a second during a long operation.
constexpr int kWatchedPumpInterval = 20;

// While it lives, the host's pumps dispatch events at most every `ms` milliseconds (or at the
// host's own, longer interval): a long operation in the window does not draw its status again
// for every file.
class PacedPumps {
 public:
  explicit PacedPumps(int ms = kWatchedPumpInterval);
  ~PacedPumps();
  PacedPumps(const PacedPumps&) = delete;
  PacedPumps& operator=(const PacedPumps&) = delete;

 private:
  IHost& host_;
  int previous_;
};

// While it lives, this thread's pumps are made between the steps of long work, as often as time
// says (a build's thread waiting for a worker, a long delta): a scripted host counts them apart
// from the pumps at progress changes, whose number does not depend on time.
class PumpsBetweenSteps {
 public:
  PumpsBetweenSteps();
  ~PumpsBetweenSteps();
  PumpsBetweenSteps(const PumpsBetweenSteps&) = delete;
  PumpsBetweenSteps& operator=(const PumpsBetweenSteps&) = delete;
  static bool Active();

 private:
  bool previous_;
};

// While it lives, the host it was made over answers for it, but for what a subclass overrides:
// it is installed on construction and the previous host put back on destruction.
class ForwardingHost : public IHost {
 public:
  ForwardingHost();
  ~ForwardingHost() override;
  ForwardingHost(const ForwardingHost&) = delete;
  ForwardingHost& operator=(const ForwardingHost&) = delete;

  bool PumpMessages() override { return previous_->PumpMessages(); }
  bool IsEscapeDown() override { return previous_->IsEscapeDown(); }
  void AwaitEscapeRelease() override { previous_->AwaitEscapeRelease(); }
  int SetPumpInterval(int ms) override { return previous_->SetPumpInterval(ms); }
  int PumpInterval() const override { return previous_->PumpInterval(); }
  void BeginBusy() override { previous_->BeginBusy(); }
  void EndBusy() override { previous_->EndBusy(); }
  int MessageBox(const std::string& text, unsigned flags) override { return previous_->MessageBox(text, flags); }
  void SetStatusText(const std::string& text) override { previous_->SetStatusText(text); }
  void ShowProgress(bool visible) override { previous_->ShowProgress(visible); }
  void SetProgress(int position, const std::string& text) override { previous_->SetProgress(position, text); }
  void BeginWaitCursor() override { previous_->BeginWaitCursor(); }
  void EndWaitCursor() override { previous_->EndWaitCursor(); }
  void PostQuit(int code) override { previous_->PostQuit(code); }

 protected:
  IHost& Previous() const { return *previous_; }

 private:
  IHost* previous_;
};

// While it lives, every message shown through the host names the file it is about: a text that
// does not mention the file gets its path as the first line. For reading a file whose loaders say
// what is wrong ("无效的文件或格式不支持。") without knowing which file they read.
class MessagesAboutFile : public ForwardingHost {
 public:
  explicit MessagesAboutFile(std::string path) : path_(std::move(path)) {}

  // The text as shown: `path` + a line break + `text`, or `text` when it names the file already.
  static std::string Naming(const std::string& path, const std::string& text);

  int MessageBox(const std::string& text, unsigned flags) override;

 private:
  std::string path_;
};

// The answer of an unattended run (no one to ask) to a message box with these buttons: the one
// that loses nothing: No, Cancel or Abort where offered, else OK.
int SafeAnswer(unsigned flags);

// The findings behind the questions asked while it lives (a build's warnings, say). A window shows
// a question alone, the findings being in its report; a run that answers by itself says them first.
class QuestionReasons {
 public:
  explicit QuestionReasons(std::vector<std::string> reasons);
  ~QuestionReasons();
  QuestionReasons(const QuestionReasons&) = delete;
  QuestionReasons& operator=(const QuestionReasons&) = delete;
  // The reasons of the innermost scope; empty outside any.
  static const std::vector<std::string>& Current();

 private:
  std::vector<std::string> reasons_;
  const QuestionReasons* outer_;
};

// The lines an unattended run writes for a message box it answers with SafeAnswer: the reasons in
// scope (for a question), the text, then for a question which answer it took.
std::vector<std::string> UnattendedAnswerLines(const std::string& text, unsigned flags);

// Message box with a string-table text (formatted with printf arguments by the caller).
int MessageBoxId(uint32_t id, unsigned flags);

// Formats a progress value 0..10000 as the progress text ("12.34 %").
std::string FormatProgress(int value);

// A host without a window. Answers come from a script; messages are recorded (and, in batch
// mode, written to standard error); an Esc can be made to occur at a chosen pump.
class HeadlessHost : public IHost {
 public:
  struct Message {
    std::string text;
    unsigned flags;
    int answer;
  };

  bool PumpMessages() override;
  bool IsEscapeDown() override;
  int MessageBox(const std::string& text, unsigned flags) override;
  void SetStatusText(const std::string& text) override { status = text; }
  void ShowProgress(bool visible) override { progressVisible = visible; }
  void SetProgress(int position, const std::string& text) override {
    progress = position;
    progressText = text;
    progressHistory.push_back(position);
  }
  void BeginWaitCursor() override { ++waitDepth; }
  void EndWaitCursor() override { --waitDepth; }
  void BeginBusy() override { ++busyDepth; }
  void EndBusy() override { --busyDepth; }
  void PostQuit(int code) override {
    quitPosted = true;
    quitCode = code;
  }

  // Answers given to the next questions, in order; when empty the default rule answers.
  std::deque<int> answers;
  // Without a scripted answer: this function's answer when set, else SafeAnswer.
  std::function<int(const std::string&, unsigned)> defaultAnswer;
  // Esc is reported held down from this pump on (counting calls of PumpMessages), once.
  int escapeAtPump = -1;
  // Called at every pump between steps (PumpsBetweenSteps), which `pumps` does not count.
  std::function<void()> onStepPump;
  // Esc pressed now: reported at the next look.
  void PressEscape() { escapePending_ = true; }
  // The application reports quitting from this pump on.
  int quitAtPump = -1;
  // Write messages to standard error (batch mode).
  bool echoToStderr = false;

  std::vector<Message> messages;
  std::string status;
  bool progressVisible = false;
  int progress = 0;
  std::string progressText;
  std::vector<int> progressHistory;
  int waitDepth = 0;
  int busyDepth = 0;
  int pumps = 0;
  int stepPumps = 0;
  bool quitPosted = false;
  int quitCode = 0;

 private:
  bool escapePending_ = false;
};

}  // namespace kyp
