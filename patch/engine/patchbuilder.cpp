#include "patch/engine/patchbuilder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "common/carriedprogram.h"
#include "common/compress.h"
#include "common/compresspool.h"
#include "common/fileutil.h"
#include "common/fileversion.h"
#include "common/workstep.h"
#include "patch/engine/blockwriter.h"
#include "patch/engine/deflater.h"
#include "patch/engine/fileoptions.h"
#include "patch/engine/patchdelta.h"
#include "patch/engine/validation.h"
#include "platform/bytes.h"
#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/signals.h"
#include "platform/staged.h"
#include "platform/stop.h"
#include "platform/tempfiles.h"
#include "platform/text.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

namespace {

std::atomic<unsigned> patchWorkers{0};
// Compressed data of a file is kept in memory up to this size, then in a scratch file.
constexpr size_t kPlanMemoryBound = size_t{1} << 20;

uint32_t Checked32(uint64_t v, const std::string& what) {
  if (v > 0xFFFFFFFFu) throw cCustomException(ReplaceFirstPercentS(ResString(IDS_FILE_OVER_4GB), what));
  return static_cast<uint32_t>(v);
}

// The report row texts with their "%d" widened to 64 bits.
std::string FormatCount(uint32_t id, uint64_t value) {
  std::string f = ResString(id);
  const size_t at = f.find("%d");
  if (at == std::string::npos) return f;
  return f.substr(0, at) + std::to_string(value) + f.substr(at + 2);
}

const std::vector<uint8_t>* Resource(uint32_t id) {
  return ResourceRegistry::Instance().Find(Program::Fennick, rt::RcData, id);
}

// ---------------------------------------------------------------------------------------------
// The work on one file that depends on its files alone: checksums, the old versions it is patched
// from and its compressed data. It runs ahead on a worker thread, or on the build's thread when
// the file comes; either way it reports the same progress positions and gives the same result,
// and the build's thread does the rest in file order.

// What the work on a file is given; made on the build's thread before any file is read.
struct FileJob {
  std::string newPath;
  std::vector<std::string> oldPaths;
  CExcludedZoneArray zones;
  uint64_t size = 0;
  int low = 0, high = 0;  // the file's share of the progress bar
  bool skip = true;       // removed, or too large: left to the build's thread
  bool added = false;
  bool wholeAsked = false;   // installed when missing or of an unknown version: the whole file
  bool wantVersion = false;  // its version is recorded
  bool fastest = false;
};

// One old version of a file (or the new file's own record when every version is up to date).
struct PlanSlot {
  VersionRecord record;  // checksum without the key
  bool present = false;  // read, and no copy of an earlier version or of the new file
  size_t folder = 0;     // the index of its old-version folder
};

struct FilePlan : CWorkAhead::Result {
  uint32_t newSum = 0;
  uint32_t newSize = 0;
  bool someOldMissing = false;  // the file is installed where it is missing
  bool carry = false;           // the patch carries data for the file
  bool whole = false;
  std::vector<PlanSlot> kept;
  std::unique_ptr<CSpillFile> wholeData;
  std::vector<std::unique_ptr<CSpillFile>> deltas;  // one per kept version, unless whole
  uint64_t packed = 0;
  // Those of the bytes the checksum was taken of.
  std::optional<FileVersionInfo> version;
  std::optional<FileTimes> times;
};

// A file that vanished or became unreadable: the build marks its row and stops with the error.
struct MissingInput {
  std::string path;
  int error;
};

std::function<void(const std::string&)> afterChecksumHook;
std::function<void(const std::string&)> afterContentReadHook;

// Whether something other than a folder is at `path` (symbolic links followed).
bool ExistsAsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The positions of one file's work, each reported once and none below one reported before.
class PlanProgress {
 public:
  PlanProgress(CompressProgress report, void* context, uint64_t size)
      : report_(report), context_(context), size_(size) {}
  void SetRange(int low, int high) {
    low_ = low;
    high_ = high;
  }
  void Done(uint64_t done) {
    if (size_ == 0) return;
    const uint64_t range = high_ > low_ ? static_cast<uint64_t>(high_ - low_) : 0;
    const uint64_t part = static_cast<uint64_t>(static_cast<unsigned __int128>(std::min(done, size_)) * range / size_);
    const int pos = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(low_) + part, 10000));
    // A second try over the same range (the wider delta window) does not take the bar back.
    if (pos <= last_) return;
    last_ = pos;
    report_(static_cast<uint64_t>(pos), context_);
  }

 private:
  CompressProgress report_;
  void* context_;
  uint64_t size_;
  int low_ = 0, high_ = 0;
  int last_ = -1;
};

