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
#include "installer/model/setupbytes.h"
#include "platform/file.h"
#include "platform/scoped.h"

namespace kyp {

class CDataArray;
class CData;
class CFileItem;

// A project holds at most this many versions (one file table each).
constexpr size_t kMaxBuildVersions = 16;

// One version's file table while it is built: a u32 entry count (a placeholder until the end of
// the build), then the entries in the order they were appended. `count` is the number appended.
// While the files are stored, `ahead` (when set) compresses the table as it grows, with
// `aheadCount` in the place of the count; it serves only when that is the final count.
struct CFileTable {
  SetupBytes data;
  uint32_t count = 0;
  std::unique_ptr<CCompressAhead> ahead;
  uint32_t aheadCount = 0;
};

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

// A build of the project is to start shortly (the Files page's build timer): its workers start
// compressing the files now. The next build takes that work over when every file it would give
// the workers, and how, is the same; otherwise, or when no build comes, DropPreparedBuild ends
// it. Only the user-interface thread calls these.
void PrepareBuild(CDataArray& project);
void DropPreparedBuild();
// Builds so far that took over a prepared start.
unsigned PreparedBuildsTakenOver();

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

  // --- Progress, 0..10000 on the host's bar with FormatProgress text -------------------------
  // The compression layer's callback (user = the builder).
  static void ProgressCallback(uint64_t done, void* builder);
  // low + (high - low) * done / current file size (low when the size is 0), at most 10000.
  void OnProgress(uint64_t done);
  // Shows the position when it differs from the last one shown, then pumps.
  void ShowPosition(int position);
  void SetProgressRange(int low, int high) {
    progressLow_ = low;
    progressHigh_ = high;
  }
  int progressLow() const { return progressLow_; }
  int progressHigh() const { return progressHigh_; }
  void SetCurrentFileSize(uint64_t size) { currentFileSize_ = size; }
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
    totalUncompressed_ += uncompressed;
    totalStored_ += stored;
  }
  void CountStoredItem() { ++storedCount_; }
  // Something was written that an end user installs (a file entry or an uninstaller).
  void SetWritten() { written_ = true; }

  // The uninstaller program (block 0x143F) and the uninstaller entry heading each version's file
  // table, with its data item in the data file; report row 1009. Called after the global blocks,
  // when some version has an uninstaller file name. Defined in uninstaller.cpp.
  void WriteUninstaller();

  // --- Results of the last Build, as the summary showed them ----------------------------------
  uint64_t totalUncompressed() const { return totalUncompressed_; }
  uint64_t totalStored() const { return totalStored_; }
  uint32_t storedCount() const { return storedCount_; }
  uint64_t installerSize() const { return installerSize_; }
  int partCount() const { return partCount_; }
  // True when the last Build completed and kept its output.
  bool Succeeded() const { return succeeded_; }

 private:
  struct BuildState;  // one build's files, tables and per-file cells (setupbuilder.cpp)
  friend struct BuildState;

  // The steps after validation; true when the output is complete and kept.
  bool RunBuild(bool download);
  void Cleanup();
  bool IsSpanning() const;
  // Data and entries of source file i in every version, progress from low to high.
  void StoreSourceFile(size_t i, int low, int high);  // filedata.cpp
  // Starts the workers on the files the build will compress (filedata.cpp).
  void StartCompressPool();
  // Starts compressing each version's file table as its entries come (filedata.cpp).
  void StartTablesAhead();
  // Looks up every item's source file once (filedata.cpp).
  void LookUpSources();
  // PrepareBuild's work on this (unused) builder (filedata.cpp).
  void Prepare(CDataArray& project);
  friend void PrepareBuild(CDataArray& project);
  // The size of version v's source file `name`, whose item (in `group`) FindItem gave; none when
  // it is not a regular file. From the start's lookup when that holds it (filedata.cpp).
  std::optional<uint64_t> SourceSize(size_t v, int group, const CFileItem* item, const std::string& name) const;

  CDataArray* project_ = nullptr;
  IBuildReport* report_ = nullptr;
  int progressLow_ = 0;
  int progressHigh_ = kProgressMax;
  int lastPosition_ = -1;
  bool cancelRequest_ = false;
  uint64_t currentFileSize_ = 0;
  uint64_t totalUncompressed_ = 0;
  uint64_t totalStored_ = 0;
  uint32_t storedCount_ = 0;
  bool spanning_ = false;
  bool downloadMode_ = false;
  int nextPackage_ = 1;
  bool written_ = false;
  uint64_t installerSize_ = 0;
  int partCount_ = 0;
  bool succeeded_ = false;
  bool preparing_ = false;  // StartCompressPool keeps the pool for a build to come
  std::unique_ptr<BuildState> state_;
};

}  // namespace kyp
