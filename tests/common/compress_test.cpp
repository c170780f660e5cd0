#include "common/compress.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "headlessscope.h"
#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/tempfiles.h"
#include "resources/registration.h"
#include "resources/shared_ids.h"
#include "testbytes.h"
#include "testutil.h"

using namespace kyp;

namespace {

using kyptest::Bytes;
using kyptest::Mixed;
using kyptest::Text;
using kyptest::WriteBytes;

Bytes RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& c : b) c = static_cast<uint8_t>(rng());
  return b;
}

Bytes FileBytes(const std::string& path) {
  const std::string s = kyptest::ReadFile(path);
  return Bytes(s.begin(), s.end());
}

// A memory file whose reads or writes fail with a file exception after a budget of bytes.
class FailingFile : public CMemFile {
 public:
  explicit FailingFile(Bytes data, size_t readBudget = SIZE_MAX, size_t writeBudget = SIZE_MAX)
      : CMemFile(std::move(data)), readBudget_(readBudget), writeBudget_(writeBudget) {}
  size_t Read(void* buffer, size_t n) override {
    if (n > readBudget_) throw CFileException(CFileException::hardIO, "in");
    readBudget_ -= n;
    return CMemFile::Read(buffer, n);
  }
  void Write(const void* buffer, size_t n) override {
    if (n > writeBudget_) throw CFileException(CFileException::diskFull, "out");
    writeBudget_ -= n;
    CMemFile::Write(buffer, n);
  }

 private:
  size_t readBudget_, writeBudget_;
};

uint64_t Counted(int (*stream)(CFile*, CFile&, int64_t, uint64_t*, CompressProgress, void*, uint64_t, uint64_t),
                 const Bytes& data) {
  CMemFile in(data);
  uint64_t size = 0;
  EXPECT_EQ(stream(nullptr, in, kWholeInput, &size, nullptr, nullptr, 0, 1), kCompressOk);
  return size;
}

Bytes Tagged(const Bytes& data, bool fast) {
  CMemFile in(data), out;
  EXPECT_EQ(CompressBest(out, in, kWholeInput, nullptr, nullptr, fast), kCompressOk);
  return out.data();
}

Bytes Untag(const Bytes& packed, int* rc = nullptr) {
  CMemFile in(packed), out;
  const int r = DecompressTagged(&out, in, static_cast<int64_t>(packed.size()), nullptr);
  if (rc) *rc = r;
  else EXPECT_EQ(r, kCompressOk);
  return out.data();
}

// One input through CompressBest on real files (both modes) and CompressBestFromMemory; the
// independent reader and DecompressTagged give the bytes back, and the best-of mode keeps the
// smaller method (a tie goes to bzip2). A big input skips the separate trials and the memory
// form to keep the test quick.
void CheckRoundTrip(const kyptest::ScratchDir& dir, const std::string& name, const Bytes& data) {
  SCOPED_TRACE(name);
  const std::string src = dir / name;
  WriteBytes(src, data);
  const bool big = data.size() > (4u << 20);
  const uint64_t z = big ? 0 : Counted(DeflateStream, data);
  const uint64_t b = big ? 0 : Counted(BzipStream, data);
  uint64_t bestSize = 0;
  for (int mode = 0; mode < (big ? 2 : 3); ++mode) {  // best, fast, from memory
    SCOPED_TRACE(mode);
    const std::string packed = dir / (name + ".packed" + std::to_string(mode));
    {
      CFile out(packed, CFile::modeCreate | CFile::modeWrite);
      if (mode == 2) {
        ASSERT_EQ(CompressBestFromMemory(out, data.data(), data.size()), kCompressOk);
      } else {
        CFile in(src, CFile::modeRead);
        ASSERT_EQ(CompressBest(out, in, static_cast<int64_t>(data.size()), nullptr, nullptr, mode == 1), kCompressOk);
      }
    }
    const Bytes bytes = FileBytes(packed);
    ASSERT_FALSE(bytes.empty());
    if (!big) {
      const uint8_t expectTag = mode == 1 ? kTagZlib : (z < b ? kTagZlib : kTagBzip2);
      EXPECT_EQ(bytes[0], expectTag);
      EXPECT_EQ(bytes.size(), 1 + (expectTag == kTagZlib ? z : b));
    } else if (mode == 0) {
      bestSize = bytes.size();
    } else {
      EXPECT_EQ(bytes[0], kTagZlib);
      EXPECT_LE(bestSize, bytes.size());  // best-of never loses to zlib alone
    }

    std::string out;
    ASSERT_EQ(kyptest::RunReader("tagged.py",
                                 {"decode", packed, packed + ".out", "--length", std::to_string(bytes.size())}, &out),
              0)
        << out;
    EXPECT_TRUE(FileBytes(packed + ".out") == data);

    CFile in(packed, CFile::modeRead);
    CMemFile back;
    uint64_t size = 0;
    ASSERT_EQ(DecompressTagged(&back, in, 0, &size), kCompressOk);
    EXPECT_EQ(size, data.size());
    EXPECT_TRUE(back.data() == data);
  }
}

}  // namespace

