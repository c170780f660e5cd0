#include "installer/build/filedata.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/compress.h"
#include "common/compresspool.h"
#include "common/delta.h"
#include "common/fileutil.h"
#include "common/selfreg.h"
#include "installer/build/buildstate.h"
#include "installer/build/sources.h"
#include "installer/build/spanning.h"
#include "installer/model/fileitem.h"
#include "installer/model/project.h"
#include "installer/model/setupbytes.h"
#include "installer/model/version.h"
#include "installer/model/wiztexts.h"
#include "platform/bytes.h"
#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/pe.h"
#include "platform/resources.h"
#include "platform/signals.h"
#include "platform/tempfiles.h"
#include "platform/text.h"
#include "resources/kyp/resource.h"

namespace kyp {

namespace {

constexpr uint32_t kCompressionMaximum = 1;
constexpr uint32_t kCompressionFast = 2;


[[noreturn]] void RefuseTooLarge(const std::string& what) {
  throw cCustomException(ReplaceFirstPercentS(ResString(IDS_TOO_LARGE_FOR_INSTALLER), what));
}

// The delta encoder of a build: its pumps go through the build's own (Esc, the cancel request,
// quitting).
class CBuildDeltaEncoder : public CDeltaEncoder {
 public:
  explicit CBuildDeltaEncoder(CSetupBuilder& builder) : builder_(builder) {}

 protected:
  void PumpMessages() override { builder_.PumpMessages(); }

 private:
  CSetupBuilder& builder_;
};

// Bytes a worker's result keeps in memory before it moves to a scratch file.
constexpr size_t kWorkerMemoryBound = size_t{2} << 20;

// The delta encoder of a worker: it shows nothing; its pumps report how far it got (from 0 to
// `half`) and raise what ends the job when the build no longer wants it.
class CWorkerDeltaEncoder : public CDeltaEncoder {
 public:
  CWorkerDeltaEncoder(const std::function<void(uint64_t)>& report, uint64_t half) : report_(report), half_(half) {}

 protected:
  void PumpMessages() override {
    report_(static_cast<uint64_t>(static_cast<unsigned __int128>(half_) * static_cast<uint64_t>(std::max(Progress(), 0)) /
                                  10000));
  }

