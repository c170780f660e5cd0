/*
 * Turns the new-project wizard's answers into project settings and lists the answers it could not
 * use. ApplyWizardAnswers first rescans each version's source folders, so the answers are matched
 * against fresh file groups. ScannedItemName maps a wizard path to the item name a scan of a
 * folder would give, and that name is how each answer finds its item. Finish-page captions go into
 * the version's finish texts, translated through a scratch version when a language file was
 * chosen. UnappliedAnswersReport turns the returned entries into message lines, in the order
 * given.
 */
#include "installer/model/wizanswers.h"

#include <algorithm>

#include "installer/model/project.h"
#include "installer/model/version.h"
#include "platform/exceptions.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "resources/kyp/resource.h"

namespace kyp {

namespace {

// Texts 3 and 4 of the finish page's group: the captions of its view button and run box.
constexpr int kViewCaption = 3, kRunCaption = 4;

// The caption text `id`, translated by the language file when one was chosen: a scratch
// version holding the text imports the file and the text it then holds is taken.
std::string FinishCaption(uint32_t id, int entry, const std::string& languageFile) {
  // The untranslated text is returned on every other path: no language file, an import that
  // reports false, or an exception while reading.
  const std::string text = ResString(id);
  if (languageFile.empty()) return text;
  CData scratch;
  // The text sits at its own place in a scratch version's finish group, so the import replaces it
  // there as it would in a project.
  auto& group = scratch.texts[wiztext::kFinish];
  // Grows a short group first, e.g. a group of 3 texts with entry 4 becomes 5 long.
  if (group.size() <= static_cast<size_t>(entry)) group.resize(entry + 1);
  group[entry] = text;
  try {
    // group refers into scratch.texts, so it reads whatever the import left at that entry.
    if (ImportTexts(scratch.texts, languageFile)) return group[entry];
  } catch (const CException&) {
    // A file that cannot be read as text leaves the caption untranslated.
  }
  return text;
}

void SetFinishText(CData& version, int entry, const std::string& text) {
  auto& group = version.texts[wiztext::kFinish];
  // Grown as in FinishCaption so that `entry` is always a valid index.
  if (group.size() <= static_cast<size_t>(entry)) group.resize(entry + 1);
  group[entry] = text;
}

bool InScannedFiles(const CData& version, const std::string& name) {
  // Searches every source folder's group, not only the group of the item's own folder.
  return std::any_of(version.fileGroups.begin(), version.fileGroups.end(),
                     [&](const CFileGroup& g) { return g.Find(name) != nullptr; });
}

}  // namespace

std::optional<std::string> ScannedItemName(const std::string& path, const std::string& folder, bool includeSubfolders) {
  std::optional<std::string> rest = hostpath::RelativeInside(path, folder);
  if (!rest) return std::nullopt;
  // Checked before the slashes are converted. Folder "/src/" and path "/src/bin/app.exe" give
  // "bin\app.exe", or nothing when subfolders are not scanned.
  if (!includeSubfolders && rest->find('/') != std::string::npos) return std::nullopt;
  std::replace(rest->begin(), rest->end(), '/', '\\');
  return rest;
}

std::optional<std::string> ScannedItemName(const CData& version, const std::string& path, size_t* folderIndex) {
  // Folders are tried in order and the first match wins; *folderIndex is left unchanged when none
  // matches.
  for (size_t i = 0; i < version.sourceFolders.size(); ++i) {
    if (auto name = ScannedItemName(path, version.sourceFolders[i], version.includeSubfolders != 0)) {
      if (folderIndex) *folderIndex = i;
      return name;
    }
  }
  return std::nullopt;
}

std::vector<CUnappliedAnswer> ApplyWizardAnswers(CDataArray& project) {
  std::vector<CUnappliedAnswer> unapplied;
  // The wizard only named the folders: they are read now even under "/Z".
  ScopedNoRescan scan(false);
  for (size_t v = 0; v < project.versions.size(); ++v) {
    CData& version = project.versions[v];
    CWizAnswers& a = version.answers;
    auto report = [&](CUnappliedAnswer::Kind kind, const std::string& path) { unapplied.push_back({v, kind, path}); };

    ScanNotes notes;
    std::vector<std::string> cancelled;
    // The version's own groups serve as `previous`, so per-file settings survive the rescan; added
    // and removed names are not needed here.
    version.RescanFolders(version.sourceFolders, version.fileGroups, nullptr, nullptr, &notes, &cancelled);
    for (const std::string& f : notes.unreadable) report(CUnappliedAnswer::kFolderNotRead, f);
    for (const std::string& f : cancelled) report(CUnappliedAnswer::kScanCancelled, f);

    // Guards against folders and groups being out of step after the rescan.
    const size_t folders = std::min(version.sourceFolders.size(), version.fileGroups.size());
    for (size_t i = 0; i < folders; ++i) {
      const std::string& folder = version.sourceFolders[i];
      CFileGroup& group = version.fileGroups[i];
      // An empty answer matches nothing. A path is looked up only in this folder's group.
      auto itemFor = [&](const std::string& path) -> CFileItem* {
        if (path.empty()) return nullptr;
        auto name = ScannedItemName(path, folder, version.includeSubfolders != 0);
        return name ? group.Find(*name) : nullptr;
      };

      // An icon answer without a name is not applied, and its file is reported after the loop.
      if (!a.startMenuIconName.empty()) {
        if (CFileItem* item = itemFor(a.startMenuIconFile)) {
          item->startMenuFolder = version.productTitle;
          item->startMenuName = a.startMenuIconName;
          if (a.desktopShortcut == 1) {
            item->shortcutName = a.startMenuIconName;
            std::string icon = a.desktopIconFile;
            // Compared with item names, which use backslashes.
            std::replace(icon.begin(), icon.end(), '/', '\\');
            // An icon the build would not find is left out: the shortcut shows the file's own.
            if (icon.empty() || InScannedFiles(version, icon)) {
              item->shortcutIconFile = icon;
            } else {
              report(CUnappliedAnswer::kDesktopIcon, icon);
            }
          }
          // Emptied answers are not applied again by later folders, and they are not reported
          // after the loop.
          a.startMenuIconFile.clear();
          a.startMenuIconName.clear();
          a.desktopIconFile.clear();
        }
      }
      if (CFileItem* item = itemFor(a.documentToView)) {
        item->flags |= 0x0C000000;  // timing 4 with the view bit: the finish page's button
        SetFinishText(version, kViewCaption, FinishCaption(IDS_WIZ_VIEW_CAPTION, kViewCaption, a.languageFile));
        a.documentToView.clear();
      }
      if (CFileItem* item = itemFor(a.programToRun)) {
        item->flags |= 0x04000000;  // timing 4: the finish page's check box
        SetFinishText(version, kRunCaption, FinishCaption(IDS_WIZ_RUN_CAPTION, kRunCaption, a.languageFile));
        a.programToRun.clear();
      }
    }
    // Anything still set here named no file in any scanned folder, or was an icon answer that had
    // no name.
    if (!a.startMenuIconFile.empty()) report(CUnappliedAnswer::kStartMenuIcon, a.startMenuIconFile);
    if (!a.documentToView.empty()) report(CUnappliedAnswer::kDocumentToView, a.documentToView);
    if (!a.programToRun.empty()) report(CUnappliedAnswer::kProgramToRun, a.programToRun);

    // Values other than 0 and 1 leave the uninstaller settings as they are.
    if (a.createUninstaller == 1) {
      version.uninstallStartMenu = version.productTitle;
      version.uninstallShortcut = ReplaceFirstPercentS(ResString(IDS_WIZ_UNINSTALL_SHORTCUT), version.productTitle);
      a.createUninstaller = 0;
    } else if (a.createUninstaller == 0) {
      // An empty uninstallFile means the version has no uninstaller.
      version.uninstallFile.clear();
    }
  }
  return unapplied;
}

std::vector<std::string> UnappliedAnswersReport(const CDataArray& project,
                                                const std::vector<CUnappliedAnswer>& unapplied) {
  // Indexed by CUnappliedAnswer::Kind, so the order here must follow the enum.
  static constexpr uint32_t kIds[] = {IDS_WIZ_UNAPPLIED_ICON, IDS_WIZ_UNAPPLIED_DESKTOP_ICON, IDS_WIZ_UNAPPLIED_VIEW,
                                      IDS_WIZ_UNAPPLIED_RUN,  IDS_WIZ_FOLDER_NOT_READ,        IDS_WIZ_SCAN_CANCELLED};
  std::vector<std::string> lines;
  for (const CUnappliedAnswer& u : unapplied) {
    std::string line = ReplaceFirstPercentS(ResString(kIds[u.kind]), u.path);
    // The version prefix is added only when there is more than one version and the index is valid.
    if (project.versions.size() > 1 && u.version < project.versions.size())
      line = ReplaceFirstPercentS(ResString(IDS_WIZ_UNAPPLIED_VERSION), project.versions[u.version].name) + line;
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace kyp
