// Pre-build validation: errors are listed and refused with one message; a bad shortcut name or
// folder refuses at once; warnings are listed and the user decides.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "installer/build/setupbuilder.h"
#include "installer/model/fileitem.h"
#include "installer/model/project.h"
#include "installer/model/version.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "resources/kyp/resource.h"

namespace kyp {

namespace {

// Shortcut names may contain no path separator, the backslash included; folders allow the
// backslash, so nested start-menu folders pass.
constexpr std::string_view kBadNameChars = "\\/:*?<>|\"";
constexpr std::string_view kBadFolderChars = "/:*?<>|\"";
// Folders equal to one of these, ignoring case, are left out of the same-folder checks.
constexpr const char* kStandardFolders[] = {"#Start Menu#", "#Startup#", "#QuickLaunch#"};

bool HasAny(const std::string& text, std::string_view chars) { return text.find_first_of(chars) != std::string::npos; }

// The version's item of that name in any of its groups.
bool InSources(const CData& version, const std::string& name) {
  for (const CFileGroup& g : version.fileGroups)
    if (g.Find(name)) return true;
  return false;
}

// Refuses with a message that names the text (typed by the author, so replaced literally).
bool Refuse(uint32_t id, const std::string& text) {
  // Always returns false, so a check can return its result directly and end the whole validation.
  Host().MessageBox(ReplaceFirstPercentS(ResString(id), text), mb::OK | mb::ICONERROR);
  return false;
}

}  // namespace

// Returns whether the build may go on. Name findings from the last scan and phase 1 errors refuse
// with one message each, a bad shortcut name or folder refuses at the first one found, and
// warnings let the build go on only when the user answers Yes. When a report is given, every
// finding is also added to it as a row; spanning only matters for the download warning.
bool CSetupBuilder::CheckProject(CDataArray& project, IBuildReport* report, bool spanning) {
  auto row = [&](const std::string& text) {
    if (report) report->AddLine(text);
  };
  bool error = false;
  bool warning = false;
  bool downloadUsed = false;
  std::vector<std::string> warnings;  // the rows that set the warning flag
  auto warn = [&](uint32_t id) {
    warnings.push_back(ResString(id));
    row(warnings.back());
    warning = true;
  };

  // Names that a Windows machine cannot take, as the last scan found them: named, and no build.
  // Versions often share their folders: each name is said once.
  ScanNotes badNames;
  // Findings of all groups of all versions are pooled before any is shown, so one message covers
  // them all.
  for (const CData& version : project.versions)
    for (const CFileGroup& g : version.fileGroups) badNames.Add(g.nameFindings);
  if (!badNames.findings.empty()) {
    Host().MessageBox(NameFindingsMessage(badNames.findings), mb::OK | mb::ICONERROR);
    // This refuses before any other check runs, so the report gets no rows.
    return false;
  }

  // Phase 1: errors.
  bool duplicateRow = false;
  for (const CData& version : project.versions) {
    const auto& groups = version.fileGroups;
    // Each pair of groups within one version is checked once. An item of group g that is also in a
    // later group h is named, so a name found in three groups is named three times. Versions are
    // not compared with each other.
    for (size_t g = 0; g < groups.size(); ++g) {
      for (size_t h = g + 1; h < groups.size(); ++h) {
        for (const CFileItem& item : groups[g].items) {
          if (!groups[h].Find(item.name)) continue;
          if (!duplicateRow) {
            row(ResString(IDS_DUPLICATE_FILES));
            duplicateRow = true;
          }
          row(item.name);
          error = true;
        }
      }
    }
  }
  for (const CData& version : project.versions)
    for (const CFileGroup& g : version.fileGroups)
      for (const CFileItem& item : g.items)
        if (item.flags & fileflag::kDownload) downloadUsed = true;
  // Without a window, only a single version is allowed, and the first version must have its
  // install directory set.
  if (project.windowKind == windowkind::kNone) {
    if (project.versions.size() > 1) {
      row(ResString(IDS_MANY_VERSIONS_NO_WINDOW));
      error = true;
    }
    if (!project.versions.empty() && project.versions[0].installDir.empty()) {
      row(ResString(IDS_NO_WINDOW_NO_DIR));
      error = true;
    }
  }
  for (const CData& version : project.versions) {
    for (const CFileGroup& g : version.fileGroups) {
      for (const CFileItem& item : g.items) {
        // Each item can carry two shortcuts, each with its own icon file. An icon is checked only
        // when both its shortcut name and its icon file are set.
        const std::pair<const std::string*, const std::string*> icons[] = {
            {&item.startMenuName, &item.iconFile}, {&item.shortcutName, &item.shortcutIconFile}};
        for (const auto& [name, iconFile] : icons) {
          // The icon must be an item in the same version's groups; items of other versions do not
          // count.
          if (name->empty() || iconFile->empty() || InSources(version, *iconFile)) continue;
          row(ResString(IDS_ICON_NOT_IN_SOURCES));
          row(*iconFile);
          error = true;
        }
      }
    }
  }
  // All phase 1 errors are already listed in the report before this single refusal.
  if (error) {
    MessageBoxId(IDS_CANNOT_BUILD, mb::OK | mb::ICONERROR);
    return false;
  }

  // Phase 2: shortcut names and folders.
  const size_t n = project.versions.size();
  std::vector<std::string> uninstallFolder(n);
  // The uninstaller shortcut, when there is one, sets this state first, so every item shortcut is
  // compared with it. For example, an all-users uninstaller shortcut sets 1, and a later item with
  // neither all-users flag then marks the mix.
  std::vector<int> allUsers(n, 2);  // 0 no, 1 yes, 2 not yet known
  for (size_t v = 0; v < n; ++v) {
    const CData& version = project.versions[v];
    // Only a version with both an uninstaller file and an uninstaller shortcut gets a folder and
    // an all-users state here.
    if (version.uninstallFile.empty() || version.uninstallShortcut.empty()) continue;
    if (HasAny(version.uninstallShortcut, kBadNameChars)) return Refuse(IDS_BAD_ICON_NAME, version.uninstallShortcut);
    uninstallFolder[v] = version.uninstallStartMenu;
    allUsers[v] = (version.installOptions & installopt::kUninstallMenuAllUsers) ? 1 : 0;
    if (uninstallFolder[v].empty()) {
      // An empty uninstall folder is only a warning, while a bad character in it refuses the
      // build.
      warn(IDS_EMPTY_UNINSTALL_FOLDER);
    } else if (HasAny(uninstallFolder[v], kBadFolderChars)) {
      return Refuse(IDS_BAD_ICON_FOLDER, uninstallFolder[v]);
    }
  }
  std::string firstFolder;
  bool differentFolders = false, uninstallDiffers = false, mixedAllUsers = false;
  for (size_t v = 0; v < n; ++v) {
    const CData& version = project.versions[v];
    for (const CFileGroup& g : version.fileGroups) {
      for (const CFileItem& item : g.items) {
        if (item.startMenuName.empty()) continue;
        if (HasAny(item.startMenuName, kBadNameChars)) return Refuse(IDS_BAD_ICON_NAME, item.startMenuName);
        // Either all-users flag counts as all users for this item.
        if (item.flags & (fileflag::kStartMenuAllUsers | fileflag::kShortcutAllUsers)) {
          if (allUsers[v] == 2) allUsers[v] = 1;
          else if (allUsers[v] == 0) mixedAllUsers = true;
        } else {
          if (allUsers[v] == 2) allUsers[v] = 0;
          else if (allUsers[v] == 1) mixedAllUsers = true;
        }
        const std::string& folder = item.startMenuFolder;
        // The all-users check above has already run, so a shortcut without a folder still counts
        // toward the mix.
        if (folder.empty()) continue;
        if (HasAny(folder, kBadFolderChars)) return Refuse(IDS_BAD_ICON_FOLDER, folder);
        // Folders that list several with ',' or ';' are skipped for the sameness checks, but only
        // after the bad-character check.
        if (HasAny(folder, ",;")) continue;
        bool standard = false;
        for (const char* s : kStandardFolders) standard = standard || EqualsNoCase(folder, s);
        if (standard) continue;
        // The first non-standard folder of the whole project is the reference for every version.
        if (firstFolder.empty()) firstFolder = folder;
        else if (!EqualsNoCase(firstFolder, folder)) differentFolders = true;
        // The uninstall folder is compared only with item folders of its own version.
        if (!uninstallFolder[v].empty() && !EqualsNoCase(uninstallFolder[v], folder)) uninstallDiffers = true;
      }
    }
  }

  // Phase 3: warnings.
  if (differentFolders) warn(IDS_DIFFERENT_FOLDERS);
  if (uninstallDiffers) warn(IDS_UNINSTALL_FOLDER_DIFFERS);
  if (mixedAllUsers) warn(IDS_MIXED_ALL_USERS);
  // The download warnings need at least one item in any version marked for download.
  if (downloadUsed) {
    if (spanning) warn(IDS_DOWNLOAD_WHEN_SPANNING);
    if (project.downloadUrl.empty() || project.downloadFolder.empty()) warn(IDS_DOWNLOAD_WITHOUT_PLACE);
  }
  if (warning) {
    // A run without a person says which warnings its answer is about.
    QuestionReasons reasons(std::move(warnings));
    // Any answer other than Yes stops the build.
    if (MessageBoxId(IDS_GO_ON_WITH_WARNINGS, mb::YESNO | mb::ICONQUESTION) != IDYES) return false;
  }
  return true;
}

}  // namespace kyp