TEST(Compress, TaggedRoundTripTable) {
  kyptest::ScratchDir dir;
  const struct {
    const char* name;
    Bytes data;
  } rows[] = {
      {"empty", {}},
      {"one", {0x42}},
      {"seven", {'s', 'e', 't', 'u', 'p', '.', 'x'}},
      {"eight", {1, 2, 3, 4, 5, 6, 7, 8}},
      {"text", Text(200000)},
      {"random", RandomBytes(70000, 3)},
      {"mixed1M", Mixed(1 << 20, 11)},
  };
  for (const auto& row : rows) CheckRoundTrip(dir, row.name, row.data);
}

TEST(Compress, TaggedRoundTripLarge) {
  kyptest::ScratchDir dir;
  CheckRoundTrip(dir, "mixed20M", Mixed(20 << 20, 12));
}

TEST(Compress, EmptyInput) {
  EXPECT_EQ(Tagged({}, true), Bytes{kTagZlib});
  EXPECT_EQ(Tagged({}, false), Bytes{kTagBzip2});  // both trials are 0: the tie goes to bzip2
  CMemFile out;
  EXPECT_EQ(CompressBestFromMemory(out, nullptr, 0), kCompressOk);
  EXPECT_EQ(out.data(), Bytes{kTagBzip2});
  for (auto stream : {DeflateStream, BzipStream}) {
    CMemFile in(Bytes{1, 2, 3}), sink;
    uint64_t size = 99;
    EXPECT_EQ(stream(&sink, in, 0, &size, nullptr, nullptr, 0, 1), kCompressOk);
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(sink.data().empty());
    EXPECT_EQ(in.GetPosition(), 0u);
  }
  for (auto memory : {DeflateMemory, BzipMemory}) {
    uint64_t size = 99;
    EXPECT_EQ(memory(nullptr, "", 0, &size), kCompressOk);
    EXPECT_EQ(size, 0u);
  }
  // The tag alone decodes to nothing.
  for (uint8_t tag : {kTagZlib, kTagBzip2}) {
    int rc = -1;
    EXPECT_TRUE(Untag(Bytes{tag}, &rc).empty());
    EXPECT_EQ(rc, kCompressOk);
  }
}

