#include "platform/pe_exefile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/text.h"

namespace kyp {

CMappedFile::~CMappedFile() { CMappedFile::Close(); }

bool CMappedFile::Open(const std::string& path) {
  Close();
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    error_ = errOpen;
    return false;
  }
  if (st.st_size <= 0) {
    ::close(fd);
    error_ = errMapping;
    return false;
  }
  void* v = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  if (v == MAP_FAILED) {
    ::close(fd);
    error_ = errView;
    return false;
  }
  fd_ = fd;
  view_ = static_cast<const uint8_t*>(v);
  size_ = static_cast<size_t>(st.st_size);
  error_ = errNone;
  return true;
}

void CMappedFile::Close() {
  if (view_) ::munmap(const_cast<uint8_t*>(view_), size_);
  if (fd_ >= 0) ::close(fd_);
  view_ = nullptr;
  size_ = 0;
  fd_ = -1;
}

bool CExeFile::Open(const std::string& path) {
  headerOffset_ = -1;
  kind_ = kindUnknown;
  if (!CMappedFile::Open(path)) return false;
  if (size_ < 64 || view_[0] != 'M' || view_[1] != 'Z') return false;
  if (GetU16(view_ + 24) < 64) {
    kind_ = kindDos;
    return false;
  }
  const uint32_t off = GetU32(view_ + 60);
  if (uint64_t(off) + 4 > size_ || off > 0x7FFFFFFF) return false;
  headerOffset_ = static_cast<int32_t>(off);
  const uint8_t* h = view_ + off;
  if (h[0] == 'L' && h[1] == 'E')
    kind_ = kindLe;
  else if (h[0] == 'N' && h[1] == 'E')
    kind_ = kindNe;
  else if (GetU32(h) == 0x00004550)
    kind_ = kindPe;
  return true;
}

bool CPeFile::Open(const std::string& path) {
  parsed_ = false;
  if (!CExeFile::Open(path) || kind_ != kindPe) return false;
  parsed_ = image_.Parse(view_, size_);
  return parsed_;
}

void CPeFile::Close() {
  parsed_ = false;
  image_ = pe::PeImage();
  CMappedFile::Close();
}

int64_t CPeFile::RvaToOffset(uint32_t rva) const {
  if (!parsed_) return -1;
  const auto off = image_.RvaToOffset(rva);
  return off ? int64_t(*off) : -1;
}

const uint8_t* CPeFile::RvaToPointer(uint32_t rva) const {
  return parsed_ ? image_.RvaToPointer(rva, 1) : nullptr;
}

const uint8_t* CPeFile::GetDataDirectory(int index) const {
  if (!parsed_ || index < 0 || index >= pe::kNumDirectories) return nullptr;
  const pe::DataDirectory d = image_.Dir(index);
  return d.rva ? image_.RvaToPointer(d.rva, 1) : nullptr;
}

void CPeFile::GetImportedDlls(std::vector<std::string>& names, bool skipCore) const {
  if (!parsed_) return;
  std::vector<std::string> found;
  image_.ImportedDlls(&found);
  for (auto& n : found) {
    if (skipCore && (EqualsNoCase(n, "kernel32.dll") || EqualsNoCase(n, "user32.dll") ||
                     EqualsNoCase(n, "gdi32.dll")))
      continue;
    names.push_back(std::move(n));
  }
}

}  // namespace kyp
