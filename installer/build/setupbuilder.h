// The installer build: turns a project into one installer executable (setup stub, magic, blocks,
// end block, data section), with part files for removable media or a set part size and download
// packages for files fetched at install time.
//
// Build order: validation, temporary files, output, source collection, stub + magic, global
// blocks, uninstaller, file data and file entries, version blocks + file table per version, end
// block, data section, summary. Every temporary file lives in the private temporary folder and is
// removed on every path. The installer, its part files and download packages are written as new
// files beside the earlier ones and put in place only when the build has succeeded, so a failed,
// cancelled or killed build leaves the earlier installer as it was.
//
// The steps that live in their own files of this library:
//   globalblocks.cpp   WriteGlobalBlocks      blocks 0x1435, 0x1436, 0x1438, 0x143D, 0x1444, 0x1437
//   versionblocks.cpp  WriteVersionBlocks     blocks 0x143E, 0x1440..0x1442, 0x1445 of one version
//   uninstaller.cpp    CSetupBuilder::WriteUninstaller   block 0x143F, uninstaller entries
//   testinstaller.cpp  CSetupBuilder::TestWizard
//   stubprep.cpp       WriteSetupStub, sources.cpp: CSourceCollector
//   filedata.cpp       file data, sharing, deltas, file entries (filedata.h)
//   filetable.cpp      file entry records and the file tables (filedata.h, filetable.h)
//   jobplan.cpp        source lookups, the workers' jobs, prepared builds (jobplan.h)
//   spanning.cpp       data section, part files, download packages (spanning.h)
//   validation.cpp     CSetupBuilder::CheckProject
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/buildreport.h"
#include "common/compress.h"
#include "platform/file.h"
#include "platform/scoped.h"

namespace kyp {

class CDataArray;
class CData;
class CFileItem;
class CFileTable;
struct JobPlan;
struct SourceStat;

// A project holds at most this many versions (one file table each).
constexpr size_t kMaxBuildVersions = 16;

// Global blocks of the installer (forcedPage: a page kind whose record is written even when no
// version shows it; -1 none). Defined in globalblocks.cpp.
void WriteGlobalBlocks(const CDataArray& project, CFile& output, int forcedPage);
// The blocks of one version, without its file table. Defined in versionblocks.cpp.
void WriteVersionBlocks(const CData& version, const CDataArray& project, CFile& output);

// Worker threads that compress files ahead of a build: 0 as many as the machine has, 1 none (the
// build compresses on its own thread). The installer's bytes are the same either way. Returns the
// previous setting.
unsigned SetBuildWorkers(unsigned workers);
using ScopedBuildWorkers = ScopedSeam<&SetBuildWorkers>;

struct CPreparedBuild;

class CSetupBuilder {
 public:
  static constexpr int kProgressMax = 10000;

  CSetupBuilder();
  ~CSetupBuilder();
  CSetupBuilder(const CSetupBuilder&) = delete;
  CSetupBuilder& operator=(const CSetupBuilder&) = delete;

  // Builds the project's installer at its output path. Rows go to the report (may be null).
  // Returns nothing: failures are shown (messages through the host) and cleaned up here.
  void Build(CDataArray& project, IBuildReport* report);

  // Writes a file-less installer that starts at page kind `startPage` (-1: the whole wizard)
  // to `path` and starts it; while the test installer last started from `path` still runs, to a
  // new file in the private temporary folder instead (TestRunFile). Defined in testinstaller.cpp.
  void TestWizard(CDataArray& project, const std::string& path, int startPage);

  // Pre-build validation: rows to the report, questions and refusals through the host.
  // True to go on. Defined in validation.cpp.
  bool CheckProject(CDataArray& project, IBuildReport* report, bool spanning);

  // The Build page's second press: asks whether to stop at the next pump.
  void RequestCancel() { cancelRequest_ = true; }
  bool cancelRequested() const { return cancelRequest_; }

  // Starts compressing, on the workers, the files a Build of the project would compress now (a
  // build is to start shortly). The next Build of this builder takes that work over when its plan
  // of the workers' jobs is the same in every field; otherwise, or when no build comes,
  // DropPrepared ends it. Nothing is prepared without workers.
  void Prepare(CDataArray& project);
  void DropPrepared();
  // Whether the last Build took prepared work over.
  bool TookOverPrepared() const { return tookOverPrepared_; }

