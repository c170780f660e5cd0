// A strong 64-bit hash of a byte stream (the XXH64 function, seed 0), taken piece by piece: two
// files whose hashes differ have different bytes; equal hashes make equal bytes likely enough to
// compare them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kyp {

class CDataHash {
 public:
  CDataHash();
  void Update(const void* data, size_t length);
  // The hash of everything given so far (more may follow).
  uint64_t Digest() const;

 private:
  uint64_t acc_[4];
  uint8_t stripe_[32] = {};
  size_t held_ = 0;  // bytes in stripe_
  uint64_t total_ = 0;

  static void Stripe(uint64_t acc[4], const uint8_t* p);
};

// The hash of one buffer.
uint64_t DataHash(const void* data, size_t length);

}  // namespace kyp
