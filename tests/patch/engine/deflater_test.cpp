#include "patch/engine/deflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <regex>

#include "platform/exceptions.h"
#include "testutil.h"

namespace kyp::fennick {
namespace {

std::string Random(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// Text-like bytes: words from a small vocabulary, so matches of every length and distance occur.
std::string Text(size_t n, uint32_t seed) {
  static const char* words[] = {"patch ", "file ",    "version ",  "the ",       "old ",      "new ",
                                "zone ",  "delta ",   "compress ", "window\r\n", "block ",    "of ",
                                "and ",   "Fennick ", "data ",     "0x8000 ",    "checksum ", "install "};
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) s += words[rng() % std::size(words)];
  s.resize(n);
  return s;
}

std::vector<uint8_t> CompressBytes(const std::string& in, uint64_t* bits = nullptr) {
  CMemFile out;
  CDeflater d;
  const uint64_t b = d.Compress(out, in.data(), in.size());
  if (bits) *bits = b;
  return out.data();
}

struct Counts {
  int stored = 0, fixed = 0, dynamic = 0;
};

// Runs the independent reader: its decoder and its transcoder to raw deflate (read by zlib)
// must both give the original bytes.
Counts CheckWithReader(const std::string& original, const std::vector<uint8_t>& stream) {
  kyptest::ScratchDir dir;
  kyptest::WriteFile(dir / "orig", original);
  kyptest::WriteFile(dir / "stream", std::string(stream.begin(), stream.end()));
  std::string output;
  const int rc = kyptest::RunReader("deflatevariant.py", {"check", dir / "orig", dir / "stream"}, &output);
  EXPECT_EQ(rc, 0) << output;
  Counts c;
  std::smatch m;
  if (std::regex_search(output, m, std::regex("stored=(\\d+) fixed=(\\d+) dynamic=(\\d+)"))) {
    c.stored = std::stoi(m[1]);
    c.fixed = std::stoi(m[2]);
    c.dynamic = std::stoi(m[3]);
  } else {
    ADD_FAILURE() << output;
  }
  return c;
}

TEST(Deflater, EmptyInputIsOneEmptyLastStoredBlock) {
  uint64_t bits = 0;
  EXPECT_EQ(CompressBytes("", &bits), (std::vector<uint8_t>{0x0F, 0x00, 0x00}));
  EXPECT_EQ(bits, 24u);
}

TEST(Deflater, ReaderAgreesOverATableOfInputs) {
  struct Row {
    const char* name;
    std::string data;
    bool wantStored, wantFixed, wantDynamic;
  };
  std::string mixed;
  for (int i = 0; i < 16; ++i) mixed += (i % 3 == 0) ? Random(65536, 100 + i) : Text(65536, 200 + i);
  const Row rows[] = {
      {"one byte", "A", false, false, false},
      {"short text", "Hello, hello, hello world", false, true, false},
      {"zero run", std::string(100000, '\0'), false, false, false},
      {"byte runs", std::string(300, 'a') + std::string(5000, 'b') + std::string(7, 'c'), false, false, false},
      {"text", Text(200000, 1), false, false, true},
      {"random", Random(100000, 2), true, false, false},
      {"32 KB", Text(32768, 3), false, false, false},
      {"64 KB", Text(65536, 4), false, false, false},
      {"65,275 bytes", Text(65275, 5), false, false, false},
      {"1 MB mixed", mixed, true, false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto stream = CompressBytes(row.data);
    const Counts c = CheckWithReader(row.data, stream);
    if (row.wantStored) {
      EXPECT_GT(c.stored, 0);
    }
    if (row.wantFixed) {
      EXPECT_GT(c.fixed, 0);
    }
    if (row.wantDynamic) {
      EXPECT_GT(c.dynamic, 0);
    }
  }
}

TEST(Deflater, RepetitiveInputShrinksAndIncompressibleInputIsStored) {
  const auto zeros = CompressBytes(std::string(1 << 20, '\0'));
  EXPECT_LT(zeros.size(), 8000u);  // matches of 258 at distance 1

  // Random bytes: stored blocks whose contents follow their u16 LEN directly (no NLEN).
  const std::string random = Random(50000, 7);
  const auto stream = CompressBytes(random);
  ASSERT_GE(stream.size(), 3u);
  EXPECT_EQ(stream[0] & 0x0F, 7);  // not the last block: the input spans several blocks
  const size_t len = stream[1] | (stream[2] << 8);
  ASSERT_GT(len, 0u);
  EXPECT_EQ(std::string(stream.begin() + 3, stream.begin() + 3 + static_cast<long>(len)), random.substr(0, len));
  EXPECT_LT(stream.size(), random.size() + random.size() / 100);
}

TEST(Deflater, MatchesAcrossTheWindowSlide) {
  // A 20,000-byte random unit repeated: every copy after the first is matched 20,000 bytes
  // back, also across the window slides at 65,274 and beyond.
  const std::string unit = Random(20000, 9);
  std::string data;
  for (int i = 0; i < 7; ++i) data += unit;
  data += unit.substr(0, 12345);
  const auto stream = CompressBytes(data);
  EXPECT_LT(stream.size(), unit.size() + unit.size() / 4);
  CheckWithReader(data, stream);
}

TEST(Deflater, FileInputFromItsPositionEqualsBufferInput) {
  kyptest::ScratchDir dir;
  const std::string data = Text(150000, 11);
  kyptest::WriteFile(dir / "in", "HEADER" + data);
  CFile in(dir / "in", CFile::modeRead);
  in.Seek(6, CFile::begin);
  CMemFile out;
  out.Write("xy", 2);  // compression starts at the output's current position
  std::vector<uint64_t> progress;
  CDeflater d;
  d.SetProgress([&](uint64_t done) { progress.push_back(done); });
  d.Compress(out, in);
  const auto viaBuffer = CompressBytes(data);
  ASSERT_EQ(out.data().size(), viaBuffer.size() + 2);
  EXPECT_TRUE(std::equal(viaBuffer.begin(), viaBuffer.end(), out.data().begin() + 2));
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress.back(), data.size());
  EXPECT_GT(progress.size(), 2u);  // streamed in pieces, not read whole
  EXPECT_LE(progress.front(), 32768u);
}

TEST(Deflater, CancelFromProgressPropagates) {
  const std::string data = Text(300000, 12);
  CMemFile out;
  CDeflater d;
  int calls = 0;
  d.SetProgress([&](uint64_t) {
    if (++calls == 3) throw CUserException();
  });
  EXPECT_THROW(d.Compress(out, data.data(), data.size()), CUserException);
}

TEST(Deflater, FailureToAllocateRaisesInsteadOfReportingSuccess) {
  CMemFile out;
  CDeflater d;
  COutBuffer::FailNextOpens(1);
  try {
    d.Compress(out, "abc", 3);
    FAIL() << "no exception";
  } catch (const cCustomException& e) {
    EXPECT_EQ(e.id(), IDS_COMPRESS_ERROR);
  }
  EXPECT_TRUE(out.data().empty());
  // The next compression works again.
  EXPECT_EQ(CompressBytes("").size(), 3u);
}

TEST(Deflater, ReadErrorPropagates) {
  class FailingFile : public CMemFile {
   public:
    using CMemFile::CMemFile;
    size_t Read(void* buffer, size_t n) override {
      if (GetPosition() > 40000) throw CFileException(CFileException::hardIO, "in");
      return CMemFile::Read(buffer, n);
    }
  };
  const std::string data = Text(100000, 13);
  FailingFile in(data.data(), data.size());
  CMemFile out;
  CDeflater d;
  EXPECT_THROW(d.Compress(out, in), CFileException);
}

TEST(Deflater, OutputIsDeterministic) {
  const std::string data = Text(80000, 14) + Random(20000, 15);
  EXPECT_EQ(CompressBytes(data), CompressBytes(data));
}

}  // namespace
}  // namespace kyp::fennick

