// Files on disk and growing memory files. Every failure raises CFileException.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kyp {

class CFile {
 public:
  enum OpenFlags : unsigned {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareDenyNone = 0x0040,  // accepted for form; Linux does not lock
    modeNoTruncate = 0x2000,
    modeCreate = 0x1000,
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };

  CFile() = default;
  // Opens or throws CFileException.
  CFile(const std::string& path, unsigned flags);
  virtual ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Opens; on failure returns false and, when given, fills *error.
  bool Open(const std::string& path, unsigned flags, int* error = nullptr);
  // Opens or throws CFileException.
  void OpenOrThrow(const std::string& path, unsigned flags);
  virtual void Close();
  // Closes without raising.
  virtual void Abort();
  virtual bool IsOpen() const { return fd_ >= 0; }

  // Reads up to n bytes; returns how many were read (fewer only at the end of the file).
  virtual size_t Read(void* buffer, size_t n);
  // Writes all n bytes or throws.
  virtual void Write(const void* buffer, size_t n);
  virtual uint64_t Seek(int64_t offset, SeekPosition from);
  void SeekToBegin() { Seek(0, begin); }
  uint64_t SeekToEnd() { return Seek(0, end); }
  virtual uint64_t GetPosition() const;
  virtual uint64_t GetLength() const;
  virtual void SetLength(uint64_t length);
  virtual void Flush();

  // The full path the file was opened with, or the name given by SetFilePath; empty for memory
  // files. Errors name it.
  virtual std::string GetFilePath() const { return path_; }
  // Names an open file by the path the user knows it by (a file written under a temporary name).
  void SetFilePath(const std::string& path) { path_ = path; }

  // Reads exactly n bytes or throws the end-of-file exception.
  void ReadExact(void* buffer, size_t n);

 protected:
  int fd_ = -1;
  std::string path_;
};

// A file in memory that grows as it is written.
class CMemFile : public CFile {
 public:
  CMemFile() = default;
  // A read-only view of existing bytes (copied).
  CMemFile(const void* data, size_t size);
  explicit CMemFile(std::vector<uint8_t> data) : data_(std::move(data)) {}

  void Close() override {}
  void Abort() override {}
  bool IsOpen() const override { return true; }
  size_t Read(void* buffer, size_t n) override;
  void Write(const void* buffer, size_t n) override;
  uint64_t Seek(int64_t offset, SeekPosition from) override;
  uint64_t GetPosition() const override { return pos_; }
  uint64_t GetLength() const override { return data_.size(); }
  void SetLength(uint64_t length) override;
  void Flush() override {}
  std::string GetFilePath() const override { return {}; }

  const std::vector<uint8_t>& data() const { return data_; }
  std::vector<uint8_t>& data() { return data_; }

 private:
  std::vector<uint8_t> data_;
  size_t pos_ = 0;
};

// Whether the file opens for reading while others use it (not a folder); never raises.
bool FileOpens(const std::string& path);
// Whether the path is a folder (symbolic links followed); never raises.
bool FolderExists(const std::string& path);

// Whole-file helpers that raise CFileException.
std::vector<uint8_t> ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const void* data, size_t size);
inline void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& data) {
  WriteWholeFile(path, data.data(), data.size());
}

}  // namespace kyp
