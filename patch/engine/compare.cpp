#include "patch/engine/compare.h"

#include <algorithm>
#include <vector>

#include "patch/engine/patchbuilder.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace kyp::fennick {

namespace {

// Names the patch cannot carry as they are on this disk, said after the comparison.
void ReportNames(const std::vector<NameFinding>& findings) {
  if (!findings.empty()) Host().MessageBox(NameFindingsMessage(findings), mb::OK | mb::ICONWARNING);
}

// Of the findings of the old versions (those from `first` on), a name Windows cannot hold that the
// new version does not have as well cannot be on a Windows machine: the patch never stores it, so
// it is a note. One code page 936 cannot hold is not: the patch could not name it.
void MarkOldVersionOnly(std::vector<NameFinding>& findings, size_t first) {
  for (size_t i = first; i < findings.size(); ++i) {
    NameFinding& f = findings[i];
    const bool windowsCannotHold = f.problem == NameProblem::kForbiddenCharacter ||
                                   f.problem == NameProblem::kReservedName ||
                                   f.problem == NameProblem::kTrailingDotOrSpace;
    if (!windowsCannotHold || !IsCp936Representable(f.name)) continue;
    const auto newEnd = findings.begin() + static_cast<std::ptrdiff_t>(first);
    f.oldVersionOnly = std::none_of(findings.begin(), newEnd, [&](const NameFinding& n) {
      return n.problem == f.problem && EqualsNoCase(n.name, f.name);
    });
  }
}

}  // namespace

bool CompareVersions(CPatchData& settings, const std::string& newDir, bool buildSaysStops) {
  WaitCursor wait;
  // The scans pump at every file: the window is drawn again on a clock, not for each.
  PacedPumps paced;
  const bool recursive = settings.includeSubdirs != 0;

  // A new side cut short would read every file as removed, and a patch from that list deletes
  // the product: the comparison is given up and the earlier list kept.
  CFileItemArray newList, oldList;
  ScanNotes notes;
  // Of names that differ only in case, the one spelled as the settings' entry keeps its name.
  const std::vector<const CFileItemArray*> spellings = {&settings.files, &settings.hiddenFiles};
  // Each missing folder is said. A new side that is not there (a mistyped folder, a share not
  // mounted) is refused like one that cannot be read, with the list's options and zones kept.
  auto missing = [](const std::string& folder) {
    if (FolderExists(folder)) return false;
    Host().MessageBox(ReplaceFirstPercentS(ResString(IDS_NO_FOLDER), hostpath::WithSlash(folder)),
                      mb::OK | mb::ICONINFORMATION);
    return true;
  };
  if (!newDir.empty() && missing(newDir)) return false;
  for (const std::string& dir : settings.oldDirs) missing(dir);
  try {
    if (!newDir.empty()) {
      const std::string root = hostpath::WithSlash(newDir);
      newList.ScanDirectory(root, root, recursive, &notes, spellings);
    }
    const size_t oldFindings = notes.findings.size();
    // A folder that cannot be read would turn its files into added or removed entries: the
    // comparison is given up as well, with the reason.
    for (const std::string& dir : settings.oldDirs) {
      const std::string root = hostpath::WithSlash(dir);
      oldList.ScanDirectory(root, root, recursive, &notes, spellings);
    }
    MarkOldVersionOnly(notes.findings, oldFindings);
  } catch (const CUserException&) {
    // Stopped with Esc: said, so that a list left as it was is not taken for the folders' state.
    // A key still held would close the message with its repeat: it is said once the key is let go.
    Host().SetStatusText({});
    Host().AwaitEscapeRelease();
    MessageBoxId(IDS_COMPARE_CANCELLED, mb::OK | mb::ICONINFORMATION);
    return false;
  } catch (const CException& e) {
    Host().SetStatusText({});
    std::string message;
    if (e.GetErrorMessage(message)) Host().MessageBox(message, mb::OK | mb::ICONWARNING);
    return false;
  }

  // Read-only lookups keep every name index valid, so the comparison is linear in files.
  const CFileItemArray& olds = oldList;
  const CFileItemArray& news = newList;
  const CFileItemArray& known = settings.files;
  const CFileItemArray& hidden = settings.hiddenFiles;
  auto earlier = [&](const std::string& name) {
    const CFileItem* k = known.FindByName(name);
    return k ? k : hidden.FindByName(name);
  };
  std::vector<CFileItem> files;
  files.reserve(news.size() + olds.size());
  for (const CFileItem& o : olds) {
    if (news.FindByName(o.name)) continue;
    CFileItem gone = o;
    if (const CFileItem* k = earlier(o.name); k && k->removed) {
      gone.CopyFrom(*k);
      gone.added = 0;
    }
    gone.removed = 1;
    files.push_back(std::move(gone));
  }
  std::reverse(files.begin(), files.end());  // the last one found first
  for (const CFileItem& n : news) {
    CFileItem item = n;
    if (const CFileItem* k = earlier(n.name)) item.CopyFrom(*k);
    item.added = olds.FindByName(n.name) ? 0 : 1;
    item.removed = 0;
    files.push_back(std::move(item));
  }
  CFileItemArray compared;
  compared.Assign(std::move(files));
  // Without subfolders their entries are kept aside rather than dropped: one click on the box
  // must not discard their options and zones.
  std::vector<CFileItem> aside;
  if (!recursive)
    for (const CFileItemArray* from : {&known, &hidden})
      for (const CFileItem& k : *from)
        if (k.name.find('\\') != std::string::npos && !compared.FindByName(k.name)) aside.push_back(k);
  settings.hiddenFiles.Assign(std::move(aside));
  settings.files = std::move(compared);
  Host().SetStatusText({});
  settings.newDir = newDir;
  // Said once: a comparison again names only what the one before did not.
  std::vector<NameFinding> fresh;
  for (const NameFinding& f : notes.findings)
    if (!HoldsFinding(settings.nameFindings, f) && !(buildSaysStops && f.StopsBuild())) fresh.push_back(f);
  settings.nameFindings = std::move(notes.findings);
  ReportNames(fresh);
  return true;
}

std::string ZoneCheckReport(CExcludedZone zone, const CPatchData& settings, const std::string& name) {
  std::string report;
  auto check = [&](const std::string& folder) {
    // Without a folder there is no file to look at (a bare name would be looked for anywhere).
    if (folder.empty()) report += name + ": " + ResString(IDS_ZONE_FILE_NOT_FOUND);
    else zone.Check(ResolveNoCase(folder, name), report);
    report += '\n';
  };
  check(settings.newDir);
  for (const std::string& dir : settings.oldDirs) check(dir);
  return report;
}

}  // namespace kyp::fennick
