/*
 * Loads and saves the installation project in its archive form and restores its defaults. Store
 * writes the current layout headed by the magic word, the builder version and the format number.
 * Load accepts that header, the older magic, or a bare format number of the first or second
 * generation, then reads fields gated by that number and fills defaults for those an older layout
 * lacks. A first-generation file holds one version inline and becomes a single CData. Later
 * layouts end in a counted version list, and an old single wizard bitmap is turned into a fresh
 * template.
 */
#include "installer/model/project.h"

#include <utility>

#include "common/fileversion.h"
#include "common/titlefont.h"
#include "platform/bytes.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "resources/kyp/resource.h"

namespace kyp {

namespace {

constexpr uint32_t kFirstGenFirst = 0x10000, kFirstGenLast = 0x10003;
constexpr uint32_t kFormatFirst = 0x20000;
constexpr int32_t kOldLeftColumnWidth = 142;
constexpr uint8_t kHighestPageKind = 12;

bool IsFirstGeneration(uint32_t f) { return f >= kFirstGenFirst && f <= kFirstGenLast; }
bool IsSecondGeneration(uint32_t f) { return f >= kFormatFirst && f <= CDataArray::kFormat; }

}  // namespace

LOGFONT DefaultBackgroundFont() { return DefaultWindowTitleFont(); }

// Compares the file's first u32 with the limit. A file starting with either magic word is above
// the limit, so it is not old, while bare first- and second-generation numbers up to 0x20003 are.
// Any open or read failure gives false.
bool IsOldFormatFile(const std::string& path) {
  constexpr uint32_t kOldFormatLast = 0x20003;
  CFile f;
  if (!f.Open(path, CFile::modeRead | CFile::shareDenyNone)) return false;
  uint8_t b[4];
  try {
    if (f.Read(b, 4) != 4) return false;
  } catch (const std::exception&) {
    return false;
  }
  return GetU32(b) <= kOldFormatLast;
}

// Tries the extensions .001 to .999 in turn: i = 7 formats as ".007". It stops at the first name
// that does not open; if all of them open, the .999 name is returned anyway.
std::string BackupCandidate(const std::string& path) {
  std::string candidate;
  for (int i = 1; i <= 999; ++i) {
    candidate = hostpath::ChangeExtension(path, Format(".%3.3d", i));
    if (!FileOpens(candidate)) break;
  }
  return candidate;
}

uint32_t BuilderVersion() {
  uint32_t most = 0, least = 0;
  // Both parts are filled, but only the low double word is returned.
  ProgramFileVersion(Program::Kyp, most, least);
  return least;
}

CDataArray::CDataArray() : backgroundText(ResString(IDS_DEFAULT_PRODUCT)) {}

void CDataArray::Reset() {
  currentVersion = 0;
  backgroundText = ResString(IDS_DEFAULT_PRODUCT);
  windowKind = windowkind::kSmall;
  reservedSetting = 1;
  partSize = 0;
  compression = 0;
  generalFlags = 0;
  shadowColor = 0;
  textColor = 0xFFFFFF;
  backgroundColor = 0xFF0000;
  backgroundColor2 = 0;
  windowFlags = winflag::kDefault;
  FreshTemplate(IDS_TEMPLATE_DEFAULT);
  pageOrder = {0, 1, 10, 2};
  versions.clear();
  installerIcon.clear();
  uninstallerIcon.clear();
  reservedPath.clear();
  outputPath.clear();
  skipIfRegistryKey.clear();
  requiredFile.clear();
  downloadFolder.clear();
  downloadUrl.clear();
  pictures.clear();
  reservedData.clear();
}

// Valid for 1 <= i < size; the version moves one place toward the front and stays current. For
// example, i = 2 swaps entries 1 and 2 and sets currentVersion to 1. Out-of-range indexes change
// nothing.
void CDataArray::MoveVersionUp(int i) {
  if (i < 1 || static_cast<size_t>(i) >= versions.size()) return;
  std::swap(versions[i - 1], versions[i]);
  currentVersion = i - 1;
}

void CDataArray::MoveVersionDown(int i) {
  // Valid for 0 <= i < size - 1; the version moves one place toward the end and stays current.
  if (i < 0 || static_cast<size_t>(i) + 1 >= versions.size()) return;
  std::swap(versions[i], versions[i + 1]);
  currentVersion = i + 1;
}

void CDataArray::Serialize(CArchive& ar) {
  if (ar.IsStoring()) Store(ar);
  else Load(ar);
}

void CDataArray::Store(CArchive& ar) {
  // The check runs before anything is written, so an over-limit project leaves the archive
  // untouched.
  if (versions.size() > kMaxVersions) throw cCustomException(ResString(IDS_TOO_MANY_VERSIONS_TO_SAVE));
  ar.WriteU32(kMagic);
  ar.WriteU32(BuilderVersion());
  ar.WriteU32(kFormat);
  ar.SerializeRelativePath(installerIcon);
  ar.SerializeRelativePath(uninstallerIcon);
  pictures.Serialize(ar);
  ar.WriteString(backgroundText, IDS_FIELD_BACKGROUND_TEXT);
  ar.SerializeRelativePath(reservedPath);
  // With no reserved path the length is written as 0, so a load reads back an empty reserved data
  // array.
  if (reservedPath.empty()) {
    ar.WriteU32(0);
  } else {
    ar.WriteU32(static_cast<uint32_t>(reservedData.size()));
    ar.Write(reservedData.data(), reservedData.size());
  }
  ar.WriteString(skipIfRegistryKey, IDS_FIELD_SKIP_REG_KEY);
  ar.WriteString(requiredFile, IDS_FIELD_REQUIRED_FILE);
  ar.WriteString(downloadFolder, IDS_FIELD_DOWNLOAD_FOLDER);
  ar.WriteString(downloadUrl, IDS_FIELD_DOWNLOAD_URL);
  ar.WriteS32(windowKind);
  ar.SerializeRelativePath(outputPath);
  ar.WriteS32(reservedSetting);
  ar.WriteU32(partSize);
  ar.WriteU32(compression);
  ar.WriteU32(generalFlags);
  ar.WriteU32(shadowColor);
  ar.WriteU32(textColor);
  ar.WriteU32(backgroundColor);
  ar.WriteU32(backgroundColor2);
  ar.WriteU32(windowFlags);
  ar.WriteLogFont(backgroundFont);
  wizTemplate.Serialize(ar);
  ar.WriteByteArray(pageOrder);
  // The version list comes last; ReadVersions refuses a count of 0 or more than kMaxVersions.
  ar.WriteCount(static_cast<uint32_t>(versions.size()));
  for (auto& v : versions) v.Serialize(ar);
}

void CDataArray::Load(CArchive& ar) {
  const uint32_t m = ar.ReadU32();
  uint32_t f;
  // With a recognised header the builder version is read and dropped. Without one, the first word
  // is itself the format number of an older headerless file.
  if (m == kMagic || m == kOldMagic) {
    ar.ReadU32();  // builder version
    f = ar.ReadU32();
  } else {
    f = m;
    // RefuseLoad throws, so an unknown leading word ends the load here.
    if (!IsFirstGeneration(f) && !IsSecondGeneration(f)) RefuseLoad(1254);
  }

  // The first generation has its own field order and no version list, so it returns before the
  // second-generation reads.
  if (IsFirstGeneration(f)) {
    LoadFirstGeneration(ar, f);
    currentVersion = 0;
    return;
  }
  // Reached with a recognised header whose format number is outside the second-generation range.
  if (!IsSecondGeneration(f)) RefuseLoad(1230);

  // Paths of the older layouts follow the relative-path rule too, so a build before the first
  // save finds their files.
  std::string oldBitmap;
  // Layouts before 0x20006 stored a single wizard bitmap path first; ConvertOldWizardBitmap turns
  // it into a template after the other fields are read.
  if (f < 0x20006) ar.SerializeRelativePath(oldBitmap);
  if (f >= 0x20007) {
    ar.SerializeRelativePath(installerIcon);
    ar.SerializeRelativePath(uninstallerIcon);
  } else {
    installerIcon.clear();
    uninstallerIcon.clear();
  }
  if (f >= 0x20005) {
    pictures.Serialize(ar);
  } else {
    // Layouts before 0x20005 held one picture path, which becomes a 640x480 entry.
    pictures.clear();
    std::string path;
    ar.SerializeRelativePath(path);
    if (!path.empty()) pictures.emplace_back(path, 640, 480);
  }
  backgroundText = ar.ReadString();
  ar.SerializeRelativePath(reservedPath);
  if (f >= 0x2000B) {
    const uint32_t n = ar.ReadU32();
    // A length beyond the file is a damaged file, not a request for memory.
    if (n > ar.RemainingBytes()) throw CFileException(CFileException::endOfFile, ar.GetFile()->GetFilePath());
    reservedData.assign(n, 0);
    if (n > 0) ar.Read(reservedData.data(), n);
  }
  if (f >= 0x20009) {
    skipIfRegistryKey = ar.ReadString();
    requiredFile = ar.ReadString();
  }
  if (f >= 0x2000A) {
    downloadFolder = ar.ReadString();
    downloadUrl = ar.ReadString();
  }
  // Every read from here on must follow the file's field order; each older layout only omits the
  // gated fields.
  windowKind = ar.ReadS32();
  ar.SerializeRelativePath(outputPath);
  reservedSetting = ar.ReadS32();
  partSize = f >= 0x20008 ? ar.ReadU32() : 0;
  compression = f >= 0x20009 ? ar.ReadU32() : 0;
  generalFlags = ar.ReadU32();
  if (f >= 0x20002) {
    shadowColor = ar.ReadU32();
    textColor = ar.ReadU32();
  } else {
    shadowColor = 0;
    textColor = 0xFFFFFF;
  }
  if (f >= 0x20004) {
    backgroundColor = ar.ReadU32();
    backgroundColor2 = ar.ReadU32();
    windowFlags = ar.ReadU32();
  } else {
    backgroundColor = 0xFF0000;
    backgroundColor2 = 0;
    windowFlags = winflag::kOldDefault;
  }
  // Layouts before 0x20001 stored no font, so the default window-title font is used.
  backgroundFont = f >= 0x20001 ? ar.ReadLogFont() : DefaultBackgroundFont();
  if (f >= 0x20006) wizTemplate.Serialize(ar);
  else ConvertOldWizardBitmap(oldBitmap);

  // Layouts before 0x2000C stored no order and get the default {0, 1, 10, 2}.
  if (f >= 0x2000C) {
    std::vector<uint8_t> order = ar.ReadByteArray();
    // The version-choice page came later: it goes before the licence page.
    bool hasVersionPage = false;
    // The scan stops at the first 10, so lastLicence is the last 2 seen before it. For example,
    // {0, 1, 2} gives lastLicence 2 and becomes {0, 1, 10, 2}; an order with no 2 gets no 10.
    size_t lastLicence = order.size();
    for (size_t i = 0; i < order.size(); ++i) {
      if (order[i] == 10) {
        hasVersionPage = true;
        break;
      }
      if (order[i] == 2) lastLicence = i;
    }
    if (!hasVersionPage && lastLicence < order.size()) order.insert(order.begin() + lastLicence, 10);
    // The entries name page kinds (indexes of the template's pages and of the text groups), each
    // kind at most once in any sensible order: anything else is a damaged file.
    if (order.size() > kMaxPageOrder) RefuseLoad(1254);
    // Each entry must be at most 12; the size check above bounds the list at 13 entries.
    for (uint8_t k : order)
      if (k > kHighestPageKind) RefuseLoad(1254);
    pageOrder = std::move(order);
  } else {
    pageOrder = {0, 1, 10, 2};
  }

  ReadVersions(ar);
  currentVersion = 0;
}

void CDataArray::ReadVersions(CArchive& ar) {
  versions.clear();
  const uint32_t n = ar.ReadCount();
  // The count is checked before reserve, so a damaged count cannot request a large allocation.
  if (n == 0 || n > kMaxVersions) RefuseLoad(1254);
  versions.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    CData v;
    v.Serialize(ar);
    versions.push_back(std::move(v));
  }
}

