// The binary archive of project, template and settings files: little-endian primitives,
// length-prefixed code-page-936 strings, counts, arrays and raw blocks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/text.h"

namespace kyp {

// The 60-byte font description, kept in its Windows layout.
struct LOGFONT {
  int32_t lfHeight = 0;
  int32_t lfWidth = 0;
  int32_t lfEscapement = 0;
  int32_t lfOrientation = 0;
  int32_t lfWeight = 0;
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = 0;
  uint8_t lfOutPrecision = 0;
  uint8_t lfClipPrecision = 0;
  uint8_t lfQuality = 0;
  uint8_t lfPitchAndFamily = 0;
  std::array<uint8_t, 32> lfFaceName{};  // code page 936, zero-terminated, zero-filled

  std::string FaceName() const;               // UTF-8
  void SetFaceName(const std::string& utf8);  // raises when it cannot be held
  bool operator==(const LOGFONT&) const = default;
  static constexpr size_t kSize = 60;
  void ToBytes(uint8_t out[kSize]) const;
  static LOGFONT FromBytes(const uint8_t in[kSize]);
};

struct RECT {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const RECT&) const = default;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
};

class CArchive {
 public:
  enum Mode { load = 1, store = 0 };

  CArchive(CFile* file, Mode mode, size_t bufferSize = 4096);
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  bool IsStoring() const { return mode_ == store; }
  bool IsLoading() const { return mode_ == load; }
  CFile* GetFile() const { return file_; }
  // Writes what is buffered (storing); called by Close and the destructor.
  void Flush();
  void Close();

  // Raw bytes. Reading fewer than asked raises the end-of-file exception.
  void Write(const void* data, size_t n);
  void Read(void* data, size_t n);

  void WriteU8(uint8_t v) { Write(&v, 1); }
  void WriteU16(uint16_t v);
  void WriteU32(uint32_t v);
  void WriteS32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }
  uint8_t ReadU8();
  uint16_t ReadU16();
  uint32_t ReadU32();
  int32_t ReadS32() { return static_cast<int32_t>(ReadU32()); }

  // Strings are UTF-8 in memory and code page 936 on disk. `what` names the field in errors;
  // stored bytes that are not code page 936 text raise cCustomException naming the file.
  void WriteString(const std::string& utf8, const TextField& what = {});
  std::string ReadString();
  // The stored bytes as they are, without conversion.
  void WriteRawString(const std::string& bytes);
  std::string ReadRawString();

  void WriteCount(uint32_t n);
  uint32_t ReadCount();

  void WriteByteArray(const std::vector<uint8_t>& bytes);
  std::vector<uint8_t> ReadByteArray();
  void WriteStringArray(const std::vector<std::string>& strings, const TextField& what = {});
  std::vector<std::string> ReadStringArray();

  void WriteLogFont(const LOGFONT& lf);
  LOGFONT ReadLogFont();
  void WriteRect(const RECT& r);
  RECT ReadRect();

  // Both directions in one call, for Serialize operations.
  void Serialize(uint8_t& v) {
    if (IsStoring()) WriteU8(v);
    else v = ReadU8();
  }
  void Serialize(uint16_t& v) {
    if (IsStoring()) WriteU16(v);
    else v = ReadU16();
  }
  void Serialize(uint32_t& v) {
    if (IsStoring()) WriteU32(v);
    else v = ReadU32();
  }
  void Serialize(int32_t& v) {
    if (IsStoring()) WriteS32(v);
    else v = ReadS32();
  }
  void Serialize(std::string& s, const TextField& what = {}) {
    if (IsStoring()) WriteString(s, what);
    else s = ReadString();
  }
  void Serialize(std::vector<uint8_t>& b) {
    if (IsStoring()) WriteByteArray(b);
    else b = ReadByteArray();
  }
  void Serialize(std::vector<std::string>& a, const TextField& what = {}) {
    if (IsStoring()) WriteStringArray(a, what);
    else a = ReadStringArray();
  }
  void Serialize(LOGFONT& lf) {
    if (IsStoring()) WriteLogFont(lf);
    else lf = ReadLogFont();
  }
  void Serialize(RECT& r) {
    if (IsStoring()) WriteRect(r);
    else r = ReadRect();
  }

  // A host path with the relative-path rule: below the archive file's folder it is stored as
  // ".\" + the rest; ".\" paths are made absolute again on reading.
  void SerializeRelativePath(std::string& path);
  // The folder of the underlying file with its trailing '/', or empty.
  std::string BaseFolder() const;

  // Bytes left in the underlying file after what was read (loading), for sanity checks of counts.
  uint64_t RemainingBytes() const;

 private:
  void FillBuffer();

  CFile* file_;
  Mode mode_;
  std::vector<uint8_t> buf_;
  size_t pos_ = 0;  // read position in buf_ (loading)
  size_t len_ = 0;  // valid bytes in buf_ (loading) or buffered bytes (storing)
};

// Array of persistent records: count, then each element's Serialize.
template <typename T>
void SerializeArray(CArchive& ar, std::vector<T>& items) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<uint32_t>(items.size()));
    for (auto& item : items) item.Serialize(ar);
  } else {
    items.clear();
    const uint32_t n = ar.ReadCount();
    for (uint32_t i = 0; i < n; ++i) {
      items.emplace_back();
      items.back().Serialize(ar);
    }
  }
}

}  // namespace kyp
