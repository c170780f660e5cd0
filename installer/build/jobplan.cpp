#include "installer/build/jobplan.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "common/datahash.h"
#include "common/delta.h"
#include "common/fileutil.h"
#include "installer/build/buildstate.h"
#include "installer/build/filedata.h"
#include "installer/build/sources.h"
#include "installer/model/fileitem.h"
#include "installer/model/project.h"
#include "installer/model/version.h"
#include "platform/exceptions.h"

namespace kyp {

namespace {

constexpr uint32_t kCompressionFast = 2;

std::atomic<unsigned> buildWorkers{0};

}  // namespace

unsigned SetBuildWorkers(unsigned workers) { return buildWorkers.exchange(workers); }

unsigned BuildThreads() {
  const unsigned threads = buildWorkers.load();
  return threads == 0 ? CCompressPool::DefaultThreads() : threads;
}

namespace {

DeltaReadHookFn& DeltaReadHookSlot() {
  static DeltaReadHookFn hook;
  return hook;
}

// A delta's source: its reads pass the seam.
class CDeltaSourceInput : public CSourceInput {
 public:
  size_t Read(void* buffer, size_t n) override {
    const size_t k = CSourceInput::Read(buffer, n);
    if (const DeltaReadHookFn& hook = DeltaReadHookSlot()) hook(GetFilePath(), GetPosition());
    return k;
  }
};

}  // namespace

DeltaReadHookFn SetDeltaReadHook(DeltaReadHookFn hook) { return std::exchange(DeltaReadHookSlot(), std::move(hook)); }

void CReadingDeltaEncoder::EncodeRead(CFile& out, const std::string& source, const std::string& reference,
                                      int windowShift, bool showProgress, int progressLow, int progressHigh,
                                      SourceRead& sourceRead, SourceRead& referenceRead) {
  CDeltaSourceInput target;
  CSourceInput base;
  const std::pair<CSourceInput*, const std::string*> inputs[] = {{&target, &source}, {&base, &reference}};
  for (auto [input, path] : inputs) {
    int err = 0;
    if (!input->OpenSource(*path, &err)) throw CFileException(CFileException::CauseFromErrno(err), *path, err);
  }
  try {
    EncodeFiles(out, target, base, windowShift, showProgress, progressLow, progressHigh);
  } catch (const CFileException&) {
    // A file that became shorter while it was read ends the encoder's read early.
    for (auto [input, path] : inputs)
      if (!input->Finish().steady) RefuseChangedSource(*path);
    throw;
  }
  sourceRead = target.Finish();
  referenceRead = base.Finish();
}

namespace {

// The delta encoder of a worker: it shows nothing; its pumps report how far it got (from 0 to
// `half`) and raise what ends the job when the build no longer wants it.
class CWorkerDeltaEncoder : public CReadingDeltaEncoder {
 public:
  CWorkerDeltaEncoder(const std::function<void(uint64_t)>& report, uint64_t half) : report_(report), half_(half) {}

 protected:
  void PumpMessages() override {
    report_(static_cast<uint64_t>(static_cast<unsigned __int128>(half_) *
                                  static_cast<uint64_t>(std::max(Progress(), 0)) / 10000));
  }

 private:
  const std::function<void(uint64_t)>& report_;
  uint64_t half_;
};

// The (size, hash) keys of the files of each copy group, found once each, in the group's order,
// by whichever worker needs one first.
class CCopyGroups {
 public:
  explicit CCopyGroups(std::vector<std::vector<std::string>> paths) : groups_(paths.size()) {
    for (size_t g = 0; g < paths.size(); ++g) {
      groups_[g].paths = std::move(paths[g]);
      groups_[g].keys.resize(groups_[g].paths.size());
    }
  }

  // Whether an earlier member of group g has the bytes of member `pos` by key (the build compares
  // the files before it shares them). Every member's key up to `pos` is read first.
  bool HasEarlierCopy(size_t g, size_t pos, const std::function<void()>& keepGoing) {
    Group& group = groups_[g];
    std::unique_lock<std::mutex> lock(group.mutex);
    while (group.claimed <= pos) {
      const size_t p = group.claimed++;
      lock.unlock();
      const std::optional<DataKey> key = KeyOf(group.paths[p]);
      lock.lock();
      group.keys[p] = key;
      if (key) {
        // Workers may finish their reads out of order: the earliest member with the key counts.
        const auto [it, added] = group.first.try_emplace(*key, p);
        if (!added) it->second = std::min(it->second, p);
      }
      if (++group.done == group.claimed) group.found.notify_all();
      lock.unlock();
      keepGoing();
      lock.lock();
    }
    // Members claimed by other workers are being read: they finish without waiting on anything.
    group.found.wait(lock, [&] { return group.done >= group.claimed; });
    const std::optional<DataKey>& own = group.keys[pos];
    return own && group.first.at(*own) < pos;
  }

