/*
 * Checks path names found by a scan against Windows naming rules and turns the findings into
 * report text. EntryNameProblem judges one path component. WindowsNameCheck walks each path's
 * components and records a problem once per folder. A case-folded map of taken paths lets it spot
 * case twins and file/folder clashes. Keep and Prefer seed that map before Check so their
 * spellings win, and the message functions group findings under folder lines.
 */
#include "common/windowsnames.h"

#include <algorithm>

#include "platform/resources.h"
#include "platform/text.h"
#include "resources/shared_ids.h"

namespace kyp {

namespace {

// Only ASCII letters are raised; every other byte, including UTF-8 sequences, passes unchanged.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9: devices, whatever extension follows (and blanks
// before it).
bool IsDeviceName(std::string_view entry) {
  // Only the part before the first dot counts, with trailing blanks dropped, so "com1 .txt"
  // reduces to "COM1" and is a device.
  std::string_view base = entry.substr(0, entry.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  std::string upper(base);
  std::transform(upper.begin(), upper.end(), upper.begin(), UpperAscii);
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  // The name must be exactly four characters with a digit 1 to 9 last, so "COM0" and "COM10" pass.
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
         upper[3] <= '9';
}

}  // namespace

std::optional<NameProblem> EntryNameProblem(std::string_view entry) {
  constexpr std::string_view kForbidden = "\\/:*?\"<>|";
  for (const char c : entry)
    if (static_cast<unsigned char>(c) < 0x20 || kForbidden.find(c) != std::string_view::npos)
      return NameProblem::kForbiddenCharacter;
  // The checks run in a fixed order, and only the first problem found is returned. A name with
  // both a forbidden character and a trailing dot reports the character.
  if (IsDeviceName(entry)) return NameProblem::kReservedName;
  if (!entry.empty() && (entry.back() == '.' || entry.back() == ' ')) return NameProblem::kTrailingDotOrSpace;
  if (!IsCp936Representable(entry)) return NameProblem::kOutsideCp936;
  return std::nullopt;
}

std::string ShownName(std::string_view name) {
  std::string shown;
  for (size_t start = 0;;) {
    const size_t slash = name.find('/', start);
    // Each '/'-separated part is escaped on its own before the '\' joins are added, so the joins
    // themselves stay unescaped.
    shown += EscapeUnprintable(name.substr(start, slash == std::string_view::npos ? slash : slash - start), "\\");
    if (slash == std::string_view::npos) return shown;
    shown += '\\';
    start = slash + 1;
  }
}

std::string NameFindingLine(const NameFinding& finding) {
  const std::string name = ShownName(finding.name), other = ShownName(finding.clashesWith);
  // A finding for an old version only uses its own message, whatever its problem.
  if (finding.oldVersionOnly) return ReplaceFirstPercentS(ResString(IDS_NAME_OLD_VERSION_ONLY), name);
  switch (finding.problem) {
    case NameProblem::kCaseTwin: return ReplacePercentS(ResString(IDS_NAMES_DIFFER_IN_CASE), {name, other});
    case NameProblem::kFileFolderTwin: return ReplacePercentS(ResString(IDS_NAMES_FILE_FOLDER_CASE), {name, other});
    case NameProblem::kOutsideCp936: return ReplaceFirstPercentS(ResString(IDS_NAME_NOT_CP936), name);
    case NameProblem::kForbiddenCharacter: return ReplaceFirstPercentS(ResString(IDS_NAME_FORBIDDEN_CHARACTER), name);
    case NameProblem::kReservedName: return ReplaceFirstPercentS(ResString(IDS_NAME_RESERVED), name);
    case NameProblem::kTrailingDotOrSpace: return ReplaceFirstPercentS(ResString(IDS_NAME_TRAILING_DOT_SPACE), name);
  }
  // This is reached only for a problem value outside the enumerators, and returns the shown name
  // alone.
  return name;
}

namespace {
// The lines of the first `count` findings, each folder's line before its findings.
std::vector<std::string> LinesOf(const std::vector<NameFinding>& findings, size_t count) {
  std::vector<std::string> lines;
  const std::string* folder = nullptr;
  for (size_t i = 0; i < findings.size() && i < count; ++i) {
    const NameFinding& f = findings[i];
    // A folder line is added whenever a non-empty folder differs from the previous finding's. A
    // finding with no folder resets the comparison, so the same folder after it gets its line
    // again.
    if (!f.folder.empty() && (!folder || *folder != f.folder))
      lines.push_back(ReplaceFirstPercentS(ResString(IDS_NAMES_IN_FOLDER), EscapeUnprintable(f.folder)));
    folder = &f.folder;
    lines.push_back(NameFindingLine(f));
  }
  return lines;
}
}  // namespace

std::vector<std::string> NameFindingLines(const std::vector<NameFinding>& findings) {
  return LinesOf(findings, findings.size());
}

std::string NameFindingsMessage(const std::vector<NameFinding>& findings) {
  constexpr size_t kShown = 20;
  std::string text;
  for (const std::string& line : LinesOf(findings, kShown)) text += (text.empty() ? "" : "\n") + line;
  // With 25 findings, the first 20 are listed and "..." follows. Folder lines do not count towards
  // the 20.
  if (findings.size() > kShown) text += "\n...";
  return text;
}

std::vector<NameFinding> FindingsStoppingBuild(const std::vector<NameFinding>& findings) {
  std::vector<NameFinding> stopping;
  for (const NameFinding& f : findings)
    if (f.StopsBuild()) stopping.push_back(f);
  return stopping;
}

bool HoldsFinding(const std::vector<NameFinding>& findings, const NameFinding& finding) {
  return std::find(findings.begin(), findings.end(), finding) != findings.end();
}

bool AddFinding(std::vector<NameFinding>& findings, const NameFinding& finding) {
  if (HoldsFinding(findings, finding)) return false;
  findings.push_back(finding);
  return true;
}

std::string ScanPathOf(std::string_view entryName) {
  std::string path(entryName);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string EntryNameOf(std::string scanPath) {
  std::replace(scanPath.begin(), scanPath.end(), '/', '\\');
  return scanPath;
}

void ScanNotes::Add(const std::vector<NameFinding>& found) {
  for (const NameFinding& f : found) AddFinding(findings, f);
}

void WindowsNameCheck::Take(const std::string& path, bool met) {
  // Every folder prefix of the path is taken as a folder that counts as met; for example,
  // "a/b/c.txt" takes "a" and "a/b" before the file. try_emplace keeps an earlier entry's
  // spelling.
  for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
    taken_.try_emplace(ToLowerText(std::string_view(path).substr(0, slash)), Entry{path.substr(0, slash), true, true});
  taken_.try_emplace(ToLowerText(path), Entry{path, false, met});
}

void WindowsNameCheck::Keep(std::string_view path) { Take(std::string(path), true); }

void WindowsNameCheck::Prefer(std::string_view path) { preferred_.emplace_back(path); }

std::vector<bool> WindowsNameCheck::Check(const std::vector<std::string>& paths) {
  // The project's spellings that this scan finds hold their names before the scan's order counts.
  if (!preferred_.empty()) {
    const std::unordered_set<std::string_view> found(paths.begin(), paths.end());
    for (const std::string& p : preferred_)
      if (found.count(p)) Take(p, false);
    preferred_.clear();
  }
  std::unordered_set<std::string> folderTwins;
  std::vector<bool> taken(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    bool take = true;
    for (size_t start = 0;;) {
      const size_t slash = path.find('/', start);
      const bool last = slash == std::string::npos;
      const std::string_view entry = std::string_view(path).substr(start, last ? std::string::npos : slash - start);
      const std::string prefix = path.substr(0, last ? std::string::npos : slash);
      if (const std::optional<NameProblem> problem = EntryNameProblem(entry)) {
        // "a\b.txt" on disk would be taken for folder "a" and file "b.txt".
        if (entry.find('\\') != std::string_view::npos) take = false;
        // A file's problem is always recorded. A folder's problem is recorded only the first time
        // named_ meets that prefix, across all Check calls.
        if (last || named_.insert(prefix).second) findings.push_back({*problem, prefix, {}, folder_});
      }
      if (take) {
        // The folded path is looked up. A fresh entry records this spelling and whether it is a
        // folder.
        const auto [at, fresh] = taken_.try_emplace(ToLowerText(prefix), Entry{prefix, !last, true});
        Entry& e = at->second;
        if (!fresh) {
          // This branch catches a file and a folder of one name. For example, a folder "Docs" then
          // a file "docs" gives a twin finding for "docs" against "Docs", and the file is dropped.
          if (e.folder != !last) {
            // A file and a folder of one name: the one found later cannot be made.
            take = false;
            if (last || folderTwins.insert(prefix).second)
              findings.push_back({NameProblem::kFileFolderTwin, prefix, e.name, folder_});
          } else if (last && e.name != prefix) {
            take = false;
            findings.push_back({NameProblem::kCaseTwin, prefix, e.name, folder_});
          } else if (last) {
            take = !e.met;  // a file listed already is not taken twice
            e.met = true;
          }
        }
      }
      if (last) break;
      start = slash + 1;
    }
    taken[i] = take;
  }
  return taken;
}

}  // namespace kyp
