#include "platform/ui/desktop.h"

#include <QDesktopServices>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/host.h"
#include "platform/system.h"
#include "platform/text.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"

namespace kyp::ui {

namespace {

void ShowFailure(const std::string& failure) {
  if (!failure.empty()) Prompts().MessageBox(DialogParent(), failure, mb::OK | mb::ICONINFORMATION);
}

// xdg-open reports a missing application by its exit status; one still running after the watch
// has started something (a browser that keeps it waiting).
void WatchOpener(int pid, const std::string& failure) {
  auto* timer = new QTimer();
  timer->setInterval(100);
  auto ticks = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, ticks, pid, failure] {
    const int status = ChildExitStatus(pid);
    if (status == kChildRunning && ++*ticks < 100) return;
    timer->stop();
    timer->deleteLater();
    if (status > 0) ShowFailure(failure);
  });
  timer->start();
}

std::vector<std::string> SplitPath(const char* value, const std::string& fallback) {
  std::vector<std::string> out;
  std::istringstream in(value && *value ? value : fallback);
  for (std::string dir; std::getline(in, dir, ':');)
    if (!dir.empty() && dir[0] == '/') out.push_back(dir);
  return out;
}

std::string Home() {
  const char* home = std::getenv("HOME");
  return home && *home ? home : "/tmp";
}

std::string ConfigHome() {
  const char* v = std::getenv("XDG_CONFIG_HOME");
  return v && *v == '/' ? v : Home() + "/.config";
}

std::string DataHome() {
  const char* v = std::getenv("XDG_DATA_HOME");
  return v && *v == '/' ? v : Home() + "/.local/share";
}

std::vector<std::string> DataDirs() {
  std::vector<std::string> dirs{DataHome()};
  for (const std::string& d : SplitPath(std::getenv("XDG_DATA_DIRS"), "/usr/local/share:/usr/share")) dirs.push_back(d);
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
      inGroup = line == "[" + group + "]";
      continue;
    }
    if (!inGroup || line.rfind(mime + "=", 0) != 0) continue;
    std::istringstream list(line.substr(mime.size() + 1));
    for (std::string entry; std::getline(list, entry, ';');)
      if (!entry.empty()) out.push_back(entry);
  }
  return out;
}

// The "Exec" line of a desktop entry, found below the data folders' "applications" (a "-" in the
// id may stand for a sub-folder).
std::string ExecOf(const std::string& id) {
  std::vector<std::string> names{id};
  for (size_t i = 0; i < id.size(); ++i)
    if (id[i] == '-') names.push_back(id.substr(0, i) + "/" + id.substr(i + 1));
  for (const std::string& dir : DataDirs()) {
    for (const std::string& name : names) {
      std::ifstream in(dir + "/applications/" + name);
      if (!in) continue;
      bool entry = false;
      for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '[') entry = line == "[Desktop Entry]";
        else if (entry && line.rfind("Exec=", 0) == 0) return line.substr(5);
      }
    }
  }
  return {};
}

// An Exec value split into words (double quotes group), without the field codes.
std::vector<std::string> ExecWords(const std::string& exec) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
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

bool OpenWithDesktop(const QUrl& url, const std::string& failure) {
  const std::string opener = FindOnPath("xdg-open");
  if (!opener.empty()) {
    const std::string target = url.isLocalFile() && !url.hasFragment() ? S(url.toLocalFile()) : S(url.toString());
    int pid = -1;
    std::string error;
    if (StartProgram({opener, target}, &error, &pid)) {
      WatchOpener(pid, failure);
      return true;
    }
  } else if (QDesktopServices::openUrl(url)) {
    return true;
  }
  ShowFailure(failure);
  return false;
}

std::vector<std::string> DefaultApplication(const std::string& mimeType) {
  std::vector<std::string> lists;
  std::vector<std::string> desktops;
  {
    std::istringstream in(std::getenv("XDG_CURRENT_DESKTOP") ? std::getenv("XDG_CURRENT_DESKTOP") : "");
    for (std::string d; std::getline(in, d, ':');)
      if (!d.empty()) desktops.push_back(ToLowerText(d));
  }
  std::vector<std::string> configDirs{ConfigHome()};
  for (const std::string& d : SplitPath(std::getenv("XDG_CONFIG_DIRS"), "/etc/xdg")) configDirs.push_back(d);
  for (const std::string& d : configDirs) {
    for (const std::string& desk : desktops) lists.push_back(d + "/" + desk + "-mimeapps.list");
    lists.push_back(d + "/mimeapps.list");
  }
  for (const std::string& d : DataDirs()) {
    for (const std::string& desk : desktops) lists.push_back(d + "/applications/" + desk + "-mimeapps.list");
    lists.push_back(d + "/applications/mimeapps.list");
  }
  for (const std::string& list : lists) {
    for (const std::string& id : ListedEntries(list, "Default Applications", mimeType)) {
      const std::vector<std::string> words = ExecWords(ExecOf(id));
      if (!words.empty()) return words;
    }
  }
  for (const std::string& d : DataDirs()) {
    for (const std::string& id : ListedEntries(d + "/applications/mimeinfo.cache", "MIME Cache", mimeType)) {
      const std::vector<std::string> words = ExecWords(ExecOf(id));
      if (!words.empty()) return words;
    }
  }
  return {};
}

}  // namespace kyp::ui