  // --- Progress, 0..10000 on the host's bar with FormatProgress text -------------------------
  // The compression layer's callback (user = the builder).
  static void ProgressCallback(uint64_t done, void* builder);
  // low + (high - low) * done / current file size (low when the size is 0), at most 10000.
  void OnProgress(uint64_t done);
  // Shows the position when it differs from the last one shown, then pumps.
  void ShowPosition(int position);
  void SetProgressRange(int low, int high);
  void SetCurrentFileSize(uint64_t size);
  // Pumps the host. The application quitting raises CUserException (after re-posting the quit);
  // Esc or the cancel request asks 1076, Yes raises CUserException; the request is cleared.
  void PumpMessages();

  // --- The running build, for the writers of its steps (valid only inside Build) -------------
  CDataArray* project() const { return project_; }
  IBuildReport* report() const { return report_; }
  CFile& output();
  // The temporary file that collects the compressed data of every stored item.
  CFile& dataFile();
  // Version v's file table (v < number of versions).
  CFileTable& fileTable(size_t v);
  // Adds to the summary's totals (uncompressed source bytes, bytes stored for them).
  void AddTotals(uint64_t uncompressed, uint64_t stored) {
    results_.totalUncompressed += uncompressed;
    results_.totalStored += stored;
  }
  void CountStoredItem() { ++results_.storedCount; }
  // Something was written that an end user installs (a file entry or an uninstaller).
  void SetWritten();

  // The uninstaller program (block 0x143F) and the uninstaller entry heading each version's file
  // table, with its data item in the data file; report row 1009. Called after the global blocks,
  // when some version has an uninstaller file name. Defined in uninstaller.cpp.
  void WriteUninstaller();

  // --- Results of the last Build, as the summary showed them ----------------------------------
  uint64_t totalStored() const { return results_.totalStored; }
  uint64_t installerSize() const { return results_.installerSize; }
  int partCount() const { return results_.partCount; }
  // True when the last Build completed and kept its output.
  bool Succeeded() const { return results_.succeeded; }

 private:
  struct BuildState;  // one build's files, tables and per-file cells (setupbuilder.cpp)
  friend struct BuildState;

  // The steps after validation; true when the output is complete and kept.
  bool RunBuild(bool download);
  void Cleanup();
  bool IsSpanning() const;
  // A fresh working state for the project (a build or a preparation).
  void BeginState(CDataArray& project);
  // Data and entries of source file i in every version, progress from low to high (filedata.cpp).
  void StoreSourceFile(size_t i, int low, int high);
  // One source file in one version, a step at a time (filedata.cpp).
  class FileStore;
  // --- jobplan.cpp
  // Looks up every item's source file once.
  void LookUpSources();
  // What the lookup found of version v's item (in group `group`).
  const SourceStat& StatOf(size_t v, int group, const CFileItem* item) const;
  // The plan of the workers' jobs for this build.
  JobPlan PlanJobs() const;
  // Starts the workers on the plan, or takes over the prepared pool when it ran the same plan.
  void StartCompressPool();
  // Starts compressing each version's file table as its entries come.
  void StartTablesAhead();

  // The progress bar of the running build: the range of the current step, the last position shown
  // and the bytes of the file being compressed (the divisor of the compression's positions).
  struct Progress {
    int low = 0;
    int high = kProgressMax;
    int lastPosition = -1;
    uint64_t currentFileSize = 0;
  };
  struct Results {
    uint64_t totalUncompressed = 0;
    uint64_t totalStored = 0;
    uint32_t storedCount = 0;
    uint64_t installerSize = 0;
    int partCount = 0;
    bool succeeded = false;
  };

  CDataArray* project_ = nullptr;
  IBuildReport* report_ = nullptr;
  bool cancelRequest_ = false;
  Results results_;
  Progress progress_;
  bool tookOverPrepared_ = false;
  std::unique_ptr<CPreparedBuild> prepared_;
  std::unique_ptr<BuildState> state_;
};

}  // namespace kyp