void CDataArray::FreshTemplate(uint32_t nameId) {
  // Re-initialising in place would keep the page bitmaps of the project loaded before.
  wizTemplate = CWizTemplate(CWizTemplate::Uninitialised{});
  wizTemplate.InitDefault(nameId);
}

// With no old bitmap, the plain classic template is used. Otherwise the bitmap template is used:
// when its first page has no left bitmap, a 142-wide left column holding the old bitmap is added;
// otherwise the old bitmap replaces the left bitmap.
void CDataArray::ConvertOldWizardBitmap(const std::string& oldBitmap) {
  if (oldBitmap.empty()) {
    FreshTemplate(IDS_TEMPLATE_CLASSIC);
    return;
  }
  FreshTemplate(IDS_TEMPLATE_CLASSIC_BMP);
  if (!wizTemplate.pages.empty() && wizTemplate.pages[0].leftBitmap.empty())
    wizTemplate.AddLeftColumn(kOldLeftColumnWidth, oldBitmap);
  else wizTemplate.SetLeftBitmap(oldBitmap);
}

// The first-generation layout interleaves the single version's fields with project fields. Project
// settings that layout lacks (icons, colours, window flags, part size and compression) get fixed
// defaults, and the picture becomes a 640x480 entry.
void CDataArray::LoadFirstGeneration(CArchive& ar, uint32_t f) {
  CData v;
  v.sourceFolders.assign(1, std::string());
  ar.SerializeRelativePath(v.sourceFolders[0]);
  v.includeSubfolders = ar.ReadS32();
  v.fileGroups.assign(1, CFileGroup());
  v.fileGroups[0].Serialize(ar);
  v.productTitle = ar.ReadString();
  v.ReadStoredTexts(ar, true, true, false);
  v.pageHideMask = pagekind::kShowTitles;
  v.uninstallFile = ar.ReadString();
  v.uninstallStartMenu = ar.ReadString();
  v.uninstallShortcut = ar.ReadString();
  v.registryKeysToDelete = ar.ReadStringArray();
  v.uninstallFlags = 0;
  std::string oldBitmap, picture;
  ar.SerializeRelativePath(oldBitmap);
  installerIcon.clear();
  uninstallerIcon.clear();
  pictures.clear();
  ar.SerializeRelativePath(picture);
  if (!picture.empty()) pictures.emplace_back(picture, 640, 480);
  backgroundText = ar.ReadString();
  ar.SerializeRelativePath(reservedPath);
  windowKind = ar.ReadS32();
  if (f >= 0x10003) {
    shadowColor = ar.ReadU32();
    textColor = ar.ReadU32();
  } else {
    shadowColor = 0;
    textColor = 0xFFFFFF;
  }
  backgroundColor = 0xFF0000;
  backgroundColor2 = 0;
  windowFlags = winflag::kOldDefault;
  if (f < 0x10002) {
    // Before 0x10002 the options word is only tested for zero and mapped to one of two fixed
    // option sets, and no font is stored.
    v.installOptions = ar.ReadU32() != 0 ? 0x22 : 0x20;
    backgroundFont = DefaultBackgroundFont();
  } else {
    backgroundFont = ar.ReadLogFont();
    v.installOptions = ar.ReadU32() | installopt::kControlPanelEntry;
  }
  v.installDir = ar.ReadString();
  // The install-directory source fields exist from 0x10001 on.
  if (f > 0x10000) {
    v.dirSourceRoot = ar.ReadS32();
    v.dirSourceKey = ar.ReadString();
    v.dirSourceValue = ar.ReadString();
    v.dirSourceIniFile = ar.ReadString();
    v.dirSourceIniSection = ar.ReadString();
    v.dirSourceIniEntry = ar.ReadString();
  }
  ar.SerializeRelativePath(outputPath);
  reservedSetting = ar.ReadS32();
  partSize = 0;
  compression = 0;
  // The version is appended to the list, which a reset project has left empty, before the template
  // conversion, which touches only wizTemplate.
  versions.push_back(std::move(v));
  ConvertOldWizardBitmap(oldBitmap);
}

}  // namespace kyp