// Counting (no output file) gives the size that writing produces; length and position rules.
TEST(Compress, StreamLengthsAndPositions) {
  const Bytes data = Mixed(300000, 5);
  for (auto stream : {DeflateStream, BzipStream}) {
    auto inflate = stream == DeflateStream ? InflateStream : BunzipStream;
    CMemFile in(data), out;
    in.Seek(1000, CFile::begin);
    uint64_t counted = 0, written = 0;
    ASSERT_EQ(stream(nullptr, in, 50000, &counted, nullptr, nullptr, 0, 1), kCompressOk);
    EXPECT_EQ(in.GetPosition(), 51000u);
    in.Seek(1000, CFile::begin);
    ASSERT_EQ(stream(&out, in, 50000, &written, nullptr, nullptr, 0, 1), kCompressOk);
    EXPECT_EQ(counted, written);
    EXPECT_EQ(out.GetLength(), written);

    // The stream sits in the middle of a file: exact limit, generous limit, unlimited.
    Bytes framed = {9, 9, 9};
    framed.insert(framed.end(), out.data().begin(), out.data().end());
    framed.insert(framed.end(), {7, 7, 7, 7});
    for (int64_t limit : {static_cast<int64_t>(written), static_cast<int64_t>(written) + 4, kWholeInput}) {
      CMemFile packed(framed), back;
      packed.Seek(3, CFile::begin);
      uint64_t size = 0;
      ASSERT_EQ(inflate(&back, packed, limit, &size), kCompressOk);
      EXPECT_EQ(size, 50000u);
      EXPECT_TRUE(std::equal(back.data().begin(), back.data().end(), data.begin() + 1000));
    }

    // A length beyond the end of the file stops at the end; kWholeInput takes the whole file.
    CMemFile tail(data);
    tail.Seek(static_cast<int64_t>(data.size()) - 10, CFile::begin);
    CMemFile small;
    ASSERT_EQ(stream(&small, tail, 1000, &written, nullptr, nullptr, 0, 1), kCompressOk);
    CMemFile smallIn(small.data()), smallBack;
    ASSERT_EQ(inflate(&smallBack, smallIn, kWholeInput, nullptr), kCompressOk);
    EXPECT_TRUE(smallBack.data() == Bytes(data.end() - 10, data.end()));
    CMemFile whole(data);
    EXPECT_EQ(stream(nullptr, whole, kWholeInput, &written, nullptr, nullptr, 0, 1), kCompressOk);
    EXPECT_EQ(whole.GetPosition(), data.size());
  }
  // The memory forms compress exactly the buffer.
  CMemFile z, b;
  ASSERT_EQ(DeflateMemory(&z, data.data(), 1234, nullptr), kCompressOk);
  ASSERT_EQ(BzipMemory(&b, data.data(), 1234, nullptr), kCompressOk);
  for (auto* f : {&z, &b}) {
    Bytes tagged = {f == &z ? kTagZlib : kTagBzip2};
    tagged.insert(tagged.end(), f->data().begin(), f->data().end());
    EXPECT_TRUE(Untag(tagged) == Bytes(data.begin(), data.begin() + 1234));
  }
}

// Incompressible data: both methods grow it, and the smaller is written anyway.
TEST(Compress, IncompressibleInputIsStillCompressed) {
  const Bytes data = RandomBytes(100000, 9);
  const uint64_t z = Counted(DeflateStream, data), b = Counted(BzipStream, data);
  EXPECT_GT(z, data.size());
  EXPECT_GT(b, data.size());
  const Bytes packed = Tagged(data, false);
  EXPECT_EQ(packed.size(), 1 + std::min(z, b));
  EXPECT_TRUE(Untag(packed) == data);
}

TEST(Compress, DecompressTaggedRules) {
  const Bytes data = Text(5000);
  const Bytes packed = Tagged(data, true);
  // Length 1 reads only the tag, whatever it is.
  for (uint8_t tag : {kTagZlib, uint8_t{3}}) {
    Bytes p = packed;
    p[0] = tag;
    CMemFile in(p), out;
    uint64_t size = 99;
    EXPECT_EQ(DecompressTagged(&out, in, 1, &size), kCompressOk);
    EXPECT_EQ(in.GetPosition(), 1u);
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(out.data().empty());
  }
  // An unknown tag: code 1 without output.
  for (uint8_t tag : {uint8_t{0}, uint8_t{3}, uint8_t{0xFF}}) {
    Bytes p = packed;
    p[0] = tag;
    CMemFile in(p), out;
    uint64_t size = 99;
    EXPECT_EQ(DecompressTagged(&out, in, static_cast<int64_t>(p.size()), &size), kCompressDataError);
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(out.data().empty());
  }
  // Length 0: the limit is the input's total length (here a stream after a prefix).
  Bytes framed = {0xAA, 0xBB};
  framed.insert(framed.end(), packed.begin(), packed.end());
  CMemFile in(framed), out;
  in.Seek(2, CFile::begin);
  EXPECT_EQ(DecompressTagged(&out, in, 0, nullptr), kCompressOk);
  EXPECT_TRUE(out.data() == data);
  // No tag at all.
  CMemFile none;
  EXPECT_EQ(DecompressTagged(nullptr, none, kWholeInput, nullptr), kCompressDataError);
}

