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

void PutU32At(CFile& f, uint64_t at, uint32_t v) {
  const uint64_t end = f.GetPosition();
  f.Seek(static_cast<int64_t>(at), CFile::begin);
  WriteU32(f, v);
  f.Seek(static_cast<int64_t>(end), CFile::begin);
}

// ---- ByteReader ----

void ByteReader::fail(const std::string& detail) const {
  throw cCustomException(what_ + ": " + detail + " (offset " + std::to_string(pos_) + ")");
}

void ByteReader::need(size_t n) const {
  if (n > size_ - pos_) fail("unexpected end of data");
}

void ByteReader::seek(size_t pos) {
  if (pos > size_) fail("offset out of range");
  pos_ = pos;
}

void ByteReader::skip(size_t n) {
  need(n);
  pos_ += n;
}

void ByteReader::alignTo(size_t align) {
  const size_t next = (pos_ + align - 1) / align * align;
  pos_ = next < size_ ? next : size_;
}

uint8_t ByteReader::u8() {
  need(1);
  return data_[pos_++];
}

uint16_t ByteReader::u16() {
  need(2);
  const uint16_t v = GetU16(data_ + pos_);
  pos_ += 2;
  return v;
}

uint32_t ByteReader::u32() {
  need(4);
  const uint32_t v = GetU32(data_ + pos_);
  pos_ += 4;
  return v;
}

uint64_t ByteReader::u64() {
  need(8);
  const uint64_t v = u64At(pos_);
  pos_ += 8;
  return v;
}

std::vector<uint8_t> ByteReader::bytes(size_t n) {
  const std::span<const uint8_t> v = view(n);
  return {v.begin(), v.end()};
}

std::span<const uint8_t> ByteReader::view(size_t n) {
  need(n);
  const std::span<const uint8_t> v(data_ + pos_, n);
  pos_ += n;
  return v;
}

uint16_t ByteReader::u16At(size_t at) const {
  if (!has(at, 2)) fail("field at " + std::to_string(at) + " out of range");
  return GetU16(data_ + at);
}

uint32_t ByteReader::u32At(size_t at) const {
  if (!has(at, 4)) fail("field at " + std::to_string(at) + " out of range");
  return GetU32(data_ + at);
}

uint64_t ByteReader::u64At(size_t at) const {
  if (!has(at, 8)) fail("field at " + std::to_string(at) + " out of range");
  return GetU32(data_ + at) | (static_cast<uint64_t>(GetU32(data_ + at + 4)) << 32);
}

// ---- ByteWriter ----

void ByteWriter::u16(uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  b_.insert(b_.end(), b, b + 2);
}

void ByteWriter::u32(uint32_t v) {
  uint8_t b[4];
  PutU32(b, v);
  b_.insert(b_.end(), b, b + 4);
}

void ByteWriter::bytes(const void* data, size_t n) {
  if (n == 0) return;
  const auto* p = static_cast<const uint8_t*>(data);
  b_.insert(b_.end(), p, p + n);
}

void ByteWriter::putU16At(size_t at, uint16_t v) {
  if (at > b_.size() || b_.size() - at < 2) throw std::out_of_range("ByteWriter::putU16At");
  PutU16(b_.data() + at, v);
}

void ByteWriter::putU32At(size_t at, uint32_t v) {
  if (at > b_.size() || b_.size() - at < 4) throw std::out_of_range("ByteWriter::putU32At");
  PutU32(b_.data() + at, v);
}

}  // namespace kyp
