/*
 * Checks the installer's file, INI and registry write records end to end: the number and byte-list
 * parsers that read their position texts, the archive layout each record array stores and loads,
 * refusal of unknown schemas with a single OK message, and the compact setup payloads. Those
 * payloads go out as masked blocks through a block writer. The `kyptest` helpers store to bytes,
 * reload, and cut stored data short, so every case here is compared byte for byte.
 */
#include "installer/model/writeops.h"

#include <gtest/gtest.h>

#include "bytebuilder.h"
#include "common/blockwriter.h"
#include "platform/exceptions.h"
#include "platform/resources.h"
#include "recordcheck.h"

using namespace kyp;
using kyptest::ByteBuilder;

namespace {

// Builds a file record from its shown fields only; `extra` keeps its default of 512, which the
// expected layouts below rely on.
CFileInfo MakeFileInfo(std::string file, std::string pos, std::string text, int kind, uint32_t flags) {
  CFileInfo fi;
  fi.file = std::move(file);
  fi.positionText = std::move(pos);
  fi.text = std::move(text);
  fi.positionKind = kind;
  fi.flags = flags;
  return fi;
}

}  // namespace

// ParseNumber trims blanks and reads decimal or 0x/0X hex; any other character, a sign or an empty
// number gives 0. "4294967297" is 2^32 + 1 and wraps to 1, and 0xFFFFFFFF comes back as int32 -1.
// "0010" is decimal 10, not octal.
TEST(ParseNumber, Cases) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"  0x1f \t", 31},  {"0X", 0},    {"12a", 0}, {"-5", 0},    {"", 0},     {"   ", 0}, {"4294967297", 1},
      {"0XFFFFFFFF", -1}, {"0010", 10}, {"0x", 0},  {"123", 123}, {"0xg1", 0}, {"1 2", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseNumber(c.text), c.value) << "'" << c.text << "'";
}

// Items are split at commas, so a comma inside quotes breaks the list. A number keeps only its low
// byte (300 → 44, 0x141 → 0x41), and a quoted text adds its bytes.
TEST(ParseByteList, Cases) {
  const struct {
    const char* text;
    std::vector<uint8_t> bytes;  // empty: error
  } cases[] = {
      {"0x41,\"BCD\",69", {0x41, 0x42, 0x43, 0x44, 0x45}},
      {"'ab' , 13 ,\t10", {0x61, 0x62, 0x0D, 0x0A}},
      {"300", {44}},
      {"0x141", {0x41}},
      {"007", {7}},
      {"1,", {1}},  // a comma at the very end adds no item
      {"'a\"b'", {'a', '"', 'b'}},
      {"\"a'\"", {'a', '\''}},
      {"\"a,b\"", {}},  // split at the comma before the quotes are seen
      {",1", {}},
      {"1,,2", {}},
      {"\"\"", {}},
      {"'a", {}},
      {"0x", {}},
      {"0xZZ", {}},
      {"12b", {}},
      {"\"中\"", {0xD6, 0xD0}},  // quoted texts in code page 936
  };
  for (const auto& c : cases) {
    // With no buffer, the call only counts the bytes; 0 means the list is bad.
    const size_t n = ParseByteList(c.text);
    EXPECT_EQ(n, c.bytes.size()) << c.text;
    // The buffer is padded with 0xEE so that bytes left unwritten show up in the comparison below.
    std::vector<uint8_t> buf(n + 1, 0xEE);
    if (n > 0) {
      EXPECT_EQ(ParseByteList(c.text, buf.data(), n), n) << c.text;
      buf.resize(n);
      EXPECT_EQ(buf, c.bytes) << c.text;
      // A capacity smaller than the count fails the filling call.
      EXPECT_EQ(ParseByteList(c.text, buf.data(), n - 1), 0u) << c.text;
    }
  }
  // An empty list counts as an error, like the bad lists in the table.
  EXPECT_EQ(ParseByteList(""), 0u);
}

