// Names a scan found that a Windows machine cannot take as they are: two names that differ only
// in case (one file there), and names that code page 936 cannot hold (the installer and the patch
// store names in it). The scans name them in their report.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace kyp {

struct NameFinding {
  std::string name;         // as found
  std::string clashesWith;  // the earlier name that differs only in case; empty when code page 936
                            // cannot hold `name`
  bool operator==(const NameFinding&) const = default;
};

// The report line of a finding (the texts of both programs' string tables), and those of a list.
std::string NameFindingLine(const NameFinding& finding);
std::vector<std::string> NameFindingLines(const std::vector<NameFinding>& findings);

// Whether code page 936 cannot hold a name found on disk; a finding goes to `findings` then.
bool NoteNameOutsideCp936(const std::string& name, std::vector<NameFinding>* findings);

// Checks names one by one in the order a scan found them. A name that differs from an earlier one
// only in case is a finding naming both; each name that code page 936 cannot hold is a finding.
class WindowsNameCheck {
 public:
  // Checks `name`; false when it clashes with an earlier name (the scan then keeps the earlier).
  bool Add(const std::string& name);
  std::vector<NameFinding> findings;

 private:
  std::unordered_map<std::string, std::string> seen_;  // folded name -> the name first found
};

// The findings of a whole list of names, in its order.
std::vector<NameFinding> CheckWindowsNames(const std::vector<std::string>& names);

}  // namespace kyp
