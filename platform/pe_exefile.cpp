/*
 * Maps a file read-only, sorts it into DOS, NE, LE or PE by the signature at its new-header
 * offset, and for PE files hands the mapping to the bounds-checked reader. CPeFile::Open calls
 * CExeFile::Open, which calls CMappedFile::Open, and each layer resets its own state first. A
 * failed reopen therefore leaves no stale kind, offset or parsed image behind. Every CPeFile query
 * checks parsed_, so after a failed Open it gives -1, null or no names instead of reading unparsed
 * headers.
 */
#include "platform/pe_exefile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/text.h"

namespace kyp {

// The qualified call releases only the mapping and descriptor, since the derived parts are already
// destroyed here.
CMappedFile::~CMappedFile() { CMappedFile::Close(); }

bool CMappedFile::Open(const std::string& path) {
  // Close is virtual, so on a CPeFile this also drops the parsed image before the old mapping goes
  // away.
  Close();
  int fd;
  // The loop retries open when a signal interrupts it; O_NONBLOCK keeps open from waiting on a
  // FIFO, which S_ISREG then rejects.
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    error_ = errOpen;
    return false;
  }
  // A zero-length mmap fails, so an empty file is reported as errMapping before trying.
  if (st.st_size <= 0) {
    ::close(fd);
    error_ = errMapping;
    return false;
  }
  // The descriptor stays open in fd_ next to the view until Close.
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
  // munmap needs the mapped length, which size_ still holds; the reset below makes a second Close
  // do nothing.
  if (view_) ::munmap(const_cast<uint8_t*>(view_), size_);
  if (fd_ >= 0) ::close(fd_);
  view_ = nullptr;
  size_ = 0;
  fd_ = -1;
}

bool CExeFile::Open(const std::string& path) {
  // Reset before mapping, so a failed Open reports kindUnknown and -1.
  headerOffset_ = -1;
  kind_ = kindUnknown;
  if (!CMappedFile::Open(path)) return false;
  const ByteReader r(view_, size_, "executable");
  if (!r.Has(0, 64) || r.GetU16At(0) != 0x5A4D) return false;  // "MZ"
  // A relocation-table offset below 64 marks a plain DOS program: the kind is known but the result
  // is false.
  if (r.GetU16At(24) < 64) {
    kind_ = kindDos;
    return false;
  }
  const uint32_t off = r.GetU32At(60);
  // The offset must leave room for the 4-byte signature and fit the signed headerOffset_.
  if (!r.Has(off, 4) || off > 0x7FFFFFFF) return false;
  headerOffset_ = static_cast<int32_t>(off);
  const uint32_t signature = r.GetU32At(off);
  // LE and NE are matched on the low 16 bits only; PE needs all four bytes.
  if ((signature & 0xFFFF) == 0x454C)  // "LE"
    kind_ = kindLe;
  else if ((signature & 0xFFFF) == 0x454E)  // "NE"
    kind_ = kindNe;
  else if (signature == 0x00004550)  // "PE\0\0"
    kind_ = kindPe;
  // True even for an unknown signature: the header offset is valid and the kind stays kindUnknown.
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
  // A fresh PeImage drops its pointer into the mapping before the mapping is removed.
  image_ = pe::PeImage();
  CMappedFile::Close();
}

int64_t CPeFile::RvaToOffset(uint32_t rva) const {
  if (!parsed_) return -1;
  const auto off = image_.RvaToOffset(rva);
  return off ? int64_t(*off) : -1;
}

const uint8_t* CPeFile::RvaToPointer(uint32_t rva) const { return parsed_ ? image_.RvaToPointer(rva, 1) : nullptr; }

const uint8_t* CPeFile::GetDataDirectory(int index) const {
  if (!parsed_ || index < 0 || index >= pe::kNumDirectories) return nullptr;
  const pe::DataDirectory d = image_.Dir(index);
  return d.rva ? image_.RvaToPointer(d.rva, 1) : nullptr;
}

void CPeFile::GetImportedDlls(std::vector<std::string>& names, bool skipCore) const {
  if (!parsed_) return;
  std::vector<std::string> found;
  // The false result is ignored, so the names found before a bad descriptor are still returned.
  image_.ImportedDlls(&found);
  for (auto& n : found) {
    // found is a local list, so its strings can be moved out.
    if (skipCore && (EqualsNoCase(n, "kernel32.dll") || EqualsNoCase(n, "user32.dll") || EqualsNoCase(n, "gdi32.dll")))
      continue;
    names.push_back(std::move(n));
  }
}

}  // namespace kyp