TEST(WriteOps, DefaultsAndDisplay) {
  CFileInfo fi;
  EXPECT_EQ(fi.extra, 512);
  EXPECT_EQ(fi.positionKind, 0);
  EXPECT_EQ(fi.flags, 0u);
  CRegInfo ri;
  ri.key = "Software\\Acme";
  // Root 0, the default, names HKEY_CLASSES_ROOT.
  EXPECT_EQ(ri.GetDisplayKey(), "HKEY_CLASSES_ROOT\\Software\\Acme");
  ri.root = 4;
  EXPECT_EQ(ri.GetDisplayKey(), "HKEY_LOCAL_MACHINE_or_HKEY_CURRENT_USER\\Software\\Acme");
  ri.root = 7;
  // An unknown root such as 7 or -1 falls back to the same name as root 0.
  EXPECT_EQ(ri.GetDisplayKey(), "HKEY_CLASSES_ROOT\\Software\\Acme");
  ri.root = -1;
  EXPECT_STREQ(RegRootName(-1), "HKEY_CLASSES_ROOT");
}

TEST(WriteOps, RecordsRoundTripAndLayout) {
  CFileInfoArray files;
  files.push_back(MakeFileInfo("#InstallDir#\\a.ini", "0X10", "文本", 0, 0x30));
  files.push_back(MakeFileInfo("b.txt", "'ab',13,10", "x\ny", 1, 0x8));
  // In the archive, each file record starts with schema 0x3001, then the name, the position kind,
  // the position and the text as strings, then `extra` and the flags as u32.
  kyptest::ExpectRoundTrip(files);
  EXPECT_EQ(kyptest::Store(files), ByteBuilder()
                                       .count(2)
                                       .u32(0x3001)
                                       .str("#InstallDir#\\a.ini")
                                       .u32(0)
                                       .str("0X10")
                                       .str("文本")
                                       .u32(512)
                                       .u32(0x30)
                                       .u32(0x3001)
                                       .str("b.txt")
                                       .u32(1)
                                       .str("'ab',13,10")
                                       .str("x\ny")
                                       .u32(512)
                                       .u32(0x8)
                                       .bytes());

  // INI records also carry schema 0x3001: file, section, entry and value, then one u32.
  CIniInfoArray inis(1);
  inis[0] = {"setup.ini", "Main", "Dir", "#InstallDir#", 1};
  kyptest::ExpectRoundTrip(inis);
  EXPECT_EQ(
      kyptest::Store(inis),
      ByteBuilder().count(1).u32(0x3001).str("setup.ini").str("Main").str("Dir").str("#InstallDir#").u32(1).bytes());

  CRegInfoArray regs(1);
  regs[0].root = 2;
  regs[0].key = "Software\\产品";
  regs[0].valueName = "Path";
  regs[0].data = "12";
  regs[0].flags = CRegInfo::kDword;
  kyptest::ExpectRoundTrip(regs);
  // Registry records use schema 0x3002, and kDword is flag value 2.
  EXPECT_EQ(kyptest::Store(regs),
            ByteBuilder().count(1).u32(0x3002).u32(2).str("Software\\产品").str("Path").str("12").u32(2).bytes());
}

// Only 0x3001 registry data beginning "dword:" (any case, colon required) loses that prefix and
// gains kDword, kept alongside the flags already set. 0x3002 data stays as stored.
TEST(WriteOps, OldRegistryRecordsConvertDwordPrefix) {
  const struct {
    uint32_t schema;
    const char* data;
    uint32_t flagsIn;
    const char* dataOut;
    uint32_t flagsOut;
  } cases[] = {
      {0x3001, "dword:12", 0, "12", CRegInfo::kDword},
      {0x3001, "DWORD:0x10", 1, "0x10", 1 | CRegInfo::kDword},
      {0x3001, "DWORD:", 0, "", CRegInfo::kDword},
      {0x3001, "DWORDX12", 0, "DWORDX12", 0},
      {0x3001, "dword", 0, "dword", 0},
      {0x3001, "string", 4, "string", 4},
      {0x3002, "dword:12", 0, "dword:12", 0},
  };
  for (const auto& c : cases) {
    CRegInfo ri;
    // Root 3, key "K" and value name "V" are fixed, so only the data and flags vary between the
    // cases.
    kyptest::Load(ri, ByteBuilder().u32(c.schema).u32(3).str("K").str("V").str(c.data).u32(c.flagsIn).bytes());
    EXPECT_EQ(ri.root, 3);
    EXPECT_EQ(ri.key, "K");
    EXPECT_EQ(ri.valueName, "V");
    EXPECT_EQ(ri.data, c.dataOut) << c.data;
    EXPECT_EQ(ri.flags, c.flagsOut) << c.data;
  }
}

