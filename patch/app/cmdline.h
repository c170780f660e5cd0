// Fennick's command line: a settings file and "/B" (build without a person, then exit). A switch
// is "/" or "-" followed by letters only, so a Linux path such as /home/me/p.fns is a file.
#pragma once

#include <string>
#include <vector>

namespace kyp::fennick {

class CFennickCommandLineInfo {
 public:
  bool batch = false;
  std::string settingsFile;

  // One argument; `isFlag` with the switch character removed.
  void ParseParam(const std::string& text, bool isFlag, bool isLast);
  // All arguments after the program name.
  void Parse(const std::vector<std::string>& args);
  // A build without a person: "/B" with a settings file.
  bool IsUnattendedBuild() const { return batch && !settingsFile.empty(); }
  // Whether an argument is a switch: "/" or "-" followed by one or more ASCII letters.
  static bool IsSwitch(const std::string& arg);
};

}  // namespace kyp::fennick
