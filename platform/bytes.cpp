/*
 * Holds the out-of-line parts of the little-endian helpers: field writes to a CFile, the
 * bounds-checked ByteReader and the growing ByteWriter. Each ByteReader read calls Need before
 * touching data_ and moves pos_ only afterwards, so a failed read raises through Fail and leaves
 * the position unchanged. ByteWriter only appends, except PutU16At and PutU32At, which overwrite
 * fields already in the buffer.
 */
#include "platform/bytes.h"

#include <stdexcept>

#include "platform/exceptions.h"
#include "platform/file.h"

namespace kyp {

void WriteU16(CFile& f, uint16_t v) {
  uint8_t b[2];
  PutU16(b, v);
  f.Write(b, sizeof b);
}

void WriteU32(CFile& f, uint32_t v) {
  uint8_t b[4];
  PutU32(b, v);
  f.Write(b, sizeof b);
}

// Saves the current position, writes four bytes at `at`, then returns, so a length can be filled
// in after the data it counts.
void PutU32At(CFile& f, uint64_t at, uint32_t v) {
  const uint64_t end = f.GetPosition();
  f.Seek(static_cast<int64_t>(at), CFile::begin);
  WriteU32(f, v);
  f.Seek(static_cast<int64_t>(end), CFile::begin);
}

// ---- ByteReader ----

void ByteReader::Fail(const std::string& detail) const {
  throw cCustomException(what_ + ": " + detail + " (offset " + std::to_string(pos_) + ")");
}

void ByteReader::Need(size_t n) const {
  // Compares with size_ - pos_ instead of pos_ + n, so a huge n cannot wrap around while pos_ is
  // within the data.
  if (n > size_ - pos_) Fail("unexpected end of data");
}

void ByteReader::Seek(size_t pos) {
  if (pos > size_) Fail("offset out of range");
  pos_ = pos;
}

void ByteReader::Skip(size_t n) {
  Need(n);
  pos_ += n;
}

void ByteReader::AlignTo(size_t align) {
  // Rounds up to the next multiple: with align 4, position 5 becomes 8 and 8 stays 8. A target
  // past the data is clamped to size_ and raises nothing.
  const size_t next = (pos_ + align - 1) / align * align;
  pos_ = next < size_ ? next : size_;
}

uint8_t ByteReader::ReadU8() {
  Need(1);
  return data_[pos_++];
}

uint16_t ByteReader::ReadU16() {
  Need(2);
  const uint16_t v = GetU16(data_ + pos_);
  pos_ += 2;
  return v;
}

uint32_t ByteReader::ReadU32() {
  Need(4);
  const uint32_t v = GetU32(data_ + pos_);
  pos_ += 4;
  return v;
}

uint64_t ByteReader::ReadU64() {
  Need(8);
  const uint64_t v = GetU64At(pos_);
  pos_ += 8;
  return v;
}

std::vector<uint8_t> ByteReader::ReadBytes(size_t n) {
  const std::span<const uint8_t> v = ReadView(n);
  return {v.begin(), v.end()};
}

std::span<const uint8_t> ByteReader::ReadView(size_t n) {
  Need(n);
  // The span points into the caller's data and stays valid only while that data lives; ReadBytes
  // copies it.
  const std::span<const uint8_t> v(data_ + pos_, n);
  pos_ += n;
  return v;
}

uint16_t ByteReader::GetU16At(size_t at) const {
  if (!Has(at, 2)) Fail("field at " + std::to_string(at) + " out of range");
  return GetU16(data_ + at);
}

uint32_t ByteReader::GetU32At(size_t at) const {
  if (!Has(at, 4)) Fail("field at " + std::to_string(at) + " out of range");
  return GetU32(data_ + at);
}

uint64_t ByteReader::GetU64At(size_t at) const {
  if (!Has(at, 8)) Fail("field at " + std::to_string(at) + " out of range");
  return GetU64(data_ + at);
}

// ---- ByteWriter ----

void ByteWriter::WriteU16(uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  b_.insert(b_.end(), b, b + 2);
}

void ByteWriter::WriteU32(uint32_t v) {
  uint8_t b[4];
  PutU32(b, v);
  b_.insert(b_.end(), b, b + 4);
}

void ByteWriter::WriteBytes(const void* data, size_t n) {
  if (n == 0) return;
  const auto* p = static_cast<const uint8_t*>(data);
  b_.insert(b_.end(), p, p + n);
}

void ByteWriter::PutU16At(size_t at, uint16_t v) {
  // The check is split as at > size and size - at < 2 so that a large `at` cannot wrap the sum.
  if (at > b_.size() || b_.size() - at < 2) throw std::out_of_range("ByteWriter::PutU16At");
  PutU16(b_.data() + at, v);
}

void ByteWriter::PutU32At(size_t at, uint32_t v) {
  if (at > b_.size() || b_.size() - at < 4) throw std::out_of_range("ByteWriter::PutU32At");
  PutU32(b_.data() + at, v);
}

}  // namespace kyp
