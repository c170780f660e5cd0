#include "installer/build/filedata.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "common/compress.h"
#include "common/compresspool.h"
#include "common/delta.h"
#include "common/fileutil.h"
#include "common/selfreg.h"
#include "installer/build/buildstate.h"
#include "installer/build/jobplan.h"
#include "installer/build/sources.h"
#include "installer/build/spanning.h"
#include "installer/model/fileitem.h"
#include "installer/model/project.h"
#include "installer/model/version.h"
#include "platform/exceptions.h"
#include "platform/host.h"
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

[[noreturn]] void RefuseChanged(const std::string& source) {
  throw cCustomException(ReplaceFirstPercentS(ResString(IDS_SOURCE_CHANGED), source));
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
  if (read.summed) return reference.hasChecksum && read.checksum == reference.checksum && read.length == reference.checksumLength;
  return read.stamp == reference.stamp;
}

}  // namespace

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

void CSetupBuilder::StoreSourceFile(size_t i, int low, int high) {
  BuildState& st = *state_;
  CDataArray& project = *project_;
  const std::string& name = st.sources[i];
  const size_t n = st.nVersions;
  const bool fast = project.compression == kCompressionFast;
  const bool trials = project.compression == kCompressionMaximum && n == 1;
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
    if (position != progress_.lastPosition) {
      progress_.lastPosition = position;
      Host().SetProgress(position, FormatProgress(position));
    }
    PumpMessages();

    // 2. Initial cell; the item of this version.
    FileCell& c = st.Cell(i, v);
    c = FileCell{};
    c.refVersion = static_cast<uint32_t>(v);
    c.refEntry = st.tables[v].count();
    CData& version = project.versions[v];
    int group = 0;
    CFileItem* item = version.FindItem(name, &group);
    if (!item) continue;
    c.hasItem = true;

    // 3. Source path (the version's own spelling of the name) and size.
    c.source = SourcePath(version.GetSourceDir(static_cast<size_t>(group)), item->name);
    const SourceStat& looked = StatOf(v, group, item);
    c.sourceSize = looked.regular ? looked.size : 0;

    // 4. What the version does with the file.
    bool keepExternal = false;
    const uint32_t itemFlags = item->flags;
    if (itemFlags & fileflag::kDoNotInstall) {
      if (!HasFileEntry(*item)) continue;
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
      const bool wantPackage = st.downloadMode && (itemFlags & fileflag::kDownload);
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
      auto useRead = [&](const SourceRead& read) {
        c.hasChecksum = true;
        c.checksum = read.checksum;
        c.checksumLength = read.length;
        c.stamp = read.stamp;
        c.sourceSize = read.length;
        c.hasTimes = read.hasTimes;
        c.times = read.times;
        c.readOnly = read.readOnly;
      };

      // The worker's job for this cell, when it compressed this very file.
      const size_t job = st.pool ? st.cellJob[i * n + v] : SIZE_MAX;
      const bool jobFits = job != SIZE_MAX && st.pool->job(job).path == c.source;
      // What the job gave, taken once; positions kept until the build knows it stores the file.
      std::optional<CCompressPool::Outcome> taken;
      Recorded recorded;
      // The source opened on this thread (read once: its bytes serve the checksum and every pass).
      CSourceInput src;
      bool srcOpen = false;
      auto openSource = [&] {
        if (srcOpen) {
          src.Seek(0, CFile::begin);
          return;
        }
        int err = 0;
        if (!src.OpenSource(c.source, &err)) throw CFileException(CFileException::CauseFromErrno(err), c.source, err);
        srcOpen = true;
      };
      // A worker's read is used when it is steady and of the file the build looked up.
      auto takeJob = [&](CompressProgress progress, void* user) -> bool {
        if (!jobFits || taken) return taken.has_value();
        CCompressPool::Outcome o;
        if (!st.pool->Take(job, progress, user, o)) return false;
        taken = std::move(o);
        return true;
      };
      auto workerReadHolds = [&](const SourceRead& read) {
        return read.steady && read.summed && read.stamp == looked.stamp;
      };
      // The checksum before sharing is decided: from the worker's read, or a read here whose
      // bytes the compression then uses.
      auto readForSharing = [&]() -> bool {
        if (c.hasChecksum) return true;
        if (wantExternal) {
          uint64_t length = 0;
          if (!ComputeFileChecksum(c.source, c.checksum, length)) return false;
          c.hasChecksum = true;
          c.checksumLength = c.sourceSize = length;
          c.hasTimes = false;
          return true;
        }
        if (takeJob(&Record, &recorded) && taken->rc == kCompressOk && workerReadHolds(taken->read)) {
          useRead(taken->read);
          return true;
        }
        try {
          openSource();
          std::vector<uint8_t> buffer(32768);
          while (src.Read(buffer.data(), buffer.size()) != 0) StopIfTerminationRequested();
          const SourceRead read = src.Finish();
          if (!read.steady) RefuseChanged(c.source);
          useRead(read);
          return true;
        } catch (const CFileException&) {
          return false;
        }
      };

      // 5. Identical data stored earlier in this version.
      bool shared = false;
      if (!st.spanning && !fast && st.storedSizes[v].count(c.sourceSize) && readForSharing()) {
        auto it = st.byData[v].find(DataKey{c.checksumLength, c.checksum});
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

      // 6. The same name in an earlier version: identical data shared, different data a delta
      // against the cell whose stored data the delta is made from.
      const FileCell* refCell = nullptr;
      if (!shared) {
        for (size_t u = 0; u < v; ++u) {
          CFileItem* other = project.versions[u].FindItem(name);
          if (!other || (other->flags & (fileflag::kDoNotInstall | fileflag::kFolderOnly))) continue;
          const FileCell& o = st.Cell(i, u);
          const bool same = o.hasChecksum && o.sourceSize == c.sourceSize && readForSharing() &&
                            o.checksum == c.checksum && o.checksumLength == c.checksumLength &&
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
            refCell = &o;
          }
        }
      }

      // 7.
      if (c.state == FileCell::kDelta) keepExternal = false;

      // 8. Target: the data file or a new download package.
      CFile* target = &st.data;
      CStagedFile* package = nullptr;
      if (st.downloadMode && (itemFlags & fileflag::kDownload) &&
          (c.state == FileCell::kNoEntry || (c.state == FileCell::kDelta && c.offset == FileCell::kNone))) {
        c.package = static_cast<uint32_t>(st.nextPackage);
        st.packages.push_back(std::make_unique<CStagedFile>());
        package = st.packages.back().get();
        package->Create(NextDownloadPackageName(project, st.nextPackage));
        target = &package->file();
        keepExternal = false;
      }
      c.keepExternal = keepExternal;

      // Positions recorded while the build did not yet know it stores the file.
      auto replay = [&] {
        for (const uint64_t p : recorded.positions) ProgressCallback(p, this);
        recorded.positions.clear();
      };
      // The file compressed whole on this thread, into `kept` or (without) straight to the
      // target; the read must be steady.
      auto compressHere = [&](std::unique_ptr<CSpillFile>* kept) {
        openSource();
        uint64_t read = 0;
        const int r = kept ? CompressBestKept(*kept, src, kWholeInput, &CSetupBuilder::ProgressCallback, this, fast,
                                              kSpillMemoryBound, &read)
                           : CompressBest(*target, src, kWholeInput, &CSetupBuilder::ProgressCallback, this, fast, &read);
        ThrowIfFailed(r, c.source, *target);
        const SourceRead whole = src.Finish();
        if (!whole.steady || read != whole.length) RefuseChanged(c.source);
        useRead(whole);
      };
      // The source's whole compressed form, from the worker that compressed it ahead when its read
      // holds, else made here.
      auto compressWhole = [&](std::unique_ptr<CSpillFile>& kept) {
        // A job with a rival may have stopped at the rival's size: only a delta takes it.
        if (!(jobFits && !st.pool->job(job).rival) || !takeJob(&CSetupBuilder::ProgressCallback, this) ||
            !workerReadHolds(taken->read) || (c.hasChecksum && !(c.checksum == taken->read.checksum &&
                                                                 c.checksumLength == taken->read.length))) {
          compressHere(&kept);
          return;
        }
        replay();
        ThrowIfFailed(taken->rc, c.source, *target);
        kept = std::move(taken->stream);
        useRead(taken->read);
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
          progress_.currentFileSize = 0;
          if (!c.hasChecksum && !readForSharing()) c.checksum = 0, c.checksumLength = 0;
        } else {
          c.offset = target->GetPosition();
          progress_.currentFileSize = c.sourceSize;
          // With delta trials the compressed form is kept until they are done; otherwise it goes
          // straight to the target unless a worker already made it.
          if (trials || jobFits) compressWhole(whole);
          else compressHere(nullptr);
          if (c.checksumLength > 0xFFFFFFFEu) RefuseTooLarge(c.source);
          progress_.currentFileSize = c.checksumLength;
          results_.totalUncompressed += c.checksumLength;
          sumUncompressed += c.checksumLength;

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
                refCell = &o;
                results_.totalUncompressed -= progress_.currentFileSize;
                sumUncompressed -= progress_.currentFileSize;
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
        if (!keepExternal && trials) st.deltaTrials.AddStored(i, name, c.source, c.sourceSize);
        c.stored = keepExternal ? 0 : target->GetPosition() - c.offset;
        results_.totalStored += c.stored;
        sumStored += c.stored;
        ++results_.storedCount;
      } else if (c.state == FileCell::kDelta && c.offset == FileCell::kNone) {
        c.offset = target->GetPosition();
        // The delta, then the file compressed whole until that reaches the delta's size (stopped:
        // the delta is stored); on a worker ahead of the build when it guessed this reference.
        std::unique_ptr<CSpillFile> delta;
        if (!whole) {
          progress_.currentFileSize = c.sourceSize;
          CCompressPool::Outcome o;
          bool have = false;
          if (jobFits && st.plan.jobs[job].reference == c.reference && takeJob(&CSetupBuilder::ProgressCallback, this)) {
            replay();
            o = std::move(*taken);
            taken.reset();
            have = o.rc == kCompressStopped ? o.rival.source.stamp == looked.stamp : workerReadHolds(o.read);
          }
          if (!have) {
            CCompressPool::Job here{c.source, fast, nullptr, c.sourceSize};
            here.rival = DeltaRival(nullptr, c.source, c.reference, c.sourceSize / 2);
            CCompressPool::RunHere(here, &CSetupBuilder::ProgressCallback, this, o);
          }
          if (o.rc != kCompressStopped) {
            ThrowIfFailed(o.rc, c.source, *target);
            if (!o.read.steady) RefuseChanged(c.source);
            whole = std::move(o.stream);
          }
          delta = std::move(o.rival.stream);
          const SourceRead& deltaRead = o.rival.source;
          // The delta holds when it read the bytes the whole compression read, and its reference
          // is the data stored for the reference entry.
          const bool deltaHolds =
              delta && deltaRead.steady && deltaRead.summed &&
              (!whole || (deltaRead.checksum == o.read.checksum && deltaRead.length == o.read.length)) && refCell &&
              ReferenceHolds(o.rival.reference, *refCell);
          if (!deltaHolds) delta.reset();
          if (whole) useRead(o.read);
          else if (delta) useRead(deltaRead);
          else compressHere(&whole);  // neither can be stored: the file compressed whole here
        }
        progress_.currentFileSize = c.checksumLength;
        results_.totalUncompressed += c.checksumLength;
        sumUncompressed += c.checksumLength;
        if (delta) {
          CopyWhole(*delta, *target);
          delta.reset();
        } else if (refCell) {
          // The delta of a trial, or one that could not be made above.
          CBuildDeltaEncoder encoder(*this);
          encoder.SetScratchPaths(st.deltaPaths[0], st.deltaPaths[1], st.deltaPaths[2]);
          SourceRead sourceRead, referenceRead;
          encoder.EncodeRead(*target, c.source, c.reference, 3, true, progress_.low, progress_.high, sourceRead,
                             referenceRead);
          const bool sameSource = sourceRead.steady && sourceRead.summed && sourceRead.checksum == c.checksum &&
                                  sourceRead.length == c.checksumLength;
          if (!sameSource && !whole) RefuseChanged(c.source);
          // A delta of other bytes than the entry's, or against a reference that changed since it
          // was stored, is not kept: the file is stored whole.
          if (!sameSource || !ReferenceHolds(referenceRead, *refCell)) {
            target->SetLength(c.offset);
            target->Seek(static_cast<int64_t>(c.offset), CFile::begin);
          }
        }
        c.stored = target->GetPosition() - c.offset;
        if (whole && (c.stored == 0 || c.stored > whole->GetLength())) {
          // The delta is larger than the file compressed whole (or was not kept): the file is
          // stored whole, as its own entry's data.
          target->SetLength(c.offset);
          target->Seek(static_cast<int64_t>(c.offset), CFile::begin);
          CopyWhole(*whole, *target);
          c.stored = target->GetPosition() - c.offset;
          c.state = FileCell::kStored;
          c.reference.clear();
          c.refVersion = static_cast<uint32_t>(v);
          c.refEntry = st.tables[v].count();
          if (trials) st.deltaTrials.AddStored(i, name, c.source, c.sourceSize);
        }
        whole.reset();
        results_.totalStored += c.stored;
        sumStored += c.stored;
        ++results_.storedCount;
      }
      if (target == &st.data && target->GetPosition() >= kNoDataOffset) RefuseTooLarge(st.outputPath);
      if (c.stored > 0xFFFFFFFFu) RefuseTooLarge(c.source);
      if (package) package->Close();
      if (c.hasChecksum && c.state != FileCell::kNoData) {
        st.byData[v][DataKey{c.checksumLength, c.checksum}].push_back(i);
        st.storedSizes[v].insert(c.checksumLength);
      }
    }

    // 11. The entry.
    FileEntry e = EntryFromItem(*item);
    if (c.state == FileCell::kStored || c.state == FileCell::kDelta) {
      uint32_t flags = itemFlags & ~entryflag::kHasTimes;
      uint32_t flags2 = item->flags2;
      if (c.checksumLength > 0xFFFFFFFEu) RefuseTooLarge(c.source);
      e.checksum = c.checksum;
      e.sourceSize = static_cast<uint32_t>(c.checksumLength);
      // The times and attributes the read of the data found; a file not read here is asked.
      bool readOnly = c.hasTimes ? c.readOnly : false;
      if (c.hasTimes) {
        e.fileTimes = c.times;
        flags |= entryflag::kHasTimes;
      } else {
        if (GetFileTimes(c.source, e.fileTimes)) flags |= entryflag::kHasTimes;
        struct stat sb;
        readOnly = ::stat(c.source.c_str(), &sb) == 0 && !(sb.st_mode & S_IWUSR);
      }
      flags = keepExternal ? (flags | fileflag::kKeepExternal) : (flags & ~fileflag::kKeepExternal);
      if (flags & fileflag::kSkipIfNewer)
        flags = (flags & ~entryflag::kVersionMask) | GetFileVersionData(c.source, e.versionData);
      const bool hidden = hostpath::FileName(c.source).rfind('.', 0) == 0;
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
      if (!st.downloadMode) {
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
