#include "platform/resbytes.h"

#include "platform/exceptions.h"
#include "platform/text.h"

namespace kyp {

void ResBytesReader::fail(const std::string& detail) const {
  throw cCustomException(what_ + ": " + detail + " (offset " + std::to_string(pos_) + ")");
}

void ResBytesReader::need(size_t n) const {
  if (n > size_ - pos_) fail("unexpected end of data");
}

void ResBytesReader::seek(size_t pos) {
  if (pos > size_) fail("offset out of range");
  pos_ = pos;
}

void ResBytesReader::skip(size_t n) {
  need(n);
  pos_ += n;
}

void ResBytesReader::alignTo(size_t align) {
  const size_t next = (pos_ + align - 1) / align * align;
  pos_ = next < size_ ? next : size_;
}

uint8_t ResBytesReader::u8() {
  need(1);
  return data_[pos_++];
}

uint16_t ResBytesReader::u16() {
  need(2);
  const uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
  pos_ += 2;
  return v;
}

uint32_t ResBytesReader::u32() {
  need(4);
  const uint32_t v = static_cast<uint32_t>(data_[pos_]) | (static_cast<uint32_t>(data_[pos_ + 1]) << 8) |
                     (static_cast<uint32_t>(data_[pos_ + 2]) << 16) |
                     (static_cast<uint32_t>(data_[pos_ + 3]) << 24);
  pos_ += 4;
  return v;
}

std::vector<uint8_t> ResBytesReader::bytes(size_t n) {
  need(n);
  std::vector<uint8_t> out(data_ + pos_, data_ + pos_ + n);
  pos_ += n;
  return out;
}

std::string ResBytesReader::sz() {
  std::u16string text;
  for (;;) {
    const char16_t c = static_cast<char16_t>(u16());
    if (c == 0) break;
    text.push_back(c);
  }
  return Utf16ToUtf8(text);
}

NameOrOrdinal ResBytesReader::nameOrOrdinal() {
  NameOrOrdinal out;
  need(2);
  if (data_[pos_] == 0xFF && data_[pos_ + 1] == 0xFF) {
    pos_ += 2;
    out.isOrdinal = true;
    out.ordinal = u16();
  } else {
    out.name = sz();
  }
  return out;
}

}  // namespace kyp
