/*
 * Resolves the XDG base folders from the environment, falling back to the home folder or to fixed
 * defaults. Relative values are ignored in both the single-folder and the list forms.
 */
#include "platform/xdgdirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace kyp {

namespace {

std::string AbsoluteEnv(const char* name) {
  const char* v = std::getenv(name);
  // An empty or relative value gives an empty string, which the callers read as unset.
  return v && *v == '/' ? std::string(v) : std::string();
}

std::vector<std::string> FolderList(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  // An unset or empty variable uses the fallback; "/a::rel:/b" yields {"/a", "/b"}, since empty
  // and relative entries are dropped.
  std::istringstream in(v && *v ? v : fallback);
  std::vector<std::string> out;
  for (std::string dir; std::getline(in, dir, ':');)
    if (!dir.empty() && dir[0] == '/') out.push_back(dir);
  return out;
}

}  // namespace

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

std::string XdgConfigHome() {
  const std::string v = AbsoluteEnv("XDG_CONFIG_HOME");
  return v.empty() ? HomeFolder() + "/.config" : v;
}

std::string XdgDataHome() {
  const std::string v = AbsoluteEnv("XDG_DATA_HOME");
  return v.empty() ? HomeFolder() + "/.local/share" : v;
}

std::vector<std::string> XdgConfigDirs() { return FolderList("XDG_CONFIG_DIRS", "/etc/xdg"); }

std::vector<std::string> XdgDataDirs() { return FolderList("XDG_DATA_DIRS", "/usr/local/share:/usr/share"); }

}  // namespace kyp
