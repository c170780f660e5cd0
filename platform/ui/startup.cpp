/*
 * Decides the start from the arguments and the environment. A help argument prints the usage and
 * wins even without a display. Without a display only an unattended run goes on, with
 * QT_QPA_PLATFORM set to offscreen unless it is already set.
 */
#include "platform/ui/startup.h"

#include <cstdlib>

namespace kyp::ui {

namespace {

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

void Print(FILE* to, const std::string& text) {
  std::fputs(text.c_str(), to);
  // A trailing newline is added only when it is missing; an empty text prints nothing.
  if (!text.empty() && text.back() != '\n') std::fputc('\n', to);
  std::fflush(to);
}

}  // namespace

bool HasDisplay() {
  if (EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY")) return true;
  if (!EnvSet("QT_QPA_PLATFORM")) return false;
  // "offscreen:fontengine=freetype" names the offscreen platform with an option.
  std::string platform = std::getenv("QT_QPA_PLATFORM");
  // Keeps the name before any ':'; with none, find gives npos and the whole value stays.
  platform = platform.substr(0, platform.find(':'));
  return platform != "offscreen" && platform != "minimal";
}

bool IsHelpArgument(const std::string& arg) { return arg == "--help" || arg == "-h" || arg == "/?"; }

int CheckStartup(const std::vector<std::string>& args, bool unattended, const std::string& usage, FILE* out,
                 FILE* err) {
  for (const std::string& a : args) {
    if (IsHelpArgument(a)) {
      Print(out, usage);
      return 0;
    }
  }
  if (HasDisplay()) return -1;
  if (!unattended) {
    // Nobody could see or close the window: say how to run without one.
    Print(err, usage);
    return kExitUsage;
  }
  if (!EnvSet("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return -1;
}

}  // namespace kyp::ui
