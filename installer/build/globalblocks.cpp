/*
 * Writes the installer's global blocks: the global header with its wizard pages, start conditions
 * and download address, the page bitmaps, and for a full-screen window the background text, its
 * style and pictures. GlobalHeaderPayload reserves the fixed part, appends the variable data while
 * noting its offsets, then fills the fixed part, and hands back the bitmap paths that
 * PageBitmapsPayload reads. WriteGlobalBlocks gathers every block in memory and copies them to the
 * output only once all are built.
 */
#include "installer/build/globalblocks.h"

#include <array>
#include <limits>

#include "common/blockwriter.h"
#include "installer/build/setupbuilder.h"
#include "installer/model/project.h"
#include "installer/model/setupbytes.h"
#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "resources/kyp/resource.h"

namespace kyp {

void WritePayloadBlock(CBlockWriter& writer, uint16_t id, std::vector<uint8_t>& payload) {
  // A block states its length as a u32.
  if (payload.size() > std::numeric_limits<uint32_t>::max())
    throw cCustomException(ResString(IDS_SETUP_DATA_TOO_LARGE));
  writer.WriteBlock(id, payload.data(), static_cast<uint32_t>(payload.size()));
}

// ---- Pieces of the global header ----

uint32_t SplitRegistryRoot(std::string_view key, std::string* rest) {
  // The root ends at the first backslash, or at the first '/' only when there is none; no
  // separator or an unknown root gives 0 and leaves `rest` untouched.
  size_t sep = key.find('\\');
  if (sep == std::string_view::npos) sep = key.find('/');
  if (sep == std::string_view::npos) return 0;
  static constexpr std::array<std::string_view, 4> kRoots = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                                             "HKEY_LOCAL_MACHINE", "HKEY_USERS"};
  const std::string_view root = key.substr(0, sep);
  for (size_t i = 0; i < kRoots.size(); ++i) {
    if (EqualsNoCase(root, kRoots[i])) {
      if (rest) *rest = std::string(key.substr(sep + 1));
      // The code is kClassesRoot plus the position in kRoots, so "HKEY_CURRENT_USER\Software\X"
      // gives kClassesRoot + 1 with rest "Software\X".
      return hkey::kClassesRoot + static_cast<uint32_t>(i);
    }
  }
  return 0;
}

uint32_t WindowWord(const CDataArray& project) {
  uint32_t w = winword::kBase;
  if (project.windowKind == windowkind::kFullScreen) w |= winword::kFullScreen;
  if (project.windowKind == windowkind::kNone) w |= winword::kSilent;
  if (project.generalFlags & 0x1) w |= winword::kGeneral0;
  if (project.generalFlags & genflag::kSilentOldUninstaller) w |= winword::kSilentOldUninstaller;
  struct Bit {
    uint32_t from, to;
  };
  // Each window flag maps to one bit of the word; the pairs 0x10/0x20 and 0x100/0x200 carry the
  // horizontal and vertical alignment.
  static constexpr Bit kWindowBits[] = {
      {winflag::kGradient, winword::kGradient},
      {winflag::kMaximised, winword::kMaximised},
      {winflag::kCaption, winword::kCaption},
      {winflag::kStretch, winword::kStretch},
      {winflag::kTile, winword::kTile},
      {0x10, winword::kHAlign1},
      {0x20, winword::kHAlign2},
      {0x100, winword::kVAlign1},
      {0x200, winword::kVAlign2},
      {winflag::kRestartDialog, winword::kRestartDialog},
  };
  for (const Bit& b : kWindowBits)
    if (project.windowFlags & b.from) w |= b.to;
  return w;
}

std::string DownloadAddress(const CDataArray& project) {
  // Either setting empty means no download address, and so no string in the header.
  if (project.downloadUrl.empty() || project.downloadFolder.empty()) return {};
  std::string url = project.downloadUrl;
  if (StartsWithNoCase(url, "www.")) url = "http://" + url;
  if (url.back() != '/') url += '/';
  return url;
}