// The data of a file must be the bytes its checksum was taken of: a read that saw other bytes
// (the file rewritten since, at any size) or saw the file change stops the build. A read that did
// not take the whole file in order (a large reference read through its window) holds when it read
// the file the summing read opened, and that stayed as it was.
void RefuseIfChanged(const SourceRead& read, const SourceRead& summed, const std::string& path) {
  const bool holds = read.summed ? read.SameContent(summed) : read.stamp == summed.stamp;
  if (!read.steady || !holds) throw SourceChanged{path};
}

// The file compressed whole into memory or a scratch file, over the progress range [low, high).
std::unique_ptr<CSpillFile> CompressWhole(const FileJob& job, const SourceRead& summed, PlanProgress& progress, int low,
                                          int high) {
  CSourceInput in;
  if (int err = 0; !in.OpenSource(job.newPath, &err))
    throw CFileException(CFileException::CauseFromErrno(err), job.newPath, err);
  auto out = std::make_unique<CSpillFile>(kPlanMemoryBound);
  progress.SetRange(low, high);
  CDeflater deflater;
  deflater.SetProgress([&progress](uint64_t done) { progress.Done(done); });
  deflater.Compress(*out, in);
  RefuseIfChanged(in.Finish(), summed, job.newPath);
  return out;
}

// What the reads of a file's old versions found.
struct OldVersions {
  std::vector<PlanSlot> slots;    // one per old-version folder, at least one
  std::vector<SourceRead> reads;  // the bytes each checksum was taken of: its delta is made from them
  size_t differing = 0;           // versions left that differ from the new file
  bool someMissing = false;       // the file is installed where it is missing
  bool checksumClash = false;     // equal sizes and checksums over different bytes: only the whole file serves
};

// The new file's checksum, size, version and times, from one read. That read is returned: every
// later read of the file (its compression, its deltas) must see its bytes.
SourceRead ReadNewFile(const FileJob& job, FilePlan& plan) {
  SourceRead summed;
  uint64_t length = 0;
  uint32_t version = 0;
  std::array<uint8_t, 20> versionData{};
  if (!ComputeChecksumAndFacts(job.newPath, plan.newSum, length, job.zones, summed, &version,
                               job.wantVersion ? &versionData : nullptr, [&job] {
                                 if (afterContentReadHook) afterContentReadHook(job.newPath);
                               })) {
    // The new version's file cannot be read: the patch cannot carry it.
    const int err = errno;
    throw MissingInput{job.newPath, err ? err : ENOENT};
  }
  if (version & kVersionHasFixed) {
    const uint8_t* v = versionData.data();
    plan.version = FileVersionInfo{GetU32(v), GetU32(v + 4), GetU32(v + 8), GetU32(v + 12)};
  }
  if (summed.hasTimes) {
    const uint8_t* t = summed.times.data();
    plan.times = FileTimes{GetU64(t), GetU64(t + 8), GetU64(t + 16)};
  }
  if (length != job.size) throw SourceChanged{job.newPath};
  plan.newSize = Checked32(length, job.newPath);
  return summed;
}

OldVersions EmptySlots(const FileJob& job) {
  OldVersions olds;
  olds.slots.resize(std::max<size_t>(job.oldPaths.size(), 1));
  for (size_t i = 0; i < olds.slots.size(); ++i) olds.slots[i].folder = i;
  olds.reads.resize(olds.slots.size());
  return olds;
}

// An added file has no old version: one slot, differing, for the record of where it is missing.
OldVersions AddedFileVersions(const FileJob& job) {
  OldVersions olds = EmptySlots(job);
  olds.slots[0].present = true;
  olds.differing = 1;
  olds.someMissing = true;
  return olds;
}

// Each old version's checksum and size. A version that is not there is noted; one that is there
// but cannot be read stops the build, as an unreadable new file does.
void SumOldVersions(const FileJob& job, OldVersions& olds) {
  for (size_t i = 0; i < job.oldPaths.size(); ++i) {
    const std::string& path = job.oldPaths[i];
    uint32_t checksum;
    uint64_t length;
    const bool summed = job.zones.empty()
                            ? ComputePatchFileChecksum(path, checksum, length, &olds.reads[i])
                            : ComputeFileChecksumMasked(path, checksum, length, job.zones, &olds.reads[i]);
    if (summed) {
      olds.slots[i].present = true;
      olds.slots[i].record.checksum = checksum;
      olds.slots[i].record.size = Checked32(length, path);
    } else if (const int err = errno; ExistsAsFile(path)) {
      throw MissingInput{path, err && err != ENOENT ? err : EIO};
    } else {
      olds.someMissing = true;
    }
  }
}

