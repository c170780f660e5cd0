/*
 * Holds one installable version: source folders with their file groups, wizard texts, uninstall
 * and install-directory settings, and the ini, registry and file operations. It also covers the
 * version's archive form and the wizard page sequence. Serialize writes the current schema,
 * padding unused fields with empty values. It reads any schema from kOldestSchema to kSchema,
 * upgrading older texts, file timings and options on the way. RescanFolders rebuilds the groups
 * from disk unless a process-wide switch set through SetNoRescan is on. RefuseLoad reports a bad
 * file and aborts the load by throwing.
 */
#include "installer/model/version.h"

#include <utility>

#include "common/fileutil.h"
#include "installer/model/project.h"
#include "platform/archive.h"
#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "resources/kyp/resource.h"

namespace kyp {

namespace {

bool g_noRescan = false;

bool IsBlank(const std::string& s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\v' && c != '\f') return false;
  return true;
}

}  // namespace

// Returns the previous setting so a caller can restore it afterwards.
bool SetNoRescan(bool on) { return std::exchange(g_noRescan, on); }
bool IsNoRescan() { return g_noRescan; }

// Never returns normally: the message is shown, then CUserException unwinds the load.
void RefuseLoad(uint32_t messageId) {
  MessageBoxId(messageId, mb::OK);
  throw CUserException();
}

CData::CData()
    : name(ResString(IDS_TEMPLATE_DEFAULT)),
      sourceFolders(1),
      fileGroups(1),
      productTitle(ResString(IDS_DEFAULT_PRODUCT)),
      uninstallFile(ResString(IDS_UNINSTALLER_FILE)) {
  LoadDefaultTexts();
  installDir = "#Program Files#\\" + productTitle;
}

void CData::LoadDefaultTexts() { kyp::LoadDefaultTexts(texts, descriptions, GetTemplatesDir()); }

CFileItem* CData::FindItem(const std::string& relativeName, int* folderIndex) {
  // Only folders that have a paired group are searched, and the first group containing the name
  // wins. When nothing matches, the index is set to 0 and null is returned.
  const size_t n = std::min(sourceFolders.size(), fileGroups.size());
  for (size_t i = 0; i < n; ++i) {
    if (CFileItem* item = fileGroups[i].Find(relativeName)) {
      if (folderIndex) *folderIndex = static_cast<int>(i);
      return item;
    }
  }
  if (folderIndex) *folderIndex = 0;
  return nullptr;
}

void CData::RescanFolders(const std::vector<std::string>& folders, const CFileGroupArray& previous,
                          std::vector<std::string>* added, std::vector<std::string>* removed, ScanNotes* notes,
                          std::vector<std::string>* cancelled) {
  // With the switch on, folders and groups stay exactly as they are.
  if (g_noRescan) return;
  // The arguments may be this version's own members: work on copies until the end.
  const std::vector<std::string> list = folders;
  // The scans pump events: the window holds its commands and input until they end.
  BusyScope busy;
  CFileGroupArray groups;
  groups.reserve(list.size());
  static const CFileGroup kNoGroup;
  for (size_t i = 0; i < list.size(); ++i) {
    WaitCursor wait;
    // Each folder is scanned against the previous group at the same index; folders beyond the
    // previous list compare against an empty group.
    groups.push_back(RescanGroup(list[i], includeSubfolders != 0, i < previous.size() ? previous[i] : kNoGroup, added,
                                 removed, notes, cancelled));
  }
  // Members are replaced only after every scan has finished, so an exception thrown by a scan
  // leaves the old folders and groups in place.
  sourceFolders = list;
  fileGroups = std::move(groups);
}

void CData::GetPageSequence(const CDataArray& project, std::vector<uint8_t>& out) const {
  // The project's order overwrites at most the first eight default kinds. For example, an order of
  // four entries replaces the first four, and kinds 3 to 6 always follow.
  uint8_t list[] = {0, 1, 10, 2, 3, 4, 5, 6};
  const size_t n = std::min(project.pageOrder.size(), sizeof list);
  for (size_t i = 0; i < n; ++i) list[i] = project.pageOrder[i];
  out.clear();
  for (uint8_t k : list) {
    // The finish page ignores the hide mask, and the k < 32 check keeps the shift within the
    // mask's bits.
    if (k != pagekind::kFinish && k < 32 && (pageHideMask & (1u << k))) continue;
    if (k == pagekind::kVersionChoice && project.versions.size() <= 1) continue;
    if (k == pagekind::kInformation && IsBlank(texts.Text(wiztext::kInformation, 2))) continue;
    if (k == pagekind::kLicence && IsBlank(texts.Text(wiztext::kLicence, 3))) continue;
    out.push_back(k);
  }
  // The end marker is always appended, even when every page is filtered out.
  out.push_back(pagekind::kEnd);
}

void CData::ReadStoredTexts(CArchive& ar, bool oldGroups, bool oldEntries, bool oldMessages) {
  LoadDefaultTexts();
  CWizTextArray stored;
  stored.Serialize(ar);
  texts.CopyStoredTexts(stored, oldGroups, oldEntries, oldMessages);
}

void CData::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // Both checks run before anything is written, so a refused version leaves the archive
    // untouched.
    if (sourceFolders.size() != fileGroups.size()) throw cCustomException(ResString(IDS_FOLDERS_GROUPS_MISMATCH));
    if (sourceFolders.size() > 0xFFFF) throw cCustomException(ResString(IDS_TOO_MANY_FOLDERS));
    ar.WriteU32(kSchema);
    ar.WriteString(name, IDS_FIELD_VERSION_NAME);
    // These empty and zero fields fill slots that a load reads and discards.
    ar.WriteString("");
    ar.WriteU32(0);
    ar.WriteCount(0);
    ar.WriteU32(0);
    ar.WriteS32(includeSubfolders);
    ar.WriteU16(static_cast<uint16_t>(sourceFolders.size()));
    for (auto& folder : sourceFolders) ar.SerializeRelativePath(folder);
    SerializeGroups(ar, fileGroups);
    ar.WriteString(productTitle, IDS_FIELD_PRODUCT_TITLE);
    texts.Serialize(ar);
    ar.WriteU32(pageHideMask);
    ar.WriteString(uninstallFile, IDS_FIELD_UNINSTALL_FILE);
    ar.WriteString(uninstallStartMenu, IDS_FIELD_UNINSTALL_FOLDER);
    ar.WriteString(uninstallShortcut, IDS_FIELD_UNINSTALL_SHORTCUT);
    ar.WriteString(uninstallOtherFiles, IDS_FIELD_UNINSTALL_OTHER_FILES);
    ar.WriteStringArray(registryKeysToDelete, IDS_FIELD_UNINSTALL_REG_KEYS);
    ar.WriteU32(uninstallFlags);
    ar.WriteString(runBeforeUninstall, IDS_FIELD_RUN_BEFORE_UNINSTALL);
    ar.WriteString(urlAfterUninstall, IDS_FIELD_URL_AFTER_UNINSTALL);
    ar.WriteU32(installOptions);
    ar.WriteString(installDir, IDS_FIELD_INSTALL_DIR);
    ar.WriteS32(dirSourceRoot);
    ar.WriteString(dirSourceKey, IDS_FIELD_DIR_SOURCE_KEY);
    ar.WriteString(dirSourceValue, IDS_FIELD_DIR_SOURCE_VALUE);
    ar.WriteString(dirSourceIniFile, IDS_FIELD_DIR_SOURCE_INI_FILE);
    ar.WriteString(dirSourceIniSection, IDS_FIELD_DIR_SOURCE_INI_SECTION);
    ar.WriteString(dirSourceIniEntry, IDS_FIELD_DIR_SOURCE_INI_ENTRY);
    iniOps.Serialize(ar);
    regOps.Serialize(ar);
    fileOps.Serialize(ar);
    return;
  }

  const uint32_t s = ar.ReadU32();
  if (s < kOldestSchema || s > kSchema) RefuseLoad(1230);

  if (s >= 0x10002) {
    name = ar.ReadString();
    ar.ReadString();
    if (s >= 0x10006) {
      ar.ReadU32();
      ar.ReadStringArray();
      if (s >= 0x1000B) ar.ReadU32();
    }
  }

  // Before 0x10008 a version had one folder, stored as a plain string rather than a relative path.
  if (s < 0x10008) {
    sourceFolders.assign(1, ar.ReadString());
    includeSubfolders = ar.ReadS32();
    fileGroups.assign(1, CFileGroup());
    fileGroups[0].Serialize(ar);
  } else {
    includeSubfolders = ar.ReadS32();
    const uint16_t n = ar.ReadU16();
    sourceFolders.assign(n, std::string());
    for (auto& folder : sourceFolders) ar.SerializeRelativePath(folder);
    SerializeGroups(ar, fileGroups);
    // Every folder has its group; a file that says otherwise is damaged.
    if (fileGroups.size() != sourceFolders.size()) RefuseLoad(1254);
  }

  productTitle = ar.ReadString();
  ReadStoredTexts(ar, s < 0x1000A, s < 0x10009, s < 0x1000E);

  if (s < 0x10009) {
    // The view/run action through the finish page needs its caption.
    const bool noRun = texts.Text(wiztext::kFinish, 7).empty();
    const bool noView = texts.Text(wiztext::kFinish, 6).empty();
    if (noRun || noView) {
      for (auto& group : fileGroups) {
        for (auto& item : group.items) {
          // Items with timing 4 whose finish caption is empty (entry 6 for view items, entry 7 for
          // the others) are moved to timing 3.
          if (item.Timing() != 4) continue;
          const bool view = (item.flags & fileflag::kView) != 0;
          if ((view && noView) || (!view && noRun))
            item.flags = (item.flags & ~fileflag::kTimingMask) | (3u << fileflag::kTimingShift);
        }
      }
    }
  }

  // Older schemas stored no hide mask and get the show-titles default.
  pageHideMask = s >= 0x10009 ? ar.ReadU32() : pagekind::kShowTitles;
  uninstallFile = ar.ReadString();
  uninstallStartMenu = ar.ReadString();
  uninstallShortcut = ar.ReadString();
  if (s >= 0x10005) uninstallOtherFiles = ar.ReadString();
  registryKeysToDelete = ar.ReadStringArray();
  if (s >= 0x1000C) {
    uninstallFlags = ar.ReadU32();
    runBeforeUninstall = ar.ReadString();
    urlAfterUninstall = ar.ReadString();
  }
  if (s < 0x10003) {
    installOptions = ar.ReadU32() != 0 ? 0x22 : 0x20;
  } else {
    installOptions = ar.ReadU32();
  }
  // Every version read from a schema before 0x10009 gains the control-panel entry option.
  if (s < 0x10009) installOptions |= installopt::kControlPanelEntry;
  installDir = ar.ReadString();
  if (s > 0x10000) {
    dirSourceRoot = ar.ReadS32();
    dirSourceKey = ar.ReadString();
    dirSourceValue = ar.ReadString();
    dirSourceIniFile = ar.ReadString();
    dirSourceIniSection = ar.ReadString();
    dirSourceIniEntry = ar.ReadString();
  }
  iniOps.Serialize(ar);
  regOps.Serialize(ar);
  fileOps.Serialize(ar);
  // The build-after-wizard answer is cleared on every load.
  answers.buildAfterWizard = 0;
}

}  // namespace kyp