std::vector<uint8_t> GlobalHeaderPayload(const CDataArray& project, int forcedPage, std::vector<std::string>& bitmaps) {
  const CWizTemplate& t = project.wizTemplate;
  SetupBytes p;
  // Later writes land past the fixed part, so the offsets they return are positions within this
  // payload.
  p.WriteZeros(kGlobalHeaderSize);  // the fixed part, filled in at the end
  t.buttonBar.WriteToSetup(p);

  // The page kinds some version shows.
  std::array<bool, kPageKinds> inUse{};
  std::vector<uint8_t> sequence;
  for (const CData& v : project.versions) {
    v.GetPageSequence(project, sequence);
    // Kinds outside the page range are ignored; a page kind counts when any version shows it.
    for (uint8_t k : sequence)
      if (k < kPageKinds) inUse[k] = true;
  }
  CSetupBitmapList list;
  std::array<uint32_t, kPageKinds> pageOffsets{};
  // Fills pageOffsets and the list of bitmap paths the pages use.
  t.WritePagesToSetup(p, inUse, forcedPage, static_cast<int>(project.versions.size()), list, pageOffsets);
  bitmaps = list.Paths();

  // Start conditions and the download address.
  uint32_t subkeyAt = 0, requiredAt = 0, downloadAt = 0;
  std::string subkey;
  // Only a recognized root writes the subkey; each offset stays 0 when its text is absent.
  const uint32_t root = SplitRegistryRoot(project.skipIfRegistryKey, &subkey);
  if (root != 0) subkeyAt = p.WriteSz(subkey, IDS_FIELD_SKIP_REG_KEY);
  if (!project.requiredFile.empty()) requiredAt = p.WriteSz(project.requiredFile, IDS_FIELD_REQUIRED_FILE);
  const std::string url = DownloadAddress(project);
  if (!url.empty()) downloadAt = p.WriteSz(url, IDS_FIELD_DOWNLOAD_URL);

  // The fixed part.
  uint8_t font[LOGFONT::kSize];
  t.font.ToBytes(font);
  p.PutU32At(0, WindowWord(project));
  p.PutU32At(4, project.backgroundColor);
  p.PutU32At(8, project.backgroundColor2);
  p.PutU32At(12, static_cast<uint32_t>(t.width));
  p.PutU32At(16, static_cast<uint32_t>(t.height));
  p.PutU32At(20, t.flags);
  // The font fills the bytes from 24 up to the button bar color at 84.
  std::copy(font, font + LOGFONT::kSize, p.Bytes().begin() + 24);
  p.PutU32At(84, t.buttonBarColor);
  p.PutU32At(88, static_cast<uint32_t>(t.buttonBarHeight));
  p.PutU32At(92, static_cast<uint32_t>(t.buttonBar.size()));
  p.PutU32At(96, kButtonBarRecordsOffset);
  p.PutU32At(100, root);
  p.PutU32At(104, subkeyAt);
  p.PutU32At(108, requiredAt);
  p.PutU32At(112, downloadAt);
  // One u32 offset per page kind from 126, indexed by kind.
  for (int k = 0; k < kPageKinds; ++k) p.PutU32At(126 + 4 * static_cast<size_t>(k), pageOffsets[k]);
  return p.Take();
}

// A count, then one offset slot per path, then the bitmaps without their 14-byte file header; a
// bitmap that cannot be opened, read or used keeps offset 0. With two paths the slots sit at 4 and
// 8 and the first bitmap at 12.
std::vector<uint8_t> PageBitmapsPayload(const std::vector<std::string>& paths) {
  constexpr size_t kFileHeader = 14;
  SetupBytes p;
  p.WriteU32(static_cast<uint32_t>(paths.size()));
  p.WriteZeros(4 * paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    CFile f;
    if (!f.Open(paths[i], CFile::modeRead)) continue;
    std::vector<uint8_t> content;
    try {
      content.resize(f.GetLength());
      f.ReadExact(content.data(), content.size());
    } catch (const CException& e) {
      std::string message;
      // A read error is shown and only this bitmap is skipped.
      if (e.GetErrorMessage(message)) Host().MessageBox(message, mb::OK | mb::ICONERROR);
      continue;
    }
    if (!IsUsableBitmapFile(content.data(), content.size())) continue;
    // The slot records where this bitmap's data starts.
    p.PutU32At(4 + 4 * i, p.Offset());
    p.WriteBytes(content.data() + kFileHeader, content.size() - kFileHeader);
  }
  return p.Take();
}

// Shadow color, text color, 1 for right-aligned text or 0, then the font.
std::vector<uint8_t> BackgroundTextStylePayload(const CDataArray& project) {
  SetupBytes p;
  p.WriteU32(project.shadowColor);
  p.WriteU32(project.textColor);
  p.WriteU32((project.windowFlags & winflag::kTextRight) ? 1 : 0);
  uint8_t font[LOGFONT::kSize];
  project.backgroundFont.ToBytes(font);
  p.WriteBytes(font, sizeof font);
  return p.Take();
}

void WriteGlobalBlocks(const CDataArray& project, CFile& output, int forcedPage) {
  // Assembled whole before anything reaches the output, so a refused text writes nothing.
  CMemFile blocks;
  CBlockWriter writer(blocks);
  std::vector<std::string> bitmaps;
  std::vector<uint8_t> header = GlobalHeaderPayload(project, forcedPage, bitmaps);
  WritePayloadBlock(writer, blk::kGlobal, header);

  // Written only when some page uses a bitmap.
  if (!bitmaps.empty()) {
    std::vector<uint8_t> pictures = PageBitmapsPayload(bitmaps);
    WritePayloadBlock(writer, blk::kPageBitmaps, pictures);
  }
  // The text and its style go in only for a full-screen window with text; the pictures go in for
  // any full-screen window.
  if (project.windowKind == windowkind::kFullScreen && !project.backgroundText.empty()) {
    SetupBytes text;
    text.WriteSz(project.backgroundText, IDS_FIELD_BACKGROUND_TEXT);
    WritePayloadBlock(writer, blk::kBackgroundText, text.Bytes());
    std::vector<uint8_t> style = BackgroundTextStylePayload(project);
    WritePayloadBlock(writer, blk::kBackgroundTextStyle, style);
  }
  if (project.windowKind == windowkind::kFullScreen) project.pictures.WriteToSetup(writer);
  // The only write to the output.
  output.Write(blocks.data().data(), blocks.data().size());
}

}  // namespace kyp