bool SameSum(const VersionRecord& a, const VersionRecord& b) { return a.size == b.size && a.checksum == b.checksum; }

// A version with the bytes of an earlier one needs no record of its own.
void DropRepeatedVersions(const FileJob& job, OldVersions& olds) {
  std::vector<PlanSlot>& slots = olds.slots;
  const size_t count = job.oldPaths.size();
  for (size_t i = 0; i + 1 < count; ++i) {
    if (!slots[i].present) continue;
    for (size_t j = i + 1; j < count; ++j) {
      if (!slots[j].present || !SameSum(slots[j].record, slots[i].record)) continue;
      if (FilesEqualMasked(job.oldPaths[i], job.oldPaths[j], job.zones)) slots[j].present = false;
      else olds.checksumClash = true;
    }
  }
}

// A version with the new file's bytes is up to date and needs no data; the others differ.
void DropUpToDateVersions(const FileJob& job, const FilePlan& plan, OldVersions& olds) {
  const VersionRecord newRecord{plan.newSum, plan.newSize};
  for (size_t j = 0; j < job.oldPaths.size(); ++j) {
    PlanSlot& slot = olds.slots[j];
    if (!slot.present) continue;
    if (!SameSum(slot.record, newRecord)) {
      ++olds.differing;
    } else if (FilesEqualMasked(job.oldPaths[j], job.newPath, job.zones)) {
      slot.present = false;
    } else {
      olds.checksumClash = true;
      ++olds.differing;
    }
  }
}

// The old versions summed, and those the patch needs no record of dropped.
OldVersions ReadOldVersions(const FileJob& job, const FilePlan& plan) {
  OldVersions olds = EmptySlots(job);
  SumOldVersions(job, olds);
  DropRepeatedVersions(job, olds);
  DropUpToDateVersions(job, plan, olds);
  return olds;
}

// The versions the entry records: those left, or the new file's own record when none differs
// (the file then goes whole, where it is missing or asked for whole).
std::vector<PlanSlot> RecordedVersions(OldVersions& olds, const FilePlan& plan) {
  if (olds.differing == 0) {
    olds.slots[0].present = true;
    olds.slots[0].record.checksum = plan.newSum;
    olds.slots[0].record.size = plan.newSize;
  }
  std::vector<PlanSlot> recorded;
  for (const PlanSlot& slot : olds.slots)
    if (slot.present) recorded.push_back(slot);
  return recorded;
}

// The progress range of version k's delta, of `count`, within the file's [low, high); a tenth
// of it is kept back at its end for compressing the whole file after the delta.
struct DeltaShare {
  int low = 0, high = 0;
  int keptBack = 0;
};

DeltaShare ShareOfVersion(int low, int high, size_t k, size_t count) {
  const int64_t range = high - low;
  DeltaShare share;
  share.low = low + static_cast<int>(range * static_cast<int64_t>(k) / static_cast<int64_t>(count));
  const int end = low + static_cast<int>(range * static_cast<int64_t>(k + 1) / static_cast<int64_t>(count));
  share.keptBack = end != share.low ? (end - share.low) / 10 : 0;
  share.high = end - share.keptBack;
  return share;
}

struct Delta {
  std::unique_ptr<CSpillFile> data;
  uint64_t length = 0;
};

// The delta of the new file against one old version: a quick pass, then (unless the fastest
// build is asked for) a wider one, kept when smaller, when the quick one is over a tenth of the
// file. Each pass must have read the bytes the checksums were taken of.
Delta EncodeDelta(const FileJob& job, const std::string& oldPath, const SourceRead& newSummed,
                  const SourceRead& oldSummed, PlanProgress& progress, const DeltaShare& share) {
  CDeltaEncoder encoder;
  encoder.SetReadProgress([&progress](uint64_t done) { progress.Done(done); });
  progress.SetRange(share.low, share.high);
  Delta delta{std::make_unique<CSpillFile>(kPlanMemoryBound)};
  encoder.Encode(*delta.data, job.newPath, oldPath, job.zones, 1, true, share.low, share.high);
  if (encoder.Status() != CDeltaEncoder::kDone)
    throw MissingInput{encoder.Status() == CDeltaEncoder::kNewMissing ? job.newPath : oldPath, ENOENT};
  auto refuseIfChanged = [&] {
    RefuseIfChanged(encoder.NewFileRead(), newSummed, job.newPath);
    RefuseIfChanged(encoder.OldFileRead(), oldSummed, oldPath);
  };
  refuseIfChanged();
  delta.length = encoder.TotalWritten();
  if (job.fastest || delta.length <= job.size / 10) return delta;

  progress.SetRange(share.low, share.high);
  auto wider = std::make_unique<CSpillFile>(kPlanMemoryBound);
  encoder.Encode(*wider, job.newPath, oldPath, job.zones, 4, true, share.low, share.high);
  const uint64_t widerLength = encoder.TotalWritten();
  if (encoder.Status() != CDeltaEncoder::kDone) return delta;
  refuseIfChanged();
  if (widerLength > 0 && widerLength < delta.length) delta = {std::move(wider), widerLength};
  return delta;
}

