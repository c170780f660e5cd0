#include "common/blockwriter.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/compress.h"
#include "platform/exceptions.h"
#include "testutil.h"

using namespace kyp;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Header(uint16_t id, uint16_t flag, uint32_t length) {
  return {static_cast<uint8_t>(id),           static_cast<uint8_t>(id >> 8),     static_cast<uint8_t>(flag),
          static_cast<uint8_t>(flag >> 8),    static_cast<uint8_t>(length),      static_cast<uint8_t>(length >> 8),
          static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

uint32_t U32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

Bytes Sample(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i % 97 < 60 ? 'a' + i % 13 : rng());
  return b;
}

// The decoded bodies the independent reader reports, by block, as hex.
std::vector<std::string> ReaderBodies(const std::string& path, const std::vector<std::string>& extra,
                                      std::vector<std::string>* headers = nullptr) {
  std::vector<std::string> args = {"blocks", path};
  args.insert(args.end(), extra.begin(), extra.end());
  std::string out;
  EXPECT_EQ(kyptest::RunReader("tagged.py", args, &out), 0) << out;
  std::vector<std::string> bodies;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const size_t h = line.find("\"hex\": \"");
    bodies.push_back(h == std::string::npos ? "?" : line.substr(h + 8, line.find('"', h + 8) - h - 8));
    if (headers) headers->push_back(line.substr(0, line.find(", \"size\"")));
  }
  return bodies;
}

std::string Hex(const Bytes& b) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (uint8_t c : b) s += {digits[c >> 4], digits[c & 15]};
  return s;
}

}  // namespace

