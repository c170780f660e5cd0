// The desktop's own applications: a file, folder or address opened with the application the
// desktop chose for it (xdg-open), with a message when nothing opens it; and the desktop's
// default application for a file type, read from its desktop entries.
#pragma once

#include <QUrl>
#include <string>
#include <vector>

#include "platform/launcher.h"

namespace kyp::ui {

// Opens `url` with the desktop's application for it: xdg-open when it is on the PATH, else Qt's
// desktop services. When nothing can open it (it cannot start, or xdg-open ends with an error
// within a few seconds, as it does when the desktop has no application for it), `failure` is
// shown in a message box over the main window. Returns false when it failed at once.
bool OpenWithDesktop(const QUrl& url, const std::string& failure);
// The watch of a started xdg-open is a timer of the application object by this name until it
// has decided.
inline constexpr char kOpenerWatch[] = "xdg-open watch";

// Watches a Windows program started through the runner (Launcher's watcher in a window): its
// process is reaped once it ends, and a run that ends with a non-zero status within a few seconds
// is told in a message box with the status and the last lines of its standard error.
void WatchRunner(const Launcher::Run& run);
// Installs WatchRunner as the launcher's watcher.
void WatchRunners();

// The command line of the desktop's default application for a MIME type ("text/plain"), from the
// "Exec" line of its desktop entry without the file placeholders, split into words; empty when
// the desktop names none or its entry cannot be found. Looked up as the freedesktop.org
// specifications say: mimeapps.list in the configuration and data folders, then mimeinfo.cache.
std::vector<std::string> DefaultApplication(const std::string& mimeType);

// The command of a desktop entry file: the "Exec" value of its [Desktop Entry] group split into
// words (double quotes group, a backslash inside them escapes), without the field codes (%f, %U,
// "%1"); empty when the file cannot be read or has none.
std::vector<std::string> DesktopEntryCommand(const std::string& file);

}  // namespace kyp::ui
