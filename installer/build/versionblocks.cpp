/*
 * Builds the binary payloads that describe one installer version and writes them to the setup
 * output. The version header starts as a zeroed fixed-size area: each string is appended after it,
 * and its offset is patched into a fixed slot. FindFinishActions and ShortcutsForAllUsers turn
 * file-item and option settings into bits of the version word, which is stored last. SetupText
 * gives each wizard text its final form before WriteTextGroups stores it. WriteVersionBlocks puts
 * the header, the three operation arrays and the uninstaller settings together in memory, in that
 * order, before copying them out.
 */
#include "installer/build/versionblocks.h"

#include <algorithm>

#include "common/blockwriter.h"
#include "installer/build/globalblocks.h"
#include "installer/build/setupbuilder.h"
#include "installer/model/project.h"
#include "installer/model/setupbytes.h"
#include "platform/exceptions.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "resources/kyp/resource.h"

namespace kyp {

namespace {

constexpr int kViewCaption = 6;  // group 6 (finish page): the view button's caption
constexpr int kRunCaption = 7;   //                        the run check box's caption
// Items whose Timing() equals this value are the finish page's view and run actions.
constexpr uint32_t kTimingFinishPage = 4;
constexpr uint32_t kUninstallerXpTheme = 0x2;  // bit 1 of the uninstaller flags

// An empty string also counts as white space, because all_of is true over no characters.
bool IsWhiteSpace(const std::string& s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; });
}

// Visits every item group by group and stops at the first call of f that returns false.
template <typename F>
void ForEachItem(const CData& version, F&& f) {
  for (const CFileGroup& group : version.fileGroups)
    for (const CFileItem& item : group.items)
      if (!f(item)) return;
}

// A count that the setup data holds in 16 bits.
uint16_t Count16(size_t n, uint32_t whatId) {
  // Refuses, for example, 70000 items rather than storing them truncated to 16 bits; the message
  // names the field given by whatId.
  if (n > 0xFFFF) throw cCustomException(ReplaceFirstPercentS(ResString(IDS_TOO_MANY_ITEMS), ResString(whatId)));
  return static_cast<uint16_t>(n);
}

void WriteTextGroups(SetupBytes& p, const CData& version, const FinishActions& actions) {
  for (int g = 0; g < kWizTextGroups; ++g) {
    // Each group's slot in the header gets the payload offset where that group starts, so group 3
    // writes its offset at 98.
    p.PutU32At(86 + 4 * static_cast<size_t>(g), p.Offset());
    const size_t count =
        (g == wiztext::kUninstaller || static_cast<size_t>(g) >= version.texts.size()) ? 0 : version.texts[g].size();
    p.WriteU16(Count16(count, IDS_FIELD_WIZARD_TEXT));
    for (size_t j = 0; j < count; ++j) {
      const std::string text = SetupText(version, actions, g, static_cast<int>(j));
      p.WriteSz(text, Format(ResString(IDS_FIELD_WIZARD_TEXT_ITEM).c_str(), g, static_cast<int>(j)));
    }
  }
}

}  // namespace

// The scan ends as soon as both a view and a run action are found. Only the first viewed item's
// name is kept, because a.view is already set for later ones. Every finish-page item without the
// view flag counts as run.
FinishActions FindFinishActions(const CData& version) {
  FinishActions a;
  ForEachItem(version, [&](const CFileItem& item) {
    if (item.Timing() == kTimingFinishPage) {
      if (item.flags & fileflag::kView) {
        if (!a.view) a.viewFile = item.name;
        a.view = true;
      } else {
        a.run = true;
      }
    }
    return !(a.view && a.run);
  });
  return a;
}

bool ShortcutsForAllUsers(const CData& version) {
  const bool menuAllUsers = (version.installOptions & installopt::kUninstallMenuAllUsers) != 0;
  // The uninstaller's own menu shortcut counts only when both its file and its shortcut name are
  // set.
  bool anyShortcut = !version.uninstallFile.empty() && !version.uninstallShortcut.empty();
  bool allUsers = anyShortcut && menuAllUsers;
  ForEachItem(version, [&](const CFileItem& item) {
    if (!item.startMenuName.empty()) {
      anyShortcut = true;
      allUsers = allUsers || (item.flags & fileflag::kStartMenuAllUsers);
    }
    if (!item.shortcutName.empty()) {
      anyShortcut = true;
      allUsers = allUsers || (item.flags & fileflag::kShortcutAllUsers);
    }
    // Stops scanning once one all-users shortcut is found, since the result can no longer change.
    return !allUsers;
  });
  // When the version has no shortcut at all, the menu's all-users option alone decides.
  return anyShortcut ? allUsers : menuAllUsers;
}

