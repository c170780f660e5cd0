// The desktop's own applications: a file, folder or address opened with the application the
// desktop chose for it (xdg-open), with a message when nothing opens it; and the desktop's
// default application for a file type, read from its desktop entries.
#pragma once

#include <QUrl>
#include <string>
#include <vector>

namespace kyp::ui {

// Opens `url` with the desktop's application for it: xdg-open when it is on the PATH, else Qt's
// desktop services. When nothing can open it (it cannot start, or xdg-open ends with an error
// within a few seconds, as it does when the desktop has no application for it), `failure` is
// shown in a message box over the main window. Returns false when it failed at once.
bool OpenWithDesktop(const QUrl& url, const std::string& failure);

// The command line of the desktop's default application for a MIME type ("text/plain"), from the
// "Exec" line of its desktop entry without the file placeholders, split into words; empty when
// the desktop names none or its entry cannot be found. Looked up as the freedesktop.org
// specifications say: mimeapps.list in the configuration and data folders, then mimeinfo.cache.
std::vector<std::string> DefaultApplication(const std::string& mimeType);

}  // namespace kyp::ui
