#include "installer/build/setupbuilder.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "common/blockwriter.h"
#include "common/fileutil.h"
#include "common/workstep.h"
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
  const Progress& p = progress_;
  int position = p.low;
  if (p.currentFileSize != 0) {
    const double at = p.low + static_cast<double>(p.high - p.low) * static_cast<double>(done) /
                                  static_cast<double>(p.currentFileSize);
    position = at >= kProgressMax ? kProgressMax : static_cast<int>(at);
  }
  ShowPosition(position);
}

void CSetupBuilder::ShowPosition(int position) {
  if (position == progress_.lastPosition) return;
  progress_.lastPosition = position;
  Host().SetProgress(position, FormatProgress(position));
  PumpMessages();
}

void CSetupBuilder::SetProgressRange(int low, int high) {
  progress_.low = low;
  progress_.high = high;
}

void CSetupBuilder::SetCurrentFileSize(uint64_t size) { progress_.currentFileSize = size; }

void CSetupBuilder::SetWritten() { state_->written = true; }

void CSetupBuilder::PumpMessages() { PumpOrStop(&cancelRequest_); }

// ------------------------------------------------------------------------------------------------
// The running build

CFile& CSetupBuilder::output() { return state_->output.file(); }
CFile& CSetupBuilder::dataFile() { return state_->data; }
CFileTable& CSetupBuilder::fileTable(size_t v) { return state_->tables.at(v); }

bool CSetupBuilder::IsSpanning() const { return project_->partSize != 0 || OnRemovableMedia(project_->outputPath); }

void CSetupBuilder::BeginState(CDataArray& project) {
  project_ = &project;
  progress_ = Progress{};
  state_ = std::make_unique<BuildState>(project.versions.size());
  state_->outputPath = project.outputPath;
  state_->spanning = IsSpanning();
}

void CSetupBuilder::Build(CDataArray& project, IBuildReport* report) {
  IHost& host = Host();
  WaitCursor wait;
  // A termination signal is this build's to act on until it has cleaned up.
  TerminationHold hold;
  // Compression prepared for this build serves it or ends with it.
  struct DropPrepared {
    CSetupBuilder* self;
    ~DropPrepared() { self->DropPrepared(); }
  } dropPrepared{this};

  project_ = &project;
  report_ = report;
  results_ = Results{};
  tookOverPrepared_ = false;

  // A damaged project file can say more versions than the installer has file tables for.
  if (project.versions.size() > kMaxBuildVersions) {
    MessageBoxId(IDS_TOO_MANY_VERSIONS, mb::OK | mb::ICONERROR);
    return;
  }
  const bool spanning = IsSpanning();
  const bool download = !spanning && !project.downloadUrl.empty() && !project.downloadFolder.empty();

  if (!CheckProject(project, report, spanning)) return;

  BeginState(project);
  // Long steps on this thread, and its waits for the workers, let the window run and ask about Esc.
  const ScopedWorkStepCheck steps([this] {
    const PumpsBetweenSteps between;
    PumpMessages();
  });
  try {
    RunBuild(download);
  } catch (const CUserException&) {
  } catch (const CException& e) {
    std::string message;
    if (e.GetErrorMessage(message)) host.MessageBox(message, mb::OK | mb::ICONERROR);
  } catch (const std::exception&) {
    AddInternalErrorRows(report_, ResString(IDS_INTERNAL_ERROR));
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
  progress_.lastPosition = 0;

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
    st.downloadMode = true;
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

  for (CFileTable& table : st.tables) table.Start();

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
        size += static_cast<double>(StatOf(v, group, item).size);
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
    st.tables[v].WriteBlock(out, st.outputPath);
  }

  // End block and data section.
  const uint64_t dataLength = st.data.GetLength();
  st.data.Close();
  if (dataLength >= kNoDataOffset)
    throw cCustomException(ReplaceFirstPercentS(ResString(IDS_TOO_LARGE_FOR_INSTALLER), st.outputPath));
  results_.installerSize = out.GetPosition() + kBlockHeaderSize + dataLength;
  writer.BeginBlock(blk::kEnd, static_cast<uint32_t>(dataLength), 0);
  if (dataLength == 0) {
    const uint8_t zero[4] = {0, 0, 0, 0};
    out.Write(zero, 4);
    results_.installerSize += 4;
  } else {
    st.parts = WriteSpannedData(project, st.output, st.dataPath, results_.installerSize, st.partFiles);
    results_.partCount = st.parts;
  }
  st.output.Close();

  if (!st.written) {
    if (MessageBoxId(IDS_NOTHING_TO_INSTALL, mb::YESNO | mb::ICONINFORMATION) != IDYES) return false;
  }
  // Complete: the new files take the place of the earlier ones, and packages of the earlier build
  // that this one did not write again go.
  st.Commit();
  if (st.downloadMode) DeleteDownloadPackages(project, st.nextPackage - 1);
  // Parts written disk by disk lie on other disks; on one disk the earlier build's surplus goes.
  if (!OnRemovableMedia(project.outputPath)) DeleteLaterParts(project.outputPath, st.parts);
  if (report_) {
    report_->AddLine("");
    report_->AddLine(ResString(IDS_RESULT_ROW));
    report_->AddLine(CountRow(IDS_FILES_ROW, results_.storedCount));
    report_->AddLine(CountRow(IDS_UNCOMPRESSED_ROW, results_.totalUncompressed));
    report_->AddLine(CountRow(IDS_COMPRESSED_ROW, results_.totalStored));
    report_->AddLine(CountRow(IDS_INSTALLER_SIZE_ROW, results_.installerSize));
  }
  results_.succeeded = true;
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