// Whether the file compressed whole is smaller than the deltas so far. It is compressed, in the
// share kept back, once the deltas pass a tenth of the file.
bool WholeIsSmaller(const FileJob& job, const SourceRead& newSummed, PlanProgress& progress, const DeltaShare& share,
                    FilePlan& plan) {
  uint64_t wholeLength = plan.wholeData ? plan.wholeData->GetLength() : 0;
  if (wholeLength == 0) {
    if (plan.packed <= job.size / 10) return false;
    plan.wholeData = CompressWhole(job, newSummed, progress, share.high, share.high + share.keptBack);
    wholeLength = plan.wholeData->GetLength();
  }
  return wholeLength != 0 && wholeLength < plan.packed;
}

enum class Carried { kDeltas, kWhole };

// Each recorded version's delta in turn, into plan.deltas with their lengths summed in
// plan.packed, until the file compressed whole is smaller than the deltas so far.
Carried MakeDeltas(const FileJob& job, const SourceRead& newSummed, const std::vector<SourceRead>& oldReads,
                   PlanProgress& progress, CReferenceBudget* budget, FilePlan& plan) {
  const size_t count = plan.kept.size();
  for (size_t k = 0; k < count; ++k) {
    const size_t folder = plan.kept[k].folder;
    const std::string& oldPath = job.oldPaths[folder];
    const DeltaShare share = ShareOfVersion(job.low, job.high, k, count);
    const CReferenceBudget::Hold held(budget, std::min(GetFileLength(oldPath), CDeltaEncoder::kWholeReferenceLimit));
    Delta delta = EncodeDelta(job, oldPath, newSummed, oldReads[folder], progress, share);
    plan.deltas.push_back(std::move(delta.data));
    plan.packed += delta.length;
    if (WholeIsSmaller(job, newSummed, progress, share, plan)) return Carried::kWhole;
  }
  return Carried::kDeltas;
}

// The new file and its old versions read; unless every version is up to date, the file's data:
// compressed whole, or a delta against each version unless the whole file is smaller.
// `budget` (workers only) bounds the references held at once.
std::unique_ptr<FilePlan> PlanFile(const FileJob& job, CompressProgress report, void* context,
                                   CReferenceBudget* budget) {
  auto plan = std::make_unique<FilePlan>();
  const SourceRead newSummed = ReadNewFile(job, *plan);
  OldVersions olds = job.added ? AddedFileVersions(job) : ReadOldVersions(job, *plan);
  plan->someOldMissing = olds.someMissing;
  if (afterChecksumHook) afterChecksumHook(job.newPath);
  plan->whole = olds.checksumClash || job.wholeAsked || olds.someMissing;
  if (olds.differing == 0 && !plan->whole) return plan;
  plan->carry = true;

  PlanProgress progress(report, context, job.size);
  if (plan->whole) plan->wholeData = CompressWhole(job, newSummed, progress, job.low, job.high);
  plan->kept = RecordedVersions(olds, *plan);
  if (!plan->whole) plan->whole = MakeDeltas(job, newSummed, olds.reads, progress, budget, *plan) == Carried::kWhole;
  if (plan->whole) {
    // One copy of the whole file serves every version.
    plan->deltas.clear();
    plan->packed = plan->wholeData->GetLength();
  } else {
    plan->wholeData.reset();
  }
  return plan;
}

}  // namespace

unsigned SetPatchWorkers(unsigned workers) { return patchWorkers.exchange(workers); }

AfterChecksumHook SetAfterChecksumHook(AfterChecksumHook hook) {
  std::swap(hook, afterChecksumHook);
  return hook;
}

AfterContentReadHook SetAfterContentReadHook(AfterContentReadHook hook) {
  std::swap(hook, afterContentReadHook);
  return hook;
}

// ---------------------------------------------------------------------------------------------

std::string VolumeName(const std::string& outputPath, int number) {
  return hostpath::StripExtension(outputPath) + Format(".D%2.2d", number);
}

std::string ResolveNoCase(const std::string& folder, const std::string& name) {
  return CNoCaseResolver().Resolve(folder, name);
}

