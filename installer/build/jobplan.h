// The plan of the jobs a build gives its workers, and compression prepared ahead of a build.
//
// For each source file, the first version whose item stores data names the file the build will
// most likely compress; sharing may still make it unneeded (the result then goes unused), and a file
// whose size and hash an earlier job's file of that version has is not compressed at all. A later
// version whose file differs from every earlier one will most likely be a delta of the first
// stored one, stored whole instead when that is smaller: the worker encodes that delta, then
// compresses the file whole until it reaches the delta's size (one of the same size as an earlier
// file only after the worker found their bytes differ). Everything else is compressed on the
// build's thread as it comes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/compress.h"
#include "common/compresspool.h"
#include "common/delta.h"
#include "common/sourceinput.h"
#include "platform/scoped.h"

namespace kyp {

// One job: the cell (source file, version) it serves and everything the worker does with it.
struct PlannedJob {
  size_t file = 0;
  size_t version = 0;
  std::string path;
  FileStamp stamp;                    // the file as the build's lookup found it
  std::string reference;              // a later version's likely delta reference (empty: none)
  std::vector<std::string> sameSize;  // earlier versions' files of its size
  // Same-version files stored alike and of one size form a group (SIZE_MAX: none): a member whose
  // bytes an earlier member has is shared, not compressed.
  size_t copyGroup = SIZE_MAX;
  bool operator==(const PlannedJob&) const = default;
};

struct JobPlan {
  unsigned threads = 0;
  bool fast = false;
  bool download = false;
  bool shares = false;  // the build shares identical data within a version
  std::vector<PlannedJob> jobs;
  bool operator==(const JobPlan&) const = default;
};

// Threads that compress: the worker-count setting, or one per core.
unsigned BuildThreads();

// Files from this size on are checked for copies of earlier ones before they are compressed
// (smaller ones cost about as much to read again as to compress).
constexpr uint64_t kCopyCheckFrom = 4096;

// Bytes a worker's result keeps in memory before it moves to a scratch file.
constexpr size_t kWorkerMemoryBound = size_t{2} << 20;

// A delta encoder that reads its inputs once each through CSourceInput, so that what it encoded
// is known by checksum and stamp. An input that ends early or changes while it is read raises the
// changed-source error naming it.
class CReadingDeltaEncoder : public CDeltaEncoder {
 public:
  void EncodeRead(CFile& out, const std::string& source, const std::string& reference, int windowShift,
                  bool showProgress, int progressLow, int progressHigh, SourceRead& sourceRead,
                  SourceRead& referenceRead);
};

// Called after each read of a delta's source file with its path and the position the read reached
// (tests rewrite the file there). Returns the previous one.
using DeltaReadHookFn = std::function<void(const std::string& path, uint64_t position)>;
DeltaReadHookFn SetDeltaReadHook(DeltaReadHookFn hook);
using ScopedDeltaReadHook = ScopedSeam<&SetDeltaReadHook>;

// A later version's delta as the rival of its whole compression (CCompressPool::Job): encoded
// against `reference` with the window the build stores deltas with, holding the reference's bytes
// of the budget (when there is one). Null when an input cannot be read: the build's thread then
// encodes it again and reports what fails.
CCompressPool::Job::Rival DeltaRival(std::shared_ptr<CReferenceBudget> budget, std::string source,
                                     std::string reference, uint64_t half);

// Compression started before a build: the plan and the pool running it. A build takes it over only
// when its own plan is the same in every field, every file's stamp included, so a file rewritten
// meanwhile is read again.
struct CPreparedBuild {
  JobPlan plan;
  std::unique_ptr<CCompressPool> pool;
};

}  // namespace kyp
