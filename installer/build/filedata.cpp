#include "installer/build/filedata.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "common/compress.h"
#include "common/compresspool.h"
#include "common/datahash.h"
#include "common/delta.h"
#include "common/fileutil.h"
#include "common/fileversion.h"
#include "common/selfreg.h"
#include "common/sourceinput.h"
#include "common/workstep.h"
#include "installer/build/buildstate.h"
#include "installer/build/jobplan.h"
#include "installer/build/sources.h"
#include "installer/build/spanning.h"
#include "installer/model/fileitem.h"
#include "installer/model/project.h"
#include "installer/model/version.h"
#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/pe_exefile.h"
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
class CBuildDeltaEncoder : public CReadingDeltaEncoder {
 public:
  explicit CBuildDeltaEncoder(CSetupBuilder& builder) : builder_(builder) {}

 protected:
  void PumpMessages() override { builder_.PumpMessages(); }

 private:
  CSetupBuilder& builder_;
};

// A compression result that is not kCompressOk as the exception the build reports.
void ThrowIfFailed(int r, const std::string& source, const CFile& target) {
  ThrowIfCompressFailed(r, source, target.GetFilePath());
}

// Appends a kept compression result to the target.
void CopyWhole(CSpillFile& whole, CFile& target) {
  try {
    whole.CopyTo(target);
  } catch (const CFileException& e) {
    throw CFileException(e.cause(), target.GetFilePath(), e.osError());
  }
}

// Positions a job reported, kept to be shown once the build knows it stores the file.
struct Recorded {
  std::vector<uint64_t> positions;
};
void Record(uint64_t position, void* recorded) { static_cast<Recorded*>(recorded)->positions.push_back(position); }

// Whether a delta was made against the bytes stored for its reference: the reference's checksum
// when the encoder read it whole, else its stamp.
bool ReferenceHolds(const SourceRead& read, const FileCell& reference) {
  if (!read.steady) return false;
  if (read.summed)
    return reference.hasChecksum && read.checksum == reference.checksum && read.hash == reference.hash &&
           read.length == reference.checksumLength;
  return read.stamp == reference.stamp;
}

}  // namespace

void RefuseChangedSource(const std::string& source) {
  throw cCustomException(ReplaceFirstPercentS(ResString(IDS_SOURCE_CHANGED), source));
}

