// Read-only executable files mapped into memory: the kind of executable a file is and, for PE
// files, the libraries it imports. Damaged files never fail a caller: they are "not a PE file"
// or give fewer names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pe.h"

namespace kyp {

// A read-only mapping of a whole file.
class CMappedFile {
 public:
  enum Error { errNone = 0, errOpen = 1, errMapping = 2, errView = 3 };

  CMappedFile() = default;
  virtual ~CMappedFile();
  CMappedFile(const CMappedFile&) = delete;
  CMappedFile& operator=(const CMappedFile&) = delete;

  // Maps the whole file; false with error() set (an empty file cannot be mapped).
  virtual bool Open(const std::string& path);
  virtual void Close();

  const uint8_t* view() const { return view_; }
  size_t size() const { return size_; }
  int error() const { return error_; }

 protected:
  int fd_ = -1;
  const uint8_t* view_ = nullptr;
  size_t size_ = 0;
  int error_ = errNone;
};

// An executable file: the offset of its new-style header and its kind.
class CExeFile : public CMappedFile {
 public:
  enum Kind { kindUnknown = 0, kindDos = 1, kindNe = 2, kindLe = 3, kindPe = 5 };

  // True when the file has a new-style header (its kind is then set from the signature there).
  bool Open(const std::string& path) override;

  int32_t headerOffset() const { return headerOffset_; }
  int kind() const { return kind_; }

 protected:
  int32_t headerOffset_ = -1;
  int kind_ = kindUnknown;
};

// A PE file whose headers the bounds-checked reader accepts.
class CPeFile : public CExeFile {
 public:
  bool Open(const std::string& path) override;
  void Close() override;

  // The file offset of an RVA (first section that holds it in its file data), or -1.
  int64_t RvaToOffset(uint32_t rva) const;
  // The bytes at an RVA, or null.
  const uint8_t* RvaToPointer(uint32_t rva) const;
  // The data of directory entry 0..15; null when its address is 0, it maps nowhere or the index
  // is out of range.
  const uint8_t* GetDataDirectory(int index) const;
  // Appends the names of the imported libraries, one per import descriptor, skipping
  // kernel32.dll, user32.dll and gdi32.dll (ignoring case) when skipCore is set.
  void GetImportedDlls(std::vector<std::string>& names, bool skipCore) const;

  // The parsed headers; valid after a successful Open.
  const pe::PeImage& image() const { return image_; }

 private:
  bool parsed_ = false;
  pe::PeImage image_;
};

}  // namespace kyp