const std::string* CNoCaseResolver::Match(const std::string& folder, const std::string& part) {
  auto [listing, fresh] = listings_.try_emplace(folder);
  if (fresh) {
    if (DIR* d = ::opendir(folder.empty() ? "." : folder.c_str())) {
      while (const dirent* e = ::readdir(d)) {
        auto [it, added] = listing->second.try_emplace(ToLowerText(e->d_name), e->d_name);
        if (!added && std::string_view(e->d_name) < it->second) it->second = e->d_name;
      }
      ::closedir(d);
    }
  }
  const auto it = listing->second.find(ToLowerText(part));
  return it == listing->second.end() ? nullptr : &it->second;
}

std::string CNoCaseResolver::Resolve(const std::string& folder, const std::string& name) {
  std::string path = hostpath::WithSlash(folder);
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('\\', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    const bool last = end == name.size();
    struct stat st;
    const std::string* chosen = nullptr;
    if (!part.empty() && ::lstat((path + part).c_str(), &st) != 0) chosen = Match(path, part);
    path += chosen ? *chosen : part;
    if (last) break;
    path += '/';
    start = end + 1;
  }
  return path;
}

// ---------------------------------------------------------------------------------------------

struct CPatchBuilder::Work {
  std::string outputPath;
  // The patch and its volumes are written as new files and put in place when complete; until
  // then an earlier patch stays as it was.
  CStagedFile output;
  std::vector<std::unique_ptr<CStagedFile>> volumes;
  std::string dataPath;
  std::unique_ptr<CFile> data;
  ByteWriter table;
  // The files' work, by file; done ahead by the workers when there are any.
  std::vector<FileJob> jobs;
  std::unique_ptr<CReferenceBudget> budget;
  std::unique_ptr<CWorkAhead> pool;

  ~Work() {
    // The workers stop before anything is cleaned up; their results go with them.
    pool.reset();
    output.Discard();
    for (auto& volume : volumes) volume->Discard();
    if (data) data->Abort();
    if (!dataPath.empty()) RemoveFileQuietly(dataPath);
  }
};

CPatchBuilder::CPatchBuilder() = default;
CPatchBuilder::~CPatchBuilder() = default;

void CPatchBuilder::PositionCallback(uint64_t position, void* context) {
  static_cast<CPatchBuilder*>(context)->ShowPosition(static_cast<int>(position));
}

void CPatchBuilder::Pump() { PumpOrStop(&cancelRequest_); }

void CPatchBuilder::ShowPosition(int pos) {
  if (pos == progressPos_) return;
  progressPos_ = pos;
  Host().SetProgress(pos, FormatProgress(pos));
  Pump();
}

void CPatchBuilder::ReserveTemp(std::string& path) {
  if (!MakeTempFileName("tmp", path)) {
    const int err = errno;
    path.clear();
    CFileException::ThrowErrno(err ? err : EIO, TempFolder() + "tmp.tmp");
  }
}

std::vector<uint8_t> CPatchBuilder::LoadStub(bool forTest) {
  const std::vector<uint8_t>* res = Resource(IDR_APPLIER);
  if (!res) throw cCustomException(ResString(IDS_NO_APPLIER));
  std::vector<uint8_t> stub = *res;
  if (!settings_->icon.empty()) ReplaceStubIcon(stub, settings_->icon);
  if (forTest || (settings_->flags & CPatchData::kFlagAsInvoker)) LowerManifestLevel(stub);
  const uint8_t* m = FindTaggedMarker(stub.data(), stub.size(), kInstallerMarkerTag);
  if (m && static_cast<size_t>(m - stub.data()) + 10 <= stub.size())
    PutU32(stub.data() + (m - stub.data()) + 6, Checked32(stub.size(), "stub"));
  key_ = kDefaultKeyValue;
  if (const uint8_t* k = FindTaggedMarker(stub.data(), stub.size(), kKeyMarkerTag);
      k && static_cast<size_t>(k - stub.data()) + 10 <= stub.size())
    key_ = GetU32(k + 6);
  UpdateImageChecksum(stub);
  return stub;
}

void CPatchBuilder::WriteWizard(CFile& out, bool& dialogsWritten) {
  const std::vector<uint8_t>* dialogs =
      Resource(settings_->wizardBitmap.empty() ? IDR_APPLIER_DIALOGS : IDR_APPLIER_DIALOGS_BMP);
  dialogsWritten = false;
  if (dialogs) {
    CBlockWriter(out).WriteBlock(PB_DIALOGS, dialogs->data(), dialogs->size(), CBlockWriter::kPrecompressed);
    dialogsWritten = true;
  }
}

// ---------------------------------------------------------------------------------------------

