// Bounds-checked little-endian reader for binary resource formats (.res files, dialog and menu
// templates). Every read past the end raises cCustomException naming what was being read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kyp {

// A field that is either a 16-bit ordinal or a text (resource type and name, menu, class, title).
struct NameOrOrdinal {
  bool isOrdinal = false;
  uint16_t ordinal = 0;
  std::string name;  // UTF-8

  bool empty() const { return !isOrdinal && name.empty(); }
  bool operator==(const NameOrOrdinal&) const = default;
};

class ResBytesReader {
 public:
  ResBytesReader(const uint8_t* data, size_t size, std::string what)
      : data_(data), size_(size), what_(std::move(what)) {}

  size_t pos() const { return pos_; }
  size_t size() const { return size_; }
  size_t remaining() const { return size_ - pos_; }
  bool atEnd() const { return pos_ >= size_; }
  void seek(size_t pos);
  void skip(size_t n);
  // Moves to the next multiple of `align` (counted from the start of the data); stops at the end.
  void alignTo(size_t align);

  uint8_t u8();
  uint16_t u16();
  uint32_t u32();
  int16_t s16() { return static_cast<int16_t>(u16()); }
  std::vector<uint8_t> bytes(size_t n);
  // A zero-terminated UTF-16 string, returned as UTF-8.
  std::string sz();
  // 0xFFFF + ordinal, or a zero-terminated UTF-16 string (0x0000 alone = empty).
  NameOrOrdinal nameOrOrdinal();

  [[noreturn]] void fail(const std::string& detail) const;

 private:
  void need(size_t n) const;

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  std::string what_;
};

}  // namespace kyp