std::string SetupText(const CData& version, const FinishActions& actions, int group, int index) {
  std::string text = version.texts.Text(group, index);
  // Without a view file the view caption becomes empty.
  if (group == wiztext::kFinish && index == kViewCaption) {
    // The author's caption is text, never a format: only its first "%s" takes the name.
    text = actions.view ? ReplaceFirstPercentS(text, winpath::FileName(actions.viewFile)) : std::string();
  } else if (group == wiztext::kFinish && index == kRunCaption && !actions.run) {
    text.clear();
  }
  // The white-space test comes last, so a text that is only blank after expansion and CR LF
  // folding is stored empty.
  ExpandTitleMacro(text, version.productTitle);
  CrLfToLf(text);
  if (IsWhiteSpace(text)) text.clear();
  return text;
}

// Fixed slots left unset stay zero from WriteZeros. That includes the offset of any empty string,
// which is never written.
std::vector<uint8_t> VersionHeaderPayload(const CData& version, const CDataArray& project) {
  SetupBytes p;
  p.WriteZeros(kVersionHeaderSize);
  // The version word begins as the low 16 bits of the install options; the bits below are ORed in,
  // and it is stored at offset 0 at the end.
  uint32_t word = version.installOptions & 0xFFFF;

  p.PutU32At(4, version.pageHideMask);
  p.PutU32At(16, kVersionMarker1);
  p.PutU32At(36, kVersionMarker2);
  if (!version.productTitle.empty()) p.PutU32At(12, p.WriteSz(version.productTitle, IDS_FIELD_PRODUCT_TITLE));
  if (!version.name.empty()) p.PutU32At(24, p.WriteSz(version.name, IDS_FIELD_VERSION_NAME));
  if (!version.installDir.empty()) {
    std::string dir = version.installDir;
    ExpandTitleMacro(dir, version.productTitle);
    p.PutU32At(32, p.WriteSz(dir, IDS_FIELD_INSTALL_DIR));
    // The test uses the unexpanded directory, so it sees the macro itself rather than the title it
    // expands to.
    if (EndsWithNoCase(version.installDir, "#title")) word |= verword::kDirEndsWithTitle;
  }

  // Where the installer may find an earlier install directory.
  if (!version.dirSourceKey.empty()) {
    p.PutU32At(40, static_cast<uint32_t>(version.dirSourceRoot));
    std::string key = version.dirSourceKey;
    constexpr size_t k64 = 10;  // "Software64"
    // For roots 2 and 4 only, a case-insensitive "Software64" prefix becomes "Software" and the
    // kSoftware64 bit is set. For example, "software64\App" is stored as "Software\App".
    if ((version.dirSourceRoot == 2 || version.dirSourceRoot == 4) && key.size() >= k64 &&
        ToUpperAscii(key.substr(0, k64)) == "SOFTWARE64") {
      word |= verword::kSoftware64;
      key = "Software" + key.substr(k64);
    }
    p.PutU32At(44, p.WriteSz(key, IDS_FIELD_DIR_SOURCE_KEY));
    if (!version.dirSourceValue.empty()) p.PutU32At(48, p.WriteSz(version.dirSourceValue, IDS_FIELD_DIR_SOURCE_VALUE));
  }
  // The INI source is stored only when file, section and entry are all given; otherwise its three
  // slots stay zero.
  if (!version.dirSourceIniFile.empty() && !version.dirSourceIniSection.empty() && !version.dirSourceIniEntry.empty()) {
    p.PutU32At(56, p.WriteSz(version.dirSourceIniFile, IDS_FIELD_DIR_SOURCE_INI_FILE));
    p.PutU32At(60, p.WriteSz(version.dirSourceIniSection, IDS_FIELD_DIR_SOURCE_INI_SECTION));
    p.PutU32At(64, p.WriteSz(version.dirSourceIniEntry, IDS_FIELD_DIR_SOURCE_INI_ENTRY));
  }

  const FinishActions actions = FindFinishActions(version);
  if (actions.view) word |= verword::kViewAtFinish;
  if (actions.run) word |= verword::kRunAtFinish;
  if (ShortcutsForAllUsers(version)) word |= verword::kAllUsers;

  std::vector<uint8_t> sequence;
  version.GetPageSequence(project, sequence);
  // A sequence longer than the 18-byte slot is refused; a shorter one leaves the rest of the slot
  // zero.
  if (sequence.size() > kPageSequenceSize) throw cCustomException(ResString(IDS_TOO_MANY_WIZARD_PAGES));
  std::copy(sequence.begin(), sequence.end(), p.Bytes().begin() + 68);

  // The text groups go after all header strings, and each group's offset is patched into the table
  // at 86.
  WriteTextGroups(p, version, actions);
  p.PutU16At(0, static_cast<uint16_t>(word));
  return p.Take();
}

