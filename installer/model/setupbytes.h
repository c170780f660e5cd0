// A growing little-endian byte buffer for setup data payloads and records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/text.h"

namespace kyp {

class SetupBytes {
 public:
  void U8(uint8_t v) { b_.push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void S32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void Bytes(const std::vector<uint8_t>& v) { b_.insert(b_.end(), v.begin(), v.end()); }
  // A text in code page 936 with its terminating zero; `what` names the field in errors.
  void Sz(const std::string& utf8, const char* what) {
    const std::string bytes = ToCp936(utf8, what);
    b_.insert(b_.end(), bytes.begin(), bytes.end());
    b_.push_back(0);
  }
  // Overwrites four bytes at `at` (a count or offset filled in afterwards).
  void PatchU32(size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b_[at + k] = static_cast<uint8_t>(v >> (8 * k));
  }

  size_t size() const { return b_.size(); }
  std::vector<uint8_t>& data() { return b_; }
  void WriteTo(CFile& out) const { out.Write(b_.data(), b_.size()); }

 private:
  std::vector<uint8_t> b_;
};

}  // namespace kyp
