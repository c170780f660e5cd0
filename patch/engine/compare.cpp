#include "patch/engine/compare.h"

#include "patch/engine/patchbuilder.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace kyp::fennick {

bool CompareVersions(CPatchData& settings, const std::string& newDir) {
  WaitCursor wait;
  const bool recursive = settings.includeSubdirs != 0;

  // A new side cut short would read every file as removed, and a patch from that list deletes
  // the product: the comparison is given up and the earlier list kept.
  CFileItemArray newList, oldList;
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
      newList.ScanDirectory(root, root, recursive);
    }
    // A folder that cannot be read would turn its files into added or removed entries: the
    // comparison is given up as well, with the reason.
    for (const std::string& dir : settings.oldDirs) {
      const std::string root = hostpath::WithSlash(dir);
      oldList.ScanDirectory(root, root, recursive);
    }
  } catch (const CUserException&) {
    // Stopped with Esc: said, so that a list left as it was is not taken for the folders' state.
    Host().SetStatusText({});
    MessageBoxId(IDS_COMPARE_CANCELLED, mb::OK | mb::ICONINFORMATION);
    return false;
  } catch (const CException& e) {
    Host().SetStatusText({});
    std::string message;
    if (e.GetErrorMessage(message)) Host().MessageBox(message, mb::OK | mb::ICONWARNING);
    return false;
  }

  for (size_t i = 0; i < newList.size(); ++i) {
    CFileItem& n = newList[i];
    if (const CFileItem* known = settings.files.FindByName(n.name)) n.CopyFrom(*known);
    n.added = 0;
    n.removed = 0;
    if (!oldList.FindByName(n.name)) n.added = 1;
  }
  for (size_t i = 0; i < oldList.size(); ++i) {
    CFileItem o = oldList[i];
    if (newList.FindByName(o.name)) continue;
    if (const CFileItem* known = settings.files.FindByName(o.name); known && known->removed) {
      o.CopyFrom(*known);
      o.added = 0;
    }
    o.removed = 1;
    newList.InsertItem(0, o, false);
  }
  settings.files.Copy(newList);
  Host().SetStatusText({});
  settings.newDir = newDir;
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