void CPatchBuilder::Build(CPatchData& settings, IBuildReport* report) {
  // A termination signal is this build's to act on until it has cleaned up.
  TerminationHold hold;
  settings_ = &settings;
  report_ = report;
  progressPos_ = -1;
  entries_ = 0;
  totalSize_ = totalPacked_ = patchSize_ = 0;
  volumes_ = 0;
  succeeded_ = false;
  cancelRequest_ = false;
  IHost& host = Host();
  if (!CheckSettings(settings)) return;
  host.ShowProgress(true);
  host.SetProgress(0, FormatProgress(0));
  // Long steps on this thread, and its waits for the workers, let the window run and ask about Esc.
  const ScopedWorkStepCheck steps([this] {
    const PumpsBetweenSteps between;
    Pump();
  });
  work_ = std::make_unique<Work>();
  try {
    Run(settings);
    succeeded_ = entries_ > 0;
  } catch (const CUserException&) {
    // The log says why it ends here, without a summary.
    if (report_) report_->AddLine(ResString(IDS_BUILD_STOPPED));
  } catch (const CException& e) {
    work_->pool.reset();  // no worker runs on behind the message
    std::string msg;
    if (e.GetErrorMessage(msg)) host.MessageBox(msg, mb::OK | mb::ICONWARNING);
  } catch (const std::exception&) {
    // Not one of the program's own errors (out of memory, for one).
    work_->pool.reset();
    AddInternalErrorRows(report_, ResString(IDS_INTERNAL_ERROR));
  }
  // Whatever this build made and did not put in place goes with the working data.
  work_.reset();
  host.ShowProgress(false);
}

void CPatchBuilder::Run(CPatchData& settings) {
  Work& w = *work_;
  ReserveTemp(w.dataPath);
  w.outputPath = settings.outputFile;
  w.output.Create(w.outputPath);
  CFile& out = w.output.file();
  w.data = std::make_unique<CFile>();
  OpenScratchFile(*w.data, w.dataPath);

  w.table = ByteWriter();
  w.table.WriteU32(0);

  std::vector<uint8_t> stub;
  {
    WaitCursor wait;
    stub = LoadStub(false);
    out.Write(stub.data(), stub.size());
  }
  if (stub.empty()) return;

  bool dialogs = false;
  WriteWizard(out, dialogs);
  if (dialogs && !settings.installDir.empty()) {
    const std::string t = ToCp936(settings.installDir);
    key_ = PatchChecksum(t.data(), t.size(), key_);
  }
  if (dialogs) settings.WriteWizardBlocks(out);

  for (auto& dir : settings.oldDirs) dir = hostpath::WithSlash(dir);

  // Each file's paths and size, measured once, and its share of the progress bar.
  w.jobs.assign(settings.files.size(), FileJob{});
  CNoCaseResolver resolver;
  uint64_t total = 0;
  for (size_t i = 0; i < settings.files.size(); ++i) {
    FileJob& job = w.jobs[i];
    job.newPath = resolver.Resolve(settings.newDir, settings.files[i].name);
    job.size = GetFileLength(job.newPath);
    total += job.size;
  }
  if (dialogs && settings.windowStyle != 0 && !settings.backgroundTitle.empty()) {
    const std::string t = ToCp936(settings.backgroundTitle);
    key_ = PatchChecksum(t.data(), t.size(), key_);
  }
  uint64_t done = 0;
  for (size_t i = 0; i < settings.files.size(); ++i) {
    FileJob& job = w.jobs[i];
    const CFileItem& item = settings.files[i];
    if (total > 0) {
      job.low = static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 10000.0);
      job.high = static_cast<int>(static_cast<double>(done + job.size) / static_cast<double>(total) * 10000.0);
    }
    done += job.size;
    job.skip = item.removed || job.size > 0xFFFFFFFFu;
    if (job.skip) continue;
    for (const auto& dir : settings.oldDirs) job.oldPaths.push_back(resolver.Resolve(dir, item.name));
    job.zones = item.zones;
    job.added = item.added;
    job.wholeAsked = item.GetOption<fileopt::IfMissing>() == fileopt::IfMissing::kInstall ||
                     item.GetOption<fileopt::IfUnknown>() == fileopt::IfUnknown::kInstall;
    // The applier compares the installed file's version with this one when it asks for the folder
    // of the unpatched files of a Windows or system file.
    const fileopt::LookIn lookIn = item.GetOption<fileopt::LookIn>();
    job.wantVersion = item.GetOption<fileopt::IfUnknown>() == fileopt::IfUnknown::kAskOriginals &&
                      (lookIn == fileopt::LookIn::kWindowsDir || lookIn == fileopt::LookIn::kSystemDir);
    job.fastest = (settings.flags & CPatchData::kFlagFastest) != 0;
  }

  StartWorkers();
  for (size_t i = 0; i < settings.files.size(); ++i) {
    ProcessFile(i);
    if (w.pool) w.pool->Pass(i);
  }
  w.pool.reset();

  w.table.PutU32At(0, entries_);
  CBlockWriter(out).WriteBlock(PB_FILE_TABLE, w.table.Bytes().data(), w.table.Size());
  WriteDataArea(w.output, w.data, w.dataPath, w.outputPath, w.volumes);
  w.output.Close();

  if (entries_ == 0) {
    w.output.Discard();
    MessageBoxId(IDS_NO_PATCH_WRITTEN, mb::OK | mb::ICONINFORMATION);
    return;
  }
  // Complete: the volumes, then the patch, take the place of earlier ones.
  for (auto& volume : w.volumes) volume->Commit();
  w.output.Commit();
  if (report_) {
    report_->AddLine("");
    report_->AddLine(ResString(IDS_RESULTS));
    report_->AddLine(FormatCount(IDS_FILE_COUNT, settings.files.size()));
    report_->AddLine(FormatCount(IDS_TOTAL_SIZE, totalSize_));
    report_->AddLine(FormatCount(IDS_TOTAL_PACKED, totalPacked_));
    report_->AddLine(FormatCount(IDS_PATCH_SIZE, patchSize_));
  }
}

