/*
 * Opens URLs with the desktop's chosen application and watches started processes on Qt timers,
 * reporting failures in message boxes. An xdg-open start is polled until it exits or about ten
 * seconds pass; a runner start is polled quickly at first, then slowly, until it ends. Default
 * applications are resolved by reading mimeapps.list files and then mimeinfo.cache in XDG folder
 * order, mapping each listed desktop id to its desktop file and turning that file's Exec line into
 * command words.
 */
#include "platform/ui/desktop.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/host.h"
#include "platform/launcher.h"
#include "platform/resources.h"
#include "platform/tempfiles.h"
#include "platform/text.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "platform/xdgdirs.h"
#include "resources/shared_ids.h"

namespace kyp::ui {

namespace {

void ShowFailure(const std::string& failure) {
  if (!failure.empty()) Prompts().MessageBox(DialogParent(), failure, mb::OK | mb::ICONINFORMATION);
}

// xdg-open reports a missing application by its exit status; one still running after the watch
// has started something (a browser that keeps it waiting).
void WatchOpener(int pid, const std::string& failure) {
  // Parented to the application object and deleted by itself once it decides; the shared counter
  // lets the lambda, whose copied captures are const, count ticks across calls.
  auto* timer = new QTimer(qApp);
  timer->setObjectName(kOpenerWatch);
  timer->setInterval(100);
  auto ticks = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, ticks, pid, failure] {
    const int status = ChildExitStatus(pid);
    // Polled every 100 ms for at most 100 ticks, about ten seconds; only a positive exit status
    // shows the failure.
    if (status == kChildRunning && ++*ticks < 100) return;
    timer->stop();
    timer->deleteLater();
    if (status > 0) ShowFailure(failure);
  });
  timer->start();
}

std::vector<std::string> DataDirs() {
  // The user's data home comes first, so its entries shadow those of the system folders.
  std::vector<std::string> dirs{XdgDataHome()};
  for (const std::string& d : XdgDataDirs()) dirs.push_back(d);
  return dirs;
}

// The desktop entries listed for the type under a group of an INI-style file, in order.
std::vector<std::string> ListedEntries(const std::string& file, const std::string& group, const std::string& mime) {
  std::ifstream in(file);
  std::vector<std::string> out;
  bool inGroup = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      // Every header switches the group on or off by exact match, brackets included.
      inGroup = line == "[" + group + "]";
      continue;
    }
    // The key must be the MIME type exactly at the line start: "text/plain=a.desktop;b.desktop;"
    // gives a.desktop then b.desktop, with empty pieces skipped. An unreadable file gives none.
    if (!inGroup || line.rfind(mime + "=", 0) != 0) continue;
    std::istringstream list(line.substr(mime.size() + 1));
    for (std::string entry; std::getline(list, entry, ';');)
      if (!entry.empty()) out.push_back(entry);
  }
  return out;
}

// An Exec value split into words (double quotes group), without the field codes.
std::vector<std::string> ExecWords(const std::string& exec) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    // A quote toggles grouping and marks the word as present, so "" alone still yields an empty
    // word until the field-code pass below drops it.
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == '\\' && quoted && i + 1 < exec.size()) {
      word += exec[++i];
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any || !word.empty()) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
    }
  }
  if (any || !word.empty()) words.push_back(word);
  std::vector<std::string> out;
  // Example: app --name="%c" %U gives "app" and "--name=": the two-letter %U is dropped, "%c"
  // inside a word is cut out, and "%%" would become "%".
  for (std::string& w : words) {
    if (w.size() == 2 && w[0] == '%') continue;  // %f %F %u %U %i %c %k...
    std::string clean;
    for (size_t i = 0; i < w.size(); ++i) {
      if (w[i] == '%' && i + 1 < w.size()) {
        if (w[i + 1] == '%') clean += '%';
        ++i;
      } else {
        clean += w[i];
      }
    }
    if (!clean.empty()) out.push_back(clean);
  }
  return out;
}

}  // namespace

void WatchRunner(const Launcher::Run& run) {
  // Checked ten times a second while the run is young, then once a second until it ends.
  constexpr int kQuickTicks = 50, kQuickMs = 100, kSlowMs = 1000;
  // Has no parent; deleteLater frees it once the child has ended.
  auto* timer = new QTimer();
  timer->setInterval(kQuickMs);
  auto ticks = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, ticks, run] {
    const int status = ChildExitStatus(run.pid);
    if (status == kChildRunning) {
      // After 50 quick ticks, about five seconds, polling drops to once a second.
      if (++*ticks == kQuickTicks) timer->setInterval(kSlowMs);
      return;
    }
    timer->stop();
    timer->deleteLater();
    // Reported only when the run ended with a positive status before the slow phase: exit 2 after
    // 3 s (30 ticks) shows the message, exit 2 after 20 s does not; the error file is removed
    // either way.
    if (status > 0 && *ticks < kQuickTicks) {
      std::string text =
          ReplacePercentS(ResString(IDS_RUNNER_ENDED), {run.runner, run.program, std::to_string(status)});
      const std::string tail = run.errorFile.empty() ? std::string() : LastLines(run.errorFile, 8);
      if (!tail.empty()) text += "\n\n" + ReplacePercentS(ResString(IDS_RUNNER_ERROR_OUTPUT), {tail});
      RemoveFileQuietly(run.errorFile);
      Prompts().MessageBox(DialogParent(), text, mb::OK | mb::ICONWARNING);
    } else {
      RemoveFileQuietly(run.errorFile);
    }
  });
  timer->start();
}

