// Drive kind and free space of a host path, behind a seam that tests replace.
#pragma once

#include <cstdint>
#include <string>

#include "platform/scoped.h"

namespace kyp {

enum class DriveKind { Unknown = 0, NoRootDir = 1, Removable = 2, Fixed = 3, Remote = 4, CdRom = 5, RamDisk = 6 };

// Drive information for a host path. The default reads the mount table and statvfs.
class IDriveInfo {
 public:
  virtual ~IDriveInfo() = default;
  virtual DriveKind Kind(const std::string& path) = 0;
  // Free bytes for the caller on the file system holding the path; false when unknown.
  virtual bool FreeSpace(const std::string& path, uint64_t& bytes) = 0;
};
IDriveInfo& Drives();
// Installs a replacement (tests); null restores the default. Returns the previous one.
IDriveInfo* SetDrives(IDriveInfo* drives);
using ScopedDrives = ScopedSeam<&SetDrives>;

}  // namespace kyp
