// Fennick's command line: a settings file and "/B" (build without a person, then exit).
#pragma once

#include <string>
#include <vector>

#include "common/ui/cmdlineinfo.h"

namespace kyp::fennick {

class CFennickCommandLineInfo : public ui::CCommandLineInfo {
 public:
  bool batch = false;
  std::string settingsFile;

  void ParseParam(const std::string& text, bool isFlag, bool isLast) override;
  // A build without a person: "/B" with a settings file.
  bool IsUnattendedBuild() const override { return batch && !settingsFile.empty(); }
};

}  // namespace kyp::fennick