 private:
  const std::function<void(uint64_t)>& report_;
  uint64_t half_;
};

// A later version's delta as the rival of its whole compression (CCompressPool::Job): encoded
// against `reference` with the window the build stores deltas with, holding the reference's bytes
// of the budget (when there is one). Null when an input cannot be read: the build's thread then
// encodes it again and reports what fails.
CCompressPool::Job::Rival DeltaRival(std::shared_ptr<CReferenceBudget> budget, std::string source,
                                     std::string reference, uint64_t half) {
  return [budget = std::move(budget), source = std::move(source), reference = std::move(reference),
          half](const std::function<void(uint64_t)>& report) -> std::unique_ptr<CSpillFile> {
    const CReferenceBudget::Hold held(budget.get(),
                                      std::min(GetFileLength(reference), CDeltaEncoder::kWholeReferenceLimit));
    CWorkerDeltaEncoder encoder(report, half);
    auto delta = std::make_unique<CSpillFile>(kWorkerMemoryBound);
    try {
      encoder.Encode(*delta, source, reference, 3, false);
    } catch (const CUserException&) {
      throw;
    } catch (const CException&) {
      return nullptr;
    }
    return delta;
  };
}

// A compression result that is not kCompressOk as the exception the build reports.
void ThrowIfFailed(int r, const std::string& source, const CFile& target) {
  ThrowIfCompressFailed(r, source, target.GetFilePath());
}

// The bytes read for a file's data must be the bytes its entry gives the size and checksum of:
// a file that changes length while the build reads it would leave an entry that cannot be true.
void RefuseIfChanged(uint64_t read, uint64_t measured, const std::string& source) {
  if (read != measured) throw cCustomException(ReplaceFirstPercentS(ResString(IDS_SOURCE_CHANGED), source));
}

// Appends a kept compression result to the target.
void CopyWhole(CSpillFile& whole, CFile& target) {
  try {
    whole.CopyTo(target);
  } catch (const CFileException& e) {
    throw CFileException(e.cause(), target.GetFilePath(), e.osError());
  }
}

std::atomic<unsigned> buildWorkers{0};

// Threads that compress: the setting, or one per core.
unsigned BuildThreads() {
  const unsigned threads = buildWorkers.load();
  return threads == 0 ? CCompressPool::DefaultThreads() : threads;
}

}  // namespace

unsigned SetBuildWorkers(unsigned workers) { return buildWorkers.exchange(workers); }

namespace {

// Compression started for a build to come, and what it was started on.
struct PreparedPool {
  std::string key;
  std::unique_ptr<CCompressPool> pool;
};
std::unique_ptr<PreparedPool> prepared;
unsigned takenOver = 0;

}  // namespace

void PrepareBuild(CDataArray& project) {
  DropPreparedBuild();
  if (BuildThreads() <= 1 || project.versions.empty() || project.versions.size() > kMaxBuildVersions) return;
  CSetupBuilder builder;
  builder.Prepare(project);
}

void DropPreparedBuild() { prepared.reset(); }

unsigned PreparedBuildsTakenOver() { return takenOver; }

void CSetupBuilder::Prepare(CDataArray& project) {
  project_ = &project;
  spanning_ = IsSpanning();
  downloadMode_ = !spanning_ && !project.downloadUrl.empty() && !project.downloadFolder.empty();
  preparing_ = true;
  state_ = std::make_unique<BuildState>(project.versions.size());
  try {
    LookUpSources();
    state_->sources = CollectSourceFiles(project, &state_->sourceStats);
    StartCompressPool();
  } catch (...) {
    // Nothing is prepared: the build does it all itself and reports what fails.
    prepared.reset();
  }
  state_.reset();
  preparing_ = false;
  downloadMode_ = spanning_ = false;
  project_ = nullptr;
}

namespace {

// A version's item has an entry in its file table unless it is not installed and has neither an
// icon nor an action.
bool HasEntry(const CFileItem& item) {
  return !(item.flags & fileflag::kDoNotInstall) || !item.startMenuName.empty() || !item.shortcutName.empty() ||
         item.Timing() != 0;
}

}  // namespace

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
  ExpandTitleMacro(startMenuFolder, productTitle);
  ExpandTitleMacro(startMenuName, productTitle);
  ExpandTitleMacro(shortcutName, productTitle);
  ExpandTitleMacro(customDest, productTitle);

  const bool hasVersion = (entry.flags & entryflag::kVersionMask) != 0;
  const bool hasTimes = (entry.flags & entryflag::kHasTimes) != 0;
  SetupBytes rec;
  rec.u16(0);  // the record's size, filled in below
  rec.u16(entry.dataKind);
  rec.u16(iconIndex);
  rec.u32(entry.dataOffset);
  rec.u32(entry.storedSize);
  rec.u32(0);
  rec.u32(entry.sourceSize);
  rec.u32(entry.checksum);
  rec.u32(entry.flags);
  rec.u32(entry.flags2);
  rec.u32(0);
  rec.u16(entry.refVersion);
  rec.u16(entry.refEntry);
  rec.u16(static_cast<uint16_t>(entry.destKind));
  if (hasVersion) rec.bytes(entry.versionData);
  if (hasTimes) rec.bytes(entry.fileTimes);
  const std::string* const texts[] = {&entry.name,   &startMenuFolder, &startMenuName,
                                      &startMenuArgs, &iconFile,        &shortcutName,
                                      &shortcutArgs,  &shortcutIconFile, &entry.commandLine};
  for (const std::string* text : texts) rec.Sz(*text, entry.name);
  if (entry.destKind == destkind::kOther) rec.Sz(customDest, entry.name);
  if (rec.size() > 0xFFFF) throw cCustomException(ReplaceFirstPercentS(ResString(IDS_ENTRY_TOO_LONG), entry.name));
  rec.putU16At(0, static_cast<uint16_t>(rec.size()));
  table.data.bytes(rec.bytes());
  if (table.ahead) table.ahead->Append(rec.bytes().data(), rec.size());

