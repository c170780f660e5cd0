#include "patch/engine/deflater.h"

#include <gtest/gtest.h>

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
  static const char* words[] = {"patch ", "file ", "version ", "the ", "old ", "new ", "zone ",
                                "delta ", "compress ", "window\r\n", "block ", "of ", "and ",
                                "Fennick ", "data ", "0x8000 ", "checksum ", "install "};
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
    EXPECT_EQ(e.id(), kIdsCompressError);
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