// Truncated and damaged streams of both methods give code 1, through the plain and the
// tagged decoders, also when the limit cuts a stream that the file holds whole.
TEST(Compress, TruncatedAndDamagedStreams) {
  const Bytes data = Mixed(200000, 21);
  for (bool zlib : {true, false}) {
    SCOPED_TRACE(zlib ? "zlib" : "bzip2");
    CMemFile in(data), stream;
    ASSERT_EQ((zlib ? DeflateStream : BzipStream)(&stream, in, kWholeInput, nullptr, nullptr, nullptr, 0, 1),
              kCompressOk);
    const Bytes full = stream.data();
    auto inflate = zlib ? InflateStream : BunzipStream;
    for (size_t keep : {size_t{1}, size_t{2}, size_t{10}, full.size() / 2, full.size() - 1}) {
      SCOPED_TRACE(keep);
      CMemFile cut(Bytes(full.begin(), full.begin() + keep)), sink;
      EXPECT_EQ(inflate(&sink, cut, kWholeInput, nullptr), kCompressDataError);
      CMemFile whole(full);
      EXPECT_EQ(inflate(nullptr, whole, static_cast<int64_t>(keep), nullptr), kCompressDataError);
      Bytes tagged = {static_cast<uint8_t>(zlib ? kTagZlib : kTagBzip2)};
      tagged.insert(tagged.end(), full.begin(), full.begin() + keep);
      int rc = -1;
      Untag(tagged, &rc);
      EXPECT_EQ(rc, kCompressDataError);
    }
    Bytes damaged = full;
    for (size_t i = full.size() / 3; i < full.size() / 3 + 16; ++i) damaged[i] ^= 0x5A;
    CMemFile bad(damaged);
    EXPECT_EQ(inflate(nullptr, bad, kWholeInput, nullptr), kCompressDataError);
  }
}

TEST(Compress, FileErrorsBecomeCodes) {
  const Bytes data = Mixed(100000, 4);
  const Bytes packed = Tagged(data, true);
  for (auto stream : {DeflateStream, BzipStream}) {
    FailingFile in(data, 20000);
    EXPECT_EQ(stream(nullptr, in, kWholeInput, nullptr, nullptr, nullptr, 0, 1), kCompressReadError);
    CMemFile in2(data);
    FailingFile out({}, SIZE_MAX, 100);
    EXPECT_EQ(stream(&out, in2, kWholeInput, nullptr, nullptr, nullptr, 0, 1), kCompressWriteError);
  }
  {
    FailingFile in(data, 20000);
    CMemFile out;
    EXPECT_EQ(CompressBest(out, in, kWholeInput, nullptr, nullptr, false), kCompressReadError);
  }
  for (size_t budget : {size_t{0}, size_t{1000}}) {  // the tag byte, then the stream
    CMemFile in(data);
    FailingFile out({}, SIZE_MAX, budget);
    EXPECT_EQ(CompressBest(out, in, kWholeInput, nullptr, nullptr, false), kCompressWriteError);
    FailingFile out2({}, SIZE_MAX, budget);
    EXPECT_EQ(CompressBestFromMemory(out2, data.data(), data.size()), kCompressWriteError);
  }
  {
    FailingFile in(packed, 100);
    EXPECT_EQ(DecompressTagged(nullptr, in, kWholeInput, nullptr), kCompressReadError);
    CMemFile in2(packed);
    FailingFile out({}, SIZE_MAX, 1000);
    EXPECT_EQ(DecompressTagged(&out, in2, kWholeInput, nullptr), kCompressWriteError);
  }
  // A real file opened for writing only cannot be read.
  kyptest::ScratchDir dir;
  CFile wo(dir / "w", CFile::modeCreate | CFile::modeWrite);
  wo.Write(data.data(), 100);
  wo.SeekToBegin();
  CMemFile out;
  EXPECT_EQ(CompressBest(out, wo, 100, nullptr, nullptr, true), kCompressReadError);
}

