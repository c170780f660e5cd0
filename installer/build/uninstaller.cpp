/*
 * Builds the uninstaller's share of an installer: the carried uninstaller program, adapted once
 * for the project, and for each version a compressed texts item that file-table entry 0 describes.
 * WriteUninstallerParts does the work on the files it is given. It writes the program block into
 * the output and the texts into the data file, adding up their sizes as it goes.
 * CSetupBuilder::WriteUninstaller hands it the builder's output, data file and file tables, then
 * records the totals and the report line. Every size or offset bound for a 32-bit field passes
 * through ToU32, which refuses anything above 0xFFFFFFFF.
 */
#include "installer/build/uninstaller.h"

#include "common/blockwriter.h"
#include "common/buildreport.h"
#include "common/compress.h"
#include "common/fileutil.h"
#include "installer/build/setupbuilder.h"
#include "installer/build/stubprep.h"
#include "installer/model/project.h"
#include "platform/bytes.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/pe.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "resources/kyp/resource.h"

namespace kyp {

namespace {

// A version owns an uninstaller when it names one and does not merely add itself to an existing
// one. Only such versions get a texts item, and only they cause the program block to be written.
bool OwnsUninstaller(const CData& v) {
  return !v.uninstallFile.empty() && !(v.installOptions & installopt::kAddToExistingUninstaller);
}

uint32_t ToU32(uint64_t v) {
  // A value above 0xFFFFFFFF raises IDS_SETUP_DATA_OVER_4GB instead of being truncated.
  if (v > 0xFFFFFFFFu) throw cCustomException(ResString(IDS_SETUP_DATA_OVER_4GB));
  return static_cast<uint32_t>(v);
}

}  // namespace

bool HasUninstaller(const CDataArray& project) {
  for (const auto& v : project.versions)
    if (!v.uninstallFile.empty()) return true;
  return false;
}

std::vector<uint8_t> PrepareUninstaller(const CDataArray& project) {
  std::vector<uint8_t> program = LoadCarriedProgram(kUninstallerResource);
  StubOptions options;
  options.iconPath = project.uninstallerIcon;
  options.asInvoker = (project.generalFlags & genflag::kAsInvoker) != 0;
  // Adaptation runs before the length is written, so the recorded length is that of the adapted
  // program, whose size the icon replacement can change.
  AdaptProgram(program, options);
  const uint8_t* marker = FindTaggedMarker(program.data(), program.size(), kInstallerMarkerTag);
  // The 4 bytes right after the marker receive the length. A marker too close to the end to leave
  // 4 bytes is treated like a missing marker.
  const size_t at = marker ? static_cast<size_t>(marker - program.data()) + kTaggedMarkerSize : 0;
  if (!marker || program.size() - at < 4)
    throw cCustomException(Format(ResString(IDS_UNINSTALLER_NO_MARKER).c_str(), kUninstallerResource));
  PutU32(program.data() + at, ToU32(program.size()));
  // The checksum is computed again because writing the length changed the image after
  // AdaptProgram's update.
  UpdateImageChecksum(program);
  return program;
}

void WriteUninstallerTexts(CFile& out, const CData& version) {
  ByteWriter body;
  body.WriteU16(1);
  const std::vector<std::string> none;
  // A version with too few text groups writes an empty group: u16 1, then u16 0.
  const auto& texts =
      version.texts.size() > static_cast<size_t>(wiztext::kUninstaller) ? version.texts[wiztext::kUninstaller] : none;
  if (texts.size() > 0xFFFF) throw cCustomException(ResString(IDS_UNINSTALLER_TOO_MANY_TEXTS));
  body.WriteU16(static_cast<uint16_t>(texts.size()));
  for (const auto& text : texts) {
    std::string t = text;
    ExpandTitleMacro(t, version.productTitle);
    // Lengths count the encoded code-page 936 bytes: the texts "ab" and "xyz" give a body of 2 + 2
    // + (2 + 2) + (2 + 3) = 13 bytes.
    const std::string bytes = ToCp936(t, IDS_FIELD_UNINSTALLER_TEXT);
    if (bytes.size() > 0xFFFF) throw cCustomException(ResString(IDS_UNINSTALLER_TEXT_TOO_LONG));
    body.WriteU16(static_cast<uint16_t>(bytes.size()));
    body.WriteBytes(bytes);
  }
  // The body is built in memory first, so a refused count or text throws before any part of the
  // block reaches out.
  CBlockWriter writer(out);
  writer.BeginBlock(blk::kUninstallTexts, 0, 0);
  out.Write(body.Bytes().data(), body.Size());
  writer.EndBlock();
  writer.BeginBlock(blk::kEnd, 0, 0);
  writer.EndBlock();
}

FileEntry UninstallerEntry(const CData& version) {
  FileEntry e;
  e.name = version.uninstallFile;
  e.startMenuFolder = version.uninstallStartMenu;
  e.startMenuName = version.uninstallShortcut;
  e.destKind = destkind::kInstallDir;
  e.dataKind = datakind::kUninstaller;
  // This stays 0 until WriteUninstallerParts stores the texts. A version that only adds to an
  // existing uninstaller keeps 0 and gets no sizes.
  e.dataOffset = 0;
  e.flags = fileflag::kAllWindows;
  if (version.installOptions & installopt::kUninstallMenuAllUsers) e.flags |= fileflag::kStartMenuAllUsers;
  return e;
}

UninstallerSums WriteUninstallerParts(const CDataArray& project, CFile& output, CFile& dataFile,
                                      const std::function<CFileTable&(size_t)>& table) {
  UninstallerSums sums;
  // The program, once, when a version has an uninstaller of its own.
  for (const auto& v : project.versions) {
    if (!OwnsUninstaller(v)) continue;
    std::vector<uint8_t> program = PrepareUninstaller(project);
    // The stored size is the output's position delta, so it includes the block header.
    const uint64_t start = output.GetPosition();
    CBlockWriter(output).WriteBlock(blk::kUninstaller, program.data(), ToU32(program.size()), 0);
    sums.uncompressed += program.size();
    sums.stored += output.GetPosition() - start;
    // Only the first owning version writes the program; the other versions share it.
    break;
  }
  // Entry 0 of each version with an uninstaller, with its texts.
  for (size_t i = 0; i < project.versions.size(); ++i) {
    const CData& v = project.versions[i];
    if (v.uninstallFile.empty()) continue;
    FileEntry e = UninstallerEntry(v);
    // Versions that add to an existing uninstaller still get entry 0, but without a texts item.
    if (!(v.installOptions & installopt::kAddToExistingUninstaller)) {
      CMemFile texts;
      WriteUninstallerTexts(texts, v);
      // Writing left the memory file at its end, so it is rewound before its bytes are read back
      // for compression.
      texts.SeekToBegin();
      const uint64_t offset = dataFile.GetPosition();
      // A data file that cannot take them (a full temporary disk) is said as such.
      ThrowIfCompressFailed(
          CompressBest(dataFile, texts, static_cast<int64_t>(texts.GetLength()), nullptr, nullptr, false), {},
          dataFile.GetFilePath());
      const uint64_t stored = dataFile.GetPosition() - offset;
      // The offset counts within the data file, which the texts share with file data.
      e.dataOffset = ToU32(offset);
      e.storedSize = ToU32(stored);
      e.sourceSize = ToU32(texts.GetLength());
      sums.uncompressed += e.sourceSize;
      sums.stored += stored;
    }
    // table is indexed by the version's position in the project, which is i here.
    WriteFileEntry(table(i), e, v.productTitle);
  }
  return sums;
}

void CSetupBuilder::WriteUninstaller() {
  const CDataArray& p = *project();
  // Without any uninstaller file name, nothing is written, counted or reported.
  if (!HasUninstaller(p)) return;
  const UninstallerSums sums =
      WriteUninstallerParts(p, output(), dataFile(), [this](size_t v) -> CFileTable& { return fileTable(v); });
  AddTotals(sums.uncompressed, sums.stored);
  if (report()) {
    report()->AddLine(ResString(IDS_UNINSTALLER));
    report()->SetLineSizes(IDS_ACTION_ADD, sums.uncompressed, sums.stored);
  }
  // The uninstaller counts as one stored item, however many versions have one.
  CountStoredItem();
  SetWritten();
}

}  // namespace kyp
