/*
 * Keeps, per file type, the list of stored files in the order they were added; Pick walks it
 * newest first to choose delta references, and AddStored appends a file, reusing the sketch Pick
 * just made when both calls are for the same index.
 */
#include "installer/build/deltatrials.h"

#include <algorithm>

#include "common/delta.h"
#include "platform/text.h"

namespace kyp {

namespace {

// Sizes within 30 % of each other both ways: a >= b * 70 / 100 and b >= a * 70 / 100.
bool SizesClose(uint64_t a, uint64_t b) {
  // 128-bit so that multiplying by 70 cannot overflow; e.g. a=100, b=70 passes (100 ≥ 49, 70 ≥
  // 70), b=69 fails.
  const unsigned __int128 x = a, y = b;
  return x >= y * 70 / 100 && y >= x * 70 / 100;
}

}  // namespace

std::string CDeltaTrialPicker::TypeKey(const std::string& name) {
  std::string ext = ToLowerText(winpath::Extension(name));
  if (ext == ".mox") ext = ".cox";
  return ext;
}

std::vector<size_t> CDeltaTrialPicker::Pick(size_t index, const std::string& name, const std::string& source,
                                            uint64_t size) {
  // Cleared first so a sketch from an earlier, unstored file is never attached to this one.
  pickedIndex_ = SIZE_MAX;
  pickedSketch_.clear();
  const auto it = byType_.find(TypeKey(name));
  if (it == byType_.end()) return {};
  std::vector<std::pair<double, size_t>> ranked;
  bool sketched = false;
  size_t scanned = 0;
  size_t looked = 0;
  // Stops after kScan size-close entries or kLook entries of any size, whichever comes first.
  for (auto s = it->second.rbegin(); s != it->second.rend() && scanned < kScan && looked < kLook; ++s, ++looked) {
    if (!SizesClose(size, s->size)) continue;
    ++scanned;
    // The new file is sketched only once a candidate of close size exists.
    if (!sketched) {
      pickedSketch_ = DeltaSketch(source);
      pickedIndex_ = index;
      sketched = true;
    }
    if (!s->sketched) {
      s->sketch = DeltaSketch(s->source);
      s->sketched = true;
    }
    const double r = SketchResemblance(pickedSketch_, s->sketch);
    if (r >= kMinResemblance) ranked.emplace_back(r, s->index);
  }
  // Most resembling first; among equals the newest, as scanned.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<size_t> picked;
  for (size_t k = 0; k < ranked.size() && k < kTrials; ++k) picked.push_back(ranked[k].second);
  return picked;
}

void CDeltaTrialPicker::AddStored(size_t index, const std::string& name, const std::string& source, uint64_t size) {
  Stored s;
  s.index = index;
  s.size = size;
  s.source = source;
  // Only a Pick for this same index leaves its sketch here; other indices are sketched lazily in
  // Pick.
  if (pickedIndex_ == index) {
    s.sketch = std::move(pickedSketch_);
    s.sketched = true;
    pickedIndex_ = SIZE_MAX;
  }
  byType_[TypeKey(name)].push_back(std::move(s));
}

}  // namespace kyp