// Splits at both separators and drops empty pieces. For example, "a,,b;c;" gives "a", "b", "c",
// and an empty list gives no pieces.
std::vector<std::string> SplitOtherFiles(const std::string& list) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= list.size()) {
    // npos is the largest size_t, so min picks whichever separator comes first and is npos only
    // when neither is left.
    const size_t end = std::min(list.find(',', start), list.find(';', start));
    const std::string piece = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!piece.empty()) pieces.push_back(piece);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return pieces;
}

// Builds up to three inner blocks; the key and file blocks are left out when they would be empty.
std::vector<uint8_t> UninstallSettingsPayload(const CData& version, const CDataArray& project) {
  SetupBytes p;

  // Uninstaller flags and its two strings; offsets count from the start of this body.
  const uint32_t body = p.BeginBlock(blk::kUninstallFlags);
  uint32_t flags = version.uninstallFlags;
  if (project.wizTemplate.flags & CWizTemplate::kXpTheme) flags |= kUninstallerXpTheme;
  p.WriteU32(flags);
  // These are the two offset slots, zero until a string is written.
  p.WriteZeros(8);
  if (!version.runBeforeUninstall.empty())
    p.PutU32At(body + 4, p.WriteSz(version.runBeforeUninstall, IDS_FIELD_RUN_BEFORE_UNINSTALL) - body);
  if (!version.urlAfterUninstall.empty())
    p.PutU32At(body + 8, p.WriteSz(version.urlAfterUninstall, IDS_FIELD_URL_AFTER_UNINSTALL) - body);
  p.EndBlock();

  // Registry keys the uninstaller deletes, with the Control Panel entry's two keys.
  std::vector<std::pair<uint32_t, std::string>> keys;
  for (const std::string& key : version.registryKeysToDelete) {
    std::string rest;
    // A key whose root SplitRegistryRoot doesn't recognise (root 0) is kept whole.
    const uint32_t root = SplitRegistryRoot(key, &rest);
    keys.emplace_back(root, root != 0 ? rest : key);
  }
  // The Control Panel entry's key is added for both machine and user roots, so the uninstaller
  // deletes either one that exists.
  if (!version.productTitle.empty() && (version.installOptions & installopt::kControlPanelEntry)) {
    const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + version.productTitle;
    keys.emplace_back(hkey::kLocalMachine, key);
    keys.emplace_back(hkey::kCurrentUser, key);
  }
  if (!keys.empty()) {
    p.BeginBlock(blk::kUninstallRegKeys);
    p.WriteU32(static_cast<uint32_t>(keys.size()));
    for (const auto& [root, key] : keys) {
      const std::string bytes = ToCp936(key, IDS_FIELD_UNINSTALL_REG_KEYS);
      // Each key's length is stored in 16 bits, so a longer converted key is refused.
      if (bytes.size() > 0xFFFF)
        throw cCustomException(ReplaceFirstPercentS(ResString(IDS_UNINSTALL_REG_KEY_TOO_LONG), key));
      p.WriteU32(root);
      p.WriteU16(static_cast<uint16_t>(bytes.size()));
      p.WriteBytes(bytes);
    }
    p.EndBlock();
  }

  const std::vector<std::string> files = SplitOtherFiles(version.uninstallOtherFiles);
  if (!files.empty()) {
    p.BeginBlock(blk::kUninstallFiles);
    for (const std::string& f : files) p.WriteSz(f, IDS_FIELD_UNINSTALL_OTHER_FILES);
    // The extra zero byte ends the list after the last zero-terminated name.
    p.WriteU8(0);
    p.EndBlock();
  }
  return p.Take();
}

void WriteVersionBlocks(const CData& version, const CDataArray& project, CFile& output) {
  // Assembled whole before anything reaches the output, so a refused text writes nothing.
  CMemFile blocks;
  CBlockWriter writer(blocks);
  std::vector<uint8_t> header = VersionHeaderPayload(version, project);
  WritePayloadBlock(writer, blk::kVersionHeader, header);
  version.iniOps.WriteToSetup(writer);
  version.regOps.WriteToSetup(writer);
  version.fileOps.WriteToSetup(writer);
  std::vector<uint8_t> uninstall = UninstallSettingsPayload(version, project);
  WritePayloadBlock(writer, blk::kUninstallSettings, uninstall);
  output.Write(blocks.data().data(), blocks.data().size());
}

}  // namespace kyp