  return table.count++;
}

int FilesDiffer(const std::string& a, const std::string& b, const std::function<void()>& eachMegabyte) {
  try {
    CFile fa, fb;
    if (!fa.Open(a, CFile::modeRead | CFile::shareDenyNone) || !fb.Open(b, CFile::modeRead | CFile::shareDenyNone))
      return 1;
    if (fa.GetLength() != fb.GetLength()) return 1;
    std::vector<uint8_t> ba(32768), bb(32768);
    for (unsigned piece = 1;; ++piece) {
      StopIfTerminationRequested();
      const size_t na = fa.Read(ba.data(), ba.size());
      const size_t nb = fb.Read(bb.data(), bb.size());
      if (na != nb || std::memcmp(ba.data(), bb.data(), na) != 0) return 1;
      if (na == 0) return 0;
      if (eachMegabyte && piece % 32 == 0) eachMegabyte();
    }
  } catch (const CFileException&) {
    return 1;
  }
}

// ------------------------------------------------------------------------------------------------
// Compression ahead of the build. For each source file, the first version whose item stores data
// names the file the build will most likely compress; sharing may still make it unneeded (the
// result then goes unused). A later version whose file differs from every earlier one will most
// likely be a delta of the first stored one, stored whole instead when that is smaller: the
// worker encodes that delta, then compresses the file whole until it reaches the delta's size
// (one of the same size as an earlier file only after the worker found their bytes differ).
// Everything else is compressed on the build's thread as it comes.

void CSetupBuilder::StartCompressPool() {
  BuildState& st = *state_;
  CDataArray& project = *project_;
  const unsigned threads = BuildThreads();
  st.jobOf.assign(st.sources.size(), SIZE_MAX);
  st.cellJob.assign(st.sources.size() * st.nVersions, SIZE_MAX);
  st.jobReference.clear();
  if (threads <= 1) return;
  const bool fast = project.compression == kCompressionFast;
  std::vector<CCompressPool::Job> jobs;
  // Everything the jobs are made of: a prepared pool serves a build whose key is the same.
  const bool keyed = preparing_ || prepared;
  std::string key = std::to_string(threads) + (fast ? "f" : "n") + (downloadMode_ ? "d" : "-") + '\n';
  // Shared by the workers' delta encoders; it lives as long as the last job that holds it.
  auto budget = std::make_shared<CReferenceBudget>(kWorkerReferenceBudget);
  for (size_t i = 0; i < st.sources.size(); ++i) {
    bool first = true;
    std::string reference;  // the first stored version's file: a later one's likely delta reference
    std::vector<std::pair<uint64_t, std::string>> earlier;  // the earlier versions' files and sizes
    for (size_t v = 0; v < project.versions.size(); ++v) {
      CData& version = project.versions[v];
      int group = 0;
      const CFileItem* item = version.FindItem(st.sources[i], &group);
      if (!item || (item->flags & (fileflag::kDoNotInstall | fileflag::kFolderOnly))) continue;
      const bool wantPackage = downloadMode_ && (item->flags & fileflag::kDownload);
      const bool external = (item->flags & fileflag::kKeepExternal) && !wantPackage;
      std::string path = SourcePath(version.GetSourceDir(static_cast<size_t>(group)), st.sources[i]);
      const std::optional<uint64_t> length = SourceSize(v, group, item, st.sources[i]);
      const uint64_t size = length.value_or(0);
      std::vector<std::string> sameSize;
      for (const auto& [length, earlierPath] : earlier)
        if (length == size) sameSize.push_back(earlierPath);
      const bool wanted = length && (first ? !external : !reference.empty());
      if (wanted && keyed) {
        key += std::to_string(i) + ':' + std::to_string(v) + ':' + path + '\0' + std::to_string(size) + '\0' + reference;
        for (const std::string& other : sameSize) key += '\0' + other;
        key += '\n';
      }
      if (length) earlier.emplace_back(size, path);
      const std::string stored = reference.empty() ? path : std::string();
      if (wanted) {
        st.jobOf[i] = st.cellJob[i * st.nVersions + v] = jobs.size();
        CCompressPool::Job job{std::move(path), fast, nullptr, static_cast<uint64_t>(size)};
        if (!first && !sameSize.empty()) {
          job.unneeded = [sameSize = std::move(sameSize), self = job.path](const std::function<void()>& keepGoing) {
            for (const std::string& other : sameSize)
              if (FilesDiffer(other, self, keepGoing) == 0) return true;
            return false;
          };
        }
        st.jobReference.resize(jobs.size() + 1);
        if (!first) {
          st.jobReference.back() = reference;
          job.rival = DeltaRival(budget, job.path, reference, job.size / 2);
        }
        jobs.push_back(std::move(job));
      }
      first = false;
      if (reference.empty() && !external) reference = stored;
    }
  }
  st.jobReference.resize(jobs.size());
  if (jobs.empty()) {
    DropPreparedBuild();
    return;
  }
  if (!preparing_ && prepared && prepared->key == key) {
    st.pool = std::move(prepared->pool);
    DropPreparedBuild();
    ++takenOver;
    return;
  }
  DropPreparedBuild();
  // Memory stays bounded: two files per worker compressed or waiting, or more small ones while
  // what they keep adds up to as much; each result in memory up to 2 MB (a larger one goes to a
  // scratch file).
  auto pool = std::make_unique<CCompressPool>(std::move(jobs), threads, 2 * static_cast<size_t>(threads),
                                              kWorkerMemoryBound);
  if (preparing_) prepared = std::make_unique<PreparedPool>(PreparedPool{std::move(key), std::move(pool)});
  else st.pool = std::move(pool);
}