// A rejected schema shows exactly one OK message and throws CUserException. File records accept
// only 0x3001, INI records refuse 0x3002, and registry records refuse 0x3000 and 0x3003.
TEST(WriteOps, UnsupportedSchemaShowsMessageAndCancels) {
  struct Case {
    std::vector<uint8_t> bytes;
    int kind;  // 0 file, 1 ini, 2 reg
    const char* message;
  };
  // Forty zero bytes follow each schema, so the failure comes from the schema check and not from
  // running out of data.
  const Case cases[] = {
      {ByteBuilder().u32(0x3002).zeros(40).bytes(), 0, "错误的版本!"},
      {ByteBuilder().u32(0x3000).zeros(40).bytes(), 0, "错误的版本!"},
      {ByteBuilder().u32(0x3002).zeros(40).bytes(), 1, "Incorrect version"},
      {ByteBuilder().u32(0x3003).zeros(40).bytes(), 2, "错误的版本!"},
      {ByteBuilder().u32(0x3000).zeros(40).bytes(), 2, "错误的版本!"},
  };
  for (const auto& c : cases) {
    kyptest::HeadlessScope h;
    CFileInfo fi;
    CIniInfo ii;
    CRegInfo ri;
    CMemFile mem(c.bytes);
    CArchive ar(&mem, CArchive::load);
    try {
      if (c.kind == 0) fi.Serialize(ar);
      else if (c.kind == 1) ii.Serialize(ar);
      else ri.Serialize(ar);
      ADD_FAILURE() << "accepted";
    } catch (const CUserException&) {
    }
    // HeadlessScope collects the messages instead of showing them.
    ASSERT_EQ(h.host.messages.size(), 1u);
    EXPECT_EQ(h.host.messages[0].text, c.message);
    EXPECT_EQ(h.host.messages[0].flags, mb::OK);
  }
}

// Each stored array is cut short, and every shorter length must fail to load into a fresh empty
// array.
TEST(WriteOps, TruncatedRecordsFailCleanly) {
  CFileInfoArray files;
  files.push_back(MakeFileInfo("f", "1", "t", 0, 0));
  kyptest::ExpectTruncationFails(kyptest::Store(files), [] { return CFileInfoArray(); });
  CIniInfoArray inis(1);
  inis[0] = {"a", "b", "c", "d", 0};
  kyptest::ExpectTruncationFails(kyptest::Store(inis), [] { return CIniInfoArray(); });
  CRegInfoArray regs(2);
  regs[1].data = "x";
  // Two registry records, so the cuts can also land inside the second record.
  kyptest::ExpectTruncationFails(kyptest::Store(regs), [] { return CRegInfoArray(); });
}

// The file payload is a u16 count, then for each record: u32 position, u32 pattern length, u32
// extra, the low byte of the flags, the name and text NUL-terminated, and the pattern bytes.
TEST(WriteOps, FileStringPayload) {
  CFileInfoArray files;
  files.push_back(MakeFileInfo("a", " 0X10 ", "t", 0, 0x10));
  files.push_back(MakeFileInfo("b", "0X10", "u", 0, 0x8 | 0x120));
  files.push_back(MakeFileInfo("c", "'ab',13,10", "v", 1, 0));
  files.push_back(MakeFileInfo("d", "'a,b'", "w", 1, 0));  // bad list: no pattern
  files.push_back(MakeFileInfo("e", "xyz", "", 0, 0));
  // A changed `extra` goes out as is (7 instead of 512).
  files[1].extra = 7;
  // Traced: "a" parses " 0X10 " to 16. "b" has flag 0x8 and gets 0xFFFFFFFF, and its 0x128 flags
  // keep only 0x28. "c" has a 4-byte pattern and position 0xFFFFFFFF. "d" has a bad list, giving 0
  // and 0. "e" has an invalid number, giving 0.
  EXPECT_EQ(files.SetupPayload(), ByteBuilder()
                                      .u16(5)
                                      .u32(16)
                                      .u32(0)
                                      .u32(512)
                                      .u8(0x10)
                                      .raw({'a', 0, 't', 0})
                                      .u32(0xFFFFFFFF)
                                      .u32(0)
                                      .u32(7)
                                      .u8(0x28)
                                      .raw({'b', 0, 'u', 0})
                                      .u32(0xFFFFFFFF)
                                      .u32(4)
                                      .u32(512)
                                      .u8(0)
                                      .raw({'c', 0, 'v', 0})
                                      .raw({0x61, 0x62, 0x0D, 0x0A})
                                      .u32(0xFFFFFFFF)
                                      .u32(0)
                                      .u32(512)
                                      .u8(0)
                                      .raw({'d', 0, 'w', 0})
                                      .u32(0)
                                      .u32(0)
                                      .u32(512)
                                      .u8(0)
                                      .raw({'e', 0, 0})
                                      .bytes());
}

