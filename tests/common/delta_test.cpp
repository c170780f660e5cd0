#include "common/delta.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/bufferedfile.h"
#include "common/workstep.h"
#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/tempfiles.h"
#include "resources/registration.h"
#include "resources/shared_ids.h"
#include "testutil.h"

using namespace kyp;
using Bytes = std::vector<uint8_t>;

namespace {

// Deterministic bytes; `mask` limits their range (0xFF: all values).
Bytes Random(size_t n, uint64_t seed, uint8_t mask = 0xFF) {
  Bytes b(n);
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (auto& v : b) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    v = static_cast<uint8_t>(x >> 24) & mask;
  }
  return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Slice(const Bytes& b, size_t from, size_t n) {
  return Bytes(b.begin() + static_cast<ptrdiff_t>(from), b.begin() + static_cast<ptrdiff_t>(from + n));
}

std::string Hex(const Bytes& b) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (uint8_t v : b) {
    s += digits[v >> 4];
    s += digits[v & 15];
  }
  return s;
}

// The text of a JSON string field or the digits of a number field, as the reader prints them.
std::string JsonField(const std::string& json, const std::string& name) {
  const std::string key = "\"" + name + "\": ";
  const size_t at = json.find(key);
  if (at == std::string::npos) return {};
  size_t i = at + key.size();
  if (json[i] == '"') return json.substr(i + 1, json.find('"', i + 1) - i - 1);
  size_t j = i;
  while (j < json.size() && (isdigit(static_cast<unsigned char>(json[j])) || json[j] == '-')) ++j;
  return json.substr(i, j - i);
}

class DeltaTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterKypResources(); }

  // Encodes target against reference after a 5-byte prefix in the output file; returns the delta.
  Bytes Encode(const Bytes& target, const Bytes& reference, int shift, CDeltaEncoder* encoder = nullptr) {
    WriteWholeFile(dir_ / "target", target);
    WriteWholeFile(dir_ / "reference", reference);
    CDeltaEncoder own;
    CDeltaEncoder& enc = encoder ? *encoder : own;
    {
      CFile out(dir_ / "delta", CFile::modeCreate | CFile::modeWrite);
      out.Write("HEAD!", 5);
      enc.Encode(out, dir_ / "target", dir_ / "reference", shift);
      EXPECT_EQ(out.GetPosition(), 5 + enc.TotalWritten());
      out.Close();
    }
    const Bytes all = ReadWholeFile(dir_ / "delta");
    return Bytes(all.begin() + 5, all.end());
  }

  // Runs the independent reader over the last delta: rebuilds the target and returns its summary.
  std::string Rebuild(Bytes* rebuilt) {
    std::string output;
    EXPECT_EQ(kyptest::RunReader("delta.py",
                                 {"apply", dir_ / "reference", dir_ / "delta", dir_ / "rebuilt", "--at", "5"}, &output),
              0)
        << output;
    *rebuilt = ReadWholeFile(dir_ / "rebuilt");
    return output;
  }

  std::string Dump() {
    std::string output;
    EXPECT_EQ(kyptest::RunReader("delta.py", {"dump", dir_ / "delta", "--at", "5"}, &output), 0) << output;
    return output;
  }

  // Encodes, rebuilds with the reader and compares; returns the delta size.
  size_t RoundTrip(const Bytes& target, const Bytes& reference, int shift, CDeltaEncoder* encoder = nullptr) {
    const Bytes d = Encode(target, reference, shift, encoder);
    Bytes rebuilt;
    const std::string summary = Rebuild(&rebuilt);
    EXPECT_EQ(JsonField(summary, "consumed"), std::to_string(d.size()));
    EXPECT_TRUE(rebuilt == target) << "rebuilt " << rebuilt.size() << " of " << target.size() << " bytes";
    return d.size();
  }

  kyptest::ScratchDir dir_;
  HeadlessHost host_;
  ScopedHost useHost_{&host_};
};

}  // namespace

