// Which stored files a maximum-compression build tries as delta references for a new file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace kyp {

// Candidates are stored files of the same type (".cox" and ".mox" count as one) within 30 % of
// the new file's size, the newest first, at most kScan of them, ranked by how much content they
// share with it (from sketches made once per file). Only the kTrials best sharing at least
// kMinResemblance are tried, so the build stays linear in the number of files.
class CDeltaTrialPicker {
 public:
  static constexpr size_t kScan = 256;
  static constexpr size_t kLook = 4 * kScan;  // entries looked at, of any size
  static constexpr size_t kTrials = 2;
  static constexpr double kMinResemblance = 0.1;

  // The files (list indices) to try for file `index`, best first.
  std::vector<size_t> Pick(size_t index, const std::string& name, const std::string& source, uint64_t size);
  // File `index` was stored whole: later files may try it.
  void AddStored(size_t index, const std::string& name, const std::string& source, uint64_t size);

 private:
  struct Stored {
    size_t index = 0;
    uint64_t size = 0;
    std::string source;
    std::vector<uint64_t> sketch;
    bool sketched = false;
  };
  static std::string TypeKey(const std::string& name);

  std::unordered_map<std::string, std::vector<Stored>> byType_;
  // The sketch of the last file picked for, kept for when it is stored.
  size_t pickedIndex_ = SIZE_MAX;
  std::vector<uint64_t> pickedSketch_;
};

}  // namespace kyp
