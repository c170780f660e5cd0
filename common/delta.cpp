#include "common/delta.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "common/bufferedfile.h"
#include "common/compress.h"
#include "common/workstep.h"
#include "platform/bytes.h"
#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/stop.h"
#include "platform/tempfiles.h"
#include "resources/shared_ids.h"

namespace kyp {

namespace {

constexpr size_t kCopyChunk = 32768;
constexpr size_t kMinMatchInput = 7;
constexpr size_t kMaxLiteralRun = 32;
constexpr size_t kReferenceChunk = 262144;
constexpr size_t kAnchorLength = 32;
// The matching looks at its thread's work step once in this many steps (well under a millisecond).
constexpr uint64_t kStepsPerLook = 1024;

// Length of the common prefix of a and b, at most n.
size_t CommonLength(const uint8_t* a, const uint8_t* b, size_t n) {
  size_t i = 0;
  while (i + 8 <= n) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return i + static_cast<size_t>(__builtin_ctzll(x ^ y) / 8);
    i += 8;
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// The offset after the first bias step (2-byte form), and after the second (3- and 7-byte forms).
int64_t Bias1(int64_t d) { return d > 0 ? d - 32 : d + 32; }
int64_t Bias2(int64_t v) { return v > 0 ? v - 0x4000 : v + 0x4000; }

void CopyBytes(CFile& out, CFile& in, uint64_t n) {
  std::vector<uint8_t> buf(static_cast<size_t>(std::min<uint64_t>(n, kCopyChunk)));
  while (n > 0) {
    WorkStep();
    const size_t k = static_cast<size_t>(std::min<uint64_t>(n, kCopyChunk));
    in.ReadExact(buf.data(), k);
    out.Write(buf.data(), k);
    n -= k;
  }
}

void PutLength(ByteWriter& b, uint64_t v, bool wide) {
  if (wide) b.WriteU32(static_cast<uint32_t>(v));
  else b.WriteU16(static_cast<uint16_t>(v));
}

}  // namespace

CDeltaEncoder::CDeltaEncoder() = default;

CDeltaEncoder::~CDeltaEncoder() { ReleaseScratch(); }

void CDeltaEncoder::SetScratchPaths(std::string commands, std::string literals, std::string packed) {
  scratch_[0] = std::move(commands);
  scratch_[1] = std::move(literals);
  scratch_[2] = std::move(packed);
}

const std::string& CDeltaEncoder::ScratchPath(int which) {
  if (!scratch_[which].empty()) return scratch_[which];
  if (ownScratch_[which].empty() && !MakeTempFileName("kd", ownScratch_[which])) ownScratch_[which].clear();
  return ownScratch_[which];
}

void CDeltaEncoder::ReleaseScratch() {
  for (auto& f : scratchFile_) {
    if (f) f->Abort();
    f.reset();
  }
  for (auto& path : ownScratch_) {
    RemoveFileQuietly(path);
    path.clear();
  }
}

bool CDeltaEncoder::OffsetFits(int64_t d) {
  if (d >= -32 && d < 32) return true;
  const int64_t w = Bias2(Bias1(d));
  return w >= std::numeric_limits<int32_t>::min() && w <= std::numeric_limits<int32_t>::max();
}

size_t CDeltaEncoder::EncodeOffset(int64_t d, uint8_t* out) {
  if (d >= -32 && d < 32) {
    out[0] = static_cast<uint8_t>(0x80 | (d & 0x3F));
    return 1;
  }
  const int64_t v = Bias1(d);
  if (v >= -0x4000 && v < 0x4000) {
    const uint32_t u = static_cast<uint32_t>(v) & 0x7FFF;
    out[0] = static_cast<uint8_t>(u >> 8);
    out[1] = static_cast<uint8_t>(u);
    return 2;
  }
  const int64_t w = Bias2(v);
  if (w > -0x200000 && w < 0x200000 && w != 0x100000) {
    const uint32_t u = static_cast<uint32_t>(w) & 0x3FFFFF;
    out[0] = static_cast<uint8_t>(0xC0 | (u >> 16));
    out[1] = static_cast<uint8_t>(u >> 8);
    out[2] = static_cast<uint8_t>(u);
    return 3;
  }
  const uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(w));
  out[0] = 0xD0;
  out[1] = 0;
  out[2] = 0;
  out[3] = static_cast<uint8_t>(u >> 24);
  out[4] = static_cast<uint8_t>(u >> 16);
  out[5] = static_cast<uint8_t>(u >> 8);
  out[6] = static_cast<uint8_t>(u);
  return 7;
}

void CDeltaEncoder::OnReferenceRead(uint8_t*, size_t, uint64_t) {}

int CDeltaEncoder::CompressStream(CFile& out, CFile& in, uint64_t length) {
  // The compression looks at the work step after every piece it reads.
  return CompressBest(
      out, in, static_cast<int64_t>(length), [](uint64_t, void*) { WorkStep(); }, nullptr, false);
}

void CDeltaEncoder::Encode(CFile& out, const std::string& targetPath, const std::string& referencePath, int windowShift,
                           bool showProgress, int progressLow, int progressHigh) {
  CFile target;
  CFile reference;
  target.OpenOrThrow(targetPath, CFile::modeRead | CFile::shareDenyNone);
  reference.OpenOrThrow(referencePath, CFile::modeRead | CFile::shareDenyNone);
  EncodeFiles(out, target, reference, windowShift, showProgress, progressLow, progressHigh);
}

size_t CDeltaEncoder::ReadWindow(size_t at, int64_t fileOffset, size_t n) {
  reference_->Seek(fileOffset, CFile::begin);
  const size_t k = reference_->Read(window_.data() + at, n);
  OnReferenceRead(window_.data() + at, k, static_cast<uint64_t>(fileOffset));
  return k;
}

void CDeltaEncoder::AllocIndex() {
  keyCounts_.assign(65536, 0);
  keyHeads_.assign(65536, 0);
  positions_.assign(static_cast<size_t>(W_), 0);
  indexedStart_ = -1;
  indexedEnd_ = 0;
  lastReindex_ = -(W_ / 8);
  SlideWindow(0);
}

void CDeltaEncoder::FreeIndex() {
  std::vector<uint32_t>().swap(keyCounts_);
  std::vector<uint32_t>().swap(keyHeads_);
  std::vector<uint32_t>().swap(positions_);
}

void CDeltaEncoder::SlideWindow(int64_t projected) {
  if (projected > lastReindex_ - W_ / 8 && projected < lastReindex_ + W_ / 8) return;
  lastReindex_ = projected;

  int64_t start = std::max<int64_t>(0, projected - W_ / 2);
  int64_t end = start + W_;
  // The last position whose two-byte key lies inside the reference, rounded down to even;
  // negative for an empty reference.
  const int64_t last = (referenceLength_ - 1) & ~int64_t{1};
  if (end > last) {
    end = last;
    start = std::max<int64_t>(0, last - W_);
  }
  if (start == indexedStart_) return;

  if (indexedStart_ >= 0 && !whole_) {
    const int64_t drop = start - windowStart_;
    if (drop > 0 && drop < static_cast<int64_t>(windowValid_)) {
      const size_t keep = windowValid_ - static_cast<size_t>(drop);
      std::memmove(window_.data(), window_.data() + drop, keep);
      windowValid_ =
          keep + ReadWindow(keep, windowStart_ + static_cast<int64_t>(windowValid_), static_cast<size_t>(drop));
    } else {
      // The new start lies beyond the bytes held: load the window afresh from there.
      windowValid_ = ReadWindow(0, start, window_.size());
    }
    windowStart_ = start;
  }

  std::fill(keyCounts_.begin(), keyCounts_.end(), 0);
  const uint8_t* w = window_.data();
  const size_t first = static_cast<size_t>(start - windowStart_);
  const size_t count = end > start ? static_cast<size_t>(end - start) : 0;
  for (size_t i = first; i < first + count; ++i) ++keyCounts_[w[i] | (w[i + 1] << 8)];
  uint32_t sum = 0;
  for (size_t k = 0; k < 65536; ++k) {
    sum += keyCounts_[k];
    keyHeads_[k] = sum;  // end of the key's slice; the fill below walks it back to the start
  }
  for (size_t i = first + count; i-- > first;)
    positions_[--keyHeads_[w[i] | (w[i + 1] << 8)]] = static_cast<uint32_t>(i);
  indexedStart_ = start;
  indexedEnd_ = end;
}

namespace {

// Cost of a copy command for `length` bytes at offset d after `pending` literals: the header
// (with the literal run's) and the offset.
int64_t CopyCost(size_t pending, size_t length, int64_t d) {
  int64_t cost;
  if (d >= -32 && d < 32) {
    cost = 1;
  } else {
    const int64_t v = Bias1(d);
    cost = (v >= -0x4000 && v <= 0x3FFF) ? 4 : 7;
  }
  if (pending > 0 && pending <= 3 && length <= 33) cost += 1;
  else cost += (pending > 0 ? 1 : 0) + (length <= 128 ? 1 : 3);
  return cost;
}

constexpr size_t kLongKey = 16;
constexpr uint64_t kLongEntries = uint64_t{1} << 21;
// References of this size or more are sampled at every kLongSparseStep-th position at least: an
// index of every position takes eight times the reference, and building, clearing and probing it
// costs more than the few bytes it saves. A moved block is still found within that many bytes of
// its start, and the bytes before are taken back from the pending literals.
constexpr uint64_t kLongSparseFrom = uint64_t{256} << 10;
constexpr uint64_t kLongSparseStep = 8;
constexpr size_t kLongProbeBelow = 64;
// Shorter copies from far away are left to the window: in data of few distinct values they are
// mostly chance agreements, and following them would move the window off the true source.
constexpr size_t kLongMinLength = 64;

uint64_t LongHash(const uint8_t* p) {
  uint64_t a, b;
  std::memcpy(&a, p, 8);
  std::memcpy(&b, p + 8, 8);
  uint64_t h = a * 0x9E3779B97F4A7C15ull;
  h ^= (b * 0xC2B2AE3D27D4EB4Full) >> 29 | (b * 0xC2B2AE3D27D4EB4Full) << 35;
  return h * 0x165667B19E3779F9ull;
}

}  // namespace

// Candidates are tried from the expected source (the last copy's end plus the literals since)
// outwards, at most kMaxCandidates of them. A candidate is read only when it agrees with the
// target at the best length and could beat the best. The best has the greatest length minus
// command cost (the nearest among equals); one as long as n ends the search.
CDeltaEncoder::Match CDeltaEncoder::FindMatch(const uint8_t* target, size_t n, size_t pending,
                                              int64_t previousEnd) const {
  Match best;
  if (n < kMinMatchInput) return best;
  const unsigned key = target[0] | (target[1] << 8);
  const uint32_t count = keyCounts_[key];
  if (count == 0) return best;
  const uint32_t* candidates = positions_.data() + keyHeads_[key];
  const uint8_t* w = window_.data();
  int64_t bestGain = 0;  // length minus cost of the best so far
  // The cheapest command header for the pending literals (any length).
  const int64_t minHeader = pending > 3 ? 2 : 1;

  const int64_t expected = previousEnd + static_cast<int64_t>(pending) - windowStart_;
  size_t hi = static_cast<size_t>(std::lower_bound(candidates, candidates + count, expected,
                                                   [](uint32_t c, int64_t e) { return static_cast<int64_t>(c) < e; }) -
                                  candidates);
  size_t lo = hi;  // candidates below lo and from hi on are still to try
  for (size_t tries = 0; tries < kMaxCandidates && (lo > 0 || hi < count); ++tries) {
    size_t rel;
    if (hi < count && (lo == 0 || static_cast<int64_t>(candidates[hi]) - expected <=
                                      expected - static_cast<int64_t>(candidates[lo - 1])))
      rel = candidates[hi++];
    else rel = candidates[--lo];
    const size_t possible = std::min(n, windowValid_ - rel);
    if (best.length > 0) {
      if (possible <= best.length || target[best.length] != w[rel + best.length]) continue;
    }
    const int64_t position = windowStart_ + static_cast<int64_t>(rel);
    const int64_t d = position - previousEnd;
    if (!OffsetFits(d)) continue;
    const int64_t offsetCost = CopyCost(1, 34, d) - 2;
    // Only a match of at least `need` bytes can beat the best; skip the others unread.
    const size_t need = static_cast<size_t>(bestGain + minHeader + offsetCost + 1);
    if (need > possible || target[need - 1] != w[rel + need - 1]) continue;
    const size_t length = CommonLength(target, w + rel, possible);
    const int64_t gain = static_cast<int64_t>(length) - CopyCost(pending, length, d);
    if (gain > bestGain) {
      best.length = length;
      best.position = position;
      bestGain = gain;
      if (length == n) break;
    }
  }
  return best;
}

void CDeltaEncoder::BuildLongIndex() {
  std::vector<uint32_t>().swap(longTable_);
  const uint64_t R = windowValid_;
  if (!whole_ || R < 2 * kLongKey) return;
  const uint64_t step =
      std::max<uint64_t>(R >= kLongSparseFrom ? kLongSparseStep : 1, (R + kLongEntries - 1) / kLongEntries);
  const uint64_t entries = R / step;
  int bits = 10;
  while (bits < 22 && (uint64_t{1} << bits) < 2 * entries) ++bits;
  longBits_ = bits;
  longTable_.assign(size_t{1} << bits, 0);
  const uint8_t* w = window_.data();
  for (uint64_t i = 0; i + kLongKey <= R; i += step)
    longTable_[LongHash(w + i) >> (64 - bits)] = static_cast<uint32_t>(i + 1);
}

// A copy from anywhere in the whole reference through the sampled index, extended backwards over
// the pending literals; it replaces `best` when it gains more.
void CDeltaEncoder::FindLongMatch(const uint8_t* target, size_t n, const uint8_t* pending, size_t p,
                                  int64_t previousEnd, Match& best) const {
  if (longTable_.empty() || n < kLongKey || n < kMinMatchInput || best.length >= kLongProbeBelow) return;
  const uint32_t slot = longTable_[LongHash(target) >> (64 - longBits_)];
  if (slot == 0) return;
  const size_t c = slot - 1;
  const uint8_t* w = window_.data();
  if (std::memcmp(target, w + c, kLongKey) != 0) return;
  const size_t length = CommonLength(target, w + c, std::min(n, windowValid_ - c));
  size_t back = 0;
  while (back < p && back < c && pending[p - 1 - back] == w[c - 1 - back]) ++back;
  if (length + back < kLongMinLength) return;
  const int64_t position = static_cast<int64_t>(c - back);
  const int64_t d = position - previousEnd;
  if (!OffsetFits(d)) return;
  const int64_t gain = static_cast<int64_t>(length + back) - CopyCost(p - back, length + back, d);
  const int64_t bestGain =
      best.length > 0 ? static_cast<int64_t>(best.length) - CopyCost(p, best.length, best.position - previousEnd) : 0;
  if (gain <= bestGain) return;
  best.length = length;
  best.position = position;
  best.back = back;
}

void CDeltaEncoder::ShowProgress(uint64_t done) {
  const int64_t range = std::max(1, progressHigh_ - progressLow_);
  int64_t value =
      static_cast<int64_t>(static_cast<unsigned __int128>(done) * static_cast<uint64_t>(range) / targetLength_) +
      progressLow_;
  value = std::min<int64_t>(value, 10000);
  if (value == lastProgress_) return;
  lastProgress_ = static_cast<int>(value);
  if (showProgress_) Host().SetProgress(lastProgress_, FormatProgress(lastProgress_));
  PumpMessages();
}

void CDeltaEncoder::PumpMessages() { PumpOrStop(); }

void CDeltaEncoder::EncodeFiles(CFile& out, CFile& target, CFile& reference, int windowShift, bool showProgress,
                                int progressLow, int progressHigh) {
  if (windowShift < 0 || windowShift > 12) throw std::invalid_argument("window shift out of range");
  W_ = int64_t{0x4000} << windowShift;
  showProgress_ = showProgress;
  progressLow_ = progressLow;
  progressHigh_ = progressHigh;
  lastProgress_ = -1;
  totalWritten_ = commandStored_ = literalStored_ = 0;
  const uint64_t outStart = out.GetPosition();

  // Releases the scratch files, the window, the index and the buffers on every way out.
  struct Cleanup {
    CDeltaEncoder* self;
    ~Cleanup() {
      self->ReleaseScratch();
      self->FreeIndex();
      std::vector<uint8_t>().swap(self->window_);
      std::vector<uint32_t>().swap(self->longTable_);
      self->reference_ = nullptr;
    }
  } cleanup{this};

  target.SeekToBegin();
  reference.SeekToBegin();
  const uint64_t T = target.GetLength();
  const uint64_t R = reference.GetLength();
  targetLength_ = T;
  referenceLength_ = static_cast<int64_t>(R);
  reference_ = &reference;

  // Command and literal streams: memory for small inputs, buffered scratch files otherwise.
  std::unique_ptr<CMemFile> memStream[2];
  CFile* stream[2];
  const bool small = T < kScratchThreshold && R < kScratchThreshold;
  for (int i = 0; i < 2; ++i) {
    if (!small) {
      auto f = std::make_unique<CBufferedFile>();
      const std::string& path = ScratchPath(i);
      try {
        if (!path.empty()) {
          OpenScratchFile(*f, path, CFile::modeCreate | CFile::modeWrite);
          scratchFile_[i] = std::move(f);
        }
      } catch (const CFileException&) {
        // kept in memory
      }
    }
    if (!scratchFile_[i]) memStream[i] = std::make_unique<CMemFile>();
    stream[i] = scratchFile_[i] ? scratchFile_[i].get() : memStream[i].get();
  }
  CFile& commands = *stream[0];
  CFile& literals = *stream[1];

  // A reference small enough is held whole; a larger one through a window sliding with the
  // target's progress.
  whole_ = R <= wholeLimit_;
  windowStart_ = 0;
  if (whole_) {
    window_.assign(static_cast<size_t>(R), 0);
    windowValid_ = 0;
    while (windowValid_ < R) {
      WorkStep();
      const size_t k = ReadWindow(windowValid_, static_cast<int64_t>(windowValid_),
                                  std::min<size_t>(kReferenceChunk, static_cast<size_t>(R) - windowValid_));
      if (k == 0) break;
      windowValid_ += k;
    }
  } else {
    window_.assign(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(W_) + kWindowExtra, R)), 0);
    windowValid_ = ReadWindow(0, 0, window_.size());
  }
  BuildLongIndex();
  AllocIndex();

  std::vector<uint8_t> tbuf(static_cast<size_t>(std::min<uint64_t>(T, kTargetBuffer)));
  target.ReadExact(tbuf.data(), tbuf.size());
  uint64_t targetRead = tbuf.size();
  std::array<uint8_t, kMaxLiteralRun + 1> pending{};
  size_t p = 0;
  int64_t previousEnd = 0;
  // The window follows the source of the last long copy: the target bytes done when it ended
  // and its end in the reference.
  uint64_t anchorDone = 0;
  int64_t anchorEnd = 0;

  uint64_t done = 0;
  size_t tpos = 0;
  uint64_t step = 0;
  uint8_t code[16];
  while (done < T) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(T - done, kMaxStep));
    Match m = FindMatch(tbuf.data() + tpos, n, p, previousEnd);
    FindLongMatch(tbuf.data() + tpos, n, pending.data(), p, previousEnd, m);
    size_t advance;
    if (m.length == 0) {
      if (p == kMaxLiteralRun) {
        code[0] = 0x9F;
        commands.Write(code, 1);
        literals.Write(pending.data(), p);
        p = 0;
      }
      pending[p++] = tbuf[tpos];
      advance = 1;
    } else {
      p -= m.back;
      const size_t L = m.length + m.back;
      const int64_t d = m.position - previousEnd;
      previousEnd = m.position + static_cast<int64_t>(L);
      size_t k = 0;
      bool combined = false;
      if (p > 0) {
        if (p <= 3 && L <= 33) {
          code[k++] = static_cast<uint8_t>(0x80 | (p << 5) | (L - 2));
          combined = true;
        } else {
          code[k++] = static_cast<uint8_t>(0x80 | (p - 1));
        }
        literals.Write(pending.data(), p);
        p = 0;
      }
      if (!combined) {
        if (L <= 128) {
          code[k++] = static_cast<uint8_t>(L - 1);
        } else {
          code[k++] = 0x00;
          code[k++] = static_cast<uint8_t>(L - 129);
          code[k++] = static_cast<uint8_t>((L - 129) >> 8);
        }
      }
      k += EncodeOffset(d, code + k);
      commands.Write(code, k);
      advance = m.length;
    }
    tpos += advance;
    done += advance;
    if (m.length + m.back >= kAnchorLength) {
      anchorDone = done;
      anchorEnd = previousEnd;
    }

    // The window follows the last long copy's source when the whole reference is held (short
    // copies, mostly chance agreements, leave it in place); otherwise it moves in proportion to
    // the target.
    if (whole_) SlideWindow(anchorEnd + static_cast<int64_t>(done - anchorDone));
    else
      SlideWindow(static_cast<int64_t>(
          std::floor(static_cast<double>(done) * static_cast<double>(R) / static_cast<double>(T))));

    if (targetRead < T && tpos >= kTargetHalf) {
      std::memmove(tbuf.data(), tbuf.data() + kTargetHalf, kTargetHalf);
      tpos -= kTargetHalf;
      const size_t more = static_cast<size_t>(std::min<uint64_t>(T - targetRead, kTargetHalf));
      target.ReadExact(tbuf.data() + kTargetHalf, more);
      targetRead += more;
    }

    if (step % 8 == 0 || advance > 1000) ShowProgress(done);
    if (step % kStepsPerLook == 0) WorkStep();
    ++step;
  }
  if (p > 0) {
    code[0] = static_cast<uint8_t>(0x80 | (p - 1));
    commands.Write(code, 1);
    literals.Write(pending.data(), p);
  }

  target.Abort();
  reference.Abort();
  reference_ = nullptr;
  FreeIndex();
  std::vector<uint8_t>().swap(window_);
  std::vector<uint32_t>().swap(longTable_);
  std::vector<uint8_t>().swap(tbuf);

  uint64_t stored[2];
  for (int i = 0; i < 2; ++i) {
    if (scratchFile_[i]) {
      scratchFile_[i]->Flush();
      scratchFile_[i]->Close();
      scratchFile_[i] = std::make_unique<CFile>();
      OpenScratchFile(*scratchFile_[i], ScratchPath(i), CFile::modeRead);
      stored[i] = StoreDeltaStream(out, *scratchFile_[i], false);
    } else {
      stored[i] = StoreDeltaStream(out, *memStream[i], true);
    }
  }
  commandStored_ = stored[0];
  literalStored_ = stored[1];
  totalWritten_ = out.GetPosition() - outStart;
}