void WatchRunners() { Launcher::Instance().SetWatcher(WatchRunner); }

std::vector<std::string> DesktopEntryCommand(const std::string& file) {
  std::ifstream in(file);
  bool entry = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only an Exec line inside the [Desktop Entry] group counts, and the first such line decides.
    if (!line.empty() && line[0] == '[') entry = line == "[Desktop Entry]";
    else if (entry && line.rfind("Exec=", 0) == 0) return ExecWords(line.substr(5));
  }
  return {};
}

namespace {

// The command of a desktop entry, found below the data folders' "applications" (a "-" in the id
// may stand for a sub-folder).
std::vector<std::string> CommandOf(const std::string& id) {
  std::vector<std::string> names{id};
  // One extra candidate per dash, each replacing only that dash: "a-b-c.desktop" also tries
  // "a/b-c.desktop" and "a-b/c.desktop", never both at once.
  for (size_t i = 0; i < id.size(); ++i)
    if (id[i] == '-') names.push_back(id.substr(0, i) + "/" + id.substr(i + 1));
  // Folders in DataDirs order, all candidates of one folder before the next; the first entry that
  // yields a command wins.
  for (const std::string& dir : DataDirs()) {
    for (const std::string& name : names) {
      std::vector<std::string> words = DesktopEntryCommand(dir + "/applications/" + name);
      if (!words.empty()) return words;
    }
  }
  return {};
}

}  // namespace

bool OpenWithDesktop(const QUrl& url, const std::string& failure) {
  const std::string opener = FindOnPath("xdg-open");
  if (!opener.empty()) {
    // A local file without a fragment is passed as a plain path; any other URL as its full text,
    // so a fragment is kept.
    const std::string target = url.isLocalFile() && !url.hasFragment() ? S(url.toLocalFile()) : S(url.toString());
    int pid = -1;
    std::string error;
    // True as soon as it starts; a later failure is shown by the watch.
    if (StartProgram({opener, target}, &error, &pid)) {
      WatchOpener(pid, failure);
      return true;
    }
  } else if (QDesktopServices::openUrl(url)) {
    return true;
  }
  // Reached when xdg-open is found but cannot start (Qt is then not tried) or when Qt's openUrl
  // fails.
  ShowFailure(failure);
  return false;
}

std::vector<std::string> DefaultApplication(const std::string& mimeType) {
  std::vector<std::string> lists;
  std::vector<std::string> desktops;
  {
    // XDG_CURRENT_DESKTOP is split at colons and lowercased: "ubuntu:GNOME" makes each folder try
    // ubuntu-mimeapps.list, then gnome-mimeapps.list, then mimeapps.list.
    std::istringstream in(std::getenv("XDG_CURRENT_DESKTOP") ? std::getenv("XDG_CURRENT_DESKTOP") : "");
    for (std::string d; std::getline(in, d, ':');)
      if (!d.empty()) desktops.push_back(ToLowerText(d));
  }
  std::vector<std::string> configDirs{XdgConfigHome()};
  for (const std::string& d : XdgConfigDirs()) configDirs.push_back(d);
  // Configuration folders come before the data folders' applications, and within each the home
  // folder before the system ones.
  for (const std::string& d : configDirs) {
    for (const std::string& desk : desktops) lists.push_back(d + "/" + desk + "-mimeapps.list");
    lists.push_back(d + "/mimeapps.list");
  }
  for (const std::string& d : DataDirs()) {
    for (const std::string& desk : desktops) lists.push_back(d + "/applications/" + desk + "-mimeapps.list");
    lists.push_back(d + "/applications/mimeapps.list");
  }
  // An id whose desktop file yields no command falls through to the next listed id, then to the
  // next list.
  for (const std::string& list : lists) {
    for (const std::string& id : ListedEntries(list, "Default Applications", mimeType)) {
      const std::vector<std::string> words = CommandOf(id);
      if (!words.empty()) return words;
    }
  }
  // mimeinfo.cache is read only when no mimeapps.list default resolved to a command.
  for (const std::string& d : DataDirs()) {
    for (const std::string& id : ListedEntries(d + "/applications/mimeinfo.cache", "MIME Cache", mimeType)) {
      const std::vector<std::string> words = CommandOf(id);
      if (!words.empty()) return words;
    }
  }
  return {};
}

}  // namespace kyp::ui
