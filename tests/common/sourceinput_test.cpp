#include "common/sourceinput.h"

#include <gtest/gtest.h>

#include <string>

#include "common/compress.h"
#include "common/datahash.h"
#include "common/fileutil.h"
#include "platform/file.h"
#include "testbytes.h"
#include "testutil.h"

using namespace kyp;
using kyptest::Bytes;
using kyptest::Mixed;
using kyptest::WriteBytes;

// A source read once: the checksum and length are those of the bytes compressed, small files read
// whole at their opening and large ones pass by pass; a large file rewritten at the same size
// between two passes is not steady (the passes read other bytes), a small one keeps the bytes it
// read.
TEST(Compress, ASourceIsSummedAsItIsCompressed) {
  kyptest::ScratchDir dir;
  for (const size_t size : {size_t{0}, size_t{300}, size_t{CSourceInput::kWholeBound + 70000}}) {
    SCOPED_TRACE(size);
    const std::string path = dir / ("s" + std::to_string(size));
    const Bytes data = Mixed(size, 3);
    WriteBytes(path, data);
    CSourceInput in;
    ASSERT_TRUE(in.OpenSource(path));
    CMemFile out;
    uint64_t read = 0;
    ASSERT_EQ(CompressBest(out, in, kWholeInput, nullptr, nullptr, false, &read), kCompressOk);
    SourceRead r = in.Finish();
    EXPECT_TRUE(r.steady && r.summed);
    EXPECT_EQ(r.length, size);
    EXPECT_EQ(read, size);
    EXPECT_EQ(r.checksum, ChecksumBytes(data.data(), data.size()));
    EXPECT_EQ(r.hash, DataHash(data.data(), data.size()));
    EXPECT_TRUE(r.hasTimes);

    // Rewritten at the same size, then compressed again from the same opening.
    Bytes other = data;
    for (auto& b : other) b = static_cast<uint8_t>(b ^ 0x5A);
    WriteBytes(path, other);
    in.Seek(0, CFile::begin);
    CMemFile again;
    ASSERT_EQ(CompressBest(again, in, kWholeInput, nullptr, nullptr, false), kCompressOk);
    r = in.Finish();
    if (size > CSourceInput::kWholeBound) {
      EXPECT_FALSE(r.steady);
    } else {
      EXPECT_TRUE(r.steady);
      EXPECT_EQ(r.checksum, ChecksumBytes(data.data(), data.size()));
      EXPECT_EQ(r.hash, DataHash(data.data(), data.size()));
      EXPECT_TRUE(again.data() == out.data());
    }
  }
}
