#include "installer/model/fileitem.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unordered_set>

#include "platform/archive.h"
#include "platform/exceptions.h"
#include "platform/foldertrail.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/stop.h"
#include "platform/text.h"
#include "resources/kyp/resource.h"

namespace kyp {

// ---------------------------------------------------------------------------------------------
// CFileItem

CFileItem::CFileItem(std::string relativeName) : name(std::move(relativeName)) {
  if (EndsWithNoCase(name, ".dll") || EndsWithNoCase(name, ".ocx")) flags |= fileflag::kSharedCount;
}

void CFileItem::SetDestination(int32_t kind, const std::string* path) {
  destKind = kind;
  customDest = path ? *path : std::string();
}

std::string CFileItem::GetFlagSummary() const {
  using namespace fileflag;
  std::string s;
  s += startMenuName.empty() ? '.' : (flags & kStartMenuAllUsers) ? 'I' : 'i';
  s += shortcutName.empty() ? '.' : (flags & kShortcutAllUsers) ? 'S' : 's';
  s += Timing() == 0 ? '.' : (flags & kView) ? 'v' : 'r';
  if (!customDest.empty()) {
    s += 'p';
  } else {
    static const char kKinds[] = ".wsfckatomd";
    s += (destKind >= 0 && destKind <= 10) ? kKinds[destKind] : '.';
  }
  s += ((flags & kSharedCount) && destKind != 0) ? 'u' : '.';
  if (flags & (kUninstallLeaves | kDoNotInstall | kFolderOnly)) {
    if (flags & kUninstallLeaves) s += 'x';
    if (flags & kDoNotInstall) s += 'N';
    if (flags & kFolderOnly) s += 'd';
  } else {
    s += '.';
  }
  if (flags & (kScreenSaver | kSelfRegister)) {
    if (flags & kScreenSaver) s += 'v';
    if (flags & kSelfRegister) s += 'o';
  } else {
    s += '.';
  }
  s += (flags & kDownload) ? 'd' : (flags & kKeepExternal) ? 'e' : '.';
  s += (flags & kNoCancelAfter) ? 'c' : '.';
  s += (flags & kInUseBlocks) ? 'f' : '.';
  s += (flags & kSkipIfNewer) ? 'h' : (flags & kSkipIfExists) ? 's' : '.';
  s += ((flags & kAllWindows) == kAllWindows) ? '.' : 'w';
  return s;
}

void CFileItem::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(name, IDS_FIELD_FILE_NAME);
    ar.WriteU32(kSchema);
    ar.WriteString(startMenuFolder, IDS_FIELD_START_MENU_FOLDER);
    ar.WriteString(startMenuName, IDS_FIELD_START_MENU_NAME);
    ar.WriteString(startMenuArgs, IDS_FIELD_START_MENU_ARGS);
    ar.WriteS32(iconIndex);
    ar.WriteString(iconFile, IDS_FIELD_ICON_FILE);
    ar.WriteString(shortcutName, IDS_FIELD_SHORTCUT_NAME);
    ar.WriteString(shortcutArgs, IDS_FIELD_SHORTCUT_ARGS);
    ar.WriteString(shortcutIconFile, IDS_FIELD_SHORTCUT_ICON);
    ar.WriteU32(flags);
    ar.WriteU32(flags2);
    ar.WriteS32(destKind);
    ar.WriteString(customDest, IDS_FIELD_CUSTOM_DEST);
    ar.WriteString(commandLine, IDS_FIELD_COMMAND_LINE);
    return;
  }

  name = ar.ReadString();
  const uint32_t s = ar.ReadU32();

  // Before 0x7007 the options were a list of small values.
  uint32_t L[7] = {0, 0, 0, 0, 0, 0, 0x7F};
  if (s < 0x7007) {
    uint32_t n;
    if (s < 0x7001) n = ar.ReadU32();
    else if (s == 0x7001) n = 2;
    else if (s == 0x7002) n = 5;
    else if (s == 0x7003) n = 6;
    else n = 7;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t v = ar.ReadU32();
      if (i < 7) L[i] = v;
    }
    if (s < 0x7006 && (L[6] & 0x20)) L[6] |= 0x40;
  }

  startMenuFolder = ar.ReadString();
  startMenuName = ar.ReadString();
  startMenuArgs = ar.ReadString();
  iconIndex = ar.ReadS32();
  iconFile = s >= 0x7008 ? ar.ReadString() : std::string();
  shortcutName.clear();
  shortcutArgs.clear();
  shortcutIconFile.clear();
  if (s >= 0x7001) {
    shortcutName = ar.ReadString();
    shortcutArgs = ar.ReadString();
    if (s >= 0x7008) shortcutIconFile = ar.ReadString();
  }

  flags = fileflag::kAllWindows;
  flags2 = 0;
  if (s >= 0x7005) {
    flags = ar.ReadU32();
    if (s >= 0x7009) flags2 = ar.ReadU32();
  }
  if (s < 0x700A && (flags & fileflag::kWinXP)) flags |= fileflag::kWinVista;

  if (s < 0x7007) {
    if (L[5] == 1) flags |= fileflag::kKeepExternal;
    if (L[1] == 1) flags |= 0xC000000;       // timing 4, view
    else if (L[1] == 2) flags |= 0x4000000;  // timing 4, run
    if (L[3] == 0) flags |= fileflag::kUninstallLeaves;
    else if (L[3] == 2) flags |= fileflag::kDoNotInstall;
    else if (L[3] == 3) flags |= fileflag::kFolderOnly;
    if (L[4] == 1) flags |= fileflag::kScreenSaver;
    else if (L[4] == 2) flags |= fileflag::kSelfRegister;
    if (L[2] == 1) flags |= fileflag::kSharedCount;
    flags = (flags & ~fileflag::kAllWindows) | ((L[6] & 0xFE) << 12);
    destKind = static_cast<int32_t>(L[0]);
    customDest.clear();
    commandLine.clear();
  } else {
    destKind = ar.ReadS32();
    customDest = ar.ReadString();
    commandLine = ar.ReadString();
  }

  static const char kAllUsers[] = "#AllUsers#";
  if (StartsWithNoCase(startMenuFolder, kAllUsers)) {
    startMenuFolder.erase(0, std::strlen(kAllUsers));
    if (!startMenuFolder.empty() && startMenuFolder[0] == '\\') startMenuFolder.erase(0, 1);
    flags |= fileflag::kStartMenuAllUsers;
  }
  if (s < 0x7009 && (destKind == destkind::kWindows || destKind == destkind::kSystem)) flags |= fileflag::kSkipIfNewer;
}

