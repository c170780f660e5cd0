// Little-endian bytes: loads and stores at a pointer, a bounds-checked reader over a byte span,
// and a growing writer whose earlier fields (lengths, offsets, counts) can be filled in later.
//
// One vocabulary: Read/Write take or append a field at a position that moves on (the reader, the
// writer, a file, as CArchive does); Get/Put load or store a field at a given place (a pointer, or
// an offset named by "At") and move nothing. The field type follows: U8, U16, U32, U64, S16, S32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kyp {

class CFile;

// Field access at a pointer; the caller has checked the bounds.
inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t GetS32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }
inline uint64_t GetU64(const uint8_t* p) { return GetU32(p) | (static_cast<uint64_t>(GetU32(p + 4)) << 32); }
inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A field written at a file's position, and one filled in at an earlier position of the file
// (the file's position is kept). File errors raise CFileException.
void WriteU16(CFile& f, uint16_t v);
void WriteU32(CFile& f, uint32_t v);
void PutU32At(CFile& f, uint64_t at, uint32_t v);

// Reads a byte span front to back. Every read past the end raises cCustomException naming
// `what` and the offset.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size, std::string what) : data_(data), size_(size), what_(std::move(what)) {}
  ByteReader(std::span<const uint8_t> data, std::string what) : ByteReader(data.data(), data.size(), std::move(what)) {}

  size_t Pos() const { return pos_; }
  size_t Size() const { return size_; }
  size_t Remaining() const { return size_ - pos_; }
  bool AtEnd() const { return pos_ >= size_; }
  // Whether the n bytes at `at` lie inside the data (a check that raises nothing).
  bool Has(uint64_t at, uint64_t n) const { return at <= size_ && n <= size_ - at; }
  void Seek(size_t pos);
  void Skip(size_t n);
  // Moves to the next multiple of `align` (counted from the start of the data); stops at the end.
  void AlignTo(size_t align);

  uint8_t ReadU8();
  uint16_t ReadU16();
  uint32_t ReadU32();
  uint64_t ReadU64();
  int16_t ReadS16() { return static_cast<int16_t>(ReadU16()); }
  int32_t ReadS32() { return static_cast<int32_t>(ReadU32()); }
  std::vector<uint8_t> ReadBytes(size_t n);
  // The next n bytes in place.
  std::span<const uint8_t> ReadView(size_t n);

  // Fields at an absolute offset, checked against the end; the read position does not move.
  uint16_t GetU16At(size_t at) const;
  uint32_t GetU32At(size_t at) const;
  uint64_t GetU64At(size_t at) const;

  [[noreturn]] void Fail(const std::string& detail) const;

 protected:
  void Need(size_t n) const;
  const uint8_t* Data() const { return data_; }
  void Advance(size_t n) { pos_ += n; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  std::string what_;
};

// Appends little-endian fields to a growing buffer; each Write has the reader's Read that takes it
// back.
class ByteWriter {
 public:
  ByteWriter() = default;
  explicit ByteWriter(std::vector<uint8_t> start) : b_(std::move(start)) {}

  void WriteU8(uint8_t v) { b_.push_back(v); }
  void WriteU16(uint16_t v);
  void WriteU32(uint32_t v);
  void WriteS32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }
  void WriteU64(uint64_t v) {
    WriteU32(static_cast<uint32_t>(v));
    WriteU32(static_cast<uint32_t>(v >> 32));
  }
  void WriteBytes(const void* data, size_t n);
  void WriteBytes(std::span<const uint8_t> v) { WriteBytes(v.data(), v.size()); }
  void WriteBytes(std::string_view v) { WriteBytes(v.data(), v.size()); }
  void WriteZeros(size_t n) { b_.resize(b_.size() + n, 0); }

  // Fills in a field already written (a length, count or offset known only later). Raises
  // std::out_of_range when the field is not inside what was written.
  void PutU16At(size_t at, uint16_t v);
  void PutU32At(size_t at, uint32_t v);

  size_t Size() const { return b_.size(); }
  const std::vector<uint8_t>& Bytes() const { return b_; }
  std::vector<uint8_t>& Bytes() { return b_; }
  std::vector<uint8_t> Take() { return std::move(b_); }

 private:
  std::vector<uint8_t> b_;
};

}  // namespace kyp
