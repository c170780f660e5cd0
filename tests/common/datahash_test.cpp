// The strong hash: the published function's values, whatever the pieces it is given in.
#include "common/datahash.h"

#include <gtest/gtest.h>

#include <string>

namespace kyp {
namespace {

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 131 % 251);
  return s;
}

// Values of the reference library (XXH64, seed 0) for the same inputs.
TEST(DataHash, KnownValuesWholeAndInPieces) {
  const struct {
    std::string bytes;
    uint64_t hash;
  } cases[] = {
      {"", 0xef46db3751d8e999ull},
      {"a", 0xd24ec4f1a98c6e5bull},
      {"abc", 0x44bc2cf5ad770999ull},
      {std::string(31, 'x'), 0x60dd0d01083b99f0ull},   // below one stripe
      {std::string(32, 'y'), 0x64da1f1d3495ce66ull},   // one stripe exactly
      {std::string(100, 'z'), 0xd30e21c99c2a766dull},  // stripes and every kind of tail
      {Pattern(100000), 0xd96a5f7705d9d579ull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    EXPECT_EQ(DataHash(c.bytes.data(), c.bytes.size()), c.hash);
    // Pieces of changing sizes that cross the stripes at every offset.
    CDataHash pieces;
    size_t at = 0, step = 1;
    while (at < c.bytes.size()) {
      const size_t n = std::min(step, c.bytes.size() - at);
      pieces.Update(c.bytes.data() + at, n);
      at += n;
      step = step * 3 % 97 + 1;
    }
    EXPECT_EQ(pieces.Digest(), c.hash);
  }
}

}  // namespace
}  // namespace kyp
