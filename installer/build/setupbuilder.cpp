#include "installer/build/setupbuilder.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "common/blockwriter.h"
#include "common/fileutil.h"
#include "installer/build/buildstate.h"
#include "installer/build/filedata.h"
#include "installer/build/sources.h"
#include "installer/build/spanning.h"
#include "installer/build/stubprep.h"
#include "installer/model/project.h"
#include "installer/model/version.h"
#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/signals.h"
#include "platform/stop.h"
#include "platform/tempfiles.h"
#include "platform/text.h"
#include "resources/kyp/resource.h"

namespace kyp {

namespace {


// A string-table row with its "%d" replaced by a 64-bit number.
std::string CountRow(uint32_t id, uint64_t value) {
  std::string text = ResString(id);
  const size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(value));
  return text;
}

}  // namespace

CSetupBuilder::CSetupBuilder() = default;
CSetupBuilder::~CSetupBuilder() = default;

// ------------------------------------------------------------------------------------------------
// Progress and the message pump

void CSetupBuilder::ProgressCallback(uint64_t done, void* builder) {
  static_cast<CSetupBuilder*>(builder)->OnProgress(done);
}

void CSetupBuilder::OnProgress(uint64_t done) {
  int position = progressLow_;
  if (currentFileSize_ != 0) {
    const double p = progressLow_ + static_cast<double>(progressHigh_ - progressLow_) * static_cast<double>(done) /
                                        static_cast<double>(currentFileSize_);
    position = p >= kProgressMax ? kProgressMax : static_cast<int>(p);
  }
  ShowPosition(position);
}

void CSetupBuilder::ShowPosition(int position) {
  if (position == lastPosition_) return;
  lastPosition_ = position;
  Host().SetProgress(position, FormatProgress(position));
  PumpMessages();
}

void CSetupBuilder::PumpMessages() { PumpOrStop(&cancelRequest_); }

// ------------------------------------------------------------------------------------------------
// The running build

CFile& CSetupBuilder::output() { return state_->output.file(); }
CFile& CSetupBuilder::dataFile() { return state_->data; }
CFileTable& CSetupBuilder::fileTable(size_t v) { return state_->tables.at(v); }

bool CSetupBuilder::IsSpanning() const {
  return project_->partSize != 0 || OnRemovableMedia(project_->outputPath);
}

void CSetupBuilder::Build(CDataArray& project, IBuildReport* report) {
  IHost& host = Host();
  WaitCursor wait;
  // A termination signal is this build's to act on until it has cleaned up.
  TerminationHold hold;
  // Compression prepared for this build serves it or ends with it.
  struct DropPrepared {
    ~DropPrepared() { DropPreparedBuild(); }
  } dropPrepared;

  project_ = &project;
  report_ = report;
  totalUncompressed_ = totalStored_ = 0;
  storedCount_ = 0;
  installerSize_ = 0;
  partCount_ = 0;
  succeeded_ = false;
  written_ = false;
  progressLow_ = 0;
  progressHigh_ = kProgressMax;
  lastPosition_ = -1;
  currentFileSize_ = 0;

  // A damaged project file can say more versions than the installer has file tables for.
  if (project.versions.size() > kMaxBuildVersions) {
    MessageBoxId(IDS_TOO_MANY_VERSIONS, mb::OK | mb::ICONERROR);
    return;
  }
  spanning_ = IsSpanning();
  downloadMode_ = false;
  nextPackage_ = 1;
  const bool download = !spanning_ && !project.downloadUrl.empty() && !project.downloadFolder.empty();

  if (!CheckProject(project, report, spanning_)) return;

  state_ = std::make_unique<BuildState>(project.versions.size());
  state_->outputPath = project.outputPath;
  try {
    RunBuild(download);
  } catch (const CUserException&) {
  } catch (const CException& e) {
    std::string message;
    if (e.GetErrorMessage(message)) host.MessageBox(message, mb::OK | mb::ICONERROR);
  } catch (const std::exception&) {
    if (report_) {
      report_->AddLine("");
      report_->AddLine(ResString(IDS_INTERNAL_ERROR));
    }
  }
  Cleanup();
}

