// Names a scan found that a Windows machine cannot take as they are: characters Windows forbids,
// device names, names ending in a dot or a space, names code page 936 cannot hold (the installer
// and the patch store names in it), and two names that differ only in case (one file there, or a
// file and a folder that cannot both exist). The scans name them in their report; a build stops
// on all but the case twins, which the scan leaves out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kyp {

enum class NameProblem : uint8_t {
  kCaseTwin,            // a file that differs only in case from the file `clashesWith`
  kFileFolderTwin,      // a file or folder that differs only in case from the folder or file `clashesWith`
  kOutsideCp936,        // code page 936 cannot hold it (a name that is not UTF-8 included)
  kForbiddenCharacter,  // one of \ / : * ? " < > | or a control character
  kReservedName,        // CON, PRN, AUX, NUL, COM1-9, LPT1-9, with any extension
  kTrailingDotOrSpace,  // Windows drops them: "a.txt." is "a.txt" there
};

struct NameFinding {
  NameProblem problem = NameProblem::kOutsideCp936;
  std::string name;         // as found
  std::string clashesWith;  // a case twin's name that is kept; empty for the other problems
  bool operator==(const NameFinding&) const = default;
  // A build stops on it; a case twin is left out by the scan instead.
  bool StopsBuild() const { return problem != NameProblem::kCaseTwin && problem != NameProblem::kFileFolderTwin; }
};

// What Windows finds wrong with the name of one folder entry (a file's or a folder's own name,
// without folder levels), or nothing.
std::optional<NameProblem> EntryNameProblem(std::string_view entry);

// The report line of a finding (the texts of both programs' string tables), and those of a list.
std::string NameFindingLine(const NameFinding& finding);
std::vector<std::string> NameFindingLines(const std::vector<NameFinding>& findings);
// One message of the findings' lines (the first twenty, then "..."); empty without findings.
std::string NameFindingsMessage(const std::vector<NameFinding>& findings);
// The findings a build stops on.
std::vector<NameFinding> FindingsStoppingBuild(const std::vector<NameFinding>& findings);

// Checks the files of one scan. Names given to Keep or Prefer use '\' between folder levels, the
// paths of Check '/' (a name on disk may hold a '\').
class WindowsNameCheck {
 public:
  // A file the list holds already: a file found that differs from it only in case is left out,
  // the same name is left out without a finding.
  void Keep(std::string_view name);
  // A file of the project's own spelling: when the scan finds it, the names that differ from it
  // only in case are left out, wherever they come in the scan's order.
  void Prefer(std::string_view name);
  // Checks the files a scan found, paths relative to its root in the scan's order; whether each
  // is taken. A name that differs only in case from a file or folder taken before it is left out,
  // so is one with '\' in an entry (it would read as another file); the other problems leave the
  // file in (a build stops on it). Each problem of a folder is found once, not for each file in it.
  std::vector<bool> Check(const std::vector<std::string>& paths);

  std::vector<NameFinding> findings;

 private:
  struct Entry {
    std::string name;  // as taken
    bool folder;
    bool met;          // found by this scan, or held by the list
  };
  // Takes the folders of `path` (with '/') and the file itself, unless taken already.
  void Take(const std::string& path, bool met);

  std::unordered_map<std::string, Entry> taken_;   // folded path -> entry
  std::vector<std::string> preferred_;             // paths with '/'
  std::unordered_set<std::string> named_;          // folders whose problems were found
};

}  // namespace kyp
