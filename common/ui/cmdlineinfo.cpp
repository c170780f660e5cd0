/*
 * Tells switches from file names and strips the switch character before passing each argument,
 * together with its last-argument flag, to the program's ParseParam.
 */
#include "common/ui/cmdlineinfo.h"

namespace kyp::ui {

bool CCommandLineInfo::IsSwitch(const std::string& arg) {
  // "/B" and "-b" are switches; "/home/me/p.kpj" is not, because '/' and '.' are not letters.
  if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) return false;
  for (size_t i = 1; i < arg.size(); ++i) {
    const char c = arg[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

std::string CCommandLineInfo::FileArgument(const std::string& text) {
  const size_t a = text.find_first_not_of(" \t\r\n");
  const size_t b = text.find_last_not_of(" \t\r\n");
  // Text that is all blanks gives an empty name.
  std::string s = a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
  // "\"a b.kpj\"" becomes a b.kpj; a lone quote character is left as it is.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

void CCommandLineInfo::Parse(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const bool sw = IsSwitch(args[i]);
    ParseParam(sw ? args[i].substr(1) : args[i], sw, i + 1 == args.size());
  }
}

}  // namespace kyp::ui
