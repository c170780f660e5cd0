// The resource pipeline end to end: resource script -> windres -> .res -> kyp_resc -> C++ ->
// registry -> template parsers; and the merge rules of several scripts.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dlgtemplate.h"
#include "platform/exceptions.h"
#include "platform/menutemplate.h"
#include "platform/resimage.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "testutil.h"
#include "tools/resc/resfile.h"

// Checks the resource pipeline from both ends. FixtureTest registers the fixture's compiled
// resources once for the whole suite, reads them back through the registry and the dialog, menu
// and accelerator parsers, and removes them at the end. MergeTest writes small resource scripts,
// compiles each with windres into a .res and merges the parsed files; this shows string bundles
// combining, duplicates and named resources refused, and icons renumbered. The last tests run the
// command-line build steps and the .res parser on bad input, where each must fail and leave
// nothing written.
void RegisterFixtureResources();

using namespace kyp;

namespace {

class FixtureTest : public ::testing::Test {
 protected:
  // Runs once before the first FixtureTest test, so every test in the suite reads the same
  // registered entries.
  static void SetUpTestSuite() { RegisterFixtureResources(); }
  // The fixture's entries (ids 50000 and up) leave the kyp tables as they were.
  static void TearDownTestSuite() {
    auto& reg = ResourceRegistry::Instance();
    // The ids are gathered first and removed afterwards, so the loop over Strings never runs over
    // entries that are being removed.
    std::vector<uint32_t> ids;
    for (const auto& [id, text] : reg.Strings(Program::Kyp))
      if (id >= 50000) ids.push_back(id);
    for (uint32_t id : ids) reg.RemoveString(Program::Kyp, id);
    // Each of the six ids is tried under each of the four types, 24 pairs in all, whatever type
    // each id was registered under.
    for (uint16_t type : {rt::Dialog, rt::Menu, rt::Accelerator, rt::RcData})
      for (uint32_t id : {50100u, 50101u, 50200u, 50201u, 50300u, 50400u}) reg.Remove(Program::Kyp, type, id);
  }
  // A failed load is recorded as a non-fatal failure; the test then goes on with whatever `t`
  // holds, and the later expectations fail with it.
  static DialogTemplate Dialog(uint32_t id) {
    DialogTemplate t;
    EXPECT_TRUE(LoadDialogTemplate(Program::Kyp, id, t));
    return t;
  }
};

TEST_F(FixtureTest, StringsKeepChineseQuotesLineFeedsAndBackslashes) {
  const auto& reg = ResourceRegistry::Instance();
  // String ids come in bundles of sixteen: 50015 / 16 = 3125 rem 15 closes the bundle 50000–50015,
  // and 50016 opens bundle 3126.
  const struct {
    uint32_t id;
    const char* text;
  } cases[] = {
      {50001, "中文 \"引号\" 第一行\n第二行"},
      {50002, "C:\\Temp\\a.txt 100% ?? \\/:*?<>|\""},
      {50015, "末尾"},     // last of a bundle
      {50016, "开头"},     // first of the next bundle
      {50017, "𠀀 扩展"},  // surrogate pair in UTF-16
  };
  for (const auto& c : cases) {
    const std::string* s = reg.FindString(Program::Kyp, c.id);
    ASSERT_NE(s, nullptr) << c.id;
    EXPECT_EQ(*s, c.text) << c.id;
  }
  // 50014 sits in the same bundle as 50015 but has no string, so it must read as null and not as
  // an empty string.
  EXPECT_EQ(reg.FindString(Program::Kyp, 50014), nullptr);
  // The same id under another program finds nothing, because the tables are kept per program.
  EXPECT_EQ(reg.FindString(Program::Fennick, 50001), nullptr);
}

TEST_F(FixtureTest, DialogExParsedWithFontAndControls) {
  const DialogTemplate t = Dialog(50100);
  EXPECT_TRUE(t.extended);
  // The numeric flags written here are the Windows values that the parser keeps unchanged.
  EXPECT_EQ(t.style, ws::DS_SETFONT | 0x80u /*DS_MODALFRAME*/ | ws::POPUP | ws::CAPTION | ws::SYSMENU);
  EXPECT_EQ(t.exStyle, 0x10000u);  // WS_EX_CONTROLPARENT
  EXPECT_EQ(t.x, 10);
  EXPECT_EQ(t.y, 20);
  EXPECT_EQ(t.cx, 200);
  EXPECT_EQ(t.cy, 120);
  EXPECT_EQ(t.caption, "版本");
  EXPECT_TRUE(t.menu.empty());
  EXPECT_TRUE(t.windowClass.empty());
  ASSERT_TRUE(t.hasFont);
  EXPECT_EQ(t.pointSize, 9);
  EXPECT_EQ(t.weight, 700);
  EXPECT_TRUE(t.italic);
  EXPECT_EQ(t.charset, 0x86);
  EXPECT_EQ(t.faceName, "宋体");

  // The size is asserted before the loop below indexes all seven items.
  ASSERT_EQ(t.items.size(), 7u);
  const struct {
    uint32_t id;
    const char* cls;
    const char* text;
    int16_t x, y, cx, cy;
  } items[] = {
      {1067, "Static", "版本：", 7, 9, 30, 8},
      {1004, "Edit", "", 40, 7, 100, 14},
      {32801, "Button", "编辑(&E)", 145, 7, 48, 14},
      {1020, "ComboBox", "", 40, 25, 100, 60},
      {1009, "msctls_progress32", "", 7, 45, 186, 10},
      {1030, "Static", "", 7, 60, 0, 0},  // icons take the size of the image
      {1, "Button", "确定", 143, 99, 50, 14},
  };
  for (size_t i = 0; i < 7; ++i) {
    const DialogItem& it = t.items[i];
    EXPECT_EQ(it.id, items[i].id) << i;
    // Class names are compared without regard to case.
    EXPECT_TRUE(EqualsNoCase(it.ClassName(), items[i].cls)) << i;
    EXPECT_EQ(it.Text(), items[i].text) << i;
    EXPECT_EQ(it.x, items[i].x) << i;
    EXPECT_EQ(it.y, items[i].y) << i;
    EXPECT_EQ(it.cx, items[i].cx) << i;
    EXPECT_EQ(it.cy, items[i].cy) << i;
    EXPECT_TRUE(it.style & ws::CHILD) << i;
    EXPECT_TRUE(it.style & ws::VISIBLE) << i;
  }
  EXPECT_EQ(t.items[0].style & 0x1F, 0u);  // SS_LEFT
  EXPECT_EQ(t.items[1].exStyle, 0x200u);   // WS_EX_CLIENTEDGE
  EXPECT_TRUE(t.items[1].style & 0x80);    // ES_AUTOHSCROLL
  EXPECT_EQ(t.items[3].style & 0xF, 3u);   // CBS_DROPDOWNLIST
  EXPECT_TRUE(t.items[3].style & ws::VSCROLL);
  EXPECT_TRUE(t.items[4].style & ws::BORDER);
  EXPECT_EQ(t.items[5].style & 0x1F, 3u);  // SS_ICON
  EXPECT_TRUE(t.items[5].title.isOrdinal);
  EXPECT_EQ(t.items[5].title.ordinal, 128);
  EXPECT_EQ(t.items[6].style & 0xF, 1u);  // BS_DEFPUSHBUTTON
  EXPECT_EQ(t.items[6].helpId, 0x12345678u);
  EXPECT_EQ(t.items[6].ClassOrdinal(), dlgclass::Button);  // written as a name
  EXPECT_EQ(t.items[4].ClassOrdinal(), 0);
  EXPECT_EQ(t.FindItem(32801), &t.items[2]);
  EXPECT_EQ(t.FindItem(4242), nullptr);

  // 宋体 9 pt: 6 x 12 base units.
  const DialogBaseUnits u = BaseUnitsOf(t);
  // Later rectangles are scaled by these units: x by 6/4 and y by 12/8 per dialog unit.
  EXPECT_EQ(u, (DialogBaseUnits{6, 12}));
  // The edit button (145,7,48,14) traced: 145·1.5 = 217.5 → 218, 7·1.5 = 10.5 → 11, 193·1.5 =
  // 289.5 → 290, 21·1.5 = 31.5 → 32, so halves round up.
  EXPECT_EQ(ItemRectPixels(u, t.items[2]), (PixelRect{218, 11, 290, 32}));
  // The client area is 200·6/4 = 300 by 120·12/8 = 180 pixels, starting at 0,0 whatever the
  // dialog's x and y.
  EXPECT_EQ(DialogClientRect(u, t), (PixelRect{0, 0, 300, 180}));
}

TEST_F(FixtureTest, PlainDialogWithClassMenuAndShellFont) {
  const DialogTemplate t = Dialog(50101);
  EXPECT_FALSE(t.extended);
  EXPECT_TRUE(t.style & ws::CHILD);
  EXPECT_TRUE(EqualsNoCase(t.windowClass.Text(), "KypPage"));
  ASSERT_TRUE(t.menu.isOrdinal);
  EXPECT_EQ(t.menu.ordinal, 50200);
  EXPECT_EQ(t.pointSize, 8);
  EXPECT_EQ(t.faceName, "MS Shell Dlg");
  EXPECT_EQ(t.charset, 1);
  ASSERT_EQ(t.items.size(), 3u);
  EXPECT_EQ(t.items[0].ClassName(), "Static");
  EXPECT_EQ(t.items[0].style & 0x1F, 1u);  // SS_CENTER
  EXPECT_EQ(t.items[0].Text(), "居中");
  EXPECT_EQ(t.items[1].ClassName(), "ListBox");
  EXPECT_EQ(t.items[1].id, 1017u);
  EXPECT_EQ(t.items[2].ClassName(), "ScrollBar");
  EXPECT_EQ(BaseUnitsOf(t), (DialogBaseUnits{6, 13}));
  EXPECT_EQ(ItemRectPixels(BaseUnitsOf(t), t.items[1]), (PixelRect{0, 16, 150, 65}));
}

TEST_F(FixtureTest, MenusStandardAndExtended) {
  MenuTemplate m;
  ASSERT_TRUE(LoadMenuTemplate(Program::Kyp, 50200, m));
  EXPECT_FALSE(m.extended);
  ASSERT_EQ(m.items.size(), 2u);
  const MenuItem& file = m.items[0];
  EXPECT_TRUE(file.popup);
  EXPECT_EQ(file.text, "文件(&F)");
  ASSERT_EQ(file.children.size(), 4u);
  EXPECT_EQ(file.children[0].text, "打开(&O)...\tCtrl+O");
  // The tab before the shortcut is kept inside the item text.
  EXPECT_EQ(file.children[0].id, 57601u);
  EXPECT_TRUE(file.children[1].separator);
  EXPECT_TRUE(file.children[2].grayed());
  EXPECT_TRUE(file.children[3].popup);
  ASSERT_EQ(file.children[3].children.size(), 1u);
  EXPECT_TRUE(file.children[3].children[0].checked());
  EXPECT_FALSE(m.items[1].popup);
  EXPECT_EQ(m.items[1].id, 57670u);
  // The check is fatal so that the dereference on the next line cannot reach null.
  ASSERT_NE(m.FindCommand(32791), nullptr);
  EXPECT_EQ(m.FindCommand(32791)->text, "勾选");
  EXPECT_EQ(m.FindCommand(4242), nullptr);

  MenuTemplate x;
  ASSERT_TRUE(LoadMenuTemplate(Program::Kyp, 50201, x));
  EXPECT_TRUE(x.extended);
  ASSERT_EQ(x.items.size(), 1u);
  ASSERT_EQ(x.items[0].children.size(), 3u);
  EXPECT_EQ(x.items[0].text, "输出");
  EXPECT_EQ(x.items[0].children[0].id, 32789u);
  EXPECT_TRUE(x.items[0].children[0].grayed());
  EXPECT_TRUE(x.items[0].children[1].separator);
  // Only the extended form carries a separate item type such as a radio check.
  EXPECT_EQ(x.items[0].children[2].type, mf::MFT_RADIOCHECK);
  EXPECT_TRUE(x.items[0].children[2].checked());
}

TEST_F(FixtureTest, AcceleratorsAndRawData) {
  std::vector<Accelerator> acc;
  ASSERT_TRUE(LoadAcceleratorTable(Program::Kyp, 50300, acc));
  // An entry with no VIRTKEY flag is a character key, so 'a' stands for the lowercase letter.
  const std::vector<Accelerator> want = {
      {accel::VIRTKEY | accel::CONTROL | accel::NOINVERT, 'B', 32780},
      {accel::VIRTKEY, 0x70 /*VK_F1*/, 57670},
      {0, 'a', 32781},
      {accel::VIRTKEY | accel::SHIFT | accel::ALT, 0x2E /*VK_DELETE*/, 32782},
  };
  EXPECT_EQ(acc, want);

  const auto* data = ResourceRegistry::Instance().Find(Program::Kyp, rt::RcData, 50400);
  ASSERT_NE(data, nullptr);
  // After "abc" and its zero, each word is stored little-endian: 0x34,0x12 reads back as 0x1234.
  const std::vector<uint8_t> raw = {'a', 'b', 'c', 0, 0x34, 0x12, 0xBC, 0x9A, 0x78, 0x56};
  EXPECT_EQ(*data, raw);
}

// Compiles resource scripts written by the test.
class MergeTest : public ::testing::Test {
 protected:
  resc::ResFileInput Compile(const std::string& name, const std::string& script) {
    const std::string rc = dir_ / (name + ".rc");
    const std::string res = dir_ / (name + ".res");
    kyptest::WriteFile(rc, "#pragma code_page(65001)\n" + script);
    const std::string cmd = "i686-w64-mingw32-windres -O res -c 65001 " + kyptest::ShellQuote(rc) + " " +
                            kyptest::ShellQuote(res) + " 2>/dev/null";
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << script;
    return {name + ".rc", resc::ReadResFile(res)};
  }
  kyptest::ScratchDir dir_;
};

TEST_F(MergeTest, StringBundlesOfSeveralScriptsMerge) {
  // 1000 and 1001 share a bundle but come from two scripts.
  const auto res = resc::MergeResources(
      {Compile("a", "STRINGTABLE { 1000 \"甲\" }"), Compile("b", "STRINGTABLE { 1001 \"乙\" 5 \"x\" }")});
  // 1000 and 1001 both fall in bundle 62 (ids 992–1007) and 5 falls in bundle 0; the merge
  // flattens them into one map sorted by id.
  const std::map<uint32_t, std::string> want = {{5, "x"}, {1000, "甲"}, {1001, "乙"}};
  EXPECT_EQ(res.strings, want);
  // Strings end up in their own table, never among the raw blobs.
  EXPECT_TRUE(res.blobs.empty());
}

TEST_F(MergeTest, DuplicatesAcrossScriptsAreErrors) {
  const struct {
    const char* a;
    const char* b;
    const char* message;
  } cases[] = {
      {"STRINGTABLE { 1000 \"甲\" }", "STRINGTABLE { 1000 \"乙\" }", "string 1000 is defined twice (a.rc, b.rc)"},
      {"7 RCDATA { 1 }", "7 RCDATA { 2 }", "resource type 10 id 7 is defined twice (a.rc, b.rc)"},
      {"9 DIALOGEX 0,0,10,10 {}", "9 DIALOG 0,0,10,10 {}", "resource type 5 id 9 is defined twice"},
  };
  // Each case must throw; reaching ADD_FAILURE means the duplicate was accepted.
  for (const auto& c : cases) {
    try {
      resc::MergeResources({Compile("a", c.a), Compile("b", c.b)});
      ADD_FAILURE() << c.a;
    } catch (const cCustomException& e) {
      EXPECT_NE(e.text().find(c.message), std::string::npos) << e.text();
    }
  }
  // Same id, different types: fine.
  EXPECT_EQ(resc::MergeResources({Compile("a", "7 RCDATA { 1 }"), Compile("b", "7 DIALOG 0,0,1,1 {}")}).blobs.size(),
            2u);
}

// A resource named by text is refused, whether the name is its id or its type.
TEST_F(MergeTest, NamedResourcesAreRefused) {
  EXPECT_THROW(resc::MergeResources({Compile("a", "SETUP RCDATA { 1 }")}), cCustomException);
  EXPECT_THROW(resc::MergeResources({Compile("a", "7 MYTYPE { 1 }")}), cCustomException);
}

TEST_F(MergeTest, IconsOfSeveralScriptsAreRenumbered) {
  // Two icon files made here, each with two images of distinct bytes.
  auto ico = [&](const std::string& name, uint8_t fill) {
    // The header holds reserved 0, type 1 (icon) and count 2; two 16-byte directory entries
    // follow, so the first image starts at 6 + 32 = 38.
    std::string f = std::string("\0\0\1\0\2\0", 6);
    const uint32_t sizes[2] = {40, 24};
    // Offsets run 38 and then 38 + 40 = 78; each fits in one byte, so only the low byte of a size
    // or offset is written.
    uint32_t offset = 6 + 32;
    for (int i = 0; i < 2; ++i) {
      const uint8_t w = i ? 32 : 16;
      f += std::string{static_cast<char>(w), static_cast<char>(w), 0, 0, 1, 0, 4, 0};
      f += std::string{static_cast<char>(sizes[i]), 0, 0, 0};
      f += std::string{static_cast<char>(offset), 0, 0, 0};
      offset += sizes[i];
    }
    // Each image is filled with its own byte, fill + i, so a swapped or misnumbered image would
    // change the rebuilt file.
    for (int i = 0; i < 2; ++i) f += std::string(sizes[i], static_cast<char>(fill + i));
    kyptest::WriteFile(dir_ / name, f);
    return f;
  };
  const std::string ico1 = ico("one.ico", 0x10), ico2 = ico("two.ico", 0x20);
  auto merged = resc::MergeResources({Compile("a", "128 ICON \"" + (dir_ / "one.ico") + "\""),
                                      Compile("b", "129 ICON \"" + (dir_ / "two.ico") + "\"")});
  auto& reg = ResourceRegistry::Instance();
  // Register under Fennick with ids no real script uses, then rebuild the .ico files.
  for (auto& [key, bytes] : merged.blobs) reg.Add(Program::Fennick, key.first, key.second + 60000, bytes);
  // Group ids point at the renumbered images: patch them the same way for the offset.
  for (uint32_t g : {128u, 129u}) {
    auto group = merged.blobs.at({rt::GroupIcon, g});
    for (size_t k = 0; k < 2; ++k) {
      // A group resource has a 6-byte header and then 14-byte entries with the image id at byte
      // 12: offset 18 for k = 0 and 32 for k = 1.
      const size_t at = 6 + 14 * k + 12;
      const uint16_t id = static_cast<uint16_t>(group[at] | (group[at + 1] << 8));
      // The images are numbered in order of the scripts: group 128 gets icons 1 and 2, and group
      // 129 gets 3 and 4.
      EXPECT_EQ(id, (g - 128) * 2 + k + 1);
      // Each icon is also registered under its own id, not the +60000 one, because the group names
      // images by that id.
      reg.Add(Program::Fennick, rt::Icon, id, merged.blobs.at({rt::Icon, id}));
    }
    // The file rebuilt from the group and its images must equal the original .ico byte for byte.
    EXPECT_EQ(IconFileFromGroup(Program::Fennick, group),
              std::vector<uint8_t>(g == 128 ? ico1.begin() : ico2.begin(), g == 128 ? ico1.end() : ico2.end()));
  }
  // The registry is global, so both sets of entries added above are removed again.
  for (auto& [key, bytes] : merged.blobs) reg.Remove(Program::Fennick, key.first, key.second + 60000);
  for (uint32_t id = 1; id <= 4; ++id) reg.Remove(Program::Fennick, rt::Icon, id);
}

TEST_F(MergeTest, BuildStepsFailOnDuplicates) {
  // Both scripts are compiled first, so a.res and b.res exist for the tool to reject together.
  Compile("a", "STRINGTABLE { 1000 \"甲\" }");
  Compile("b", "STRINGTABLE { 1000 \"乙\" }");
  const std::string tool = std::string(KYP_BINARY_DIR) + "/tools/kyp_resc";
  const std::string cmd = tool + " --program Kyp --function F --output " + (dir_ / "out.cpp") + " " + (dir_ / "a.res") +
                          " " + (dir_ / "b.res") + " 2>/dev/null";
  EXPECT_NE(std::system(cmd.c_str()), 0);
  // A failed merge must not leave a partial output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out.cpp"));

  // Within one script windres only warns; the build step turns that into a failure.
  kyptest::WriteFile(dir_ / "c.rc", "1 RCDATA { 1 }\n1 RCDATA { 2 }\n");
  // The build step is run as a cmake script with -P, given the compiler, the input, the output and
  // the include folder as -D definitions.
  const std::string step = "cmake -DWINDRES=i686-w64-mingw32-windres -DINPUT=" + (dir_ / "c.rc") +
                           " -DOUTPUT=" + (dir_ / "c.res") + " -DINCLUDES=" + dir_.str() + " -P " + KYP_SOURCE_DIR +
                           "/tools/resc/windres.cmake >/dev/null 2>&1";
  EXPECT_NE(std::system(step.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "c.res"));
}

TEST(ResFile, DamagedFilesAreRefused) {
  // The third entry claims a 0x20-byte header but is only 16 bytes long.
  const std::vector<std::vector<uint8_t>> bad = {
      {},                                                                   // empty
      {1, 2, 3},                                                            // truncated header
      {0x10, 0, 0, 0, 0x20, 0, 0, 0, 0xFF, 0xFF, 10, 0, 0xFF, 0xFF, 1, 0},  // data beyond the end
  };
  // Every damaged input must raise the project's exception rather than crash or read past the
  // buffer; the string bundle checked next claims five characters but carries only one.
  for (const auto& b : bad) EXPECT_THROW(resc::ParseResFile(b.data(), b.size(), "x.res"), cCustomException);
  // A string bundle whose length runs past the data.
  EXPECT_THROW(resc::DecodeStringBundle(1, {5, 0, 'a', 0}), cCustomException);
}

}  // namespace
