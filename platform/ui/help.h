// Help: a context id opens its local HTML page in the desktop's browser.
#pragma once

#include <QUrl>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/scoped.h"

namespace kyp::ui {

// The help context of a dialog or page: this base | its template id.
constexpr uint32_t kHelpContextBase = 0x20000;
inline uint32_t HelpContextOf(uint32_t templateId) { return kHelpContextBase | templateId; }

// The folder holding the help pages (default: "help/" beside the program); returns the previous.
std::string SetHelpFolder(std::string folder);
using ScopedHelpFolder = ScopedSeam<&SetHelpFolder>;
std::string HelpFolder();
// The page of a context: "<folder>/<context as 8 hex digits>.html" when it exists, else the
// folder's "index.html" with the context as the fragment.
QUrl HelpUrl(uint32_t context);
// Opens the page (through the opener, which tests replace; default QDesktopServices).
void ShowHelp(uint32_t context);
// Replaces the opener (an empty one restores the browser); returns the previous one.
using HelpOpener = std::function<void(const QUrl&)>;
HelpOpener SetHelpOpener(HelpOpener opener);
using ScopedHelpOpener = ScopedSeam<&SetHelpOpener>;
// Opens any page or address in the desktop's browser, through the same opener. When the desktop
// has no browser, a message names the page's file (with its anchor) or address instead.
void OpenInBrowser(const QUrl& url);
// That message.
std::string UnopenedPageMessage(const QUrl& url);

}  // namespace kyp::ui