 private:
  struct Group {
    std::vector<std::string> paths;
    std::vector<std::optional<DataKey>> keys;
    std::unordered_map<DataKey, size_t, DataKeyHash> first;
    size_t claimed = 0;  // members before this one are being read or read
    size_t done = 0;     // members read
    std::mutex mutex;
    std::condition_variable found;
  };

  static std::optional<DataKey> KeyOf(const std::string& path) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return std::nullopt;
    try {
      std::vector<uint8_t> buffer(65536);
      CDataHash hash;
      uint64_t length = 0;
      while (const size_t n = file.Read(buffer.data(), buffer.size())) {
        hash.Update(buffer.data(), n);
        length += n;
      }
      return DataKey{length, hash.Digest()};
    } catch (...) {
      return std::nullopt;
    }
  }

  std::vector<Group> groups_;
};

}  // namespace

CCompressPool::Job::Rival DeltaRival(std::shared_ptr<CReferenceBudget> budget, std::string source,
                                     std::string reference, uint64_t half) {
  return [budget = std::move(budget), source = std::move(source), reference = std::move(reference),
          half](const std::function<void(uint64_t)>& report) -> CCompressPool::RivalForm {
    const CReferenceBudget::Hold held(budget.get(),
                                      std::min(GetFileLength(reference), CDeltaEncoder::kWholeReferenceLimit));
    CWorkerDeltaEncoder encoder(report, half);
    CCompressPool::RivalForm form;
    auto delta = std::make_unique<CSpillFile>(kWorkerMemoryBound);
    try {
      encoder.EncodeRead(*delta, source, reference, 3, false, 0, 10000, form.source, form.reference);
    } catch (const CUserException&) {
      throw;
    } catch (const CException&) {
      return {};
    }
    form.stream = std::move(delta);
    return form;
  };
}

// ------------------------------------------------------------------------------------------------
// Source lookups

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

const SourceStat& CSetupBuilder::StatOf(size_t v, int group, const CFileItem* item) const {
  const BuildState& st = *state_;
  const CData& version = project_->versions[v];
  const auto g = static_cast<size_t>(group);
  return st.sourceStats.at(st.statBase.at(v).at(g) + static_cast<size_t>(item - version.fileGroups[g].items.data()));
}

// ------------------------------------------------------------------------------------------------
// The workers' jobs

JobPlan CSetupBuilder::PlanJobs() const {
  const BuildState& st = *state_;
  CDataArray& project = *project_;
  JobPlan plan;
  plan.threads = BuildThreads();
  plan.fast = project.compression == kCompressionFast;
  plan.download = st.downloadMode;
  plan.shares = !plan.fast && !st.spanning;
  if (plan.threads <= 1) return plan;
  // Copy groups by version, size and storage (a download package or the data); only a group of
  // two or more members is kept.
  std::map<std::tuple<size_t, uint64_t, bool>, std::vector<size_t>> copies;
  for (size_t i = 0; i < st.sources.size(); ++i) {
    bool first = true;
    std::string reference;  // the first stored version's file: a later one's likely delta reference
    std::vector<std::pair<uint64_t, std::string>> earlier;  // the earlier versions' files and sizes
    for (size_t v = 0; v < project.versions.size(); ++v) {
      CData& version = project.versions[v];
      int group = 0;
      const CFileItem* item = version.FindItem(st.sources[i], &group);
      if (!item || (item->flags & (fileflag::kDoNotInstall | fileflag::kFolderOnly))) continue;
      const bool wantPackage = st.downloadMode && (item->flags & fileflag::kDownload);
      const bool external = (item->flags & fileflag::kKeepExternal) && !wantPackage;
      // The version's own spelling of the name: another case of it may be another file.
      std::string path = SourcePath(version.GetSourceDir(static_cast<size_t>(group)), item->name);
      const SourceStat& stat = StatOf(v, group, item);
      const uint64_t size = stat.size;
      const bool wanted = stat.regular && (first ? !external : !reference.empty());
      if (wanted) {
        PlannedJob job{i, v, path, stat.stamp, first ? std::string() : reference, {}};
        if (!first)
          for (const auto& [length, earlierPath] : earlier)
            if (length == size) job.sameSize.push_back(earlierPath);
        if (first && plan.shares && size >= kCopyCheckFrom) copies[{v, size, wantPackage}].push_back(plan.jobs.size());
        plan.jobs.push_back(std::move(job));
      }
      if (stat.regular) earlier.emplace_back(size, path);
      if (reference.empty() && !external) reference = path;
      first = false;
    }
  }
  size_t groups = 0;
  for (const auto& [key, members] : copies) {
    if (members.size() < 2) continue;
    for (const size_t k : members) plan.jobs[k].copyGroup = groups;
    ++groups;
  }
  return plan;
}

