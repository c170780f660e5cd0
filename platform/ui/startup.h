// What a desktop program decides before its application object exists: a help request, a run
// without a display (only an unattended run can go on, on Qt's offscreen platform), and the
// usage text. Shared by both programs; each gives its own usage text and its own idea of a
// complete unattended run.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kyp::ui {

// A window can be shown: DISPLAY or WAYLAND_DISPLAY is set, or QT_QPA_PLATFORM names a platform
// that draws somewhere (not "offscreen" or "minimal").
bool HasDisplay();

// "--help", "-h" or "/?".
bool IsHelpArgument(const std::string& arg);

// Exit statuses of the start-up decision.
constexpr int kExitUsage = 2;

// Decides the start. A help argument: `usage` on standard output, returns 0. No display and not
// `unattended`: `usage` on standard error, returns kExitUsage. Otherwise returns -1 (go on) after
// choosing the offscreen platform when there is no display.
int CheckStartup(const std::vector<std::string>& args, bool unattended, const std::string& usage, FILE* out = stdout,
                 FILE* err = stderr);

}  // namespace kyp::ui
