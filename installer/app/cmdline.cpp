#include "installer/app/cmdline.h"

namespace kyp {

bool CKSBCommandLineInfo::IsSwitch(const std::string& arg) {
  if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) return false;
  for (size_t i = 1; i < arg.size(); ++i) {
    const char c = arg[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

void CKSBCommandLineInfo::ParseParam(const std::string& text, bool isSwitch, bool /*isLast*/) {
  if (isSwitch) {
    if (text.empty()) return;
    switch (text[0]) {
      case 'B': case 'b': build = true; break;
      case 'O': case 'o': expectOutput = true; break;
      case 'Z': case 'z': noRescan = true; break;
      default: break;
    }
    return;
  }
  std::string s = text;
  const size_t a = s.find_first_not_of(" \t\r\n");
  const size_t b = s.find_last_not_of(" \t\r\n");
  s = a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  if (s.empty()) return;
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  if (expectOutput) {
    outputFile = s;
    expectOutput = false;
  } else {
    projectFile = s;
  }
}

void CKSBCommandLineInfo::Parse(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const bool sw = IsSwitch(args[i]);
    ParseParam(sw ? args[i].substr(1) : args[i], sw, i + 1 == args.size());
  }
}

}  // namespace kyp
