// The working state of one build (private to the build engine's files).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/compresspool.h"
#include "installer/build/deltatrials.h"
#include "installer/build/filetable.h"
#include "installer/build/jobplan.h"
#include "installer/build/setupbuilder.h"
#include "installer/build/sources.h"
#include "platform/file.h"
#include "platform/staged.h"

namespace kyp {

// What the build knows of one source file in one version.
struct FileCell {
  static constexpr uint64_t kNone = UINT64_MAX;
  enum State : uint32_t { kNoEntry = 0, kNoData = 1, kStored = 2, kDelta = 3 };

  uint32_t state = kNoEntry;
  uint64_t offset = kNone;  // in the data file, or in the package file
  uint64_t stored = 0;
  uint32_t refVersion = 0;  // entry whose data this entry uses
  uint32_t refEntry = 0;
  uint64_t sourceSize = 0;
  uint32_t package = 0;       // download package number, 0 none
  bool keepExternal = false;  // the installer expects the file beside itself (no data)
  bool hasItem = false;
  // The checksum and length of the data the entry describes, from the very read that stored it
  // (or, shared, the read of the data it shares); `stamp` is the file as that read found it.
  bool hasChecksum = false;
  uint32_t checksum = 0;
  uint64_t hash = 0;  // DataHash of the same bytes
  uint64_t checksumLength = 0;
  FileStamp stamp;
  // The file's times and read-only attribute as that read found them (when it was asked).
  bool hasTimes = false;
  bool readOnly = false;
  std::array<uint8_t, 24> times{};
  std::string source;     // host path of the source file
  std::string reference;  // state 3 without data yet: the reference file's host path
};

// Size and strong hash of a file's data: only files equal in both can have the same bytes, and
// files of other bytes seldom are.
struct DataKey {
  uint64_t size;
  uint64_t hash;
  bool operator==(const DataKey&) const = default;
};
struct DataKeyHash {
  size_t operator()(const DataKey& k) const { return std::hash<uint64_t>()(k.size * 0x9E3779B97F4A7C15ull ^ k.hash); }
};

struct CSetupBuilder::BuildState {
  explicit BuildState(size_t versions)
      : nVersions(versions), tables(versions), byData(versions), storedSizes(versions) {}

  FileCell& Cell(size_t i, size_t v) { return cells[i * nVersions + v]; }

  size_t nVersions;
  bool spanning = false;
  bool downloadMode = false;  // download-package files go to package files
  int nextPackage = 1;
  bool written = false;    // a file entry or an uninstaller was written
  bool preparing = false;  // a preparation, not a build: the plan's pool is kept for a build
  std::string outputPath;
  // The installer, its part files and the download packages are written as new files and put
  // in place together when the build has succeeded; until then earlier ones stay as they were.
  CStagedFile output;
  std::vector<std::unique_ptr<CStagedFile>> partFiles;
  std::vector<std::unique_ptr<CStagedFile>> packages;
  CFile data;
  std::string dataPath;
  std::string scratchPath;
  std::string deltaPaths[3];
  std::vector<CFileTable> tables;
  std::vector<std::string> sources;
  // Every item's source file as looked up at the start, in project order; statBase[v][g] is
  // where group g of version v starts.
  std::vector<SourceStat> sourceStats;
  std::vector<std::vector<size_t>> statBase;
  std::vector<FileCell> cells;
  // Per version: size and strong hash -> files (in list order) whose data that version stores or
  // shares.
  std::vector<std::unordered_map<DataKey, std::vector<size_t>, DataKeyHash>> byData;
  // Per version: the sizes in byData (a file of another size shares nothing).
  std::vector<std::unordered_set<uint64_t>> storedSizes;
  int parts = 0;  // part files written by the data section
  // Maximum compression with one version: the stored files later files try as delta references.
  CDeltaTrialPicker deltaTrials;
  // Files compressed ahead on worker threads (null: the build compresses on its own thread): the
  // plan they were started on, for each source file its last job in the pool and for each cell
  // its job (SIZE_MAX none).
  JobPlan plan;
  std::unique_ptr<CCompressPool> pool;
  std::vector<size_t> jobOf;
  std::vector<size_t> cellJob;

  // Puts every new file in place: the parts and packages first, the installer last.
  void Commit() {
    for (auto& part : partFiles) part->Commit();
    for (auto& package : packages) package->Commit();
    output.Commit();
  }
  // Removes every new file not yet in place; never raises.
  void Discard() {
    output.Discard();
    for (auto& part : partFiles) part->Discard();
    for (auto& package : packages) package->Discard();
  }
};

}  // namespace kyp