namespace kyp::fennick {

// ---- golden output ----
// The compressor's bytes are fixed by the format's method (chain limits, the far 3-byte match
// rule, block ending and coding choices), so its exact output is pinned. The expected sizes and
// CRC-32s come from the independent encoder tests/readers/deflatevariant_encoder.py (`golden`),
// written from the method's description; it also shows that each input depends on the rule it
// is there for (a longer chain walk or keeping far 3-byte matches changes the stream).

namespace {

// The inputs of the independent encoder, made by the same generator.
class Lcg {
 public:
  explicit Lcg(uint32_t seed) : x_(seed) {}
  uint32_t Next() {
    x_ = x_ * 1103515245u + 12345u;
    return x_ >> 16;
  }

 private:
  uint32_t x_;
};

std::vector<uint8_t> RandomBytes(size_t count, int first, int end, uint32_t seed) {
  Lcg g(seed);
  std::vector<uint8_t> out(count);
  for (auto& b : out) b = static_cast<uint8_t>(first + static_cast<int>(g.Next() % static_cast<uint32_t>(end - first)));
  return out;
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// 5,000 records sharing their first three bytes, then one that only an early record matches
// fully: beyond the 4,096 candidates a chain walk visits.
std::vector<uint8_t> LongChain() {
  std::vector<uint8_t> out;
  for (int i = 0; i < 5000; ++i)
    Append(out, {1, 2, 3, static_cast<uint8_t>(0x40 + i % 50), static_cast<uint8_t>(0x40 + (i / 50) % 50),
                 static_cast<uint8_t>(0x80 + i / 2500)});
  Append(out, {0xF1, 0xF7, 0xF3, 0xFB, 0xF5, 0xFE, 0xF2, 0xF9});  // no match runs on into it
  Append(out, {1, 2, 3, 0x41, 0x40, 0x80, 1, 2, 3, 0x42, 0x40, 0x80});
  Append(out, RandomBytes(600, 0, 256, 7));
  return out;
}

// Random text over 40 letters: many 3-byte repeats more than 4,096 bytes back.
std::vector<uint8_t> FarTriples() { return RandomBytes(20000, 0x30, 0x58, 11); }

// Past two window slides: words, random runs that store, zeros, words again.
std::vector<uint8_t> MixedLarge() {
  Lcg g(5);
  std::vector<std::vector<uint8_t>> words;
  for (uint32_t k = 0; k < 300; ++k) words.push_back(RandomBytes(3 + g.Next() % 8, 0x61, 0x7B, 100 + k));
  std::vector<uint8_t> out;
  auto addWords = [&](size_t until) {
    while (out.size() < until) {
      Append(out, words[g.Next() % words.size()]);
      out.push_back(' ');
    }
  };
  addWords(40000);
  Append(out, RandomBytes(30000, 0, 256, 13));
  out.resize(out.size() + 20000, 0);
  addWords(140000);
  Append(out, RandomBytes(600, 0, 256, 17));
  return out;
}

}  // namespace

TEST(Deflater, GoldenOutput) {
  const struct {
    const char* name;
    std::vector<uint8_t> input;
    size_t inputSize, streamSize;
    uint32_t crc;
  } rows[] = {
      {"long chain", LongChain(), 30620, 7225, 0x488F67D5},
      {"far triples", FarTriples(), 20000, 13784, 0x00190C5E},
      {"mixed large", MixedLarge(), 140605, 58665, 0x817BDC30},
  };
  for (const auto& row : rows) {
    ASSERT_EQ(row.input.size(), row.inputSize) << row.name;  // the generator agrees
    CMemFile out;
    CDeflater().Compress(out, row.input.data(), row.input.size());
    const std::vector<uint8_t>& s = out.data();
    EXPECT_EQ(s.size(), row.streamSize) << row.name;
    EXPECT_EQ(crc32(0, s.data(), static_cast<uInt>(s.size())), row.crc) << row.name;
  }
}

}  // namespace kyp::fennick