void CSetupBuilder::LookUpSources() {
  BuildState& st = *state_;
  std::vector<std::string> paths;
  st.statBase.assign(st.nVersions, {});
  for (size_t v = 0; v < st.nVersions; ++v) {
    CData& version = project_->versions[v];
    for (size_t g = 0; g < version.fileGroups.size(); ++g) {
      CFileGroup& group = version.fileGroups[g];
      group.BuildIndex();
      st.statBase[v].push_back(paths.size());
      for (const CFileItem& item : group.items) paths.push_back(SourcePath(version.GetSourceDir(g), item.name));
    }
  }
  st.sourceStats = StatSources(paths, BuildThreads());
}

std::optional<uint64_t> CSetupBuilder::SourceSize(size_t v, int group, const CFileItem* item,
                                                  const std::string& name) const {
  const BuildState& st = *state_;
  const CData& version = project_->versions[v];
  const auto g = static_cast<size_t>(group);
  // The start's lookup holds the item's own name; another case of it is looked up now.
  if (item->name == name && v < st.statBase.size() && g < st.statBase[v].size()) {
    const size_t k = st.statBase[v][g] + static_cast<size_t>(item - version.fileGroups[g].items.data());
    if (k < st.sourceStats.size()) {
      const SourceStat& s = st.sourceStats[k];
      return s.regular ? std::optional<uint64_t>(s.size) : std::nullopt;
    }
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(SourcePath(version.GetSourceDir(g), name), ec);
  return ec ? std::nullopt : std::optional<uint64_t>(size);
}

void CSetupBuilder::StartTablesAhead() {
  BuildState& st = *state_;
  CDataArray& project = *project_;
  if (BuildThreads() <= 1) return;
  for (size_t v = 0; v < st.nVersions; ++v) {
    // The entries StoreSourceFile will append.
    CFileTable& table = st.tables[v];
    uint32_t count = table.count;
    CData& version = project.versions[v];
    for (const std::string& name : st.sources) {
      const CFileItem* item = version.FindItem(name, nullptr);
      if (item && HasEntry(*item)) ++count;
    }
    try {
      table.ahead = std::make_unique<CCompressAhead>();
    } catch (const std::system_error&) {
      return;  // no threads to spare: the tables are compressed at the end
    }
    table.aheadCount = count;
    const std::vector<uint8_t>& bytes = table.data.bytes();
    uint8_t head[4];
    PutU32(head, count);
    table.ahead->Append(head, sizeof head);
    table.ahead->Append(bytes.data() + 4, bytes.size() - 4);
  }
}

// ------------------------------------------------------------------------------------------------
// One source file in every version: decide, store, share or delta-encode, append the entries.

void CSetupBuilder::StoreSourceFile(size_t i, int low, int high) {
  BuildState& st = *state_;
  CDataArray& project = *project_;
  const std::string& name = st.sources[i];
  const size_t n = st.nVersions;
  const bool fast = project.compression == kCompressionFast;
  const bool spanning = spanning_;
  bool rowAdded = false;
  uint64_t sumUncompressed = 0;
  uint64_t sumStored = 0;

  for (size_t v = 0; v < n; ++v) {
    // 1. Progress: this version's share of the file's range.
    const int position = low + static_cast<int>(static_cast<int64_t>(high - low) * static_cast<int64_t>(v) /
                                                static_cast<int64_t>(n));
    const int next = low + static_cast<int>(static_cast<int64_t>(high - low) * static_cast<int64_t>(v + 1) /
                                            static_cast<int64_t>(n));
    SetProgressRange(position, next);
    if (position != lastPosition_) {
      lastPosition_ = position;
      Host().SetProgress(position, FormatProgress(position));
    }
    PumpMessages();

    // 2. Initial cell; the item of this version.
    FileCell& c = st.Cell(i, v);
    c = FileCell{};
    c.refVersion = static_cast<uint32_t>(v);
    c.refEntry = st.tables[v].count;
    CData& version = project.versions[v];
    int group = 0;
    CFileItem* item = version.FindItem(name, &group);
    if (!item) continue;
    c.hasItem = true;

    // 3. Source path and size.
    c.source = SourcePath(version.GetSourceDir(static_cast<size_t>(group)), name);
    {
      std::error_code ec;
      const auto size = std::filesystem::file_size(c.source, ec);
      c.sourceSize = ec ? 0 : static_cast<uint64_t>(size);
    }

    // 4. What the version does with the file.
    bool keepExternal = false;
    const uint32_t itemFlags = item->flags;
    if (itemFlags & fileflag::kDoNotInstall) {
      if (!HasEntry(*item)) continue;
      c.state = FileCell::kNoData;
    } else if (itemFlags & fileflag::kFolderOnly) {
      c.state = FileCell::kNoData;
    } else {
      keepExternal = (itemFlags & fileflag::kKeepExternal) != 0;
    }
    if (!rowAdded) {
      if (report_) report_->AddLine(name);
      rowAdded = true;
    }

    if (c.state != FileCell::kNoData) {
      if (c.sourceSize > 0xFFFFFFFEu) RefuseTooLarge(c.source);
      // Storage this entry would get: a download package, beside the installer, or the data.
      const bool wantPackage = downloadMode_ && (itemFlags & fileflag::kDownload);
      const bool wantExternal = keepExternal && !wantPackage;
      auto sameStorage = [&](const FileCell& o) {
        return o.keepExternal == wantExternal && (o.package != 0) == wantPackage;
      };
      auto copyFrom = [&](const FileCell& o) {
        c.state = o.state;
        c.offset = o.offset;
        c.stored = o.stored;
        c.refVersion = o.refVersion;
        c.refEntry = o.refEntry;
        c.package = o.package;
        c.keepExternal = o.keepExternal;
        c.reference.clear();
      };

      // The checksum of the entry, read once: it also narrows the search for identical data.
      c.hasChecksum = ComputeFileChecksum(c.source, c.checksum, c.checksumLength);
      if (!c.hasChecksum) c.checksum = 0, c.checksumLength = 0;

      // 5. Identical data stored earlier in this version.
      bool shared = false;
      if (!spanning && !fast && c.hasChecksum) {
        auto it = st.byData[v].find(DataKey{c.sourceSize, c.checksum});
        if (it != st.byData[v].end()) {
          for (size_t j : it->second) {
            const FileCell& o = st.Cell(j, v);
            if (!sameStorage(o)) continue;
            if (FilesDiffer(o.source, c.source) == 0) {
              copyFrom(o);
              shared = true;
              break;
            }
          }
        }
      }

      // 6. The same name in an earlier version: identical data shared, different data a delta.
      if (!shared) {
        for (size_t u = 0; u < v; ++u) {
          CFileItem* other = project.versions[u].FindItem(name);
          if (!other || (other->flags & (fileflag::kDoNotInstall | fileflag::kFolderOnly))) continue;
          const FileCell& o = st.Cell(i, u);
          const bool same = o.sourceSize == c.sourceSize &&
                            (!o.hasChecksum || !c.hasChecksum || o.checksum == c.checksum) &&
                            FilesDiffer(o.source, c.source) == 0;
          if (same) {
            if ((o.state == FileCell::kStored || o.state == FileCell::kDelta) && sameStorage(o)) {
              copyFrom(o);
              break;
            }
          } else if (o.state == FileCell::kStored && !o.keepExternal) {
            c.state = FileCell::kDelta;
            c.offset = FileCell::kNone;
            c.package = 0;
            c.reference = o.source;
            c.refVersion = o.refVersion;
            c.refEntry = o.refEntry;
          }
        }
      }

      // 7.
      if (c.state == FileCell::kDelta) keepExternal = false;

      // 8. Target: the data file or a new download package.
      CFile* target = &st.data;
      CStagedFile* package = nullptr;
      if (downloadMode_ && (itemFlags & fileflag::kDownload) &&
          (c.state == FileCell::kNoEntry || (c.state == FileCell::kDelta && c.offset == FileCell::kNone))) {
        c.package = static_cast<uint32_t>(nextPackage_);
        st.packages.push_back(std::make_unique<CStagedFile>());
        package = st.packages.back().get();
        package->Create(NextDownloadPackageName(project, nextPackage_));
        target = &package->file();
        keepExternal = false;
      }
      c.keepExternal = keepExternal;

      // The source's whole compressed form, from the worker that compressed it ahead or made
      // here; raises what a failure calls for.
      auto compressWhole = [&](CFile& src, std::unique_ptr<CSpillFile>& kept) {
        int r = kCompressOk;
        uint64_t read = 0;
        const size_t job = st.pool ? st.cellJob[i * n + v] : SIZE_MAX;
        // A job with a rival may have stopped at the rival's size: only a delta takes it.
        if (job == SIZE_MAX || st.pool->job(job).path != c.source || st.pool->job(job).rival ||
            !st.pool->Take(job, &CSetupBuilder::ProgressCallback, this, r, kept, &read))
          r = CompressBestKept(kept, src, kWholeInput, &CSetupBuilder::ProgressCallback, this, fast,
                               kSpillMemoryBound, &read);
        ThrowIfFailed(r, c.source, *target);
        RefuseIfChanged(read, c.checksumLength, c.source);
      };
      // A delta is stored only when it is not larger than this (the same file compressed whole).
      std::unique_ptr<CSpillFile> whole;

      // 9. Nothing shared: store the file.
      bool justStored = false;
      if (c.state == FileCell::kNoEntry) {
        c.state = FileCell::kStored;
        justStored = true;
        if (keepExternal) {
          c.stored = 0;
          currentFileSize_ = 0;
        } else {
          c.offset = target->GetPosition();
          CFile src;
          src.OpenOrThrow(c.source, CFile::modeRead | CFile::shareDenyNone);
          const uint64_t length = src.GetLength();
          if (length > 0xFFFFFFFEu) RefuseTooLarge(c.source);
          currentFileSize_ = length;
          totalUncompressed_ += length;
          sumUncompressed += length;
          // With delta trials the compressed form is kept until they are done; otherwise it goes
          // straight to the target unless a worker already made it.
          const bool trials = project.compression == kCompressionMaximum && n == 1;
          const size_t job = st.pool ? st.cellJob[i * n + v] : SIZE_MAX;
          if (trials || (job != SIZE_MAX && st.pool->job(job).path == c.source)) {
            compressWhole(src, whole);
          } else {
            uint64_t read = 0;
            ThrowIfFailed(
                CompressBest(*target, src, kWholeInput, &CSetupBuilder::ProgressCallback, this, fast, &read),
                c.source, *target);
            RefuseIfChanged(read, c.checksumLength, c.source);
          }

          // Delta trial against the files stored before it (one version, maximum compression).
          if (trials) {
            const uint64_t stored = whole->GetLength();
            const std::string ext = winpath::Extension(name);
            if (stored >= 1000 && !EqualsNoCase(ext, ".jpg")) {
              uint64_t best = stored;
              size_t candidate = SIZE_MAX;
              for (const size_t j : st.deltaTrials.Pick(i, name, c.source, c.sourceSize)) {
                const FileCell& o = st.Cell(j, v);
                CFile scratch;
                OpenScratchFile(scratch, st.scratchPath);
                CBuildDeltaEncoder encoder(*this);
                encoder.SetScratchPaths(st.deltaPaths[0], st.deltaPaths[1], st.deltaPaths[2]);
                encoder.Encode(scratch, c.source, o.source, 1, false);
                const uint64_t d = encoder.TotalWritten();
                scratch.Close();
                if (d < best && best - d > 500) {
                  best = d;
                  candidate = j;
                }
              }
              if (candidate != SIZE_MAX) {
                // The delta takes the place of the compressed copy (kept in case it comes out
                // larger).
                const FileCell& o = st.Cell(candidate, v);
                totalUncompressed_ -= currentFileSize_;
                sumUncompressed -= currentFileSize_;
                c.reference = o.source;
                c.refVersion = o.refVersion;
                c.refEntry = o.refEntry;
                c.state = FileCell::kDelta;
                c.offset = FileCell::kNone;
                justStored = false;
              }
            }
          }
          if (justStored && whole) {
            CopyWhole(*whole, *target);
            whole.reset();
          }
        }
      }

      // 10. Sizes of stored data; the delta itself.
      if (justStored) {
        if (!keepExternal && project.compression == kCompressionMaximum && n == 1)
          st.deltaTrials.AddStored(i, name, c.source, c.sourceSize);
        c.stored = keepExternal ? 0 : target->GetPosition() - c.offset;
        totalStored_ += c.stored;
        sumStored += c.stored;
        ++storedCount_;
      } else if (c.state == FileCell::kDelta && c.offset == FileCell::kNone) {
        c.offset = target->GetPosition();
        const uint64_t length = GetFileLength(c.source);
        RefuseIfChanged(length, c.checksumLength, c.source);
        totalUncompressed_ += length;
        sumUncompressed += length;
        // The delta, then the file compressed whole until that reaches the delta's size (stopped:
        // the delta is stored); on a worker ahead of the build when it guessed this reference.
        std::unique_ptr<CSpillFile> delta;
        if (!whole) {
          currentFileSize_ = length;
          int r = kCompressOk;
          uint64_t read = 0;
          const size_t job = st.pool ? st.cellJob[i * n + v] : SIZE_MAX;
          if (job == SIZE_MAX || st.pool->job(job).path != c.source || st.jobReference[job] != c.reference ||
              !st.pool->Take(job, &CSetupBuilder::ProgressCallback, this, r, whole, &read, &delta)) {
            CCompressPool::Job here{c.source, fast, nullptr, c.sourceSize};
            here.rival = DeltaRival(nullptr, c.source, c.reference, c.sourceSize / 2);
            r = CCompressPool::RunHere(here, &CSetupBuilder::ProgressCallback, this, whole, &read, &delta);
          }
          if (r != kCompressStopped) {
            ThrowIfFailed(r, c.source, *target);
            RefuseIfChanged(read, c.checksumLength, c.source);
          }
        }
        if (delta) {
          CopyWhole(*delta, *target);
          delta.reset();
        } else {
          // The delta of a trial, or one that could not be made above: this raises what failed.
          CBuildDeltaEncoder encoder(*this);
          encoder.SetScratchPaths(st.deltaPaths[0], st.deltaPaths[1], st.deltaPaths[2]);
          encoder.Encode(*target, c.source, c.reference, 3, true, progressLow_, progressHigh_);
        }
        c.stored = target->GetPosition() - c.offset;
        if (whole && c.stored > whole->GetLength()) {
          // The delta is larger than the file compressed whole: the file is stored whole, as its
          // own entry's data.
          target->SetLength(c.offset);
          target->Seek(static_cast<int64_t>(c.offset), CFile::begin);
          CopyWhole(*whole, *target);
          c.stored = target->GetPosition() - c.offset;
          c.state = FileCell::kStored;
          c.reference.clear();
          c.refVersion = static_cast<uint32_t>(v);
          c.refEntry = st.tables[v].count;
          if (project.compression == kCompressionMaximum && n == 1)
            st.deltaTrials.AddStored(i, name, c.source, c.sourceSize);
        }
        whole.reset();
        totalStored_ += c.stored;
        sumStored += c.stored;
        ++storedCount_;
      }
      if (target == &st.data && target->GetPosition() >= kNoDataOffset) RefuseTooLarge(st.outputPath);
      if (c.stored > 0xFFFFFFFFu) RefuseTooLarge(c.source);
      if (package) package->Close();
      if (c.hasChecksum) st.byData[v][DataKey{c.sourceSize, c.checksum}].push_back(i);
    }

    // 11. The entry.
    FileEntry e = EntryFromItem(*item);
    if (c.state == FileCell::kStored || c.state == FileCell::kDelta) {
      uint32_t flags = itemFlags & ~entryflag::kHasTimes;
      uint32_t flags2 = item->flags2;
      if (c.checksumLength > 0xFFFFFFFEu) RefuseTooLarge(c.source);
      e.checksum = c.checksum;
      e.sourceSize = static_cast<uint32_t>(c.checksumLength);
      if (GetFileTimes(c.source, e.fileTimes)) flags |= entryflag::kHasTimes;
      flags = keepExternal ? (flags | fileflag::kKeepExternal) : (flags & ~fileflag::kKeepExternal);
      if (flags & fileflag::kSkipIfNewer)
        flags = (flags & ~entryflag::kVersionMask) | GetFileVersionData(c.source, e.versionData);
      struct stat sb;
      const bool hidden = hostpath::FileName(c.source).rfind('.', 0) == 0;
      const bool readOnly = ::stat(c.source.c_str(), &sb) == 0 && !(sb.st_mode & S_IWUSR);
      flags2 = hidden ? (flags2 | entryflag::kHidden2) : (flags2 & ~entryflag::kHidden2);
      flags2 = readOnly ? (flags2 | entryflag::kReadOnly2) : (flags2 & ~entryflag::kReadOnly2);
      if (flags & fileflag::kSelfRegister) {
        if (!IsSelfRegisterable(c.source)) {
          flags &= ~fileflag::kSelfRegister;
        } else if (c.source.size() > 4) {
          if (EndsWithNoCase(c.source, ".reg")) flags2 |= entryflag::kRegScript2;
          if (EndsWithNoCase(c.source, ".tlb")) flags2 |= entryflag::kTypeLib2;
        }
      }
      uint64_t offset = c.offset;
      if (!downloadMode_) {
        flags &= ~fileflag::kDownload;
      } else if (flags & fileflag::kDownload) {
        offset = c.package;
      }
      e.flags = flags;
      e.flags2 = flags2;
      e.dataKind = c.state == FileCell::kDelta ? datakind::kDelta : datakind::kPlain;
      e.dataOffset = offset == FileCell::kNone ? kNoDataOffset : static_cast<uint32_t>(offset);
      e.storedSize = static_cast<uint32_t>(c.stored);
    } else {
      e.flags = itemFlags & entryflag::kNoDataMask;
      e.flags2 = item->flags2;
      e.dataOffset = 0;
      c.refVersion = 0;
      c.refEntry = 0;
    }
    if (c.refEntry > 0xFFFF) throw cCustomException(ResString(IDS_TOO_MANY_ENTRIES));
    e.refVersion = static_cast<uint16_t>(c.refVersion);
    e.refEntry = static_cast<uint16_t>(c.refEntry);
    WriteFileEntry(st.tables[v], e, version.productTitle);
    SetWritten();
  }

  if (rowAdded && report_) report_->SetLineSizes(IDS_ACTION_ADD, sumUncompressed, sumStored);
}

}  // namespace kyp
