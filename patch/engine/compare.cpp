#include "patch/engine/compare.h"

#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/text.h"

namespace kyp::fennick {

bool CompareVersions(CPatchData& settings, const std::string& newDir) {
  WaitCursor wait;
  const bool recursive = settings.includeSubdirs != 0;

  // A new side cut short would read every file as removed, and a patch from that list deletes
  // the product: the comparison is given up and the earlier list kept.
  CFileItemArray newList;
  if (!newDir.empty()) {
    const std::string root = hostpath::WithSlash(newDir);
    try {
      newList.ScanDirectory(root, root, recursive);
    } catch (const CException&) {
      Host().SetStatusText({});
      return false;
    }
  }
  CFileItemArray oldList;
  try {
    for (const std::string& dir : settings.oldDirs) {
      const std::string root = hostpath::WithSlash(dir);
      oldList.ScanDirectory(root, root, recursive);
    }
  } catch (const CUserException&) {
    Host().SetStatusText({});
    return false;
  } catch (const CException&) {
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

}  // namespace kyp::fennick