void CSetupBuilder::StartCompressPool() {
  BuildState& st = *state_;
  st.plan = PlanJobs();
  st.jobOf.assign(st.sources.size(), SIZE_MAX);
  st.cellJob.assign(st.sources.size() * st.nVersions, SIZE_MAX);
  for (size_t k = 0; k < st.plan.jobs.size(); ++k) {
    const PlannedJob& job = st.plan.jobs[k];
    st.jobOf[job.file] = st.cellJob[job.file * st.nVersions + job.version] = k;
  }
  if (st.plan.jobs.empty()) return;
  if (!st.preparing && prepared_ && prepared_->plan == st.plan) {
    st.pool = std::move(prepared_->pool);
    tookOverPrepared_ = true;
    return;
  }
  DropPrepared();
  // Shared by the workers' delta encoders; it lives as long as the last job that holds it.
  auto budget = std::make_shared<CReferenceBudget>(kWorkerReferenceBudget);
  // A member of a copy group whose key an earlier member has is not compressed: the build shares
  // the earlier one's data once it has compared the files (or compresses it after all).
  std::vector<std::vector<std::string>> groupPaths;
  std::vector<size_t> groupPos(st.plan.jobs.size(), 0);
  for (size_t k = 0; k < st.plan.jobs.size(); ++k) {
    const PlannedJob& p = st.plan.jobs[k];
    if (p.copyGroup == SIZE_MAX) continue;
    if (p.copyGroup >= groupPaths.size()) groupPaths.resize(p.copyGroup + 1);
    groupPos[k] = groupPaths[p.copyGroup].size();
    groupPaths[p.copyGroup].push_back(p.path);
  }
  auto copyGroups = std::make_shared<CCopyGroups>(std::move(groupPaths));
  std::vector<CCompressPool::Job> jobs;
  jobs.reserve(st.plan.jobs.size());
  for (size_t k = 0; k < st.plan.jobs.size(); ++k) {
    const PlannedJob& p = st.plan.jobs[k];
    CCompressPool::Job job{p.path, st.plan.fast, nullptr, p.stamp.size};
    if (p.copyGroup != SIZE_MAX && groupPos[k] > 0) {
      job.unneeded = [copyGroups, g = p.copyGroup, pos = groupPos[k]](const std::function<void()>& keepGoing) {
        return copyGroups->HasEarlierCopy(g, pos, keepGoing);
      };
    }
    if (!p.sameSize.empty()) {
      job.unneeded = [sameSize = p.sameSize, self = p.path](const std::function<void()>& keepGoing) {
        for (const std::string& other : sameSize)
          if (FilesDiffer(other, self, keepGoing) == 0) return true;
        return false;
      };
    }
    if (!p.reference.empty()) job.rival = DeltaRival(budget, p.path, p.reference, job.size / 2);
    jobs.push_back(std::move(job));
  }
  // Memory stays bounded: two files per worker compressed or waiting, or more small ones while
  // what they keep adds up to as much; each result in memory up to 2 MB (a larger one goes to a
  // scratch file).
  const unsigned threads = st.plan.threads;
  try {
    st.pool =
        std::make_unique<CCompressPool>(std::move(jobs), threads, 2 * static_cast<size_t>(threads), kWorkerMemoryBound);
  } catch (const std::system_error&) {
    // No worker could be started: the build compresses on its own thread.
  }
}

// ------------------------------------------------------------------------------------------------
// Prepared builds

void CSetupBuilder::Prepare(CDataArray& project) {
  DropPrepared();
  if (BuildThreads() <= 1 || project.versions.empty() || project.versions.size() > kMaxBuildVersions) return;
  BeginState(project);
  BuildState& st = *state_;
  st.preparing = true;
  st.downloadMode = !st.spanning && !project.downloadUrl.empty() && !project.downloadFolder.empty();
  try {
    LookUpSources();
    st.sources = CollectSourceFiles(project, &st.sourceStats);
    StartCompressPool();
    if (st.pool) prepared_ = std::make_unique<CPreparedBuild>(CPreparedBuild{std::move(st.plan), std::move(st.pool)});
  } catch (...) {
    // Nothing is prepared: the build does it all itself and reports what fails.
    DropPrepared();
  }
  state_.reset();
  project_ = nullptr;
}

void CSetupBuilder::DropPrepared() { prepared_.reset(); }

}  // namespace kyp