void CPatchBuilder::StartWorkers() {
  Work& w = *work_;
  unsigned threads = patchWorkers.load();
  if (threads == 0) threads = CWorkAhead::DefaultThreads();
  if (threads <= 1 || w.jobs.empty()) return;
  // Memory stays bounded: at most four files per worker worked on or waiting, each stream in
  // memory up to kPlanMemoryBound (a larger one goes to a scratch file). Four rather than two
  // let the workers get on past a slow file at the head of the window.
  const std::vector<FileJob>& jobs = w.jobs;
  w.budget = std::make_unique<CReferenceBudget>(kWorkerReferenceBudget);
  w.pool = std::make_unique<CWorkAhead>(
      jobs.size(),
      [&jobs, budget = w.budget.get()](size_t k, CompressProgress progress,
                                       void* context) -> std::unique_ptr<CWorkAhead::Result> {
        if (jobs[k].skip) return nullptr;
        return PlanFile(jobs[k], progress, context, budget);
      },
      threads, CWorkAhead::Limits{.window = 4 * static_cast<size_t>(threads)});
}

void CPatchBuilder::ProcessFile(size_t index) {
  Work& w = *work_;
  CPatchData& s = *settings_;
  Pump();
  WaitCursor wait;

  CFileItem item = s.files[index];
  const FileJob& job = w.jobs[index];
  const std::string& newPath = job.newPath;
  const uint64_t size = job.size;
  Host().SetProgress(job.low, FormatProgress(job.low));
  if (report_) report_->AddLine(item.name);
  auto row = [this](uint32_t id, uint64_t a, uint64_t b) {
    if (report_) report_->SetLineSizes(id, a, b);
  };

  if (item.removed) {
    if (item.GetOption<fileopt::IfRemoved>() == fileopt::IfRemoved::kDelete) {
      item.SetOption(fileopt::IfUnknown::kIgnore);
      WriteFileEntry(w.table, item, 0, 0, 0, {}, nullptr, nullptr);
      ++entries_;
      row(IDS_ACTION_DELETE, 0, 0);
    } else {
      row(IDS_ACTION_NONE, 0, 0);
    }
    return;
  }
  if (item.GetOption<fileopt::IfRemoved>() == fileopt::IfRemoved::kDelete) item.SetOption(fileopt::IfRemoved::kKeep);
  Checked32(size, newPath);  // refused before anything is read

  // The file's work: a worker's when it did it ahead, else done here; the same either way.
  std::unique_ptr<FilePlan> plan;
  try {
    std::unique_ptr<CWorkAhead::Result> result;
    std::exception_ptr error;
    if (w.pool && w.pool->Take(index, &CPatchBuilder::PositionCallback, this, result, error)) {
      if (error) std::rethrow_exception(error);
      plan.reset(static_cast<FilePlan*>(result.release()));
    } else {
      plan = PlanFile(job, &CPatchBuilder::PositionCallback, this, nullptr);
    }
  } catch (const MissingInput& missing) {
    // A file that is there but cannot be read is not said to be missing.
    row(missing.error == ENOENT ? IDS_ACTION_NOT_FOUND : IDS_ACTION_UNREADABLE, 0, 0);
    CFileException::ThrowErrno(missing.error, missing.path);
  } catch (const SourceChanged& changed) {
    throw cCustomException(ReplaceFirstPercentS(ResString(IDS_SOURCE_CHANGED), changed.path));
  }
  if (plan->someOldMissing) item.SetOption(fileopt::IfMissing::kInstall);
  if (!plan->carry) {
    row(IDS_ACTION_NONE, 0, 0);
    return;
  }

  totalSize_ += size;
  CFile& data = *w.data;
  std::vector<VersionRecord> records;
  for (auto& slot : plan->kept) {
    slot.record.checksum ^= key_;
    records.push_back(slot.record);
  }
  uint16_t flags = 0;
  if (plan->whole) {
    // One copy of the whole file serves every old version.
    flags = kEntryWhole;
    const uint32_t offset = Checked32(data.GetPosition(), "data");
    const uint32_t length = Checked32(plan->wholeData->GetLength(), newPath);
    plan->wholeData->CopyTo(data);
    for (auto& r : records) {
      r.offset = offset;
      r.length = length;
    }
  } else {
    flags = kEntryDelta;
    for (size_t k = 0; k < records.size(); ++k) {
      records[k].offset = Checked32(data.GetPosition(), "data");
      records[k].length = Checked32(plan->deltas[k]->GetLength(), newPath);
      plan->deltas[k]->CopyTo(data);
    }
  }
  if (records.size() != s.oldDirs.size()) flags |= kEntryFewerVersions;
  WriteFileEntry(w.table, item, plan->newSum, plan->newSize, flags, records, plan->version ? &*plan->version : nullptr,
                 plan->times ? &*plan->times : nullptr);
  ++entries_;
  row(item.added ? IDS_ACTION_ADD : IDS_ACTION_UPDATE, size, plan->packed);
  totalPacked_ += plan->packed;
}

