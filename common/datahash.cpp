/*
 * Hashes bytes in 32-byte stripes spread over four accumulators. Update keeps a partial stripe in
 * stripe_ between calls, so the digest does not depend on how the input was split. Digest folds
 * the accumulators, the total length and the held tail into the result without changing any state,
 * so more Update calls may follow it.
 */
#include "common/datahash.h"

#include <cstring>

namespace kyp {

namespace {

constexpr uint64_t kP1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kP2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t kP3 = 0x165667B19E3779F9ull;
constexpr uint64_t kP4 = 0x85EBCA77C2B2AE63ull;
constexpr uint64_t kP5 = 0x27D4EB2F165667C5ull;

inline uint64_t Rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v = 0;
  // Assembles the value little-endian whatever the host's byte order is.
  for (int k = 7; k >= 0; --k) v = (v << 8) | p[k];
  return v;
}

inline uint64_t Load32(const uint8_t* p) {
  return uint64_t{p[0]} | uint64_t{p[1]} << 8 | uint64_t{p[2]} << 16 | uint64_t{p[3]} << 24;
}

inline uint64_t Round(uint64_t acc, uint64_t input) { return Rotl(acc + input * kP2, 31) * kP1; }

inline uint64_t Merge(uint64_t h, uint64_t acc) { return (h ^ Round(0, acc)) * kP1 + kP4; }

}  // namespace

// 0 - kP1 wraps modulo 2^64.
CDataHash::CDataHash() : acc_{kP1 + kP2, kP2, 0, 0 - kP1} {}

void CDataHash::Stripe(uint64_t acc[4], const uint8_t* p) {
  for (int k = 0; k < 4; ++k) acc[k] = Round(acc[k], Load64(p + 8 * k));
}

void CDataHash::Update(const void* data, size_t length) {
  const auto* p = static_cast<const uint8_t*>(data);
  total_ += length;
  // Completes a partial stripe first. Example: held_ 20 and length 50 take 12 bytes and hash that
  // stripe; the 38 left give one full stripe, and 6 bytes stay held.
  if (held_ > 0) {
    const size_t take = length < 32 - held_ ? length : 32 - held_;
    std::memcpy(stripe_ + held_, p, take);
    held_ += take;
    p += take;
    length -= take;
    if (held_ < 32) return;
    Stripe(acc_, stripe_);
    held_ = 0;
  }
  for (; length >= 32; p += 32, length -= 32) Stripe(acc_, p);
  if (length > 0) {
    std::memcpy(stripe_, p, length);
    held_ = length;
  }
}

uint64_t CDataHash::Digest() const {
  uint64_t h;
  // Under 32 bytes no stripe was ever hashed, so the accumulators still hold their start values
  // and are not used.
  if (total_ >= 32) {
    h = Rotl(acc_[0], 1) + Rotl(acc_[1], 7) + Rotl(acc_[2], 12) + Rotl(acc_[3], 18);
    for (const uint64_t a : acc_) h = Merge(h, a);
  } else {
    h = kP5;
  }
  h += total_;
  const uint8_t* p = stripe_;
  size_t left = held_;
  for (; left >= 8; p += 8, left -= 8) h = Rotl(h ^ Round(0, Load64(p)), 27) * kP1 + kP4;
  if (left >= 4) {
    h = Rotl(h ^ (Load32(p) * kP1), 23) * kP2 + kP3;
    p += 4;
    left -= 4;
  }
  for (; left > 0; ++p, --left) h = Rotl(h ^ (*p * kP5), 11) * kP1;
  // Final shifts and multiplies spread every input bit over the whole result.
  h ^= h >> 33;
  h *= kP2;
  h ^= h >> 29;
  h *= kP3;
  h ^= h >> 32;
  return h;
}

uint64_t DataHash(const void* data, size_t length) {
  CDataHash hash;
  hash.Update(data, length);
  return hash.Digest();
}

}  // namespace kyp