// ---------------------------------------------------------------------------------------------
// CFileGroup

CFileGroup& CFileGroup::operator=(const CFileGroup& other) {
  if (this == &other) return *this;
  FreeIndex();
  items = other.items;
  nameFindings = other.nameFindings;
  BuildIndex();
  return *this;
}

std::string CFileGroup::Key(const std::string& name) { return ToLowerText(name); }

size_t CFileGroup::BuildIndex() {
  FreeIndex();
  index_.reserve(items.size());
  // The first of several names that differ only in case wins, as in the search without index.
  for (size_t i = 0; i < items.size(); ++i) index_.emplace(Key(items[i].name), i);
  hasIndex_ = true;
  return items.size();
}

void CFileGroup::FreeIndex() {
  index_.clear();
  hasIndex_ = false;
}

CFileItem* CFileGroup::Find(const std::string& name) {
  return const_cast<CFileItem*>(static_cast<const CFileGroup*>(this)->Find(name));
}

const CFileItem* CFileGroup::Find(const std::string& name) const {
  if (hasIndex_) {
    const auto it = index_.find(Key(name));
    return (it == index_.end() || it->second >= items.size()) ? nullptr : &items[it->second];
  }
  for (const auto& item : items)
    if (EqualsNoCase(item.name, name)) return &item;
  return nullptr;
}