uint64_t CDeltaEncoder::StoreDeltaStream(CFile& out, CFile& stream, bool inMemory) {
  const uint64_t len = stream.GetLength();
  if (len == 0) {
    const uint8_t empty[3] = {0, 0, 0};
    out.Write(empty, 3);
    return 0;
  }
  // The stored lengths are at most 32 bits.
  if (len > 0xFFFFFFFFu) throw cCustomException(IDS_COMPRESSION_FAILED);
  stream.SeekToBegin();

  std::unique_ptr<CFile> packed;
  std::string ownPacked;
  struct RemoveOwn {
    std::unique_ptr<CFile>& file;
    std::string& path;
    ~RemoveOwn() {
      if (file) file->Abort();
      RemoveFileQuietly(path);
    }
  } removeOwn{packed, ownPacked};
  if (len < kPackScratchThreshold || inMemory) {
    packed = std::make_unique<CMemFile>();
  } else {
    std::string path = scratch_[2];
    if (path.empty()) {
      if (!MakeTempFileName("kd", ownPacked)) CFileException::ThrowErrno(errno, TempFolder() + "kd.tmp");
      path = ownPacked;
    }
    packed = std::make_unique<CFile>();
    OpenScratchFile(*packed, path);
  }
  if (const int rc = CompressStream(*packed, stream, len); rc != 0) {
    // The stream and its packed form are working files of the temporary folder.
    if (rc == kCompressReadError || rc == kCompressWriteError) ThrowCompressFileError(TempFolder());
    throw cCustomException(IDS_COMPRESSION_FAILED);
  }
  const uint64_t c = packed->GetLength();

  ByteWriter head;
  if (len < c + 4) {
    const bool wide = len > 0xFFFF;
    head.WriteU8(wide ? 2 : 0);
    PutLength(head, len, wide);
    out.Write(head.Bytes().data(), head.Size());
    stream.SeekToBegin();
    CopyBytes(out, stream, len);
    return len;
  }
  if (c > 0xFFFFFFFFu) throw cCustomException(IDS_COMPRESSION_FAILED);
  const bool wideLen = len > 0xFFFF;
  const bool wideStored = c > 0xFFFF;
  head.WriteU8(static_cast<uint8_t>(1 | (wideLen ? 2 : 0) | (wideStored ? 4 : 0)));
  PutLength(head, len, wideLen);
  PutLength(head, c, wideStored);
  out.Write(head.Bytes().data(), head.Size());
  packed->SeekToBegin();
  CopyBytes(out, *packed, c);
  return c;
}

