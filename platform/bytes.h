// Little-endian bytes: loads and stores at a pointer, a bounds-checked reader over a byte span,
// and a growing writer whose earlier fields (lengths, offsets, counts) can be filled in later.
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
  ByteReader(const uint8_t* data, size_t size, std::string what)
      : data_(data), size_(size), what_(std::move(what)) {}
  ByteReader(std::span<const uint8_t> data, std::string what)
      : ByteReader(data.data(), data.size(), std::move(what)) {}

  size_t pos() const { return pos_; }
  size_t size() const { return size_; }
  size_t remaining() const { return size_ - pos_; }
  bool atEnd() const { return pos_ >= size_; }
  // Whether the n bytes at `at` lie inside the data (a check that raises nothing).
  bool has(uint64_t at, uint64_t n) const { return at <= size_ && n <= size_ - at; }
  void seek(size_t pos);
  void skip(size_t n);
  // Moves to the next multiple of `align` (counted from the start of the data); stops at the end.
  void alignTo(size_t align);

  uint8_t u8();
  uint16_t u16();
  uint32_t u32();
  uint64_t u64();
  int16_t s16() { return static_cast<int16_t>(u16()); }
  int32_t s32() { return static_cast<int32_t>(u32()); }
  std::vector<uint8_t> bytes(size_t n);
  // The next n bytes in place.
  std::span<const uint8_t> view(size_t n);

  // Fields at an absolute offset, checked against the end; the read position does not move.
  uint16_t u16At(size_t at) const;
  uint32_t u32At(size_t at) const;
  uint64_t u64At(size_t at) const;

  [[noreturn]] void fail(const std::string& detail) const;

 protected:
  void need(size_t n) const;
  const uint8_t* data() const { return data_; }
  void advance(size_t n) { pos_ += n; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  std::string what_;
};

// Appends little-endian fields to a growing buffer; each field has the name of the reader's
// method that reads it back.
class ByteWriter {
 public:
  ByteWriter() = default;
  explicit ByteWriter(std::vector<uint8_t> start) : b_(std::move(start)) {}

  void u8(uint8_t v) { b_.push_back(v); }
  void u16(uint16_t v);
  void u32(uint32_t v);
  void s32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void u64(uint64_t v) {
    u32(static_cast<uint32_t>(v));
    u32(static_cast<uint32_t>(v >> 32));
  }
  void bytes(const void* data, size_t n);
  void bytes(std::span<const uint8_t> v) { bytes(v.data(), v.size()); }
  void bytes(std::string_view v) { bytes(v.data(), v.size()); }
  void zeros(size_t n) { b_.resize(b_.size() + n, 0); }

  // Fills in a field already written (a length, count or offset known only later). Raises
  // std::out_of_range when the field is not inside what was written.
  void putU16At(size_t at, uint16_t v);
  void putU32At(size_t at, uint32_t v);

  size_t size() const { return b_.size(); }
  const std::vector<uint8_t>& bytes() const { return b_; }
  std::vector<uint8_t>& bytes() { return b_; }
  std::vector<uint8_t> take() { return std::move(b_); }

 private:
  std::vector<uint8_t> b_;
};

}  // namespace kyp