bool CSetupBuilder::RunBuild(bool download) {
  BuildState& st = *state_;
  CDataArray& project = *project_;
  IHost& host = Host();

  // Progress bar and its text.
  host.ShowProgress(true);
  host.SetProgress(0, FormatProgress(0));
  lastPosition_ = 0;

  // Temporary files: the data file, the delta-trial scratch file, the delta encoder's three.
  if (!MakeTempFileName("imp", st.dataPath) || !MakeTempFileName("tmt", st.scratchPath)) {
    const int err = errno;
    throw cCustomException(ResString(IDS_NO_TEMP_FILE) + "\n\n" + SystemErrorText(err));
  }
  for (std::string& path : st.deltaPaths)
    if (!MakeTempFileName("imp", path)) path.clear();

  // The output (a new file beside the earlier one) and the data file.
  st.output.Create(st.outputPath);
  OpenScratchFile(st.data, st.dataPath);

  // Packages are numbered from 1 again; the previous build's stay until this one has succeeded.
  if (download) {
    CreateDownloadFolder(project);
    downloadMode_ = true;
  }

  // Source files in installation order; the total size drives the progress bar.
  const size_t nVersions = project.versions.size();
  LookUpSources();
  double totalSize = 0;
  for (const SourceStat& s : st.sourceStats) totalSize += static_cast<double>(s.size);
  st.sources = CollectSourceFiles(project, &st.sourceStats);
  st.cells.assign(st.sources.size() * nVersions, FileCell{});

  // The setup stub and the magic.
  CFile& out = st.output.file();
  WriteSetupStub(project, out, kSetupStubResource, false);
  out.Write(kInstallerMagic, kInstallerMagicSize);

  WriteGlobalBlocks(project, out, -1);

  for (CFileTable& table : st.tables) {
    table.data = SetupBytes();
    table.data.u32(0);
    table.count = 0;
  }

  bool anyUninstaller = false;
  for (const CData& version : project.versions) anyUninstaller = anyUninstaller || !version.uninstallFile.empty();
  if (anyUninstaller) {
    WriteUninstaller();
    SetWritten();
  }

  StartCompressPool();
  StartTablesAhead();
  // File data and entries; file i covers its share of the total size on the progress bar.
  double before = 0;
  for (size_t i = 0; i < st.sources.size(); ++i) {
    double size = 0;
    for (size_t v = 0; v < nVersions; ++v) {
      CData& version = project.versions[v];
      int group = 0;
      if (const CFileItem* item = version.FindItem(st.sources[i], &group))
        size += static_cast<double>(SourceSize(v, group, item, st.sources[i]).value_or(0));
    }
    const int low = totalSize > 0 ? static_cast<int>(kProgressMax * before / totalSize) : 0;
    before += size;
    const int high = totalSize > 0 ? static_cast<int>(kProgressMax * before / totalSize) : 0;
    StoreSourceFile(i, low, high);
    if (st.pool && st.jobOf[i] != SIZE_MAX) st.pool->Pass(st.jobOf[i]);
  }
  st.pool.reset();

  // Version blocks and file tables.
  CBlockWriter writer(out);
  for (size_t v = 0; v < nVersions; ++v) {
    WriteVersionBlocks(project.versions[v], project, out);
    CFileTable& table = st.tables[v];
    const uint32_t count = table.count;
    table.data.putU32At(0, count);
    std::vector<uint8_t>& bytes = table.data.bytes();
    if (bytes.size() > 0xFFFFFFFFu) throw cCustomException(ReplaceFirstPercentS(ResString(IDS_TOO_LARGE_FOR_INSTALLER), st.outputPath));
    // The table compressed as it grew serves when it holds these very bytes.
    if (table.ahead && (table.aheadCount != count || table.ahead->Length() != bytes.size())) table.ahead.reset();
    writer.WriteBlock(blk::kFileTable, bytes.data(), static_cast<uint32_t>(bytes.size()), 0, table.ahead.get());
    table.ahead.reset();
  }

  // End block and data section.
  const uint64_t dataLength = st.data.GetLength();
  st.data.Close();
  if (dataLength >= kNoDataOffset)
    throw cCustomException(ReplaceFirstPercentS(ResString(IDS_TOO_LARGE_FOR_INSTALLER), st.outputPath));
  installerSize_ = out.GetPosition() + kBlockHeaderSize + dataLength;
  writer.BeginBlock(blk::kEnd, static_cast<uint32_t>(dataLength), 0);
  if (dataLength == 0) {
    const uint8_t zero[4] = {0, 0, 0, 0};
    out.Write(zero, 4);
    installerSize_ += 4;
  } else {
    st.parts = WriteSpannedData(project, st.output, st.dataPath, installerSize_, st.partFiles);
    partCount_ = st.parts;
  }
  st.output.Close();

  if (!written_) {
    if (MessageBoxId(IDS_NOTHING_TO_INSTALL, mb::YESNO | mb::ICONINFORMATION) != IDYES) return false;
  }
  // Complete: the new files take the place of the earlier ones, and packages of the earlier build
  // that this one did not write again go.
  st.Commit();
  if (downloadMode_) DeleteDownloadPackages(project, nextPackage_ - 1);
  // Parts written disk by disk lie on other disks; on one disk the earlier build's surplus goes.
  if (!OnRemovableMedia(project.outputPath)) DeleteLaterParts(project.outputPath, st.parts);
  if (report_) {
    report_->AddLine("");
    report_->AddLine(ResString(IDS_RESULT_ROW));
    report_->AddLine(CountRow(IDS_FILES_ROW, storedCount_));
    report_->AddLine(CountRow(IDS_UNCOMPRESSED_ROW, totalUncompressed_));
    report_->AddLine(CountRow(IDS_COMPRESSED_ROW, totalStored_));
    report_->AddLine(CountRow(IDS_INSTALLER_SIZE_ROW, installerSize_));
  }
  succeeded_ = true;
  return true;
}

void CSetupBuilder::Cleanup() {
  BuildState& st = *state_;
  // The workers stop before anything they might still read or write goes.
  st.pool.reset();
  // What this build made and did not put in place goes; earlier files stay as they were.
  st.Discard();
  st.data.Abort();
  Host().ShowProgress(false);
  for (const std::string& path : st.deltaPaths) RemoveFileQuietly(path);
  RemoveFileQuietly(st.scratchPath);
  RemoveFileQuietly(st.dataPath);
  state_.reset();
}

}  // namespace kyp
