/*
 * Parses one argument. A switch acts on its first letter only, case-insensitively, so "/build"
 * counts as /B. A plain argument right after /O becomes the output file; any other becomes the
 * project file, a later one replacing an earlier one.
 */
#include "installer/app/cmdline.h"

namespace kyp {

void CKSBCommandLineInfo::ParseParam(const std::string& text, bool isSwitch, bool /*isLast*/) {
  if (isSwitch) {
    if (text.empty()) return;
    switch (text[0]) {
      case 'B':
      case 'b': build = true; break;
      case 'O':
      case 'o': expectOutput = true; break;
      case 'Z':
      case 'z': noRescan = true; break;
      default: break;
    }
    return;
  }
  const std::string s = FileArgument(text);
  if (s.empty()) return;
  if (expectOutput) {
    outputFile = s;
    expectOutput = false;
  } else {
    projectFile = s;
  }
}

}  // namespace kyp
