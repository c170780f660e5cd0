// The installer builder's command line: a project file, "/B" build and exit, "/O" output file,
// "/Z" no re-scan. A switch is "/" or "-" followed by letters only, so a Linux path such as
// /home/me/p.kpj is a file.
#pragma once

#include <string>
#include <vector>

namespace kyp {

class CKSBCommandLineInfo {
 public:
  bool build = false;
  bool noRescan = false;
  std::string projectFile;
  std::string outputFile;
  bool expectOutput = false;

  // One argument; `isSwitch` with the switch character removed.
  void ParseParam(const std::string& text, bool isSwitch, bool isLast);
  // All arguments after the program name.
  void Parse(const std::vector<std::string>& args);
  // "/B" with a project: the run needs nobody.
  bool IsUnattendedBuild() const { return build && !projectFile.empty(); }
  // Whether an argument is a switch: "/" or "-" followed by one or more ASCII letters.
  static bool IsSwitch(const std::string& arg);
};

}  // namespace kyp