// A write that fails for want of room is reported as such, for the file the caller names.
TEST(Compress, FullDiskIsReportedAsAFullDisk) {
  RegisterKypResources();
  const Bytes data = Mixed(100000, 4);
  CFile full("/dev/full", CFile::modeWrite);
  CMemFile in(data);
  ASSERT_EQ(CompressBest(full, in, kWholeInput, nullptr, nullptr, true), kCompressWriteError);
  try {
    ThrowCompressFileError("/out/setup.exe");
  } catch (const CFileException& e) {
    std::string text;
    e.GetErrorMessage(text);
    EXPECT_EQ(text, "访问 /out/setup.exe 时磁盘已满。");
  }
  // Nothing more known: a read or write error as before.
  SetLastCompressFileFailure({});
  try {
    ThrowCompressFileError("x");
  } catch (const CFileException& e) {
    EXPECT_EQ(e.cause(), CFileException::hardIO);
  }
}

namespace {
struct ProgressLog {
  std::vector<uint64_t> positions;
};
void Record(uint64_t position, void* user) { static_cast<ProgressLog*>(user)->positions.push_back(position); }
// base + running sum of (chunk / divisor) over the 8 KB reads of `length` bytes.
void ExpectPass(std::vector<uint64_t>& out, uint64_t length, uint64_t base, uint64_t divisor) {
  uint64_t pos = base;
  for (uint64_t done = 0; done < length;) {
    const uint64_t chunk = std::min<uint64_t>(length - done, kCompressInBuffer);
    done += chunk;
    pos += chunk / divisor;
    out.push_back(pos);
  }
}
}  // namespace

// Progress runs from 0 to about the length over the two passes, one half each; the fast mode
// reports the bytes read.
TEST(Compress, ProgressPositions) {
  const uint64_t length = 100003;
  const Bytes data = Mixed(length + 500, 8);
  for (bool fast : {false, true}) {
    CMemFile in(data), out;
    ProgressLog log;
    ASSERT_EQ(CompressBest(out, in, length, Record, &log, fast), kCompressOk);
    std::vector<uint64_t> expect;
    if (fast) {
      ExpectPass(expect, length, 0, 1);
    } else {
      for (int pass = 0; pass < 2; ++pass) ExpectPass(expect, length, pass * (length / 2), 2);
    }
    EXPECT_EQ(log.positions, expect);
    EXPECT_LE(log.positions.back(), length);
    EXPECT_GE(log.positions.back(), length - 2 * (length / kCompressInBuffer + 1));
    EXPECT_TRUE(std::is_sorted(log.positions.begin(), log.positions.end()));
    EXPECT_EQ(in.GetPosition(), length);
    // Only `length` bytes were compressed.
    EXPECT_TRUE(Untag(out.data()) == Bytes(data.begin(), data.begin() + length));
  }
}

namespace {
// The build's cancel: pump, and on Esc ask whether to stop; Yes raises the user exception.
void PumpAndAsk(uint64_t, void*) {
  if (!Host().PumpMessages()) throw CUserException();
  if (Host().IsEscapeDown() && MessageBoxId(IDS_ASK_STOP, mb::YESNO | mb::ICONQUESTION) == IDYES)
    throw CUserException();
}

using kyptest::HeadlessScope;
}  // namespace

