#include "common/compressahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>

#include "common/compress.h"
#include "platform/file.h"
#include "testbytes.h"
#include "watchdog.h"

using namespace kyp;
using kyptest::Bytes;
using kyptest::Mixed;
using kyptest::Text;

namespace {

// Records like a file table's: short, alike, growing names.
Bytes Records(size_t count) {
  Bytes b;
  for (size_t i = 0; i < count; ++i) {
    const std::string name = "share\\doc\\package-" + std::to_string(i / 37) + "\\file" + std::to_string(i) + ".txt";
    b.push_back(static_cast<uint8_t>(name.size()));
    for (int k = 0; k < 28; ++k) b.push_back(static_cast<uint8_t>(k == 5 ? i : (k == 9 ? i >> 8 : 0)));
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
  }
  return b;
}

}  // namespace

// The compression ahead runs threads of its own: a test that deadlocks on them fails when it stops
// making progress (each step reports some), not at the suite's time-out.
class CompressAhead : public ::testing::Test {
 protected:
  kyptest::Watchdog watchdog_{std::chrono::seconds(60)};
};

// The block compressed while it grows is the block compressed whole, however it is cut.
TEST_F(CompressAhead, SameBytesAsTheWholeBlock) {
  const struct {
    const char* name;
    Bytes data;
  } rows[] = {
      {"empty", {}},
      {"one", {0x42}},
      {"records", Records(30000)},
      {"text", Text(300000)},
      {"mixed", Mixed(3 << 20, 21)},
  };
  std::mt19937 rng(5);
  for (const auto& row : rows) {
    CMemFile whole;
    ASSERT_EQ(CompressBestFromMemory(whole, row.data.data(), row.data.size()), kCompressOk);
    for (size_t maxCut : {size_t{1}, size_t{300}, size_t{100000}, size_t{8u << 20}}) {
      if (maxCut == 1 && row.data.size() > 400000) continue;
      SCOPED_TRACE(std::string(row.name) + " cut up to " + std::to_string(maxCut));
      CCompressAhead ahead;
      for (size_t at = 0; at < row.data.size();) {
        const size_t n = std::min(row.data.size() - at, 1 + rng() % maxCut);
        ahead.Append(row.data.data() + at, n);
        at += n;
        kyptest::Watchdog::Progress();
      }
      EXPECT_EQ(ahead.Length(), row.data.size());
      CMemFile out;
      ASSERT_EQ(ahead.Finish(out), kCompressOk);
      EXPECT_TRUE(out.data() == whole.data());
    }
  }
}

TEST_F(CompressAhead, DroppedUnfinishedStopsItsThreads) {
  for (size_t size : {size_t{0}, size_t{5000}, size_t{2u << 20}}) {
    CCompressAhead ahead;
    const Bytes data = Mixed(size, 9);
    ahead.Append(data.data(), data.size());
    kyptest::Watchdog::Progress();
  }  // the destructor returns: both threads have ended
  SUCCEED();
}
