/*
 * Tests the wizard side of the patch data: title expansion, the wizard blocks written after a stub
 * and read back by the independent reader script, the block writer's forms, and the export and
 * import of the wizard text file. WriteAndRead writes four stub bytes and then the blocks into a
 * scratch file, runs the reader past those bytes, and parses its "block" and "text" lines into a
 * Blocks record. Expected payloads are built as hex with Hex, Cp936Z and Bitmap so they compare
 * directly with the reader's output. SetUp loads the product's strings, so the default texts the
 * tests rely on come from that set.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "fennick_strings.h"
#include "patch/engine/blockwriter.h"
#include "patch/engine/patchdata.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "testutil.h"

namespace kyp::fennick {
namespace {

// Lowercase hex, two digits per byte with the high nibble first; for example, "\x1F" gives "1f"
// and an empty input gives an empty string. This is the form the reader prints payloads in.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // The bytes are read as unsigned char so that bytes of 0x80 and above index digits 8 to 15 and
  // not a negative position.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Converts to code page 936 and appends one zero byte, the form the tests expect for blocks that
// carry a zero-terminated string, as hex.
std::string Cp936Z(const std::string& utf8) { return Hex(ToCp936(utf8) + std::string(1, '\0')); }

// A bitmap file head: "BM", sizes, then a BITMAPINFOHEADER of the given size, width, height.
std::string Bitmap(uint32_t headerSize, int32_t width, int32_t height, size_t total = 70) {
  std::string b(total, '\0');
  b[0] = 'B';
  b[1] = 'M';
  // Writes v little-endian at offset at; for example, total 70 puts 46 00 00 00 at offsets 2 to 5.
  auto put = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<char>(v >> (8 * k));
  };
  put(2, static_cast<uint32_t>(total));
  put(14, headerSize);
  put(18, static_cast<uint32_t>(width));
  put(22, static_cast<uint32_t>(height));
  return b.substr(0, total);
}

// Holds the reader's output: block ids in the order they were read, each id's flags and payload
// hex, each text's hex keyed by group and entry, and the group count taken from block 1239.
struct Blocks {
  std::vector<std::string> order;                             // "1234" ...
  std::map<std::string, std::pair<int, std::string>> blocks;  // id -> flags, payload hex
  std::map<std::pair<int, int>, std::string> texts;           // (group, entry) -> hex
  int groups = 0;
};

// Writes the wizard blocks and reads them back with the independent reader.
Blocks WriteAndRead(const CPatchData& data) {
  kyptest::ScratchDir dir;
  {
    CFile out(dir / "blocks", CFile::modeCreate | CFile::modeWrite);
    out.Write("STUB", 4);
    data.WriteWizardBlocks(out);
  }
  std::string output;
  // The trailing "4" makes the reader start after the four stub bytes written above.
  EXPECT_EQ(kyptest::RunReader("deflatevariant.py", {"blocks", dir / "blocks", "4"}, &output), 0) << output;
  Blocks r;
  std::istringstream in(output);
  std::string kind;
  // The reader prints "block <id> <flags> <hex>" and "text <group> <entry> <hex>". The rest of the
  // line, without its leading space, is the payload, so an empty payload becomes an empty string.
  while (in >> kind) {
    if (kind == "block") {
      std::string id, rest;
      int flags;
      in >> id >> flags;
      std::getline(in, rest);
      if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
      r.order.push_back(id);
      r.blocks[id] = {flags, rest};
      // The group count is whatever follows the first '=' in block 1239's payload.
      if (id == "1239") r.groups = std::stoi(rest.substr(rest.find('=') + 1));
    } else if (kind == "text") {
      int g, e;
      std::string hex;
      in >> g >> e;
      std::getline(in, hex);
      if (!hex.empty() && hex[0] == ' ') hex.erase(0, 1);
      r.texts[{g, e}] = hex;
    }
  }
  return r;
}

class WizardTexts : public ::testing::Test {
 protected:
  void SetUp() override { fennicktest::UseFennickStrings(); }
};

// Each of "#title" and "#Title" is replaced only at its first occurrence, the second form with the
// title's first letter in upper case. "#TITLE" is left alone, and a title with no Latin first
// letter is unchanged.
TEST_F(WizardTexts, ExpandTitle) {
  CPatchData d;
  d.productTitle = "abc";
  EXPECT_EQ(d.ExpandTitle("欢迎使用 #title 升级程序。"), "欢迎使用 abc 升级程序。");
  EXPECT_EQ(d.ExpandTitle("#Title 已经被成功升级。"), "Abc 已经被成功升级。");
  EXPECT_EQ(d.ExpandTitle("#title #title #Title #Title"), "abc #title Abc #Title");
  EXPECT_EQ(d.ExpandTitle("#TITLE"), "#TITLE");
  d.productTitle = "产品";
  EXPECT_EQ(d.ExpandTitle("#Title"), "产品");
}

TEST_F(WizardTexts, AllBlocksInOrder) {
  kyptest::ScratchDir dir;
  kyptest::WriteFile(dir / "wiz.bmp", Bitmap(40, 128, 280));
  kyptest::WriteFile(dir / "pat.bmp", Bitmap(40, 8, -8));  // top-down: not usable
  kyptest::WriteFile(dir / "pat2.bmp", Bitmap(40, 8, 8, 26));
  CPatchData d;
  d.productTitle = "abc";
  d.installDir = "#Program Files#\\abc";
  d.regRoot = CPatchData::kLocalMachine;
  d.regKey = "Software\\abc";
  d.regValue = "Path";
  d.iniFile = "abc.ini";
  d.iniSection = "Setup";
  d.iniEntry = "Dir";
  d.backgroundTitle = "ABC 升级";
  d.wizardBitmap = dir / "wiz.bmp";
  d.backgroundPattern = dir / "pat2.bmp";
  // An empty text and one of only blanks should both read back as empty.
  d.texts[0][2] = "";
  d.texts[0][3] = "  \t";
  d.texts[2][1] = "#title 行一\r\n行二";  // as a settings file made on Windows may hold it
  const Blocks r = WriteAndRead(d);
  EXPECT_EQ(r.order, (std::vector<std::string>{"1234", "1235", "123B", "123C", "123D", "123E", "123F", "1240", "1238",
                                               "1245", "1236", "1237", "1239"}));
  EXPECT_EQ(r.blocks.at("1234"), std::make_pair(0, std::string("03000000")));
  EXPECT_EQ(r.blocks.at("1235"), std::make_pair(1, Cp936Z("#Program Files#\\abc")));
  EXPECT_EQ(r.blocks.at("123B"), std::make_pair(0, std::string("02000000")));
  EXPECT_EQ(r.blocks.at("123C").second, Cp936Z("Software\\abc"));
  EXPECT_EQ(r.blocks.at("123D"), std::make_pair(0, Cp936Z("Path")));  // 5 bytes: raw
  EXPECT_EQ(r.blocks.at("123F"), std::make_pair(0, Cp936Z("Setup")));
  EXPECT_EQ(r.blocks.at("1238").second, Cp936Z("ABC 升级"));
  uint8_t font[LOGFONT::kSize];
  d.titleFont.ToBytes(font);
  EXPECT_EQ(r.blocks.at("1245"), std::make_pair(1, Hex(std::string(reinterpret_cast<char*>(font), sizeof font))));
  EXPECT_EQ(r.blocks.at("1236"), std::make_pair(1, Hex(Bitmap(40, 128, 280))));
  EXPECT_EQ(r.blocks.at("1237").second, Hex(Bitmap(40, 8, 8, 26)));
  EXPECT_EQ(r.blocks.at("1239").first, 0);

  // Texts: 8 groups with their counts, titles expanded, blank texts as a lone zero.
  EXPECT_EQ(r.groups, 8);
  // One text record is expected for every entry of the 8 groups, blank entries included.
  size_t n = 0;
  for (int g = 0; g < 8; ++g) n += d.texts[g].size();
  EXPECT_EQ(r.texts.size(), n);
  EXPECT_EQ(r.texts.at({0, 1}), Hex(ToCp936("欢迎使用 abc 升级程序。")));
  EXPECT_EQ(r.texts.at({5, 1}), Hex(ToCp936(d.ExpandTitle(d.texts[5][1]))));
  EXPECT_EQ(r.texts.at({0, 2}), "");
  EXPECT_EQ(r.texts.at({0, 3}), "");
  EXPECT_EQ(r.texts.at({1, 1}), "");                              // the default single blank
  EXPECT_EQ(r.texts.at({2, 1}), Hex(ToCp936("abc 行一\n行二")));  // line feeds only
  EXPECT_EQ(r.texts.at({6, 33}), Hex(ToCp936("文件包含无效数据。")));
}

// Each WriteAndRead shows which blocks are left out when their settings are off or unusable; the
// blocks that remain keep the same relative order as in AllBlocksInOrder.
TEST_F(WizardTexts, ConditionsLeaveBlocksOut) {
  kyptest::ScratchDir dir;
  kyptest::WriteFile(dir / "pat.bmp", Bitmap(40, 8, 8));
  kyptest::WriteFile(dir / "short.bmp", Bitmap(40, 8, 8, 25));
  kyptest::WriteFile(dir / "core.bmp", Bitmap(12, 8, 8));
  kyptest::WriteFile(dir / "w0.bmp", Bitmap(40, 0, 8));
  kyptest::WriteFile(dir / "hneg.bmp", Bitmap(40, 8, -1));

  // Small wizard: no title, font or pattern; a key without value name; INI without entry.
  CPatchData d;
  // Window style 0 drops the title, font and pattern blocks. The read-only flag makes 1234's
  // payload all zeros.
  d.windowStyle = 0;
  d.flags = CPatchData::kFlagInstallDirReadOnly;
  d.backgroundPattern = dir / "pat.bmp";
  d.regKey = "Software\\x";
  d.iniFile = "a.ini";
  d.iniSection = "s";
  Blocks r = WriteAndRead(d);
  EXPECT_EQ(r.order, (std::vector<std::string>{"1234", "123B", "123C", "1239"}));
  EXPECT_EQ(r.blocks.at("1234").second, "00000000");

  d.windowStyle = 1;
  d.flags = 0;
  d.regKey.clear();
  d.backgroundTitle.clear();
  // A missing file, one too short, one with a 12-byte header, zero width and negative height each
  // leave out the wizard bitmap block 1236, while the valid pattern's block 1237 stays.
  for (const char* name : {"none.bmp", "short.bmp", "core.bmp", "w0.bmp", "hneg.bmp"}) {
    SCOPED_TRACE(name);
    d.wizardBitmap = dir / name;
    r = WriteAndRead(d);
    EXPECT_EQ(r.order, (std::vector<std::string>{"1234", "1237", "1239"}));
    EXPECT_EQ(r.blocks.at("1234").second, "03000000");
  }
}

// The reader runs with no offset here. The 7-byte payload reads back with flags 0 and the
// 1,000-byte one with flags 1. The precompressed payload reads back as "hello". The bytes written
// straight to the file between BeginBlock and EndBlock become block 1242. PB_END reads as 7F7F
// with an empty payload.
TEST_F(WizardTexts, BlockWriterForms) {
  CMemFile out;
  CBlockWriter w(out);
  w.WriteBlock(0x1234, "abcdefg", 7);
  const std::string longer(1000, 'q');
  w.WriteBlock(0x1235, longer.data(), longer.size());
  w.WriteBlock(0x1241, "\x05\0\0\0\x0F\x05\0hello", 12, CBlockWriter::kPrecompressed);
  w.BeginBlock(0x1242, 0, 0);
  out.Write("xyz", 3);
  w.EndBlock();
  w.WriteBlock(PB_END, nullptr, 0);
  kyptest::ScratchDir dir;
  kyptest::WriteFile(dir / "b", std::string(out.data().begin(), out.data().end()));
  std::string output;
  ASSERT_EQ(kyptest::RunReader("deflatevariant.py", {"blocks", dir / "b"}, &output), 0) << output;
  EXPECT_EQ(output, "block 1234 0 " + Hex("abcdefg") + "\nblock 1235 1 " + Hex(longer) + "\nblock 1241 1 " +
                        Hex("hello") + "\nblock 1242 0 " + Hex("xyz") + "\nblock 7F7F 0 \n");
}

TEST_F(WizardTexts, TextFileExportAndImport) {
  kyptest::ScratchDir dir;
  CPatchData d;
  d.texts[0][1] = "第一行\n\n第三行\n";
  d.texts[5][2] = "原因:\r\n%s";
  d.texts[6][12] = "";
  d.WriteWizardTextFile(dir / "t.txt");
  const std::string file = kyptest::ReadFile(dir / "t.txt");
  // Each text follows a marker "*GGEE*" (group, then entry, two digits each), with CRLF line ends
  // in code page 936.
  EXPECT_EQ(file.substr(0, 12), "*0000*\r\n" + ToCp936("欢迎"));
  EXPECT_NE(file.find("*0612*\r\n\r\n\r\n*0613*"), std::string::npos);
  EXPECT_NE(file.find(ToCp936("*0001*\r\n第一行\r\n\r\n第三行\r\n\r\n\r\n*0002*")), std::string::npos);

  CPatchData back;
  // Reading must overwrite this value with the exported empty text.
  back.texts[6][12] = "will be emptied";
  back.ReadWizardTextFile(dir / "t.txt");
  CPatchData want = d;
  // Blank lines inside a text are not restored (the default texts hold some too).
  for (auto& group : want.texts)
    for (auto& text : group)
      for (size_t at; (at = text.find("\n\n")) != std::string::npos;) text.erase(at, 1);
  // Trailing line feeds are dropped too, and CRLF becomes LF.
  want.texts[0][1] = "第一行\n第三行";
  want.texts[5][2] = "原因:\n%s";
  EXPECT_EQ(back.texts, want.texts);

  // Markers out of range or malformed select nothing; their lines are ignored; unmentioned
  // texts keep their values; a missing file changes nothing.
  kyptest::WriteFile(dir / "i.txt", ToCp936("*0040*\nlost\n*9900*\nlost too\n*00a1*\nnot a marker\n"
                                            "*0002* trailing words\n新文字\r\n第二行\n\n\n*0702*\n退出"));
  CPatchData imp;
  const CPatchData defaults;
  imp.ReadWizardTextFile(dir / "i.txt");
  // Only lines after a valid marker count: "*0040*", "*9900*" and "*00a1*" select nothing, words
  // after "*0002*" are ignored, and trailing blank lines before "*0702*" are dropped.
  EXPECT_EQ(imp.texts[0][2], "新文字\n第二行");
  EXPECT_EQ(imp.texts[7][2], "退出");
  EXPECT_EQ(imp.texts[0][0], defaults.texts[0][0]);
  EXPECT_EQ(imp.texts[0][4], defaults.texts[0][4]);
  imp.ReadWizardTextFile(dir / "missing.txt");
  EXPECT_EQ(imp.texts[0][2], "新文字\n第二行");
  // A file that is not code page 936 text is refused, naming it, and changes nothing.
  kyptest::WriteFile(dir / "damaged.txt", ToCp936("*0002*\n另一个\n") + "\x81\x20\n");
  // ErrorMessage returns the text of the error the call raises, which must name the file; the
  // texts stay as the previous import left them.
  const std::string message = kyptest::ErrorMessage([&] { imp.ReadWizardTextFile(dir / "damaged.txt"); });
  EXPECT_NE(message.find(dir / "damaged.txt"), std::string::npos) << message;
  EXPECT_EQ(imp.texts[0][2], "新文字\n第二行");

  // A line longer than 32,766 bytes continues as the next line.
  kyptest::WriteFile(dir / "long.txt", "*0000*\r\n" + std::string(40000, 'x') + "\r\n");
  imp.ReadWizardTextFile(dir / "long.txt");
  // For example, 40,000 bytes split into 32,766 and then 7,234 on a new line.
  EXPECT_EQ(imp.texts[0][0], std::string(32766, 'x') + "\n" + std::string(40000 - 32766, 'x'));

  // A text code page 936 cannot hold: a clear error naming the file, and no file written.
  d.texts[0][0] = "😀";
  // An emoji has no code page 936 form, so the export throws before any file is created.
  EXPECT_THROW(d.WriteWizardTextFile(dir / "bad.txt"), cCustomException);
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.txt"));
}

}  // namespace
}  // namespace kyp::fennick
