/*
 * Maps help context ids to local HTML pages and opens pages in a browser. It goes through two
 * process-wide seams, the help folder and the opener, which the Set functions swap while returning
 * the old value.
 */
#include "platform/ui/help.h"

#include <QFileInfo>
#include <utility>

#include "platform/launcher.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/desktop.h"
#include "resources/shared_ids.h"

namespace kyp::ui {

namespace {
std::string g_folder;
HelpOpener g_opener;
}  // namespace

std::string SetHelpFolder(std::string folder) { return std::exchange(g_folder, std::move(folder)); }

std::string HelpFolder() {
  // An empty folder means "help/" beside the program; a folder that is set gets a trailing slash.
  return g_folder.empty() ? hostpath::Folder(ProgramPath()) + "help/" : hostpath::WithSlash(g_folder);
}

QUrl HelpUrl(uint32_t context) {
  // Context 0x20065 (base 0x20000 | template 0x65) looks for "00020065.html"; when that is
  // missing, index.html#00020065 is used.
  const std::string page = HelpFolder() + Format("%08X.html", context);
  if (QFileInfo::exists(QString::fromStdString(page))) return QUrl::fromLocalFile(QString::fromStdString(page));
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(HelpFolder() + "index.html"));
  url.setFragment(QString::fromStdString(Format("%08X", context)));
  return url;
}

void ShowHelp(uint32_t context) { OpenInBrowser(HelpUrl(context)); }

std::string UnopenedPageMessage(const QUrl& url) {
  if (url.isLocalFile()) {
    // The anchor names the page inside the index.
    QString file = url.toLocalFile();
    if (url.hasFragment()) file += '#' + url.fragment();
    return ReplacePercentS(ResString(IDS_NO_BROWSER_FOR_HELP), {file.toStdString()});
  }
  return ReplacePercentS(ResString(IDS_NO_BROWSER_FOR_WEB), {url.toString().toStdString()});
}

void OpenInBrowser(const QUrl& url) {
  // With no opener set, the desktop opens the URL and is given the message that names the page in
  // case it cannot.
  if (g_opener) g_opener(url);
  else OpenWithDesktop(url, UnopenedPageMessage(url));
}

HelpOpener SetHelpOpener(HelpOpener opener) { return std::exchange(g_opener, std::move(opener)); }

}  // namespace kyp::ui
