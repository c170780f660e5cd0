// A program's command line as the framework hands it over: each argument with a flag telling
// whether it is a switch ("/" or "-" followed by letters only, so a Linux path such as
// /home/me/p.kpj is a file), the switch character removed. Each program reads the arguments in
// its own ParseParam.
#pragma once

#include <string>
#include <vector>

namespace kyp::ui {

class CCommandLineInfo {
 public:
  virtual ~CCommandLineInfo() = default;

  // One argument; `isSwitch` with the switch character removed.
  virtual void ParseParam(const std::string& text, bool isSwitch, bool isLast) = 0;
  // All arguments after the program name.
  void Parse(const std::vector<std::string>& args);
  // "/B" with a file: the run needs nobody.
  virtual bool IsUnattendedBuild() const = 0;
  // Whether an argument is a switch: "/" or "-" followed by one or more ASCII letters.
  static bool IsSwitch(const std::string& arg);
  // A plain argument as a file name: blanks around it and one pair of enclosing quotes removed.
  static std::string FileArgument(const std::string& text);
};

}  // namespace kyp::ui
