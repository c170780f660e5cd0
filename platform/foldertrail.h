// The folders a recursive scan is inside, by device and inode.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kyp {

// A folder reached again on the way down (through a link or a mount, or by a path that names an
// ancestor) is not entered twice, so a scan cannot go round for ever.
class CFolderTrail {
 public:
  // False when `folder` is one of the folders entered and not left; otherwise enters it (a folder
  // that cannot be looked at is entered as unknown).
  bool Enter(const std::string& folder) {
    struct stat st {};
    std::pair<uint64_t, uint64_t> id{0, 0};
    if (::stat(folder.c_str(), &st) == 0) {
      id = {st.st_dev, st.st_ino};
      if (std::find(ids_.begin(), ids_.end(), id) != ids_.end()) return false;
    }
    ids_.push_back(id);
    return true;
  }
  void Leave() { ids_.pop_back(); }

 private:
  std::vector<std::pair<uint64_t, uint64_t>> ids_;
};

}  // namespace kyp
