// Test-side builder of archive bytes, written independently of CArchive so that fixtures of old
// and damaged records do not depend on the code under test.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/text.h"

namespace kyptest {

class ByteBuilder {
 public:
  ByteBuilder& u8(uint8_t v) {
    b_.push_back(v);
    return *this;
  }
  ByteBuilder& u16(uint16_t v) {
    u8(static_cast<uint8_t>(v));
    return u8(static_cast<uint8_t>(v >> 8));
  }
  ByteBuilder& u32(uint32_t v) {
    u16(static_cast<uint16_t>(v));
    return u16(static_cast<uint16_t>(v >> 16));
  }
  ByteBuilder& s16(int16_t v) { return u16(static_cast<uint16_t>(v)); }
  ByteBuilder& s32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  ByteBuilder& raw(const void* p, size_t n) {
    const auto* c = static_cast<const uint8_t*>(p);
    b_.insert(b_.end(), c, c + n);
    return *this;
  }
  ByteBuilder& raw(const std::vector<uint8_t>& v) { return raw(v.data(), v.size()); }
  ByteBuilder& raw(std::initializer_list<uint8_t> v) {
    b_.insert(b_.end(), v.begin(), v.end());
    return *this;
  }
  ByteBuilder& zeros(size_t n) {
    b_.insert(b_.end(), n, 0);
    return *this;
  }
  // Length prefix in the shortest form, then the bytes as given.
  ByteBuilder& rawstr(const std::string& bytes) {
    const size_t n = bytes.size();
    if (n < 0xFF) {
      u8(static_cast<uint8_t>(n));
    } else if (n < 0xFFFE) {
      u8(0xFF).u16(static_cast<uint16_t>(n));
    } else {
      u8(0xFF).u16(0xFFFF).u32(static_cast<uint32_t>(n));
    }
    return raw(bytes.data(), n);
  }
  // A UTF-8 text stored in code page 936.
  ByteBuilder& str(const std::string& utf8) { return rawstr(kyp::ToCp936(utf8)); }
  // Array count in the archive's form.
  ByteBuilder& count(uint32_t n) {
    if (n < 0xFFFF) return u16(static_cast<uint16_t>(n));
    return u16(0xFFFF).u32(n);
  }
  ByteBuilder& strarray(const std::vector<std::string>& v) {
    count(static_cast<uint32_t>(v.size()));
    for (const auto& s : v) str(s);
    return *this;
  }
  ByteBuilder& rect(int32_t l, int32_t t, int32_t r, int32_t b) { return s32(l).s32(t).s32(r).s32(b); }
  // A 60-byte LOGFONT: height, weight, charset, pitch and family, quality, italic, face.
  ByteBuilder& logfont(int32_t height, int32_t weight, uint8_t charset, uint8_t pitch, const std::string& face,
                       uint8_t quality = 0, uint8_t italic = 0) {
    s32(height).s32(0).s32(0).s32(0).s32(weight);
    u8(italic).u8(0).u8(0).u8(charset).u8(0).u8(0).u8(quality).u8(pitch);
    std::string f = face.substr(0, 31);
    f.resize(32, '\0');
    return raw(f.data(), 32);
  }

  size_t size() const { return b_.size(); }
  const std::vector<uint8_t>& bytes() const { return b_; }
  std::string string() const { return std::string(b_.begin(), b_.end()); }

 private:
  std::vector<uint8_t> b_;
};

}  // namespace kyptest