bool HasFileEntry(const CFileItem& item) {
  return !(item.flags & fileflag::kDoNotInstall) || !item.startMenuName.empty() || !item.shortcutName.empty() ||
         item.Timing() != 0;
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
      WorkStep();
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
// One source file in every version: decide, store, share or delta-encode, append the entries.
//
// An entry's checksum and size are those of the very read that gave its data: a worker's or this
// thread's compression, the delta's, or the read that proved it shares an earlier entry's data. A
// file that changed while it was read, or since the build looked it up when a worker read it, is
// read again on this thread; when that read is not steady either, the build stops.

// One source file in one version, a step at a time: the progress, the cell's item, sharing with
// data stored earlier, the data stored whole or as a delta, the entry.
class CSetupBuilder::FileStore {
 public:
  // The file's report row: added once, with its sums over the versions.
  struct Row {
    bool added = false;
    uint64_t uncompressed = 0;
    uint64_t stored = 0;
  };

  FileStore(CSetupBuilder& builder, size_t i, size_t v, Row& row)
      : b_(builder),
        st_(*builder.state_),
        project_(*builder.project_),
        i_(i),
        v_(v),
        name_(st_.sources[i]),
        c_(st_.Cell(i, v)),
        row_(row),
        fast_(project_.compression == kCompressionFast),
        trials_(project_.compression == kCompressionMaximum && st_.nVersions == 1),
        version_(project_.versions[v]) {}

  // 1. Progress: this version's share of the file's range.
  void ShowProgress(int low, int high);
  // 2-4. The cell's item, source and what the version does with the file; false when the version
  // gets no entry.
  bool Begin();
  // 5-10. The data of an entry that has data: shared, stored whole or as a delta, or none (the file
  // kept beside the installer).
  void StoreData();
  // 11. The entry.
  void WriteEntry();
  uint32_t VersionOfDataStored(std::array<uint8_t, 20>& out);

 private:
  // What an entry with data gets: the data of an earlier entry, data of its own (the file
  // compressed whole, or a delta against data stored for another entry), or none (the installer
  // expects the file beside itself).
  enum class Gets { kShared, kWhole, kDelta, kBeside };
  struct Data {
    Gets gets = Gets::kWhole;
    // A delta's reference: the cell whose stored data the delta is made against.
    const FileCell* reference = nullptr;
  };

  // 5. Identical data stored earlier in this version.
  bool ShareInVersion();
  // 6. The same name in an earlier version: identical data shared, different data a delta.
  Data ShareAcrossVersions();
  // 7-8. The data file or a new download package; a file that would be stored whole gets no data
  // when it stays beside the installer.
  Gets ChooseTarget(Gets gets);
  // 9. Nothing shared: the file compressed whole, into `whole` when delta trials follow or a worker
  // made it (else straight to the target); a delta trial may put a delta in its place.
  Data CompressNew(std::unique_ptr<CSpillFile>& whole);
  // 9.3. Delta trials against the files stored before it (one version, maximum compression).
  Data TryDeltas(CSpillFile& whole);
  // 10. Sizes of stored data.
  void CountStored(uint64_t stored);
  // 10. The file compressed whole (kept in `whole`, or already in the target).
  void StoreWhole(std::unique_ptr<CSpillFile> whole);
  // 10. No data: the file beside the installer.
  void KeepBeside();
  // 10. A delta: made ahead or here, stored unless the file compressed whole (`whole`, made here
  // when the delta is made ahead) is smaller.
  void StoreDelta(const FileCell& reference, std::unique_ptr<CSpillFile> whole);
  // The delta made ahead against this reference (or here with the whole compression beside it);
  // the whole compression, when made, goes to `whole`.
  std::unique_ptr<CSpillFile> DeltaAhead(const FileCell& reference, std::unique_ptr<CSpillFile>& whole);
  // The delta encoded into the target on this thread; cut off again when it is not of the entry's
  // bytes or its reference changed. Other bytes than the entry's stop the build unless the file
  // compressed whole is kept to take the delta's place.
  void EncodeDeltaHere(const FileCell& reference, bool wholeKept);
  // The file compressed whole, stored as its own entry's data in place of the delta.
  void StoreWholeInstead(CSpillFile& whole);
  // The cell's data as later files find it for sharing.
  void RememberData();

  bool SameStorage(const FileCell& o) const {
    return o.keepExternal == wantExternal_ && (o.package != 0) == wantPackage_;
  }
  void CopyFrom(const FileCell& o);
  void UseRead(const SourceRead& read);
  // The source opened on this thread (read once: its bytes serve the checksum and every pass).
  void OpenSource();
  // A worker's read is used when it is steady and of the file the build looked up.
  bool TakeJob(CompressProgress progress, void* user);
  bool WorkerReadHolds(const SourceRead& read) const {
    return read.steady && read.summed && read.stamp == looked_->stamp;
  }
  // The checksum before sharing is decided: from the worker's read, or a read here whose bytes the
  // compression then uses.
  bool ReadForSharing();
  // Positions recorded while the build did not yet know it stores the file.
  void Replay();
  // The file compressed whole on this thread, into `kept` or (without) straight to the target; the
  // read must be steady.
  void CompressHere(std::unique_ptr<CSpillFile>* kept);
  // The source's whole compressed form, from the worker that compressed it ahead when its read
  // holds, else made here.
  void CompressWhole(std::unique_ptr<CSpillFile>& kept);
  void ResetTarget() {
    target_->SetLength(c_.offset);
    target_->Seek(static_cast<int64_t>(c_.offset), CFile::begin);
  }

  CSetupBuilder& b_;
  BuildState& st_;
  CDataArray& project_;
  const size_t i_, v_;
  const std::string& name_;
  FileCell& c_;
  Row& row_;
  const bool fast_;
  const bool trials_;
  CData& version_;
  CFileItem* item_ = nullptr;
  const SourceStat* looked_ = nullptr;
  uint32_t itemFlags_ = 0;
  // Storage this entry would get: a download package, beside the installer, or the data.
  bool wantPackage_ = false;
  bool wantExternal_ = false;
  // The worker's job for this cell, when it compressed this very file.
  std::optional<size_t> job_;
  // What the job gave, taken once; positions kept until the build knows it stores the file.
  std::optional<CCompressPool::Outcome> taken_;
  Recorded recorded_;
  CSourceInput src_;
  bool srcOpen_ = false;
  CFile* target_ = nullptr;
  CStagedFile* package_ = nullptr;
};

void CSetupBuilder::FileStore::ShowProgress(int low, int high) {
  const auto n = static_cast<int64_t>(st_.nVersions);
  const int position = low + static_cast<int>(static_cast<int64_t>(high - low) * static_cast<int64_t>(v_) / n);
  const int next = low + static_cast<int>(static_cast<int64_t>(high - low) * static_cast<int64_t>(v_ + 1) / n);
  b_.SetProgressRange(position, next);
  if (position != b_.progress_.lastPosition) {
    b_.progress_.lastPosition = position;
    Host().SetProgress(position, FormatProgress(position));
  }
  b_.PumpMessages();
}

bool CSetupBuilder::FileStore::Begin() {
  // 2. Initial cell; the item of this version.
  c_ = FileCell{};
  c_.refVersion = static_cast<uint32_t>(v_);
  c_.refEntry = st_.tables[v_].count();
  int group = 0;
  item_ = version_.FindItem(name_, &group);
  if (!item_) return false;
  c_.hasItem = true;

  // 3. Source path (the version's own spelling of the name) and size.
  c_.source = SourcePath(version_.GetSourceDir(static_cast<size_t>(group)), item_->name);
  looked_ = &b_.StatOf(v_, group, item_);
  c_.sourceSize = looked_->regular ? looked_->size : 0;

  // 4. What the version does with the file.
  itemFlags_ = item_->flags;
  if (itemFlags_ & fileflag::kDoNotInstall) {
    if (!HasFileEntry(*item_)) return false;
    c_.state = FileCell::kNoData;
  } else if (itemFlags_ & fileflag::kFolderOnly) {
    c_.state = FileCell::kNoData;
  }
  if (!row_.added) {
    if (b_.report_) b_.report_->AddLine(name_);
    row_.added = true;
  }
  return true;
}

void CSetupBuilder::FileStore::CopyFrom(const FileCell& o) {
  c_.state = o.state;
  c_.offset = o.offset;
  c_.stored = o.stored;
  c_.refVersion = o.refVersion;
  c_.refEntry = o.refEntry;
  c_.package = o.package;
  c_.keepExternal = o.keepExternal;
  c_.reference.clear();
}

void CSetupBuilder::FileStore::UseRead(const SourceRead& read) {
  // The entry's bytes, sums and times come from one read: one that saw the file change, or saw
  // other bytes than the read that decided the sharing, stops the build.
  if (!read.steady ||
      (c_.hasChecksum && !(read.checksum == c_.checksum && read.hash == c_.hash && read.length == c_.checksumLength)))
    RefuseChangedSource(c_.source);
  c_.hasChecksum = true;
  c_.checksum = read.checksum;
  c_.hash = read.hash;
  c_.checksumLength = read.length;
  c_.stamp = read.stamp;
  c_.sourceSize = read.length;
  c_.hasTimes = read.hasTimes;
  c_.times = read.times;
  c_.readOnly = read.readOnly;
}

void CSetupBuilder::FileStore::OpenSource() {
  if (srcOpen_) {
    src_.Seek(0, CFile::begin);
    return;
  }
  int err = 0;
  if (!src_.OpenSource(c_.source, &err)) throw CFileException(CFileException::CauseFromErrno(err), c_.source, err);
  srcOpen_ = true;
}

bool CSetupBuilder::FileStore::TakeJob(CompressProgress progress, void* user) {
  if (!job_ || taken_) return taken_.has_value();
  CCompressPool::Outcome o;
  if (!st_.pool->Take(*job_, progress, user, o)) return false;
  taken_ = std::move(o);
  return true;
}

bool CSetupBuilder::FileStore::ReadForSharing() {
  if (c_.hasChecksum) return true;
  if (TakeJob(&Record, &recorded_) && taken_->rc == kCompressOk && WorkerReadHolds(taken_->read)) {
    UseRead(taken_->read);
    return true;
  }
  try {
    OpenSource();
    std::vector<uint8_t> buffer(32768);
    while (src_.Read(buffer.data(), buffer.size()) != 0) {
      StopIfTerminationRequested();
      WorkStep();
    }
    UseRead(src_.Finish());
    return true;
  } catch (const CFileException&) {
    return false;
  }
}

void CSetupBuilder::FileStore::Replay() {
  for (const uint64_t p : recorded_.positions) ProgressCallback(p, &b_);
  recorded_.positions.clear();
}

void CSetupBuilder::FileStore::CompressHere(std::unique_ptr<CSpillFile>* kept) {
  OpenSource();
  uint64_t read = 0;
  const int r = kept ? CompressBestKept(*kept, src_, kWholeInput, &CSetupBuilder::ProgressCallback, &b_, fast_,
                                        kSpillMemoryBound, &read)
                     : CompressBest(*target_, src_, kWholeInput, &CSetupBuilder::ProgressCallback, &b_, fast_, &read);
  ThrowIfFailed(r, c_.source, *target_);
  const SourceRead whole = src_.Finish();
  if (read != whole.length) RefuseChangedSource(c_.source);
  UseRead(whole);
}

void CSetupBuilder::FileStore::CompressWhole(std::unique_ptr<CSpillFile>& kept) {
  // A job with a rival may have stopped at the rival's size: only a delta takes it.
  if (!(job_ && !st_.pool->job(*job_).rival) || !TakeJob(&CSetupBuilder::ProgressCallback, &b_) ||
      !WorkerReadHolds(taken_->read) ||
      (c_.hasChecksum && !(c_.checksum == taken_->read.checksum && c_.hash == taken_->read.hash &&
                           c_.checksumLength == taken_->read.length))) {
    CompressHere(&kept);
    return;
  }
  Replay();
  ThrowIfFailed(taken_->rc, c_.source, *target_);
  kept = std::move(taken_->stream);
  UseRead(taken_->read);
}

void CSetupBuilder::FileStore::StoreData() {
  if (c_.state == FileCell::kNoData) return;
  if (c_.sourceSize > 0xFFFFFFFEu) RefuseTooLarge(c_.source);
  wantPackage_ = st_.downloadMode && (itemFlags_ & fileflag::kDownload);
  wantExternal_ = (itemFlags_ & fileflag::kKeepExternal) && !wantPackage_;
  if (st_.pool) {
    const size_t job = st_.cellJob[i_ * st_.nVersions + v_];
    if (job != SIZE_MAX && st_.pool->job(job).path == c_.source) job_ = job;
  }

  Data data = ShareInVersion() ? Data{Gets::kShared} : ShareAcrossVersions();
  data.gets = ChooseTarget(data.gets);
  // The file compressed whole, kept while a delta may take its place.
  std::unique_ptr<CSpillFile> whole;
  if (data.gets == Gets::kWhole) data = CompressNew(whole);
  switch (data.gets) {
    case Gets::kShared: break;
    case Gets::kWhole: StoreWhole(std::move(whole)); break;
    case Gets::kDelta: StoreDelta(*data.reference, std::move(whole)); break;
    case Gets::kBeside: KeepBeside(); break;
  }
  if (target_ == &st_.data && target_->GetPosition() >= kNoDataOffset) RefuseTooLarge(st_.outputPath);
  if (c_.stored > 0xFFFFFFFFu) RefuseTooLarge(c_.source);
  if (package_) package_->Close();
  RememberData();
  // What this cell read goes before its entry is written.
  taken_.reset();
  if (srcOpen_) src_.Abort();
}

bool CSetupBuilder::FileStore::ShareInVersion() {
  if (st_.spanning || fast_ || !st_.storedSizes[v_].count(c_.sourceSize) || !ReadForSharing()) return false;
  const auto it = st_.byData[v_].find(DataKey{c_.checksumLength, c_.hash});
  if (it == st_.byData[v_].end()) return false;
  for (const size_t j : it->second) {
    const FileCell& o = st_.Cell(j, v_);
    if (!SameStorage(o)) continue;
    if (FilesDiffer(o.source, c_.source) == 0) {
      CopyFrom(o);
      return true;
    }
  }
  return false;
}

CSetupBuilder::FileStore::Data CSetupBuilder::FileStore::ShareAcrossVersions() {
  Data data;
  for (size_t u = 0; u < v_; ++u) {
    CFileItem* other = project_.versions[u].FindItem(name_);
    if (!other || (other->flags & (fileflag::kDoNotInstall | fileflag::kFolderOnly))) continue;
    const FileCell& o = st_.Cell(i_, u);
    const bool same = o.hasChecksum && o.sourceSize == c_.sourceSize && ReadForSharing() && o.checksum == c_.checksum &&
                      o.hash == c_.hash && o.checksumLength == c_.checksumLength &&
                      FilesDiffer(o.source, c_.source) == 0;
    if (same) {
      if ((o.state == FileCell::kStored || o.state == FileCell::kDelta) && SameStorage(o)) {
        CopyFrom(o);
        return {Gets::kShared};
      }
    } else if (o.state == FileCell::kStored && !o.keepExternal) {
      // A delta against the cell whose stored data it is made from; a later version's takes its
      // place.
      c_.state = FileCell::kDelta;
      c_.offset = FileCell::kNone;
      c_.package = 0;
      c_.reference = o.source;
      c_.refVersion = o.refVersion;
      c_.refEntry = o.refEntry;
      data = {Gets::kDelta, &o};
    }
  }
  return data;
}

CSetupBuilder::FileStore::Gets CSetupBuilder::FileStore::ChooseTarget(Gets gets) {
  target_ = &st_.data;
  // A delta, its own or the one it shares, is not kept beside the installer; nor is data in a
  // download package, new or shared.
  bool beside = wantExternal_ && c_.state != FileCell::kDelta;
  if (gets != Gets::kShared && wantPackage_) {
    c_.package = static_cast<uint32_t>(st_.nextPackage);
    st_.packages.push_back(std::make_unique<CStagedFile>());
    package_ = st_.packages.back().get();
    package_->Create(NextDownloadPackageName(project_, st_.nextPackage));
    target_ = &package_->file();
    beside = false;
  }
  c_.keepExternal = beside;
  return gets == Gets::kWhole && beside ? Gets::kBeside : gets;
}

CSetupBuilder::FileStore::Data CSetupBuilder::FileStore::CompressNew(std::unique_ptr<CSpillFile>& whole) {
  c_.state = FileCell::kStored;
  c_.offset = target_->GetPosition();
  b_.progress_.currentFileSize = c_.sourceSize;
  // With delta trials the compressed form is kept until they are done; otherwise it goes straight
  // to the target unless a worker already made it.
  if (trials_ || job_) CompressWhole(whole);
  else CompressHere(nullptr);
  if (c_.checksumLength > 0xFFFFFFFEu) RefuseTooLarge(c_.source);
  b_.progress_.currentFileSize = c_.checksumLength;
  b_.results_.totalUncompressed += c_.checksumLength;
  row_.uncompressed += c_.checksumLength;
  return trials_ ? TryDeltas(*whole) : Data{Gets::kWhole};
}

CSetupBuilder::FileStore::Data CSetupBuilder::FileStore::TryDeltas(CSpillFile& whole) {
  const uint64_t stored = whole.GetLength();
  const std::string ext = winpath::Extension(name_);
  if (stored < 1000 || EqualsNoCase(ext, ".jpg")) return {Gets::kWhole};
  uint64_t best = stored;
  size_t candidate = SIZE_MAX;
  for (const size_t j : st_.deltaTrials.Pick(i_, name_, c_.source, c_.sourceSize)) {
    const FileCell& o = st_.Cell(j, v_);
    CFile scratch;
    OpenScratchFile(scratch, st_.scratchPath);
    CBuildDeltaEncoder encoder(b_);
    encoder.SetScratchPaths(st_.deltaPaths[0], st_.deltaPaths[1], st_.deltaPaths[2]);
    SourceRead sourceRead, referenceRead;
    encoder.EncodeRead(scratch, c_.source, o.source, 1, false, 0, 10000, sourceRead, referenceRead);
    if (!sourceRead.steady) RefuseChangedSource(c_.source);
    const uint64_t d = encoder.TotalWritten();
    scratch.Close();
    // A trial against other bytes than the reference's stored data says nothing of the delta.
    if (d < best && best - d > 500 && ReferenceHolds(referenceRead, o)) {
      best = d;
      candidate = j;
    }
  }
  if (candidate == SIZE_MAX) return {Gets::kWhole};
  // The delta takes the place of the compressed copy (kept in case it comes out larger).
  const FileCell& o = st_.Cell(candidate, v_);
  b_.results_.totalUncompressed -= b_.progress_.currentFileSize;
  row_.uncompressed -= b_.progress_.currentFileSize;
  c_.reference = o.source;
  c_.refVersion = o.refVersion;
  c_.refEntry = o.refEntry;
  c_.state = FileCell::kDelta;
  c_.offset = FileCell::kNone;
  return {Gets::kDelta, &o};
}

void CSetupBuilder::FileStore::CountStored(uint64_t stored) {
  c_.stored = stored;
  b_.results_.totalStored += stored;
  row_.stored += stored;
  ++b_.results_.storedCount;
}

void CSetupBuilder::FileStore::StoreWhole(std::unique_ptr<CSpillFile> whole) {
  if (whole) CopyWhole(*whole, *target_);
  if (trials_) st_.deltaTrials.AddStored(i_, name_, c_.source, c_.sourceSize);
  CountStored(target_->GetPosition() - c_.offset);
}

void CSetupBuilder::FileStore::KeepBeside() {
  c_.state = FileCell::kStored;
  b_.progress_.currentFileSize = 0;
  if (!c_.hasChecksum && !ReadForSharing()) c_.checksum = 0, c_.checksumLength = 0;
  CountStored(0);
}

void CSetupBuilder::FileStore::StoreDelta(const FileCell& reference, std::unique_ptr<CSpillFile> whole) {
  c_.offset = target_->GetPosition();
  // The delta, then the file compressed whole until that reaches the delta's size (stopped: the
  // delta is stored); on a worker ahead of the build when it guessed this reference.
  std::unique_ptr<CSpillFile> delta;
  if (!whole) delta = DeltaAhead(reference, whole);
  b_.progress_.currentFileSize = c_.checksumLength;
  b_.results_.totalUncompressed += c_.checksumLength;
  row_.uncompressed += c_.checksumLength;
  if (delta) {
    CopyWhole(*delta, *target_);
    delta.reset();
  } else {
    // The delta of a trial, or one that could not be made ahead.
    EncodeDeltaHere(reference, whole != nullptr);
  }
  const uint64_t stored = target_->GetPosition() - c_.offset;
  c_.stored = stored;
  // The delta is larger than the file compressed whole (or was not kept): the file is stored
  // whole, as its own entry's data.
  if (whole && (stored == 0 || stored > whole->GetLength())) StoreWholeInstead(*whole);
  whole.reset();
  CountStored(c_.stored);
}

std::unique_ptr<CSpillFile> CSetupBuilder::FileStore::DeltaAhead(const FileCell& reference,
                                                                 std::unique_ptr<CSpillFile>& whole) {
  b_.progress_.currentFileSize = c_.sourceSize;
  CCompressPool::Outcome o;
  bool have = false;
  if (job_ && st_.plan.jobs[*job_].reference == c_.reference && TakeJob(&CSetupBuilder::ProgressCallback, &b_)) {
    Replay();
    o = std::move(*taken_);
    taken_.reset();
    have = o.rc == kCompressStopped ? o.rival.source.stamp == looked_->stamp : WorkerReadHolds(o.read);
  }
  if (!have) {
    CCompressPool::Job here{c_.source, fast_, nullptr, c_.sourceSize};
    here.rival = DeltaRival(nullptr, c_.source, c_.reference, c_.sourceSize / 2);
    CCompressPool::RunHere(here, &CSetupBuilder::ProgressCallback, &b_, o);
  }
  if (o.rc != kCompressStopped) {
    ThrowIfFailed(o.rc, c_.source, *target_);
    if (!o.read.steady) RefuseChangedSource(c_.source);
    whole = std::move(o.stream);
  }
  std::unique_ptr<CSpillFile> delta = std::move(o.rival.stream);
  const SourceRead& deltaRead = o.rival.source;
  if (delta && !deltaRead.steady) RefuseChangedSource(c_.source);
  // The delta holds when it read the bytes the whole compression read, and its reference is the
  // data stored for the reference entry.
  const bool deltaHolds = delta && deltaRead.summed &&
                          (!whole || (deltaRead.checksum == o.read.checksum && deltaRead.hash == o.read.hash &&
                                      deltaRead.length == o.read.length)) &&
                          ReferenceHolds(o.rival.reference, reference);
  if (!deltaHolds) delta.reset();
  if (whole) UseRead(o.read);
  else if (delta) UseRead(deltaRead);
  else CompressHere(&whole);  // neither can be stored: the file compressed whole here
  return delta;
}

void CSetupBuilder::FileStore::EncodeDeltaHere(const FileCell& reference, bool wholeKept) {
  CBuildDeltaEncoder encoder(b_);
  encoder.SetScratchPaths(st_.deltaPaths[0], st_.deltaPaths[1], st_.deltaPaths[2]);
  SourceRead sourceRead, referenceRead;
  encoder.EncodeRead(*target_, c_.source, c_.reference, 3, true, b_.progress_.low, b_.progress_.high, sourceRead,
                     referenceRead);
  const bool sameSource = sourceRead.summed && sourceRead.checksum == c_.checksum && sourceRead.hash == c_.hash &&
                          sourceRead.length == c_.checksumLength;
  if (!sourceRead.steady || (!sameSource && !wholeKept)) RefuseChangedSource(c_.source);
  // A delta of other bytes than the entry's, or against a reference that changed since it was
  // stored, is not kept: the file is stored whole.
  if (!sameSource || !ReferenceHolds(referenceRead, reference)) ResetTarget();
}

void CSetupBuilder::FileStore::StoreWholeInstead(CSpillFile& whole) {
  ResetTarget();
  CopyWhole(whole, *target_);
  c_.stored = target_->GetPosition() - c_.offset;
  c_.state = FileCell::kStored;
  c_.reference.clear();
  c_.refVersion = static_cast<uint32_t>(v_);
  c_.refEntry = st_.tables[v_].count();
  if (trials_) st_.deltaTrials.AddStored(i_, name_, c_.source, c_.sourceSize);
}

void CSetupBuilder::FileStore::RememberData() {
  if (!c_.hasChecksum || c_.state == FileCell::kNoData) return;
  st_.byData[v_][DataKey{c_.checksumLength, c_.hash}].push_back(i_);
  st_.storedSizes[v_].insert(c_.checksumLength);
}

// The version record of the bytes the entry stores: the file is read again for it, keeping only what
// the record needs, and other bytes than the data's read found (a rewrite since) stop the build.
uint32_t CSetupBuilder::FileStore::VersionOfDataStored(std::array<uint8_t, 20>& out) {
  out.fill(0);
  if (c_.hasChecksum && c_.checksumLength == 0) return 0;
  const auto holds = [&](uint64_t length, uint64_t hash) {
    if (c_.hasChecksum && (length != c_.checksumLength || hash != c_.hash)) RefuseChangedSource(c_.source);
  };
  CVersionRecorder record;
  CDataHash hash;
  uint64_t length = 0;
  CFile file;
  if (file.Open(c_.source, CFile::modeRead | CFile::shareDenyNone)) {
    try {
      std::vector<uint8_t> buffer(size_t{1} << 20);
      while (const size_t k = file.Read(buffer.data(), buffer.size())) {
        StopIfTerminationRequested();
        record.Add(buffer.data(), k);
        hash.Update(buffer.data(), k);
        length += k;
      }
    } catch (const CFileException&) {
      length = ~uint64_t{0};
    }
  }
  holds(length, hash.Digest());
  if (length == ~uint64_t{0}) return 0;
  if (const std::optional<uint32_t> found = record.Finish(length, out)) return *found;
  // Resources that reach beyond what was kept: the record of the whole file.
  CMappedFile whole;
  const std::span<const uint8_t> bytes =
      whole.Open(c_.source) ? std::span<const uint8_t>(whole.view(), whole.size()) : std::span<const uint8_t>();
  holds(bytes.size(), DataHash(bytes.data(), bytes.size()));
  return GetImageVersionData(bytes, out);
}

void CSetupBuilder::FileStore::WriteEntry() {
  FileEntry e = EntryFromItem(*item_);
  if (c_.state == FileCell::kStored || c_.state == FileCell::kDelta) {
    uint32_t flags = itemFlags_ & ~entryflag::kHasTimes;
    uint32_t flags2 = item_->flags2;
    if (c_.checksumLength > 0xFFFFFFFEu) RefuseTooLarge(c_.source);
    e.checksum = c_.checksum;
    e.sourceSize = static_cast<uint32_t>(c_.checksumLength);
    // The times and attributes the read of the data found; a file not read here is asked.
    bool readOnly = c_.hasTimes ? c_.readOnly : false;
    if (c_.hasTimes) {
      e.fileTimes = c_.times;
      flags |= entryflag::kHasTimes;
    } else {
      if (GetFileTimes(c_.source, e.fileTimes)) flags |= entryflag::kHasTimes;
      struct stat sb;
      readOnly = ::stat(c_.source.c_str(), &sb) == 0 && !(sb.st_mode & S_IWUSR);
    }
    flags = c_.keepExternal ? (flags | fileflag::kKeepExternal) : (flags & ~fileflag::kKeepExternal);
    if (flags & fileflag::kSkipIfNewer) flags = (flags & ~entryflag::kVersionMask) | VersionOfDataStored(e.versionData);
    const bool hidden = hostpath::FileName(c_.source).rfind('.', 0) == 0;
    flags2 = hidden ? (flags2 | entryflag::kHidden2) : (flags2 & ~entryflag::kHidden2);
    flags2 = readOnly ? (flags2 | entryflag::kReadOnly2) : (flags2 & ~entryflag::kReadOnly2);
    if (flags & fileflag::kSelfRegister) {
      if (!IsSelfRegisterable(c_.source)) {
        flags &= ~fileflag::kSelfRegister;
      } else if (c_.source.size() > 4) {
        if (EndsWithNoCase(c_.source, ".reg")) flags2 |= entryflag::kRegScript2;
        if (EndsWithNoCase(c_.source, ".tlb")) flags2 |= entryflag::kTypeLib2;
      }
    }
    uint64_t offset = c_.offset;
    if (!st_.downloadMode) {
      flags &= ~fileflag::kDownload;
    } else if (flags & fileflag::kDownload) {
      offset = c_.package;
    }
    e.flags = flags;
    e.flags2 = flags2;
    e.dataKind = c_.state == FileCell::kDelta ? datakind::kDelta : datakind::kPlain;
    e.dataOffset = offset == FileCell::kNone ? kNoDataOffset : static_cast<uint32_t>(offset);
    e.storedSize = static_cast<uint32_t>(c_.stored);
  } else {
    e.flags = itemFlags_ & entryflag::kNoDataMask;
    e.flags2 = item_->flags2;
    e.dataOffset = 0;
    c_.refVersion = 0;
    c_.refEntry = 0;
  }
  if (c_.refEntry > 0xFFFF) throw cCustomException(ResString(IDS_TOO_MANY_ENTRIES));
  e.refVersion = static_cast<uint16_t>(c_.refVersion);
  e.refEntry = static_cast<uint16_t>(c_.refEntry);
  WriteFileEntry(st_.tables[v_], e, version_.productTitle);
  b_.SetWritten();
}

void CSetupBuilder::StoreSourceFile(size_t i, int low, int high) {
  FileStore::Row row;
  for (size_t v = 0; v < state_->nVersions; ++v) {
    FileStore store(*this, i, v, row);
    store.ShowProgress(low, high);
    if (!store.Begin()) continue;
    store.StoreData();
    store.WriteEntry();
  }
  if (row.added && report_) report_->SetLineSizes(IDS_ACTION_ADD, row.uncompressed, row.stored);
}

}  // namespace kyp