// Content sketches.

std::vector<uint64_t> DeltaSketch(const std::string& path) {
  std::vector<uint64_t> sketch;
  CFile f;
  if (!f.Open(path, CFile::modeRead | CFile::shareDenyNone)) return sketch;
  sketch.reserve(kDeltaSketchSize + 1);
  constexpr size_t kChunk = 1 << 20;
  std::vector<uint8_t> buf(kChunk + 7);
  size_t carry = 0;
  try {
    for (;;) {
      const size_t k = f.Read(buf.data() + carry, kChunk);
      if (k == 0) break;
      const size_t have = carry + k;
      for (size_t i = 0; i + 8 <= have; ++i) {
        uint64_t x;
        std::memcpy(&x, buf.data() + i, 8);
        const uint64_t h = (x * 0x9E3779B97F4A7C15ull) ^ ((x * 0x9E3779B97F4A7C15ull) >> 31);
        if (sketch.size() == kDeltaSketchSize && h >= sketch.back()) continue;
        const auto at = std::lower_bound(sketch.begin(), sketch.end(), h);
        if (at != sketch.end() && *at == h) continue;
        sketch.insert(at, h);
        if (sketch.size() > kDeltaSketchSize) sketch.pop_back();
      }
      carry = std::min<size_t>(have, 7);
      std::memmove(buf.data(), buf.data() + have - carry, carry);
    }
  } catch (const CFileException&) {
    sketch.clear();
  }
  return sketch;
}

double SketchResemblance(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
  size_t i = 0, j = 0, taken = 0, shared = 0;
  while (taken < kDeltaSketchSize && (i < a.size() || j < b.size())) {
    if (j == b.size() || (i < a.size() && a[i] < b[j])) {
      ++i;
    } else if (i == a.size() || b[j] < a[i]) {
      ++j;
    } else {
      ++shared;
      ++i;
      ++j;
    }
    ++taken;
  }
  return taken == 0 ? 0.0 : static_cast<double>(shared) / static_cast<double>(taken);
}

}  // namespace kyp
