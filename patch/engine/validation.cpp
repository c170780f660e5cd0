#include "patch/engine/validation.h"

#include <filesystem>
#include <string>
#include <vector>

#include "common/windowsnames.h"
#include "platform/file.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

namespace {

// Whether `folder` (with its subfolders when `recursive`) holds a regular file.
bool FolderHasFiles(const std::string& folder, bool recursive) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (recursive) {
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec)) return true;
  } else {
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec)) return true;
  }
  return false;
}

// Refuses with a message that names the folder (typed by the author, so replaced literally).
bool RefuseFolder(uint32_t id, const std::string& folder) {
  Host().MessageBox(ReplaceFirstPercentS(ResString(id), folder), mb::OK | mb::ICONINFORMATION);
  return false;
}

}  // namespace

bool CheckSettings(const CPatchData& settings) {
  if (settings.oldDirs.empty()) {
    MessageBoxId(IDS_NO_OLD_VERSIONS, mb::OK | mb::ICONINFORMATION);
    return false;
  }
  // Without the new version every file would read as removed: no patch that deletes them all.
  if (!FolderExists(settings.newDir)) return RefuseFolder(IDS_NO_FOLDER, settings.newDir);
  if (!FolderHasFiles(settings.newDir, settings.includeSubdirs != 0))
    return RefuseFolder(IDS_NEW_DIR_EMPTY, settings.newDir);
  // Names a Windows machine cannot take, as the last comparison found them: named, and no patch.
  if (const std::vector<NameFinding> names = FindingsStoppingBuild(settings.nameFindings); !names.empty()) {
    Host().MessageBox(NameFindingsMessage(names), mb::OK | mb::ICONERROR);
    return false;
  }
  return true;
}

}  // namespace kyp::fennick
