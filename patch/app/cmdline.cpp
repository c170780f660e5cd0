/*
 * A flag starting with B or b sets batch, and other flags are ignored; each non-empty file
 * argument replaces the one before.
 */
#include "patch/app/cmdline.h"

namespace kyp::fennick {

void CFennickCommandLineInfo::ParseParam(const std::string& text, bool isFlag, bool /*isLast*/) {
  if (isFlag) {
    if (!text.empty() && (text[0] == 'B' || text[0] == 'b')) batch = true;
    return;
  }
  const std::string s = FileArgument(text);
  if (!s.empty()) settingsFile = s;
}

}  // namespace kyp::fennick
