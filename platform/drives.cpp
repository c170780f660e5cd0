/*
 * Reports the drive kind and free space of a host path on Linux. RealDrives::Kind finds the
 * deepest mount point in /proc/self/mounts that holds the path and classifies it by file-system
 * type, then by the block device's removable flag. FreeSpace asks statvfs. Both methods first walk
 * up to the nearest existing ancestor, so a path not yet created is judged by the folder that
 * would hold it. Drives() returns a process-wide RealDrives unless SetDrives has installed a
 * replacement, and SetDrives returns the previous one so that a scope can put it back.
 */
#include "platform/drives.h"

#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kyp {

namespace {

// Decodes the octal escapes of /proc/self/mounts fields.
std::string UnescapeMountField(const std::string& s) {
  // A backslash followed by three octal digits becomes the one byte they encode, so "my\040disk"
  // becomes "my disk"; any other backslash is copied as it stands.
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size()) {
      const std::string oct = s.substr(i + 1, 3);
      if (oct.size() == 3 && oct.find_first_not_of("01234567") == std::string::npos) {
        out.push_back(static_cast<char>(std::stoi(oct, nullptr, 8)));
        i += 3;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

class RealDrives : public IDriveInfo {
 public:
  DriveKind Kind(const std::string& path) override {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    // Walk up to an existing folder.
    while (!p.empty() && !std::filesystem::exists(p, ec)) {
      // The root is its own parent, so the walk stops there even when nothing on the path exists.
      if (p == p.parent_path()) break;
      p = p.parent_path();
    }
    // An empty path here means absolute() failed; together with a path whose root is missing it
    // gives NoRootDir.
    if (p.empty() || !std::filesystem::exists(p, ec)) return DriveKind::NoRootDir;
    // Symbolic links are resolved, so a link into another mount is judged by the mount of its
    // target.
    const std::string full = std::filesystem::weakly_canonical(p, ec).string();
    std::ifstream mounts("/proc/self/mounts");
    std::string line, bestDev, bestType;
    size_t bestLen = 0;
    while (std::getline(mounts, line)) {
      std::istringstream in(line);
      std::string dev, dir, type;
      if (!(in >> dev >> dir >> type)) continue;
      dir = UnescapeMountField(dir);
      // The slash check keeps the mount /mnt/a from claiming /mnt/ab, while "/" holds every path.
      const bool under = full == dir || dir == "/" ||
                         (full.size() > dir.size() && full.compare(0, dir.size(), dir) == 0 && full[dir.size()] == '/');
      // With >=, a later line with an equally long mount dir replaces an earlier one, so a mount
      // stacked on the same folder wins.
      if (under && dir.size() >= bestLen) {
        bestLen = dir.size();
        bestDev = dev;
        bestType = type;
      }
    }
    if (bestType == "nfs" || bestType == "nfs4" || bestType == "cifs" || bestType == "smb3" || bestType == "sshfs" ||
        bestType.rfind("fuse.sshfs", 0) == 0)
      return DriveKind::Remote;
    if (bestType == "iso9660" || bestType == "udf") return DriveKind::CdRom;
    if (bestType == "tmpfs" || bestType == "ramfs") return DriveKind::RamDisk;
    if (bestDev.rfind("/dev/", 0) == 0) {
      // /sys/block/<disk>/removable for the disk holding the partition.
      std::string name = std::filesystem::path(bestDev).filename().string();
      // Trailing characters are dropped until /sys/block has the entry: /dev/sda1 tries sda1, then
      // sda, whose flag decides. A device with no entry falls through to Fixed.
      for (std::string candidate = name; !candidate.empty(); candidate.pop_back()) {
        std::ifstream rem("/sys/block/" + candidate + "/removable");
        int flag = 0;
        if (rem >> flag) return flag ? DriveKind::Removable : DriveKind::Fixed;
      }
    }
    return DriveKind::Fixed;
  }

  bool FreeSpace(const std::string& path, uint64_t& bytes) override {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    while (!p.empty() && !std::filesystem::exists(p, ec) && p != p.parent_path()) p = p.parent_path();
    struct statvfs st;
    if (::statvfs(p.c_str(), &st) != 0) return false;
    // f_bavail counts the blocks open to unprivileged callers, in units of f_frsize.
    bytes = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
    return true;
  }
};

IDriveInfo* g_drives = nullptr;

}  // namespace

IDriveInfo& Drives() {
  static RealDrives real;
  return g_drives ? *g_drives : real;
}

IDriveInfo* SetDrives(IDriveInfo* drives) {
  IDriveInfo* old = g_drives;
  g_drives = drives;
  return old;
}

}  // namespace kyp