namespace {

struct DirEntry {
  std::string name;
  bool isDir;
};

// The regular files and folders of a folder (symbolic links followed) sorted by name (without
// regard to case, then by bytes); false when the folder cannot be listed completely. Anything
// else (a pipe, a socket, a device, a dangling link) is left out: no installer can carry it.
bool ListFolder(const std::string& folder, std::vector<DirEntry>& out) {
  namespace fs = std::filesystem;
  out.clear();
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  if (ec) return false;
  for (; it != end; it.increment(ec)) {
    if (ec) return false;
    // The kind read with the listing serves; only links (and kinds the listing did not give) cost a
    // look at the target.
    std::error_code kindError;
    const bool isDir = it->is_directory(kindError);
    const bool isFile = !kindError && !isDir && it->is_regular_file(kindError);
    if (kindError) {
      // A link to nothing is left out; an entry that cannot be looked at leaves the list incomplete.
      if (kindError == std::errc::no_such_file_or_directory || kindError == std::errc::too_many_symbolic_link_levels)
        continue;
      return false;
    }
    if (isDir || isFile) out.push_back({it->path().filename().string(), isDir});
  }
  if (ec) return false;
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) {
    const int c = CompareNoCase(a.name, b.name);
    return c != 0 ? c < 0 : a.name < b.name;
  });
  return true;
}

}  // namespace

void CFileGroup::AddFolder(const std::string& root, const std::string& folder, bool recursive, ScanNotes* notes,
                           const CFileGroup* spelling) {
  if (!hasIndex_) BuildIndex();
  CFolderTrail trail;
  // The names first, then the items in one allocation: an item is large to move.
  std::vector<std::string> names;
  const std::string top = hostpath::WithSlash(root);
  AddFolderImpl(top, hostpath::WithSlash(folder), recursive, notes, trail, names);
  WindowsNameCheck check(top);
  for (const CFileItem& item : items) check.Keep(ScanPathOf(item.name));
  if (spelling)
    for (const CFileItem& item : spelling->items) check.Prefer(ScanPathOf(item.name));
  const std::vector<bool> taken = check.Check(names);
  items.reserve(items.size() + names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    if (!taken[i]) continue;
    std::string rel = EntryNameOf(std::move(names[i]));
    if (index_.try_emplace(Key(rel), items.size()).second) items.emplace_back(std::move(rel));
  }
  for (const NameFinding& f : check.findings)
    if (f.StopsBuild()) AddFinding(nameFindings, f);
  if (notes) notes->Add(check.findings);
}

void CFileGroup::AddFolderImpl(const std::string& root, const std::string& folder, bool recursive, ScanNotes* notes,
                               CFolderTrail& trail, std::vector<std::string>& names) {
  if (!trail.Enter(folder)) return;

  std::vector<DirEntry> entries;
  if (!ListFolder(folder, entries)) {
    if (notes) notes->unreadable.push_back(folder);
    trail.Leave();
    return;
  }
  IHost& host = Host();
  const std::string pressEsc = ResString(IDS_PRESS_ESC) + " ";
  for (const auto& e : entries) {
    const std::string full = folder + e.name;
    if (e.isDir) {
      if (recursive) AddFolderImpl(root, full + "/", recursive, notes, trail, names);
      continue;
    }
    names.push_back(full.substr(std::min(root.size(), full.size())));
    if (StopRequested(StopQuestion::kNone)) {
      items.clear();
      FreeIndex();
      throw CUserException();
    }
    host.SetStatusText(pressEsc + full);
  }
  trail.Leave();
}

void CFileGroup::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<uint32_t>(items.size()));
    for (auto& item : items) item.Serialize(ar);
    return;
  }
  FreeIndex();
  items.clear();
  nameFindings.clear();
  const uint32_t n = ar.ReadCount();
  for (uint32_t i = 0; i < n; ++i) {
    items.emplace_back();
    items.back().Serialize(ar);
  }
  BuildIndex();
}

void SerializeGroups(CArchive& ar, CFileGroupArray& groups) { SerializeArray(ar, groups); }

namespace {
// A list of names without duplicates (case-insensitive), kept with a hash of its folded names.
class NameList {
 public:
  explicit NameList(std::vector<std::string>* list) : list_(list) {
    if (!list_) return;
    keys_.reserve(list_->size());
    for (const auto& n : *list_) keys_.insert(ToLowerText(n));
  }
  void Add(const std::string& name) {
    if (list_ && keys_.insert(ToLowerText(name)).second) list_->push_back(name);
  }

