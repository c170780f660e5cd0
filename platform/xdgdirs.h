// The freedesktop.org base folders: where preferences, desktop entries and file types go.
#pragma once

#include <string>
#include <vector>

namespace kyp {

// The user's home folder: $HOME, else the password entry's, else "/tmp".
std::string HomeFolder();
// $XDG_CONFIG_HOME and $XDG_DATA_HOME when they hold an absolute path (a relative one is ignored,
// as the XDG base directory rules say), else ~/.config and ~/.local/share.
std::string XdgConfigHome();
std::string XdgDataHome();
// The system's folders after the user's: $XDG_CONFIG_DIRS (default /etc/xdg) and $XDG_DATA_DIRS
// (default /usr/local/share:/usr/share), absolute entries only, in order.
std::vector<std::string> XdgConfigDirs();
std::vector<std::string> XdgDataDirs();

}  // namespace kyp