// A cancel raised by the progress callback in any pass leaves the layer as the user exception
// (not a result code); answering No lets the compression finish.
TEST(Compress, CancelPassesThrough) {
  RegisterKypResources();
  ResourceRegistry::Instance().SetCurrentProgram(Program::Kyp);
  const Bytes data = Mixed(400000, 30);
  const int chunks = static_cast<int>((data.size() + kCompressInBuffer - 1) / kCompressInBuffer);
  for (int pump : {1, 3, chunks + 2, 2 * chunks}) {  // each pass
    SCOPED_TRACE(pump);
    HeadlessScope scope;
    scope.host.escapeAtPump = pump;
    scope.host.answers = {IDYES};
    CMemFile in(data), out;
    EXPECT_THROW(CompressBest(out, in, kWholeInput, PumpAndAsk, nullptr, false), CUserException);
    ASSERT_EQ(scope.host.messages.size(), 1u);
    EXPECT_EQ(scope.host.messages[0].text, "你想要停止吗？");
    EXPECT_EQ(scope.host.messages[0].flags, mb::YESNO | mb::ICONQUESTION);
    EXPECT_EQ(scope.host.pumps, pump);
  }
  for (auto stream : {DeflateStream, BzipStream}) {
    HeadlessScope scope;
    scope.host.quitAtPump = 5;  // the application quits: also the user exception
    CMemFile in(data);
    EXPECT_THROW(stream(nullptr, in, kWholeInput, nullptr, PumpAndAsk, nullptr, 0, 1), CUserException);
  }
  HeadlessScope scope;
  scope.host.escapeAtPump = 4;
  scope.host.answers = {IDNO};
  CMemFile in(data), out;
  EXPECT_EQ(CompressBest(out, in, kWholeInput, PumpAndAsk, nullptr, false), kCompressOk);
  EXPECT_EQ(scope.host.messages.size(), 1u);
  EXPECT_TRUE(Untag(out.data()) == data);
}

namespace {
// Counts the bytes read from it.
class CountingFile : public CMemFile {
 public:
  using CMemFile::CMemFile;
  size_t Read(void* buffer, size_t n) override {
    const size_t got = CMemFile::Read(buffer, n);
    read += got;
    return got;
  }
  uint64_t read = 0;
};

size_t TempFileCount() {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(TempFolder())) n += e.is_regular_file();
  return n;
}
}  // namespace

// Best-of compresses once per method: the input is read twice, the smaller result is written as
// it was kept, in memory or (beyond the bound) in a scratch file that goes with the result, also
// when a cancel stops the compression.
TEST(Compress, OneCompressionPerMethodKeptInMemoryOrScratchFile) {
  const Bytes text = Mixed(300000, 2), noise = Mixed(300000, 77);
  for (const Bytes* data : {&text, &noise}) {
    CountingFile in(*data);
    CMemFile out;
    ASSERT_EQ(CompressBest(out, in, kWholeInput, nullptr, nullptr, false), kCompressOk);
    EXPECT_EQ(in.read, 2 * data->size());
    EXPECT_TRUE(Untag(out.data()) == *data);
    uint64_t z = 0, b = 0;
    CMemFile a(*data), c(*data);
    ASSERT_EQ(DeflateStream(nullptr, a, kWholeInput, &z), kCompressOk);
    ASSERT_EQ(BzipStream(nullptr, c, kWholeInput, &b), kCompressOk);
    EXPECT_EQ(out.data()[0], z < b ? kTagZlib : kTagBzip2);
    EXPECT_EQ(out.data().size(), 1 + std::min(z, b));

    const size_t before = TempFileCount();
    for (size_t bound : {size_t{1000}, size_t{1} << 24}) {
      CMemFile again(*data);
      std::unique_ptr<CSpillFile> kept;
      ASSERT_EQ(CompressBestKept(kept, again, kWholeInput, nullptr, nullptr, false, bound), kCompressOk);
      EXPECT_EQ(kept->spilled(), bound == 1000);
      EXPECT_EQ(TempFileCount(), before + (bound == 1000 ? 1 : 0));
      CMemFile copy;
      kept->CopyTo(copy);
      EXPECT_TRUE(copy.data() == out.data());
      kept.reset();
      EXPECT_EQ(TempFileCount(), before);
    }
    struct Stop {};
    CMemFile third(*data);
    std::unique_ptr<CSpillFile> kept;
    int calls = 0;
    auto stopLate = [](uint64_t, void* user) {
      if (++*static_cast<int*>(user) == 60) throw Stop{};
    };
    EXPECT_THROW(CompressBestKept(kept, third, kWholeInput, stopLate, &calls, false, 1000), Stop);
    EXPECT_EQ(TempFileCount(), before);
  }
}