// ---------------------------------------------------------------------------------------------

void CPatchBuilder::WriteFileEntry(ByteWriter& table, const CFileItem& item, uint32_t newChecksum, uint32_t newSize,
                                   uint16_t flags, const std::vector<VersionRecord>& versions,
                                   const FileVersionInfo* versionInfo, const FileTimes* times) {
  const bool deleting = item.removed && item.GetOption<fileopt::IfRemoved>() == fileopt::IfRemoved::kDelete;
  ByteWriter zones;
  const size_t zoneCount = deleting ? 0 : item.zones.AppendRecords(zones);
  if (versionInfo) flags |= kEntryVersionInfo;
  if (times) flags |= kEntryTimes;
  const std::string name = ToCp936(item.name);
  const std::string media = ToCp936(item.mediaSubdir);
  const size_t v = deleting ? 0 : versions.size();
  ByteWriter e;
  e.WriteU32(0);  // the entry's size, filled in at the end
  for (const fileopt::Option o : fileopt::kOptions) e.WriteU8(static_cast<uint8_t>(item.GetOption(o)));
  e.WriteU16(flags);
  e.WriteU32(newSize);
  e.WriteU32(newChecksum);
  e.WriteU16(static_cast<uint16_t>(v));
  e.WriteU16(0);
  const size_t posVersions = e.Size();
  e.WriteU16(0);
  e.WriteU16(0);
  const size_t posZones = e.Size();
  e.WriteU16(0);
  e.WriteU16(static_cast<uint16_t>(zoneCount));
  if (versionInfo) {
    e.WriteU32(versionInfo->fileHigh);
    e.WriteU32(versionInfo->fileLow);
    e.WriteU32(versionInfo->productHigh);
    e.WriteU32(versionInfo->productLow);
  }
  if (times) {
    e.WriteU64(times->creation);
    e.WriteU64(times->lastAccess);
    e.WriteU64(times->lastWrite);
  }
  e.WriteBytes(name);
  e.WriteU8(0);
  e.WriteBytes(media);
  e.WriteU8(0);
  if (v > 0) e.PutU16At(posVersions, static_cast<uint16_t>(e.Size()));
  for (size_t i = 0; i < v; ++i) {
    e.WriteU32(versions[i].checksum);
    e.WriteU32(versions[i].size);
    e.WriteU32(versions[i].offset);
    e.WriteU32(versions[i].length);
  }
  if (zoneCount > 0) {
    e.PutU16At(posZones, static_cast<uint16_t>(e.Size()));
    e.WriteBytes(zones.Bytes());
  }
  if (e.Size() > 0xFFFF) throw cCustomException(ReplaceFirstPercentS(ResString(IDS_FILE_ENTRY_TOO_LONG), item.name));
  e.PutU32At(0, static_cast<uint32_t>(e.Size()));
  table.WriteBytes(e.Bytes());
}

}  // namespace kyp::fennick
