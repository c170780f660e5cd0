// Builds a patch executable from the patch settings: the applier program, its dialog set and
// wizard settings, the file table and the data area (deltas against each distinct old version,
// or one compressed copy of the new file), continued in volume files when a removable disk is
// too small. Also writes the file-less test patch that shows the wizard.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/buildreport.h"
#include "patch/engine/fileitem.h"
#include "patch/engine/patchdata.h"
#include "platform/file.h"
#include "platform/launcher.h"
#include "platform/scoped.h"
#include "platform/staged.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

// Entry flags of the file table.
enum : uint16_t {
  kEntryDelta = 0x01,
  kEntryWhole = 0x02,
  kEntryVersionInfo = 0x10,
  kEntryTimes = 0x20,
  kEntryFewerVersions = 0x40,
};

// Used when the applier carries no key marker.
constexpr uint32_t kDefaultKeyValue = 0x5EC7A1D3u;
constexpr uint32_t kKeyMarkerTag = 0x7139466Bu;  // bytes "kF9q"

// One version record: the version slot of a file during a build.
struct VersionRecord {
  uint32_t checksum = 0;
  uint32_t size = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
};

struct FileVersionInfo {
  uint32_t fileHigh = 0, fileLow = 0, productHigh = 0, productLow = 0;
};

struct FileTimes {
  uint64_t creation = 0, lastAccess = 0, lastWrite = 0;  // FILETIME values
};

// The name of volume `number` of an output: its extension (cut within the file name) replaced
// by ".D%2.2d", or that suffix appended when the name has none.
std::string VolumeName(const std::string& outputPath, int number);

// The host path of a Windows-style relative name below a folder, each component matched
// without regard to case when the exact name does not exist (the first match in name order).
// Components that match nothing are kept as given.
std::string ResolveNoCase(const std::string& folder, const std::string& name);

// ResolveNoCase for many names: each folder is listed once, on its first miss, into a map of
// folded names, so resolving every file of a large folder stays linear.
class CNoCaseResolver {
 public:
  std::string Resolve(const std::string& folder, const std::string& name);

 private:
  // The first name in name order that `part` matches without regard to case in `folder`, or null.
  const std::string* Match(const std::string& folder, const std::string& part);

  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> listings_;
};

// Worker threads a patch build compresses and delta-encodes its files on ahead of its own thread
// (0: one per core, 1: none); returns the previous setting.
unsigned SetPatchWorkers(unsigned workers);
using ScopedPatchWorkers = ScopedSeam<&SetPatchWorkers>;

// Test seam: called with a new-version file's path on the thread that works on it, after its
// file and its old versions were read for their checksums and before any is compressed or encoded.
using AfterChecksumHook = std::function<void(const std::string& newPath)>;
AfterChecksumHook SetAfterChecksumHook(AfterChecksumHook hook);
using ScopedAfterChecksumHook = ScopedSeam<&SetAfterChecksumHook>;

// Test seam: called with a new-version file's path on the thread that reads it, right after its
// bytes were read for their checksum and before its times and version are taken.
using AfterContentReadHook = std::function<void(const std::string& newPath)>;
AfterContentReadHook SetAfterContentReadHook(AfterContentReadHook hook);
using ScopedAfterContentReadHook = ScopedSeam<&SetAfterContentReadHook>;

class CPatchBuilder {
 public:
  CPatchBuilder();
  ~CPatchBuilder();
  CPatchBuilder(const CPatchBuilder&) = delete;
  CPatchBuilder& operator=(const CPatchBuilder&) = delete;

  // Builds settings.outputFile, unless CheckSettings refuses the settings first. Every outcome is
  // reported to the user (messages, report rows).
  void Build(CPatchData& settings, IBuildReport* report);
  // Asks the running build to stop: at its next pump the user is asked, as for Esc.
  void RequestCancel() { cancelRequest_ = true; }
  // Whether the last Build wrote its patch.
  bool Succeeded() const { return succeeded_; }
  // Writes the file-less test patch to `path` and starts it; page -1 shows the whole wizard.
  // While the test patch last started from `path` still runs, a new file in the private
  // temporary folder takes its place (TestRunFile).
  void TestWizard(CPatchData& settings, const std::string& path, int page);

  // Shows a progress position (once), with pumping and the stop question.
  void ShowPosition(int position);
  static void PositionCallback(uint64_t position, void* context);

  // Replaces the applier's icon group 800 with the icon file's images. An icon that cannot be
  // used (unreadable, not an icon file, not applicable) is reported once and the applier keeps
  // its own icon; the build goes on.
  void ReplaceStubIcon(std::vector<uint8_t>& stub, const std::string& iconPath);

  // Appends one file-table entry; flags 0x10 and 0x20 are set here when the data is given.
  static void WriteFileEntry(ByteWriter& table, const CFileItem& item, uint32_t newChecksum, uint32_t newSize,
                             uint16_t flags, const std::vector<VersionRecord>& versions,
                             const FileVersionInfo* versionInfo, const FileTimes* times);

  // Results of the last Build.
  uint32_t EntriesWritten() const { return entries_; }
  uint64_t PatchSize() const { return patchSize_; }
  int ExtraVolumes() const { return volumes_; }

 private:
  struct Work;

  void Run(CPatchData& settings);
  std::vector<uint8_t> LoadStub(bool forTest);
  void WriteWizard(CFile& out, bool& dialogsWritten);
  void StartWorkers();
  void ProcessFile(size_t index);
  // The end block and the data area; on a full removable disk the file on it is put in place and
  // the rest goes into new volume files (appended to `volumes`, the last one left to put in place).
  void WriteDataArea(CStagedFile& output, std::unique_ptr<CFile>& data, const std::string& dataPath,
                     const std::string& outputPath, std::vector<std::unique_ptr<CStagedFile>>& volumes);
  void Pump();
  void ReserveTemp(std::string& path);

  CPatchData* settings_ = nullptr;
  IBuildReport* report_ = nullptr;
  int progressPos_ = -1;

  uint32_t key_ = kDefaultKeyValue;
  uint32_t entries_ = 0;
  uint64_t totalSize_ = 0;
  uint64_t totalPacked_ = 0;
  uint64_t patchSize_ = 0;
  int volumes_ = 0;
  bool cancelRequest_ = false;
  bool succeeded_ = false;

  std::unique_ptr<Work> work_;
};

}  // namespace kyp::fennick
