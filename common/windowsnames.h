// Names a scan found that a Windows machine cannot take as they are: characters Windows forbids,
// device names, names ending in a dot or a space, names code page 936 cannot hold (the installer
// and the patch store names in it), and two names that differ only in case (one file there, or a
// file and a folder that cannot both exist). The scans name them in their report; a build stops
// on all but the case twins of two files, of which the scan leaves one out, and the names only an
// old version holds that the patch has no need to store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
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
  NameFinding(NameProblem problem = NameProblem::kOutsideCp936, std::string name = {}, std::string clashesWith = {},
              std::string folder = {}, bool oldVersionOnly = false)
      : problem(problem),
        name(std::move(name)),
        clashesWith(std::move(clashesWith)),
        folder(std::move(folder)),
        oldVersionOnly(oldVersionOnly) {}
  NameProblem problem;
  std::string name;         // as found, relative to `folder`, '/' between folder levels
  std::string clashesWith;  // a case twin's name that is kept (as `name`); empty for the other problems
  std::string folder;       // the folder scanned (a host path ending with '/'); empty when not said
  // A name of an old version only that Windows cannot hold (not one that code page 936 cannot
  // hold, which the patch could not name): no such file exists on a Windows machine, so the patch
  // has nothing to do with it and says it as a note.
  bool oldVersionOnly;
  bool operator==(const NameFinding&) const = default;
  // A build stops on it. A case twin of a file is left out by the scan instead; a file and a
  // folder cannot both be installed, so their build stops.
  bool StopsBuild() const { return problem != NameProblem::kCaseTwin && !oldVersionOnly; }
};

// What Windows finds wrong with the name of one folder entry (a file's or a folder's own name,
// without folder levels), or nothing.
std::optional<NameProblem> EntryNameProblem(std::string_view entry);

// A found name as a person can find it: '\' between folder levels, and what a terminal or a
// window would not show as it is on disk (bytes that are not UTF-8, control characters, a '\' of
// an entry's own) as escapes ("\xff").
std::string ShownName(std::string_view name);
// The report line of a finding (the texts of both programs' string tables), its names shown
// relative to its folder; and the lines of a list, where the folder of the findings that follow
// comes first as a line of its own whenever it changes.
std::string NameFindingLine(const NameFinding& finding);
std::vector<std::string> NameFindingLines(const std::vector<NameFinding>& findings);
// One message of the findings' lines (the first twenty findings, then "..."); empty without findings.
std::string NameFindingsMessage(const std::vector<NameFinding>& findings);
// The findings a build stops on.
std::vector<NameFinding> FindingsStoppingBuild(const std::vector<NameFinding>& findings);
// Whether `findings` hold `finding`. AddFinding appends it unless they do, and says whether it did.
bool HoldsFinding(const std::vector<NameFinding>& findings, const NameFinding& finding);
bool AddFinding(std::vector<NameFinding>& findings, const NameFinding& finding);

// A list entry's name ('\' between folder levels, as both programs' lists hold names) as a path
// relative to a scan's root ('/', as the scan and WindowsNameCheck take it), and back. A name the
// check takes holds no '\' of an entry's own, so the two convert without loss.
std::string ScanPathOf(std::string_view entryName);
std::string EntryNameOf(std::string scanPath);

// What the scans of one or more folders note: the names a Windows machine cannot take, each
// finding once in the order found, and the folders that could not be listed.
struct ScanNotes {
  // Appends the findings not held yet.
  void Add(const std::vector<NameFinding>& found);

  std::vector<NameFinding> findings;
  std::vector<std::string> unreadable;  // host paths ending with '/'
};

// Checks the files of one scan. Names and paths are relative to the scan's root with '/' between
// folder levels (a name on disk may hold a '\'); the findings name `folder`, the root.
class WindowsNameCheck {
 public:
  explicit WindowsNameCheck(std::string folder = {}) : folder_(std::move(folder)) {}

  // A file the list holds already: a file found that differs from it only in case is left out,
  // the same name is left out without a finding.
  void Keep(std::string_view path);
  // A file of the project's own spelling: when the scan finds it, the names that differ from it
  // only in case are left out, wherever they come in the scan's order.
  void Prefer(std::string_view path);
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
    bool met;  // found by this scan, or held by the list
  };
  // Takes the folders of `path` (with '/') and the file itself, unless taken already.
  void Take(const std::string& path, bool met);

  std::string folder_;
  std::unordered_map<std::string, Entry> taken_;  // folded path -> entry
  std::vector<std::string> preferred_;            // paths with '/'
  std::unordered_set<std::string> named_;         // folders whose problems were found
};

}  // namespace kyp
