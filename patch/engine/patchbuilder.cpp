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
#include "platform/bytes.h"
#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/signals.h"
#include "platform/stop.h"
#include "platform/staged.h"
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
  int low = 0, high = 0;      // the file's share of the progress bar
  bool skip = true;           // removed, or too large: left to the build's thread
  bool added = false;
  bool wholeAsked = false;    // installed when missing or of an unknown version: the whole file
  bool wantVersion = false;   // its version is recorded
  bool fastest = false;
};

// One old version of a file (or the new file's own record when every version is up to date).
struct PlanSlot {
  VersionRecord r;  // checksum without the key
  bool present = false;
  size_t dir = 0;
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
  PlanProgress(CompressProgress report, void* context, uint64_t size) : report_(report), context_(context), size_(size) {}
  void SetRange(int low, int high) {
    low_ = low;
    high_ = high;
  }
  void Done(uint64_t done) {
    if (size_ == 0) return;
    const uint64_t range = high_ > low_ ? static_cast<uint64_t>(high_ - low_) : 0;
    const uint64_t part =
        static_cast<uint64_t>(static_cast<unsigned __int128>(std::min(done, size_)) * range / size_);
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

std::unique_ptr<CSpillFile> CompressWhole(const FileJob& job, const SourceRead& summed, PlanProgress& progress,
                                          int low, int high) {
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

// `budget` (workers only) bounds the references held at once.
std::unique_ptr<FilePlan> PlanFile(const FileJob& job, CompressProgress report, void* context,
                                   CReferenceBudget* budget) {
  auto plan = std::make_unique<FilePlan>();
  PlanProgress progress(report, context, job.size);
  const std::string& newPath = job.newPath;
  const size_t nOld = job.oldPaths.size();
  std::vector<PlanSlot> slots(std::max<size_t>(nOld, 1));
  for (size_t i = 0; i < slots.size(); ++i) slots[i].dir = i;
  const bool hasZones = !job.zones.empty();
  auto sum = [&](const std::string& path, uint32_t& c, uint64_t& l, SourceRead* read) {
    return hasZones ? ComputeFileChecksumMasked(path, c, l, job.zones, read)
                    : ComputePatchFileChecksum(path, c, l, read);
  };

  size_t distinct = 0;
  bool whole = false;
  uint64_t newLen = 0;
  // Every later read of the new file (its compression, its deltas) must see these bytes; its times
  // and version are taken with them.
  SourceRead summed;
  uint32_t version = 0;
  std::array<uint8_t, 20> versionData{};
  if (!ComputeChecksumAndFacts(newPath, plan->newSum, newLen, job.zones, summed, &version,
                               job.wantVersion ? &versionData : nullptr, [&newPath] {
                                 if (afterContentReadHook) afterContentReadHook(newPath);
                               })) {
    // The new version's file cannot be read: the patch cannot carry it.
    const int err = errno;
    throw MissingInput{newPath, err ? err : ENOENT};
  }
  if (version & kVersionHasFixed) {
    const uint8_t* v = versionData.data();
    plan->version = FileVersionInfo{GetU32(v), GetU32(v + 4), GetU32(v + 8), GetU32(v + 12)};
  }
  if (summed.hasTimes) {
    const uint8_t* t = summed.times.data();
    plan->times = FileTimes{GetU64(t), GetU64(t + 8), GetU64(t + 16)};
  }
  if (newLen != job.size) throw SourceChanged{newPath};
  plan->newSize = Checked32(newLen, newPath);
  // The deltas must be made from the old bytes these checksums were taken of.
  std::vector<SourceRead> oldReads(slots.size());
  if (job.added) {
    plan->someOldMissing = true;
    slots[0].present = true;
    distinct = 1;
  } else {
    for (size_t i = 0; i < nOld; ++i) {
      uint32_t c;
      uint64_t l;
      if (sum(job.oldPaths[i], c, l, &oldReads[i])) {
        slots[i].present = true;
        slots[i].r.checksum = c;
        slots[i].r.size = Checked32(l, job.oldPaths[i]);
      } else if (const int err = errno; ExistsAsFile(job.oldPaths[i])) {
        // A version the patch could not recognise: the build stops as for an unreadable new file.
        throw MissingInput{job.oldPaths[i], err && err != ENOENT ? err : EIO};
      } else {
        plan->someOldMissing = true;
      }
    }
    for (size_t i = 0; i + 1 < nOld; ++i) {
      if (!slots[i].present) continue;
      for (size_t j = i + 1; j < nOld; ++j) {
        if (!slots[j].present || slots[j].r.size != slots[i].r.size || slots[j].r.checksum != slots[i].r.checksum)
          continue;
        if (FilesEqualMasked(job.oldPaths[i], job.oldPaths[j], job.zones))
          slots[j].present = false;
        else
          whole = true;
      }
    }
    for (size_t j = 0; j < nOld; ++j) {
      if (!slots[j].present) continue;
      if (slots[j].r.size != plan->newSize || slots[j].r.checksum != plan->newSum) {
        ++distinct;
      } else if (FilesEqualMasked(job.oldPaths[j], newPath, job.zones)) {
        slots[j].present = false;
      } else {
        whole = true;
        ++distinct;
      }
    }
  }
  if (afterChecksumHook) afterChecksumHook(newPath);
  if (job.wholeAsked || plan->someOldMissing) whole = true;
  if (distinct == 0 && !whole) return plan;
  plan->carry = true;

  const uint64_t size = job.size;
  const int low = job.low, high = job.high;
  if (whole) plan->wholeData = CompressWhole(job, summed, progress, low, high);
  uint64_t W = plan->wholeData ? plan->wholeData->GetLength() : 0;

  if (distinct == 0) {
    slots[0].present = true;
    slots[0].r.checksum = plan->newSum;
    slots[0].r.size = plan->newSize;
  }
  for (const auto& slot : slots)
    if (slot.present) plan->kept.push_back(slot);
  const size_t d = plan->kept.size();

  // Each old version's delta in turn; the whole file when it is smaller than the deltas so far.
  uint64_t packed = 0;
  for (size_t k = 0; k < d; ++k) {
    if (whole) {
      plan->deltas.clear();
      packed = W;
      break;
    }
    const int lowK = low + static_cast<int>(static_cast<int64_t>(high - low) * static_cast<int64_t>(k) /
                                            static_cast<int64_t>(d));
    int highK = low + static_cast<int>(static_cast<int64_t>(high - low) * static_cast<int64_t>(k + 1) /
                                       static_cast<int64_t>(d));
    const int keptBack = highK != lowK ? (highK - lowK) / 10 : 0;
    highK -= keptBack;
    const std::string& oldPath = job.oldPaths[plan->kept[k].dir];
    const CReferenceBudget::Hold held(budget, std::min(GetFileLength(oldPath), CDeltaEncoder::kWholeReferenceLimit));
    CDeltaEncoder encoder;
    encoder.SetReadProgress([&progress](uint64_t done) { progress.Done(done); });
    progress.SetRange(lowK, highK);
    auto delta = std::make_unique<CSpillFile>(kPlanMemoryBound);
    encoder.Encode(*delta, newPath, oldPath, job.zones, 1, true, lowK, highK);
    if (encoder.Status() != CDeltaEncoder::kDone)
      throw MissingInput{encoder.Status() == CDeltaEncoder::kNewMissing ? newPath : oldPath, ENOENT};
    const SourceRead& oldSummed = oldReads[plan->kept[k].dir];
    auto refuseIfOldChanged = [&] { RefuseIfChanged(encoder.OldFileRead(), oldSummed, oldPath); };
    RefuseIfChanged(encoder.NewFileRead(), summed, newPath);
    refuseIfOldChanged();
    uint64_t length = encoder.TotalWritten();
    if (!job.fastest && length > size / 10) {
      progress.SetRange(lowK, highK);
      auto second = std::make_unique<CSpillFile>(kPlanMemoryBound);
      encoder.Encode(*second, newPath, oldPath, job.zones, 4, true, lowK, highK);
      const uint64_t l2 = encoder.TotalWritten();
      if (encoder.Status() == CDeltaEncoder::kDone) {
        RefuseIfChanged(encoder.NewFileRead(), summed, newPath);
        refuseIfOldChanged();
      }
      if (encoder.Status() == CDeltaEncoder::kDone && l2 > 0 && l2 < length) {
        delta = std::move(second);
        length = l2;
      }
    }
    plan->deltas.push_back(std::move(delta));
    packed += length;
    bool toWhole = false;
    if (W != 0 && W < packed) {
      toWhole = true;
    } else if (W == 0 && packed > size / 10) {
      plan->wholeData = CompressWhole(job, summed, progress, highK, highK + keptBack);
      W = plan->wholeData->GetLength();
      toWhole = W != 0 && W < packed;
    }
    if (toWhole) {
      whole = true;
      k = static_cast<size_t>(-1);  // restart with the first slot
    }
  }
  plan->whole = whole;
  if (!whole) plan->wholeData.reset();
  plan->packed = packed;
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
  const std::vector<uint8_t>* dialogs = Resource(settings_->wizardBitmap.empty() ? IDR_APPLIER_DIALOGS : IDR_APPLIER_DIALOGS_BMP);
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
      threads, 4 * static_cast<size_t>(threads));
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
  if (item.GetOption<fileopt::IfRemoved>() == fileopt::IfRemoved::kDelete)
    item.SetOption(fileopt::IfRemoved::kKeep);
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
    slot.r.checksum ^= key_;
    records.push_back(slot.r);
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
  WriteFileEntry(w.table, item, plan->newSum, plan->newSize, flags, records,
                 plan->version ? &*plan->version : nullptr, plan->times ? &*plan->times : nullptr);
  ++entries_;
  row(item.added ? IDS_ACTION_ADD : IDS_ACTION_UPDATE, size, plan->packed);
  totalPacked_ += plan->packed;
}

// ---------------------------------------------------------------------------------------------

void CPatchBuilder::WriteFileEntry(ByteWriter& table, const CFileItem& item, uint32_t newChecksum,
                                   uint32_t newSize, uint16_t flags, const std::vector<VersionRecord>& versions,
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