TEST(BufferedFileTest, WritesThroughFullBuffersAndOnFlushOnly) {
  kyptest::ScratchDir dir;
  const Bytes data = Random(200000, 1);
  const std::string path = dir / "f";
  {
    CBufferedFile f;
    f.OpenOrThrow(path, CFile::modeCreate | CFile::modeWrite);
    f.Write(data.data(), 65535);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    f.Write(data.data() + 65535, 1);
    EXPECT_EQ(std::filesystem::file_size(path), 65536u);
    f.Write(data.data() + 65536, 200000 - 65536);  // crosses two more full buffers
    EXPECT_EQ(std::filesystem::file_size(path), 196608u);
    EXPECT_EQ(f.Buffered(), 200000u - 196608u);
    f.Flush();
    f.Close();
  }
  EXPECT_TRUE(ReadWholeFile(path) == data);
  {
    CBufferedFile f;
    f.OpenOrThrow(path, CFile::modeCreate | CFile::modeWrite);
    f.Write(data.data(), 100);
  }  // not flushed: the bytes are dropped
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST(DeltaOffsetTest, ShortestForms) {
  const struct {
    int64_t d;
    std::string hex;
  } cases[] = {
      {0, "80"},
      {-32, "a0"},
      {31, "9f"},
      {32, "0000"},
      {-33, "7fff"},
      {0x3FFF + 32, "3fff"},
      {-0x4000 - 32, "4000"},
      {0x4020, "c00000"},
      {-0x4021, "ffffff"},
      {0x4020 + 0x1FFFFF, "dfffff"},
      {-0x4020 - 0x1FFFFF, "e00001"},
      {0x104020, "d0000000100000"},  // its 22-bit form would read as the long form's prefix
      {0x104021, "d00001"},
      {0x4020 + 0x200000, "d0000000200000"},
      {-0x4020 - 0x200000, "d00000ffe00000"},
      {int64_t{0x7FFFFFFF} + 0x4020, "d000007fffffff"},
  };
  for (const auto& c : cases) {
    uint8_t out[7];
    const size_t n = CDeltaEncoder::EncodeOffset(c.d, out);
    EXPECT_EQ(Hex(Bytes(out, out + n)), c.hex) << c.d;
    EXPECT_TRUE(CDeltaEncoder::OffsetFits(c.d));
  }
  EXPECT_FALSE(CDeltaEncoder::OffsetFits(int64_t{0x80000000} + 0x4020));
  EXPECT_TRUE(CDeltaEncoder::OffsetFits(-int64_t{0x80000000} - 0x4020));
  EXPECT_FALSE(CDeltaEncoder::OffsetFits(-int64_t{0x80000000} - 0x4021));
}

// Exact command and literal streams of small cases.
TEST_F(DeltaTest, GoldenStreams) {
  const Bytes same = Random(100000, 2);
  const Bytes ref7 = Random(1000, 3, 0x7F);  // bytes below 0x80, so 0xF0 0xF1 never match
  const struct {
    const char* name;
    Bytes target, reference;
    int shift;
    std::string commands;
    Bytes literals;
  } cases[] = {
      // Six copies of 16,383 bytes and one of 1,702, all at offset 0.
      {"identical", same, same, 3, "007e3f80007e3f80007e3f80007e3f80007e3f80007e3f8000250680", {}},
      {"identical, small window", same, same, 1, "007e3f80007e3f80007e3f80007e3f80007e3f80007e3f8000250680", {}},
      {"short target", Slice(ref7, 10, 5), ref7, 3, "84", Slice(ref7, 10, 5)},
      {"33 literals", Random(33, 4), {}, 3, "9f80", Random(33, 4)},
      {"100 literals", Random(100, 5), {}, 3, "9f9f9f83", Random(100, 5)},
      {"two literals and a match of 20", Cat({{0xF0, 0xF1}, Slice(ref7, 100, 20)}), ref7, 3, "d20044", {0xF0, 0xF1}},
      {"copy of 200", Slice(ref7, 50, 200), ref7, 3, "0047000012", {}},
      // The last six bytes are always literals.
      {"tail literals", Cat({Slice(ref7, 0, 40), {0xF0}, Slice(ref7, 40, 6)}), ref7, 3,
       "2780"
       "86",
       Cat({{0xF0}, Slice(ref7, 40, 6)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Encode(c.target, c.reference, c.shift);
    const std::string dump = Dump();
    EXPECT_EQ(JsonField(dump, "commands"), c.commands);
    EXPECT_EQ(JsonField(dump, "literals"), Hex(c.literals));
    Bytes rebuilt;
    Rebuild(&rebuilt);
    EXPECT_TRUE(rebuilt == c.target);
  }
}

TEST_F(DeltaTest, EmptyStreamsAreThreeZeroBytes) {
  const Bytes same = Random(100000, 2);
  const Bytes d = Encode(same, same, 3);
  ASSERT_GE(d.size(), 3u);
  EXPECT_EQ(Hex(Slice(d, d.size() - 3, 3)), "000000");
  CDeltaEncoder enc;
  EXPECT_EQ(Hex(Encode({}, same, 3, &enc)), "000000000000");
  EXPECT_EQ(enc.TotalWritten(), 6u);
  EXPECT_EQ(enc.CommandStored(), 0u);
  EXPECT_EQ(enc.LiteralStored(), 0u);
  EXPECT_EQ(Hex(Encode({}, {}, 1)), "000000000000");
}

// Flags and lengths of stored streams: raw when compression does not pay, wide lengths.
TEST_F(DeltaTest, StoredStreamHeaders) {
  CDeltaEncoder enc;
  // 100 random literals: raw, u16 lengths. Commands 9f9f9f83: raw too.
  const Bytes d = Encode(Random(100, 5), {}, 3, &enc);
  EXPECT_EQ(Hex(Slice(d, 0, 7)), "0004009f9f9f83");
  EXPECT_EQ(Hex(Slice(d, 7, 3)), "006400");
  EXPECT_EQ(enc.CommandStored(), 4u);
  EXPECT_EQ(enc.LiteralStored(), 100u);

  const struct {
    const char* name;
    Bytes target;
    int flags;
  } cases[] = {
      {"random, raw with u32 length", Random(70000, 6), 2},
      {"zeros, compressed with u32 length", Bytes(1000000, 0), 3},
      {"four-bit noise, compressed with u32 lengths", Random(300000, 7, 0x0F), 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Encode(c.target, {}, 3, &enc);  // an empty reference: every byte is a literal
    const std::string dump = Dump();
    const size_t lit = dump.find("\"flags\"", dump.find("\"flags\"") + 1);
    ASSERT_NE(lit, std::string::npos);
    EXPECT_EQ(JsonField(dump.substr(lit), "flags"), std::to_string(c.flags));
    EXPECT_EQ(JsonField(dump, "literals").size(), 2 * c.target.size());
    EXPECT_LT(enc.LiteralStored(), c.flags & 1 ? c.target.size() - 4 : c.target.size() + 1);
  }
}

// Pairs of files whose delta the reader must rebuild exactly.
TEST_F(DeltaTest, RoundTripCorpus) {
  const Bytes base = Random(400000, 10);
  const Bytes big = Random(4200000, 11, 0x3F);
  auto Shuffle = [](const Bytes& b, size_t block) {
    Bytes out;
    const size_t count = b.size() / block;
    for (size_t i = 0; i < count; ++i) {
      const size_t j = (i * 7919) % count;
      out.insert(out.end(), b.begin() + static_cast<ptrdiff_t>(j * block),
                 b.begin() + static_cast<ptrdiff_t>((j + 1) * block));
    }
    return out;
  };
  auto SwapPairs = [](Bytes b, size_t block) {
    for (size_t at = 0; at + 2 * block <= b.size(); at += 2 * block)
      std::swap_ranges(b.begin() + static_cast<ptrdiff_t>(at), b.begin() + static_cast<ptrdiff_t>(at + block),
                       b.begin() + static_cast<ptrdiff_t>(at + block));
    return b;
  };
  // Numbered copies of one block: bytes read from a wrong place still match, at another phase.
  Bytes numbered;
  const Bytes common = Random(4000, 9);
  for (uint32_t i = 0; numbered.size() < 4500000; ++i) {
    const uint8_t id[4] = {uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16), 0xEE};
    numbered.insert(numbered.end(), id, id + 4);
    numbered.insert(numbered.end(), common.begin(), common.end());
  }
  auto Modified = [](Bytes b, uint64_t seed) {
    for (size_t i = 997; i < b.size(); i += 9973) b[i] ^= static_cast<uint8_t>(seed | 1);
    return b;
  };
  const struct {
    const char* name;
    Bytes target, reference;
    int shift;
    double maxRatio;  // delta size / target size
  } cases[] = {
      {"identical", base, base, 3, 0.001},
      {"identical, small window", base, base, 1, 0.001},
      {"empty reference", Slice(base, 0, 5000), {}, 3, 1.01},
      {"empty target", {}, base, 3, 1.0},
      {"appended", Cat({base, Random(10000, 12)}), base, 3, 0.03},
      {"prepended", Cat({Random(10000, 13), base}), base, 3, 0.03},
      {"inserted", Cat({Slice(base, 0, 150000), Random(3000, 14), Slice(base, 150000, 250000)}), base, 3, 0.01},
      {"deleted", Cat({Slice(base, 0, 150000), Slice(base, 153000, 247000)}), base, 3, 0.01},
      {"modified bytes", Modified(base, 15), base, 1, 0.03},
      {"swapped neighbour blocks", SwapPairs(base, 4096), base, 3, 0.01},
      {"swapped neighbour blocks, small window", SwapPairs(base, 4096), base, 1, 0.01},
      // Blocks from all over the reference: those outside the window become literals.
      {"shuffled blocks", Shuffle(base, 4096), base, 3, 0.75},
      {"shuffled blocks, small window", Shuffle(base, 4096), base, 1, 1.0},
      // A reference many times larger than the target: the window jumps far ahead at each copy.
      {"reference 70 times larger",
       Cat({Slice(big, 0, 20000), Slice(big, 1500000, 20000), Slice(big, 2900000, 10000), Slice(big, 4150000, 10000)}),
       big, 3, 1.0},
      {"reference 70 times larger, numbered blocks",
       Cat({Slice(numbered, 0, 20000), Slice(numbered, 1500000, 20000), Slice(numbered, 2900000, 20000)}), numbered, 3,
       0.2},
      {"reference 200 times larger", Cat({Slice(big, 100, 8000), Slice(big, 1000000, 8000), Slice(big, 3000000, 5000)}),
       Slice(big, 0, 4000000), 1, 1.0},
      {"reference larger, in memory", Cat({Slice(big, 0, 5000), Slice(big, 800000, 5000), Slice(big, 2000000, 5000)}),
       Slice(big, 0, 2100000), 3, 1.0},
      // Sizes around the window (128 KB + 64 KB) and the target buffer.
      {"reference 196607", Modified(Slice(base, 0, 196607), 16), Slice(base, 0, 196607), 3, 0.03},
      {"reference 196608", Modified(Slice(base, 0, 196608), 17), Slice(base, 0, 196608), 3, 0.03},
      {"reference 196609", Modified(Slice(base, 0, 196609), 18), Slice(base, 0, 196609), 3, 0.03},
      {"reference 196610, target 196609", Slice(base, 1, 196609), Slice(base, 0, 196610), 3, 0.01},
      {"target 131072", Slice(base, 5, 131072), Slice(base, 0, 140000), 3, 0.01},
      {"target 131073", Slice(base, 5, 131073), Slice(base, 0, 140000), 3, 0.01},
      {"target 65537, window 48 KB", Slice(base, 7, 65537), Slice(base, 0, 65539), 0, 0.01},
      {"reference of 1, 2 and 3 bytes", Random(50, 19), Slice(base, 0, 3), 3, 1.1},
      {"tiny target", Slice(base, 0, 6), base, 3, 2.0},
  };
  // Both ways of reading the reference: held whole, and through the sliding window only.
  for (const uint64_t limit : {CDeltaEncoder::kWholeReferenceLimit, uint64_t{0}}) {
    SCOPED_TRACE(limit ? "whole reference" : "window only");
    CDeltaEncoder enc;
    enc.SetWholeReferenceLimit(limit);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const size_t size = RoundTrip(c.target, c.reference, c.shift, &enc);
      if (!c.target.empty()) {
        EXPECT_LE(size, c.maxRatio * static_cast<double>(c.target.size()) + 64) << size;
      }
    }
    for (size_t r = 0; r < 4; ++r) RoundTrip(Random(20, 20), Slice(base, 0, r), 3, &enc);
  }
}

// Data that moved farther than the window reaches is still copied. Random bytes do not compress,
// so every byte missed shows in the size.
TEST_F(DeltaTest, MovedDataIsFound) {
  const Bytes lib = Random(1500000, 30);
  const Bytes added = Random(200000, 31);
  // A table of rows of eight 32-bit values below 16, with a value changed every 97 rows and
  // 1,000 rows moved 800,000 bytes back.
  const size_t rows = 40000;
  Bytes table(rows * 32, 0);
  const Bytes values = Random(rows * 8, 32, 0x0F);
  for (size_t i = 0; i < values.size(); ++i) table[4 * i] = values[i];
  Bytes edited = table;
  size_t edits = 0;
  for (size_t row = 0; row < rows; row += 97, ++edits) edited[row * 32 + 4 * (row % 8)] ^= 0x10;
  edited = Cat({Slice(edited, 0, 5000 * 32), Slice(edited, 30000 * 32, 1000 * 32), Slice(edited, 5000 * 32, 25000 * 32),
                Slice(edited, 31000 * 32, 9000 * 32)});
  const struct {
    const char* name;
    Bytes target, reference;
    size_t maxSize;
  } cases[] = {
      {"200 KB inserted", Cat({Slice(lib, 0, 500000), added, Slice(lib, 500000, 1000000)}), lib, 200000 + 200},
      {"200 KB deleted", Cat({Slice(lib, 0, 500000), Slice(lib, 700000, 800000)}), lib, 200},
      {"300 KB moved back",
       Cat({Slice(lib, 0, 500000), Slice(lib, 1000000, 300000), Slice(lib, 500000, 500000),
            Slice(lib, 1300000, 200000)}),
       lib, 200},
      {"pieces of a reference 15 times larger", Cat({Slice(lib, 1200000, 50000), Slice(lib, 100000, 50000)}), lib, 200},
      // At most a literal and two copies of a few bytes each per edited value.
      {"table of small integers", edited, table, 12 * edits + 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t size = RoundTrip(c.target, c.reference, 3);
    EXPECT_LE(size, c.maxSize);
  }
}

// Sketches estimate the share of 8-byte strings two files have in common.
TEST_F(DeltaTest, SketchesTellSimilarFilesApart) {
  const Bytes base = Random(50000, 40);
  Bytes edited = base;
  for (size_t i = 500; i < edited.size(); i += 5000) edited[i] ^= 1;  // 80 of 50,000 strings differ
  WriteWholeFile(dir_ / "base", base);
  WriteWholeFile(dir_ / "edited", edited);
  WriteWholeFile(dir_ / "other", Random(50000, 41));
  // Half shared: 25,000 strings in common out of 75,000.
  WriteWholeFile(dir_ / "half", Cat({Slice(base, 0, 25000), Random(25000, 42)}));
  WriteWholeFile(dir_ / "short", Slice(base, 0, 7));
  const auto a = DeltaSketch(dir_ / "base");
  ASSERT_EQ(a.size(), kDeltaSketchSize);
  EXPECT_TRUE(std::is_sorted(a.begin(), a.end()));
  EXPECT_EQ(SketchResemblance(a, a), 1.0);
  EXPECT_GE(SketchResemblance(a, DeltaSketch(dir_ / "edited")), 0.9);
  EXPECT_LE(SketchResemblance(a, DeltaSketch(dir_ / "other")), 0.05);
  const double half = SketchResemblance(a, DeltaSketch(dir_ / "half"));
  EXPECT_GT(half, 0.15);
  EXPECT_LT(half, 0.55);
  EXPECT_TRUE(DeltaSketch(dir_ / "short").empty());
  EXPECT_TRUE(DeltaSketch(dir_ / "missing").empty());
  EXPECT_EQ(SketchResemblance(a, {}), 0.0);
}

// Every block read into the window reaches the hook with its true file offset; after a jump the
// window is reloaded from the new start.
TEST_F(DeltaTest, ReferenceReadsKeepTheirFileOffsets) {
  struct Recorder : CDeltaEncoder {
    const Bytes* reference = nullptr;
    int reads = 0;
    bool allMatch = true;
    void OnReferenceRead(uint8_t* data, size_t n, uint64_t offset) override {
      ++reads;
      if (offset + n > reference->size() || !std::equal(data, data + n, reference->begin() + offset)) allMatch = false;
    }
  } rec;
  const Bytes big = Random(3000000, 21);
  rec.reference = &big;
  RoundTrip(Cat({Slice(big, 0, 9000), Slice(big, 1200000, 9000), Slice(big, 2990000, 9000)}), big, 3, &rec);
  EXPECT_GT(rec.reads, 2);
  EXPECT_TRUE(rec.allMatch);
}

// Real binaries: two builds of a small program with a one-line change, a shared library with
// patched bytes, and this test program with edits (large enough for the scratch files).
TEST_F(DeltaTest, RoundTripBinaries) {
  const std::string src =
      "#include <stdio.h>\n#include <string.h>\n"
      "static int table[64];\n"
      "int work(const char* s) { int h = 0; while (*s) h = h * 31 + *s++; return h; }\n"
      "int main(int argc, char** argv) {\n"
      "  for (int i = 0; i < 64; ++i) table[i] = work(argv[0]) + i;\n"
      "  printf(\"%d %d\\n\", argc, table[argc]);\n"
      "  LINE\n"
      "  return 0;\n}\n";
  auto Compile = [&](const std::string& line, const std::string& name, const std::string& flags) {
    std::string s = src;
    s.replace(s.find("LINE"), 4, line);
    kyptest::WriteFile(dir_ / (name + ".c"), s);
    const std::string cmd = "cc -O2 " + flags + " -o " + kyptest::ShellQuote(dir_ / name) + " " +
                            kyptest::ShellQuote(dir_ / (name + ".c")) + " 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
  };
  if (!Compile("puts(\"one\");", "v1", "") || !Compile("puts(\"version two\"); fflush(stdout);", "v2", "") ||
      !Compile("puts(\"one\");", "lib1.so", "-shared -fPIC"))
    GTEST_SKIP() << "no C compiler";
  const Bytes v1 = ReadWholeFile(dir_ / "v1");
  const Bytes v2 = ReadWholeFile(dir_ / "v2");
  EXPECT_LT(RoundTrip(v2, v1, 3), v2.size() / 4);

  Bytes lib = ReadWholeFile(dir_ / "lib1.so");
  Bytes lib2 = lib;
  for (size_t i = 300; i < lib2.size(); i += 1500) lib2[i] ^= 0x5A;
  lib2.insert(lib2.begin() + static_cast<ptrdiff_t>(lib2.size() / 2), 700, 0xCC);
  EXPECT_LT(RoundTrip(lib2, lib, 3), lib2.size() / 4);

  Bytes self = ReadWholeFile("/proc/self/exe");
  self.resize(std::min<size_t>(self.size(), 4000000));
  Bytes edited = self;
  for (size_t i = 1000; i < edited.size(); i += 40000) edited[i] ^= 0x11;
  edited.insert(edited.begin() + static_cast<ptrdiff_t>(edited.size() * 2 / 5), 3000, 0x90);
  edited.erase(edited.begin() + static_cast<ptrdiff_t>(edited.size() * 7 / 10),
               edited.begin() + static_cast<ptrdiff_t>(edited.size() * 7 / 10 + 2000));
  const auto before = kyptest::PrivateTempNames();
  EXPECT_LT(RoundTrip(edited, self, 3), edited.size() / 10);
  EXPECT_EQ(kyptest::PrivateTempNames(), before);
}

TEST_F(DeltaTest, CallerScratchFilesAreUsedAndLeft) {
  const Bytes a = Random(3600000, 22, 0x0F);
  CDeltaEncoder enc;
  kyptest::ScratchDir scratch;
  enc.SetScratchPaths(scratch / "c.tmp", scratch / "l.tmp", scratch / "p.tmp");
  RoundTrip(a, {}, 3, &enc);
  EXPECT_GT(std::filesystem::file_size(scratch / "l.tmp"), 3000000u);
  EXPECT_TRUE(std::filesystem::exists(scratch / "p.tmp"));
}

TEST_F(DeltaTest, ProgressStaysInItsRange) {
  const Bytes base = Random(300000, 23);
  WriteWholeFile(dir_ / "target", Cat({Slice(base, 0, 100000), Random(50000, 24), Slice(base, 150000, 150000)}));
  WriteWholeFile(dir_ / "reference", base);
  CMemFile out;
  CDeltaEncoder enc;
  enc.Encode(out, dir_ / "target", dir_ / "reference", 3, true, 2000, 6000);
  ASSERT_GE(host_.progressHistory.size(), 3u);
  EXPECT_TRUE(std::is_sorted(host_.progressHistory.begin(), host_.progressHistory.end()));
  EXPECT_EQ(std::adjacent_find(host_.progressHistory.begin(), host_.progressHistory.end()),
            host_.progressHistory.end());
  EXPECT_GE(host_.progressHistory.front(), 2000);
  EXPECT_LE(host_.progressHistory.back(), 6000);
  EXPECT_GT(host_.progressHistory.back(), 5000);
  EXPECT_EQ(host_.progressText, FormatProgress(host_.progress));
  EXPECT_GE(host_.pumps, static_cast<int>(host_.progressHistory.size()));

  // Without a progress bar the host is still pumped.
  HeadlessHost quiet;
  ScopedHost useQuiet(&quiet);
  CMemFile out2;
  enc.Encode(out2, dir_ / "target", dir_ / "reference", 3);
  EXPECT_TRUE(quiet.progressHistory.empty());
  EXPECT_GT(quiet.pumps, 0);
  EXPECT_TRUE(out2.data() == out.data());
}

TEST_F(DeltaTest, EscapeAsksAndCancelsWithoutLeavingScratchFiles) {
  // Large inputs, so the streams live in scratch files when the cancel comes.
  const Bytes base = Random(3600000, 25, 0x1F);
  WriteWholeFile(dir_ / "target", Cat({Random(200000, 26), base}));
  WriteWholeFile(dir_ / "reference", base);
  const auto before = kyptest::PrivateTempNames();

  host_.escapeAtPump = 3;
  host_.answers = {IDYES};
  CDeltaEncoder enc;
  CMemFile out;
  EXPECT_THROW(enc.Encode(out, dir_ / "target", dir_ / "reference", 3, true), CUserException);
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].flags, mb::YESNO | mb::ICONQUESTION);
  EXPECT_EQ(host_.messages[0].text, "你想要停止吗？");
  EXPECT_EQ(kyptest::PrivateTempNames(), before);

  // Answered No, the encoding goes on to a whole delta.
  HeadlessHost no;
  no.escapeAtPump = 2;
  no.answers = {IDNO};
  ScopedHost useNo(&no);
  CMemFile out2;
  enc.Encode(out2, dir_ / "target", dir_ / "reference", 3, true);
  EXPECT_EQ(no.messages.size(), 1u);
  EXPECT_EQ(out2.GetLength(), enc.TotalWritten());
  EXPECT_EQ(kyptest::PrivateTempNames(), before);
}

// Between its steps the encoder looks at its thread's work step, in the matching and while its
// streams are compressed and copied out, where its progress does not move; what the step raises
// ends the encoding there and leaves no scratch file.
TEST_F(DeltaTest, WorkStepsRunThroughTheEncodingAndStopIt) {
  // Large inputs, so the streams live in scratch files.
  const Bytes base = Random(3600000, 28, 0x1F);
  WriteWholeFile(dir_ / "target", Cat({Random(200000, 29), base}));
  WriteWholeFile(dir_ / "reference", base);
  const auto before = kyptest::PrivateTempNames();
  struct Storing : CDeltaEncoder {
    bool storing = false;
    int CompressStream(CFile& out, CFile& in, uint64_t length) override {
      storing = true;
      return CDeltaEncoder::CompressStream(out, in, length);
    }
  };
  struct Stopped {};
  int total = 0, beforeStoring = 0;
  {
    Storing enc;
    const ScopedWorkStepCheck count([&] {
      ++total;
      if (!enc.storing) beforeStoring = total;
    });
    CMemFile out;
    enc.Encode(out, dir_ / "target", dir_ / "reference", 3);
  }
  EXPECT_GT(beforeStoring, 100);         // the matching: 200,000 steps that copy nothing
  EXPECT_GT(total - beforeStoring, 10);  // the streams' compression and copy
  for (const int at : {1, beforeStoring / 2, beforeStoring + 1, total}) {
    SCOPED_TRACE(at);
    int steps = 0;
    const ScopedWorkStepCheck stop([&] {
      if (++steps == at) throw Stopped{};
    });
    CDeltaEncoder enc;
    CMemFile out;
    EXPECT_THROW(enc.Encode(out, dir_ / "target", dir_ / "reference", 3), Stopped);
    EXPECT_EQ(steps, at);
    EXPECT_EQ(kyptest::PrivateTempNames(), before);
  }
}

TEST_F(DeltaTest, QuittingApplicationCancels) {
  const Bytes base = Random(200000, 27);
  WriteWholeFile(dir_ / "target", base);
  WriteWholeFile(dir_ / "reference", Bytes{});
  host_.quitAtPump = 2;
  CDeltaEncoder enc;
  CMemFile out;
  EXPECT_THROW(enc.Encode(out, dir_ / "target", dir_ / "reference", 3), CUserException);
  EXPECT_TRUE(host_.quitPosted);
  EXPECT_EQ(host_.quitCode, 1);
  EXPECT_TRUE(host_.messages.empty());
}

TEST_F(DeltaTest, Failures) {
  WriteWholeFile(dir_ / "present", Random(1000, 28));
  CDeltaEncoder enc;
  for (const auto& [target, reference] : {std::pair{"missing", "present"}, std::pair{"present", "missing"}}) {
    CMemFile out;
    EXPECT_THROW(enc.Encode(out, dir_ / target, dir_ / reference, 3), CFileException);
    EXPECT_EQ(out.GetLength(), 0u);
  }

  struct Failing : CDeltaEncoder {
    int CompressStream(CFile&, CFile&, uint64_t) override { return 1; }
  } failing;
  CMemFile out;
  try {
    failing.Encode(out, dir_ / "present", dir_ / "present", 3);
    ADD_FAILURE() << "no exception";
  } catch (const cCustomException& e) {
    EXPECT_EQ(e.id(), uint32_t{IDS_COMPRESSION_FAILED});
  }
}

// A scratch file that cannot be written is told as the folder holding it, not by its name.
TEST_F(DeltaTest, ScratchFailuresNameTheirFolder) {
  WriteWholeFile(dir_ / "target", Random(3600000, 23, 0x0F));
  WriteWholeFile(dir_ / "reference", Random(1000, 24));
  kyptest::ScratchDir scratch;
  CDeltaEncoder enc;
  enc.SetScratchPaths(scratch / "c.tmp", scratch / "l.tmp", scratch / "p.tmp");
  CMemFile out;
  std::string error;
  {
    kyptest::ScopedFileSizeLimit limit(1 << 20);
    error = kyptest::ErrorMessage([&] { enc.Encode(out, dir_ / "target", dir_ / "reference", 3); });
  }
  EXPECT_EQ(error, scratch.str() + " 已达到文件大小的上限，无法再写入。");
}