 private:
  std::vector<std::string>* list_;
  std::unordered_set<std::string> keys_;
};
// Whether the folder `folder` (relative, '\\' between levels, ending with one) comes before the
// file `name` in the order of a scan: level by level, each name without regard to case, then by
// bytes; a folder's files come where the folder does.
bool FolderComesBefore(std::string_view folder, std::string_view name) {
  while (!folder.empty()) {
    const size_t f = folder.find('\\');
    const size_t n = name.find('\\');
    const std::string_view fPart = folder.substr(0, f), nPart = name.substr(0, n);
    if (n == std::string_view::npos) {
      // The file stands at this level.
      const int c = CompareNoCase(fPart, nPart);
      return c != 0 ? c < 0 : fPart < nPart;
    }
    if (fPart != nPart) {
      const int c = CompareNoCase(fPart, nPart);
      return c != 0 ? c < 0 : fPart < nPart;
    }
    folder.remove_prefix(f + 1);
    name.remove_prefix(n + 1);
  }
  return false;  // the file lies inside the folder
}

// Puts back into `fresh` (a scan in its order, indexed) the items of `previous` inside the
// folders the scan could not list (host paths below `root`), each folder's items where the scan
// would have met that folder, with their settings, and the names a build stops on among them.
void KeepUnlisted(CFileGroup& fresh, const CFileGroup& previous, const std::string& root,
                  const std::vector<std::string>& unlisted) {
  for (const std::string& path : unlisted) {
    const std::string inside = path.size() > root.size() ? path.substr(root.size()) : std::string();
    const std::string rel = EntryNameOf(inside);
    std::vector<CFileItem> kept;
    for (const CFileItem& item : previous.items)
      if (StartsWithNoCase(item.name, rel) && !fresh.Find(item.name)) kept.push_back(item);
    // The folder's own name among them: its items are kept under it.
    for (const NameFinding& f : previous.nameFindings)
      if (StartsWithNoCase(f.name + '/', inside)) AddFinding(fresh.nameFindings, f);
    if (kept.empty()) continue;
    const auto at = std::find_if(fresh.items.begin(), fresh.items.end(),
                                 [&rel](const CFileItem& item) { return FolderComesBefore(rel, item.name); });
    fresh.items.insert(at, std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
    fresh.BuildIndex();
  }
}

}  // namespace

CFileGroup RescanGroup(const std::string& folder, bool recursive, const CFileGroup& previous,
                       std::vector<std::string>* added, std::vector<std::string>* removed, ScanNotes* notes,
                       std::vector<std::string>* cancelled) {
  CFileGroup fresh;
  // The folder usually holds about what it held: one allocation instead of growing.
  fresh.Reserve(previous.items.size());
  if (!folder.empty()) {
    // Said only when the scan ends.
    ScanNotes scanned;
    bool complete = true;
    bool stopped = false;
    try {
      fresh.AddFolder(folder, folder, recursive, &scanned, &previous);
    } catch (const CUserException&) {
      complete = false;
      stopped = true;
    } catch (const CException&) {
      complete = false;  // a failure of the file layer
    }
    if (!complete) {
      // What could not be read must not cost the settings of the files that are still there.
      if (stopped && cancelled) cancelled->push_back(hostpath::WithSlash(folder));
      else if (notes) notes->unreadable.push_back(hostpath::WithSlash(folder));
      CFileGroup kept = previous;
      kept.BuildIndex();
      return kept;
    }
    const std::vector<std::string>& failed = scanned.unreadable;
    if (!failed.empty()) {
      // Only the folders that could not be listed keep what they held; the rest is as read.
      KeepUnlisted(fresh, previous, hostpath::WithSlash(folder), failed);
      if (notes) notes->unreadable.insert(notes->unreadable.end(), failed.begin(), failed.end());
    }
    if (notes) notes->Add(scanned.findings);
  }
  if (!fresh.HasIndex()) fresh.BuildIndex();

  // The previous group answers by its index; a copy is indexed when it has none.
  std::optional<CFileGroup> indexed;
  if (!previous.HasIndex()) indexed.emplace(previous);
  const CFileGroup& old = indexed ? *indexed : previous;
  NameList addedNames(added), removedNames(removed);
  for (auto& item : fresh.items) {
    if (const CFileItem* before = old.Find(item.name)) {
      // The name found on disk holds, even when only its case changed.
      std::string onDisk = std::move(item.name);
      item = *before;
      item.name = std::move(onDisk);
    } else {
      addedNames.Add(item.name);
    }
  }
  for (const auto& item : old.items)
    if (!fresh.Find(item.name)) removedNames.Add(item.name);
  return fresh;
}

}  // namespace kyp