TEST(WriteOps, IniAndRegistryPayloads) {
  CIniInfoArray inis(1);
  inis[0] = {"f.ini", "S", "E", "中", 0x101};
  // The INI payload keeps only the low byte of the flags (0x101 → 0x01). Its strings are
  // NUL-terminated in code page 936, so 中 becomes D6 D0.
  EXPECT_EQ(inis.SetupPayload(),
            ByteBuilder().u16(1).u8(0x01).raw({'f', '.', 'i', 'n', 'i', 0, 'S', 0, 'E', 0, 0xD6, 0xD0, 0}).bytes());
  CRegInfoArray regs(1);
  regs[0].root = 4;
  regs[0].key = "K";
  regs[0].data = "1";
  regs[0].flags = 0x6;
  // Registry payload: u32 root, flags as one byte, then key, value name and data, each
  // NUL-terminated. The empty value name is a lone 0.
  EXPECT_EQ(regs.SetupPayload(), ByteBuilder().u16(1).u32(4).u8(6).raw({'K', 0, 0, '1', 0}).bytes());
}

// Block ids are 0x1440 for INI, 0x1441 for registry and 0x1442 for file. Each body is masked using
// its id.
TEST(WriteOps, BlocksAreMaskedAndEmptyArraysWriteNothing) {
  CMemFile out;
  CBlockWriter writer(out);
  CFileInfoArray().WriteToSetup(writer);
  CIniInfoArray().WriteToSetup(writer);
  CRegInfoArray().WriteToSetup(writer);
  // An empty array writes no block at all, not even a header.
  EXPECT_TRUE(out.data().empty());

  CIniInfoArray inis(1);
  inis[0] = {"f.ini", "S", "E", "V", 0};
  CRegInfoArray regs(1);
  regs[0].key = "K";
  CFileInfoArray files;
  files.push_back(MakeFileInfo("a", "1", "t", 0, 0));
  inis.WriteToSetup(writer);
  regs.WriteToSetup(writer);
  files.WriteToSetup(writer);
  // Blocks appear in call order, not in id order.
  const auto blocks = kyptest::ReadBlocks(out.data());
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].id, 0x1440);
  EXPECT_EQ(kyptest::Unmask(0x1440, blocks[0].body), inis.SetupPayload());
  EXPECT_EQ(blocks[1].id, 0x1441);
  EXPECT_EQ(kyptest::Unmask(0x1441, blocks[1].body), regs.SetupPayload());
  EXPECT_EQ(blocks[2].id, 0x1442);
  EXPECT_EQ(kyptest::Unmask(0x1442, blocks[2].body), files.SetupPayload());
}

// The item count is a u16, so 65536 items throw cCustomException. 65535 still fits and is stored
// little-endian in the first two bytes.
TEST(WriteOps, TooManyItemsForTheSetupData) {
  CRegInfoArray regs(65536);
  EXPECT_THROW(regs.SetupPayload(), cCustomException);
  regs.resize(65535);
  EXPECT_EQ(kyptest::Le16(regs.SetupPayload().data()), 65535);
}
