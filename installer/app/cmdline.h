// The installer builder's command line: a project file, "/B" build and exit, "/O" output file,
// "/Z" no re-scan.
#pragma once

#include <string>
#include <vector>

#include "common/ui/cmdlineinfo.h"

namespace kyp {

class CKSBCommandLineInfo : public ui::CCommandLineInfo {
 public:
  bool build = false;
  bool noRescan = false;
  std::string projectFile;
  std::string outputFile;
  bool expectOutput = false;

  void ParseParam(const std::string& text, bool isSwitch, bool isLast) override;
  // "/B" with a project: the run needs nobody.
  bool IsUnattendedBuild() const override { return build && !projectFile.empty(); }
};

}  // namespace kyp
