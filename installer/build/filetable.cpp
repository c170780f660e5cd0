/*
 * Builds each version's file table: CFileTable keeps the serialized entries behind a u32 count
 * placeholder, WriteFileEntry turns a FileEntry into one record and appends it, and WriteBlock
 * puts the real count in and emits the block. When the plan has more than one thread,
 * StartTablesAhead predicts each table's final count and lets the table compress while entries
 * arrive; WriteBlock keeps that work only if the prediction held. Start comes before any Append,
 * and StartAhead after the entries already present.
 */
#include "installer/build/filetable.h"

#include <system_error>

#include "common/blockwriter.h"
#include "installer/build/buildstate.h"
#include "installer/build/filedata.h"
#include "installer/model/fileitem.h"
#include "installer/model/project.h"
#include "installer/model/version.h"
#include "installer/model/wiztexts.h"
#include "platform/bytes.h"
#include "platform/exceptions.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "resources/kyp/resource.h"

namespace kyp {

// Also drops any compression in progress; the four zero bytes are the count that WriteBlock fills
// in.
void CFileTable::Start() {
  data_ = SetupBytes();
  data_.WriteU32(0);
  count_ = 0;
  ahead_.reset();
}

uint32_t CFileTable::Append(const std::vector<uint8_t>& entry) {
  data_.WriteBytes(entry);
  // Feeding the compressor here keeps its input equal to data_ past the first four bytes.
  if (ahead_) ahead_->Append(entry.data(), entry.size());
  // The index is the count before this entry, so the first entry gets 0.
  return count_++;
}

bool CFileTable::StartAhead(uint32_t finalCount) {
  try {
    // A compressor that cannot start its threads throws std::system_error; the table then stays
    // uncompressed until WriteBlock.
    ahead_ = std::make_unique<CCompressAhead>();
  } catch (const std::system_error&) {
    return false;
  }
  aheadCount_ = finalCount;
  const std::vector<uint8_t>& bytes = data_.Bytes();
  uint8_t head[4];
  // The compressor gets the predicted count where the placeholder stands, then the entries
  // appended so far, so its input matches the written table when the prediction comes true.
  PutU32(head, finalCount);
  ahead_->Append(head, sizeof head);
  ahead_->Append(bytes.data() + 4, bytes.size() - 4);
  return true;
}

void CFileTable::WriteBlock(CFile& output, const std::string& outputPath) {
  data_.PutU32At(0, count_);
  std::vector<uint8_t>& bytes = data_.Bytes();
  // The block states its length as a u32.
  if (bytes.size() > 0xFFFFFFFFu)
    throw cCustomException(ReplaceFirstPercentS(ResString(IDS_TOO_LARGE_FOR_INSTALLER), outputPath));
  // The table compressed as it grew serves when it holds these very bytes.
  if (ahead_ && (aheadCount_ != count_ || ahead_->Length() != bytes.size())) ahead_.reset();
  CBlockWriter writer(output);
  writer.WriteBlock(blk::kFileTable, bytes.data(), static_cast<uint32_t>(bytes.size()), 0, ahead_.get());
  // Released after use, so a later WriteBlock compresses without it.
  ahead_.reset();
}

FileEntry EntryFromItem(const CFileItem& item) {
  FileEntry e;
  e.name = item.name;
  e.startMenuFolder = item.startMenuFolder;
  e.startMenuName = item.startMenuName;
  e.startMenuArgs = item.startMenuArgs;
  e.iconFile = item.iconFile;
  e.shortcutName = item.shortcutName;
  e.shortcutArgs = item.shortcutArgs;
  e.shortcutIconFile = item.shortcutIconFile;
  e.commandLine = item.commandLine;
  e.customDest = item.customDest;
  // The index is narrowed to the record's u16 field.
  e.iconIndex = static_cast<uint16_t>(item.iconIndex);
  e.destKind = item.destKind;
  return e;
}

uint32_t WriteFileEntry(CFileTable& table, const FileEntry& entry, std::string_view productTitle) {
  std::string startMenuFolder = entry.startMenuFolder;
  std::string startMenuName = entry.startMenuName;
  std::string startMenuArgs = entry.startMenuArgs;
  std::string iconFile = entry.iconFile;
  uint16_t iconIndex = entry.iconIndex;
  // Without a start-menu name, the folder, arguments and icon file are written as empty strings
  // and the index as 0; otherwise "App" becomes "App.lnk".
  if (startMenuName.empty()) {
    startMenuFolder.clear();
    startMenuArgs.clear();
    iconFile.clear();
    iconIndex = 0;
  } else {
    startMenuName += ".lnk";
  }
  std::string shortcutName = entry.shortcutName;
  std::string shortcutArgs = entry.shortcutArgs;
  std::string shortcutIconFile = entry.shortcutIconFile;
  if (shortcutName.empty()) {
    shortcutArgs.clear();
    shortcutIconFile.clear();
  } else {
    shortcutName += ".lnk";
  }
  std::string customDest = entry.customDest;
  // Runs after ".lnk" is added, so the suffix follows the expanded title.
  ExpandTitleMacro(startMenuFolder, productTitle);
  ExpandTitleMacro(startMenuName, productTitle);
  ExpandTitleMacro(shortcutName, productTitle);
  ExpandTitleMacro(customDest, productTitle);

  // Version data goes in when either bit of mask 6 is set, times when bit 8 is; flags 0xA give the
  // 44 fixed bytes plus 20 plus 24.
  const bool hasVersion = (entry.flags & entryflag::kVersionMask) != 0;
  const bool hasTimes = (entry.flags & entryflag::kHasTimes) != 0;
  SetupBytes rec;
  rec.WriteU16(0);  // the record's size, filled in below
  rec.WriteU16(entry.dataKind);
  rec.WriteU16(iconIndex);
  rec.WriteU32(entry.dataOffset);
  rec.WriteU32(entry.storedSize);
  rec.WriteU32(0);
  rec.WriteU32(entry.sourceSize);
  rec.WriteU32(entry.checksum);
  rec.WriteU32(entry.flags);
  rec.WriteU32(entry.flags2);
  rec.WriteU32(0);
  rec.WriteU16(entry.refVersion);
  rec.WriteU16(entry.refEntry);
  rec.WriteU16(static_cast<uint16_t>(entry.destKind));
  if (hasVersion) rec.WriteBytes(entry.versionData);
  if (hasTimes) rec.WriteBytes(entry.fileTimes);
  const std::string* const texts[] = {&entry.name,   &startMenuFolder, &startMenuName,    &startMenuArgs,    &iconFile,
                                      &shortcutName, &shortcutArgs,    &shortcutIconFile, &entry.commandLine};
  // The entry name is passed so a text that cannot be encoded names its file.
  for (const std::string* text : texts) rec.WriteSz(*text, entry.name);
  if (entry.destKind == destkind::kOther) rec.WriteSz(customDest, entry.name);
  // Checked after every string, since the leading u16 must hold the whole record's size.
  if (rec.Size() > 0xFFFF) throw cCustomException(ReplaceFirstPercentS(ResString(IDS_ENTRY_TOO_LONG), entry.name));
  rec.PutU16At(0, static_cast<uint16_t>(rec.Size()));
  return table.Append(rec.Bytes());
}

void CSetupBuilder::StartTablesAhead() {
  BuildState& st = *state_;
  CDataArray& project = *project_;
  // A single thread gains nothing from compressing early.
  if (st.plan.threads <= 1) return;
  for (size_t v = 0; v < st.nVersions; ++v) {
    // The entries StoreSourceFile will append.
    uint32_t count = st.tables[v].count();
    CData& version = project.versions[v];
    for (const std::string& name : st.sources) {
      const CFileItem* item = version.FindItem(name, nullptr);
      // Example: a table holding 3 entries, with 5 sources of which 2 have items that get entries,
      // predicts 5.
      if (item && HasFileEntry(*item)) ++count;
    }
    // No threads to spare: the tables are compressed at the end.
    if (!st.tables[v].StartAhead(count)) return;
  }
}

}  // namespace kyp