// Small blocks whose bytes are fixed: stored blocks below the threshold, the options, XOR.
TEST(BlockWriter, StoredBlockBytes) {
  const Bytes seven = {'A', 'B', 'C', 'D', 'E', 'F', 'G'};
  Bytes xor300(300, 0), xor300Expect(300);
  for (size_t i = 0; i < 300; ++i) xor300Expect[i] = static_cast<uint8_t>(0x14FF + i);
  const Bytes big = Sample(100000, 1);
  const struct {
    const char* name;
    uint16_t id;
    Bytes data;
    unsigned options;
    Bytes expect;
  } rows[] = {
      {"seven bytes stored", blk::kGlobal, seven, 0, Cat(Header(0x1435, 0, 7), seven)},
      {"precompressed seven bytes", blk::kGlobal, seven, kBlockPrecompressed, Cat(Header(0x1435, 1, 7), seven)},
      {"xor", blk::kIniWrites, {0, 0, 0}, kBlockXor, Cat(Header(0x1440, 0, 3), {0x40, 0x41, 0x42})},
      {"xor wraps, never compressed", 0x14FF, xor300, kBlockXor | kBlockNeverCompress,
       Cat(Header(0x14FF, 0, 300), xor300Expect)},
      {"never compress beats precompressed", blk::kGlobal, seven, kBlockPrecompressed | kBlockNeverCompress,
       Cat(Header(0x1435, 0, 7), seven)},
      {"never compress, large", blk::kUninstaller, big, kBlockNeverCompress, Cat(Header(0x143F, 0, 100000), big)},
      {"empty", blk::kGlobal, {}, 0, Header(0x1435, 0, 0)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CMemFile out;
    CBlockWriter writer(out);
    Bytes buffer = row.data;
    // A non-null pointer even for the empty row.
    uint8_t dummy = 0xEE;
    writer.WriteBlock(row.id, buffer.empty() ? &dummy : buffer.data(), static_cast<uint32_t>(buffer.size()),
                      row.options);
    EXPECT_TRUE(out.data() == row.expect);
    EXPECT_EQ(writer.id(), 0);
    EXPECT_EQ(writer.length(), 0u);
    if (row.options & kBlockXor)  // the caller's buffer holds the scrambled bytes
      EXPECT_TRUE(Bytes(row.expect.begin() + 8, row.expect.end()) == buffer);
    else EXPECT_TRUE(buffer == row.data);
  }
}

// From 8 bytes on a block is compressed: u32 length + tagged stream, header length repaired.
TEST(BlockWriter, CompressedBlocks) {
  kyptest::ScratchDir dir;
  const Bytes prefix = {'M', 'Z', 0, 0, 0};
  for (size_t n : {size_t{8}, size_t{5000}, size_t{300000}}) {
    SCOPED_TRACE(n);
    const Bytes data = Sample(n, static_cast<uint32_t>(n));
    CMemFile out;
    out.Write(prefix.data(), prefix.size());
    CBlockWriter writer(out);
    Bytes buffer = data;
    writer.WriteBlock(blk::kVersionHeader, buffer.data(), static_cast<uint32_t>(n));
    EXPECT_TRUE(buffer == data);
    const Bytes& b = out.data();
    ASSERT_GE(b.size(), prefix.size() + 13);
    EXPECT_TRUE(Bytes(b.begin() + 5, b.begin() + 9) == Bytes({0x3E, 0x14, 1, 0}));
    EXPECT_EQ(U32(b, 9), b.size() - prefix.size() - 8);  // the stored length, after compression
    EXPECT_EQ(U32(b, 13), n);                            // the uncompressed length
    EXPECT_TRUE(b[17] == kTagZlib || b[17] == kTagBzip2);
    CMemFile packed(Bytes(b.begin() + 17, b.end())), back;
    ASSERT_EQ(DecompressTagged(&back, packed, static_cast<int64_t>(b.size() - 17), nullptr), kCompressOk);
    EXPECT_TRUE(back.data() == data);
    // The independent reader: a stream of this one block, then an end block.
    CBlockWriter(out).BeginBlock(blk::kEnd, 0, 0);
    kyptest::WriteFile(dir / "s", std::string(b.begin(), b.end()));
    // (The reader shows no hex for bodies over 64 KiB; it still checks the decoded length.)
    EXPECT_EQ(ReaderBodies(dir / "s", {"--offset", "5"}), (std::vector<std::string>{n <= 65536 ? Hex(data) : "?", ""}));
  }
}

// Blocks opened without data and closed by EndBlock: the length is repaired only when it
// differs, and a stray EndBlock changes nothing.
TEST(BlockWriter, OpenBlocksAndEndBlock) {
  CMemFile out;
  const Bytes stub = {1, 2, 3};
  out.Write(stub.data(), stub.size());
  CBlockWriter writer(out);

  writer.WriteBlock(blk::kUninstallTexts, nullptr, 0);
  EXPECT_EQ(writer.id(), blk::kUninstallTexts);
  const Bytes body = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  out.Write(body.data(), body.size());
  writer.EndBlock();
  EXPECT_EQ(writer.id(), 0);
  EXPECT_TRUE(out.data() == Cat(Cat(stub, Header(0x1234, 0, 10)), body));
  EXPECT_EQ(out.GetPosition(), out.GetLength());

  // A matching length: nothing rewritten (seen by a header that EndBlock would not produce).
  EXPECT_EQ(writer.BeginBlock(0x1111, 4, 0xABCD), 3u + 18 + 8);
  out.Write(body.data(), 4);
  const Bytes before = out.data();
  writer.EndBlock();
  EXPECT_TRUE(out.data() == before);

  // A stray EndBlock after a complete block leaves the earlier header alone.
  writer.WriteBlock(blk::kGlobal, const_cast<uint8_t*>(body.data()), 3);
  out.Write(body.data(), 5);
  const Bytes after = out.data();
  writer.EndBlock();
  EXPECT_TRUE(out.data() == after);

  // The end block has no body: its length is the data size.
  writer.BeginBlock(blk::kEnd, 123456, 0);
  EXPECT_TRUE(Bytes(out.data().end() - 8, out.data().end()) == Header(0x7F7F, 0, 123456));
}

// A small installer stream: magic, blocks of every kind, an uninstaller-settings block built
// from inner blocks in a memory file, the end block and the data section; the independent
// reader gives back every body (XOR undone).
TEST(BlockWriter, StreamReadByIndependentReader) {
  kyptest::ScratchDir dir;
  CFile file(dir / "setup.bin", CFile::modeCreate | CFile::modeReadWrite);
  const Bytes stub(1000, 0xCC);
  file.Write(stub.data(), stub.size());
  file.Write(kInstallerMagic, kInstallerMagicSize);
  CBlockWriter writer(file);

  const Bytes global = Sample(3000, 2), bitmaps = Sample(60000, 3);
  const Bytes ini = Sample(40, 4), reg = {1, 2, 3, 4, 5}, strings = Sample(900, 5);
  Bytes g = global, bm = bitmaps, i1 = ini, r1 = reg, s1 = strings;
  writer.WriteBlock(blk::kGlobal, g.data(), static_cast<uint32_t>(g.size()));
  writer.WriteBlock(blk::kPageBitmaps, bm.data(), static_cast<uint32_t>(bm.size()));
  writer.WriteBlock(blk::kIniWrites, i1.data(), static_cast<uint32_t>(i1.size()), kBlockXor);
  writer.WriteBlock(blk::kRegistryWrites, r1.data(), static_cast<uint32_t>(r1.size()), kBlockXor);
  writer.WriteBlock(blk::kFileStrings, s1.data(), static_cast<uint32_t>(s1.size()), kBlockXor);

  CMemFile inner;
  CBlockWriter innerWriter(inner);
  const Bytes flags = Sample(30, 6), keys = Sample(200, 7);
  innerWriter.WriteBlock(blk::kUninstallFlags, nullptr, 0);
  inner.Write(flags.data(), flags.size());
  innerWriter.EndBlock();
  innerWriter.WriteBlock(blk::kUninstallRegKeys, nullptr, 0);
  inner.Write(keys.data(), keys.size());
  innerWriter.EndBlock();
  const Bytes settings = inner.data();
  Bytes st = settings;
  writer.WriteBlock(blk::kUninstallSettings, st.data(), static_cast<uint32_t>(st.size()));

  const Bytes fileData = Sample(64, 8);
  writer.BeginBlock(blk::kEnd, static_cast<uint32_t>(fileData.size()), 0);
  const uint8_t count[4] = {64, 0, 0, 0};
  file.Write(count, 4);
  file.Write(fileData.data(), fileData.size());
  file.Close();

  std::vector<std::string> headers;
  const auto bodies = ReaderBodies(dir / "setup.bin", {"--offset", "1006", "--xor", "0x1440,0x1441,0x1442"}, &headers);
  EXPECT_EQ(bodies,
            (std::vector<std::string>{Hex(global), Hex(bitmaps), Hex(ini), Hex(reg), Hex(strings), Hex(settings), ""}));
  ASSERT_EQ(headers.size(), 7u);
  EXPECT_EQ(headers[3], "{\"id\": 5185, \"flag\": 0, \"length\": 5");  // 0x1441, 5 bytes stored
  EXPECT_EQ(headers[6], "{\"id\": 32639, \"flag\": 0, \"length\": 64");

  // The inner blocks read back the same way from the settings body.
  kyptest::WriteFile(dir / "inner.bin", std::string(settings.begin(), settings.end()));
  EXPECT_EQ(ReaderBodies(dir / "inner.bin", {"--all"}), (std::vector<std::string>{Hex(flags), Hex(keys)}));
  // Header of 0x123A: flag 0, length set by EndBlock.
  EXPECT_TRUE(Bytes(settings.begin(), settings.begin() + 8) == Header(0x123A, 0, 30));
}

// Write errors surface as the file layer's exceptions, not as a compression failure.
TEST(BlockWriter, WriteErrorsAreFileExceptions) {
  CFile full("/dev/full", CFile::modeWrite);
  CBlockWriter writer(full);
  Bytes data = Sample(5000, 9);
  EXPECT_THROW(writer.WriteBlock(blk::kGlobal, data.data(), static_cast<uint32_t>(data.size())), CFileException);
}
