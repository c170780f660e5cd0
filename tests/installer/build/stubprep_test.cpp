// Setup stub preparation: the stored form, the manifest level, the resource finder, the title
// and the icons, read back by pefile and icoutils.
#include "installer/build/stubprep.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>

#include "common/compress.h"
#include "common/fileutil.h"
#include "installer/model/project.h"
#include "platform/exceptions.h"
#include "platform/pe_resources.h"
#include "resources/kyp/resource.h"
#include "stubtest.h"

namespace kyp {
namespace {

using stubtest::BuiltStub;
using stubtest::ExpectIconReplaced;
using stubtest::ExpectValidImage;
using stubtest::Lines;
using stubtest::ReadResources;
using stubtest::ToBytes;
using stubtest::WithPrefix;

class StubPrep : public stubtest::StubTest {};

std::vector<uint8_t> SetupStubExe() { return ReadWholeFile(BuiltStub("setup_stub.exe")); }

// --- Stored form -------------------------------------------------------------------------------

TEST_F(StubPrep, CarriedProgramsAreTheBuiltOnes) {
  const auto* stored = ResourceRegistry::Instance().Find(Program::Kyp, rt::RcData, kSetupStubResource);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(*stored, ReadWholeFile(std::string(KYP_BINARY_DIR) + "/installer/build/stubs/setup_stub.bin"));
  EXPECT_EQ(LoadSetupStub(kSetupStubResource), SetupStubExe());
  EXPECT_EQ(LoadCarriedProgram(kUninstallerResource), ReadWholeFile(BuiltStub("uninstall_stub.exe")));
  // The check value is the checksum of the plain stub.
  EXPECT_EQ(GetU32(stored->data()), ChecksumBytes(SetupStubExe().data(), SetupStubExe().size()));
}

TEST_F(StubPrep, StoredFormRoundTripsAndTheReaderAgrees) {
  std::mt19937 rng(7);
  std::vector<uint8_t> program(5000);
  for (size_t i = 0; i < program.size(); ++i) program[i] = static_cast<uint8_t>(i % 13 == 0 ? rng() : i / 40);
  const auto stored = PackStub(program);
  std::vector<uint8_t> back;
  ASSERT_TRUE(UnpackStub(stored.data(), stored.size(), back));
  EXPECT_EQ(back, program);

  // The rolling key: scrambling is undone by unscrambling, and depends on the check value.
  std::vector<uint8_t> a = program, b = program;
  ScrambleStub(a.data(), a.size(), 0x12345600);
  ScrambleStub(b.data(), b.size(), 0x12345601);
  EXPECT_NE(a, b);
  EXPECT_NE(a, program);
  UnscrambleStub(a.data(), a.size(), 0x12345600);
  EXPECT_EQ(a, program);

  // The independent reader restores the same bytes.
  WriteWholeFile(dir / "stored.bin", stored);
  std::string out;
  ASSERT_EQ(kyptest::RunReader("stored_stub.py", {dir / "stored.bin", dir / "plain.bin"}, &out), 0) << out;
  EXPECT_EQ(ReadWholeFile(dir / "plain.bin"), program);
}

TEST_F(StubPrep, DamagedStoredFormsAreRefused) {
  const std::vector<uint8_t> program = SetupStubExe();
  const auto stored = PackStub(program);
  // A stored stream whose tag is not a method.
  std::vector<uint8_t> badTag(4 + 2);
  PutU32(badTag.data(), 0x1234);
  badTag[4] = 3;
  ScrambleStub(badTag.data() + 4, 2, 0x1234);
  // A valid stream of other bytes under this check value (anti-tamper).
  std::vector<uint8_t> other = PackStub(std::vector<uint8_t>(100, 0x41));
  std::memcpy(other.data(), stored.data(), 4);
  std::vector<uint8_t> otherRestored = PackStub(std::vector<uint8_t>(100, 0x41));

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"check value only", std::vector<uint8_t>(stored.begin(), stored.begin() + 4)},
      {"truncated", std::vector<uint8_t>(stored.begin(), stored.begin() + stored.size() / 2)},
      {"unknown method", badTag},
      {"other check value",
       [&] {
         auto s = stored;
         s[1] ^= 0x80;  // the key's start is the same, the check is not
         return s;
       }()},
      {"changed body byte",
       [&] {
         auto s = stored;
         s[s.size() / 2] ^= 0x04;
         return s;
       }()},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out{1, 2, 3};
    std::string why;
    EXPECT_FALSE(UnpackStub(c.bytes.data(), c.bytes.size(), out, &why)) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

TEST_F(StubPrep, MissingOrUnusableStubIsAClearError) {
  auto& reg = ResourceRegistry::Instance();
  struct Case {
    const char* what;
    bool remove;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"missing", true, {}},
      {"four bytes", false, {1, 2, 3, 4}},
      {"not compressed", false, std::vector<uint8_t>(64, 0x55)},
  };
  for (const auto& c : cases) {
    if (c.remove) {
      reg.Remove(Program::Kyp, rt::RcData, kSetupStubResource);
    } else {
      reg.Add(Program::Kyp, rt::RcData, kSetupStubResource, c.bytes);
    }
    CFile out(dir / "setup.exe", CFile::modeCreate | CFile::modeWrite);
    try {
      WriteSetupStub(out, kSetupStubResource, {});
      ADD_FAILURE() << c.what << ": no error";
    } catch (const cCustomException& e) {
      std::string text;
      EXPECT_TRUE(e.GetErrorMessage(text)) << c.what;
      EXPECT_NE(text.find("500"), std::string::npos) << c.what << ": " << text;
    }
    EXPECT_EQ(out.GetLength(), 0u) << c.what;
  }
  reg.Remove(Program::Kyp, rt::RcData, kUninstallerResource);
  EXPECT_THROW(LoadCarriedProgram(kUninstallerResource), cCustomException);
}

// --- Manifest level ----------------------------------------------------------------------------

TEST(FindNoCaseBytes, Cases) {
  const std::string hay = "abc LEVEL=\"RequireAdministrator\" level";
  const auto* p = reinterpret_cast<const uint8_t*>(hay.data());
  struct Case {
    const uint8_t* buffer;
    std::string_view text;
    size_t length;
    size_t expected;
  } cases[] = {
      {p, "level=\"requireadministrator\"", hay.size(), 4},
      {p, "abc", hay.size(), 0},
      {p, "LEVEL", hay.size(), 4},
      {p, "level", 4, std::string_view::npos},  // the buffer ends before the first occurrence
      {p, "level", 3, std::string_view::npos},  // shorter than the text
      {p, "", hay.size(), std::string_view::npos},
      {p, "x", 0, std::string_view::npos},
      {nullptr, "abc", 3, std::string_view::npos},
      {p, "level", hay.size(), 4},
      {p + 5, "level", hay.size() - 5, hay.size() - 10},
  };
  for (const auto& c : cases) EXPECT_EQ(FindNoCase(c.buffer, c.text, c.length), c.expected) << c.text;
}

TEST_F(StubPrep, ManifestLevelIsLoweredInPlace) {
  std::vector<uint8_t> program = SetupStubExe();
  const size_t at = FindNoCase(program.data(), kAdminLevel, program.size());
  ASSERT_NE(at, std::string_view::npos);
  // Written with a capital R it is found all the same.
  program[at + 7] = 'R';
  std::vector<uint8_t> lowered = program;
  ASSERT_TRUE(LowerManifestLevel(lowered));
  EXPECT_EQ(lowered.size(), program.size());
  EXPECT_EQ(std::string(lowered.begin() + at, lowered.begin() + at + 28), std::string(kInvokerLevel));
  UpdateImageChecksum(lowered);
  EXPECT_EQ(WithPrefix(ReadResources(dir, lowered), "level "), std::vector<std::string>{"level asInvoker"});
  ExpectValidImage(dir, lowered);
  // Once lowered there is nothing left to lower.
  std::vector<uint8_t> again = lowered;
  EXPECT_FALSE(LowerManifestLevel(again));
  EXPECT_EQ(again, lowered);
}

// --- Resource finder ---------------------------------------------------------------------------

TEST_F(StubPrep, ResourceFinder) {
  const std::vector<uint8_t> program = SetupStubExe();
  CResourceFinder finder(program.data(), program.size());
  EXPECT_EQ(finder.kind(), CResourceFinder::kindPe);
  ASSERT_NE(finder.FindSection(".RSRC"), nullptr);
  EXPECT_EQ(finder.FindSection(".rsrc")->name, ".rsrc");
  EXPECT_EQ(finder.FindSection(".none"), nullptr);

  const auto version = finder.Find(CResourceFinder::modeVersion);
  ASSERT_TRUE(version);
  EXPECT_EQ(GetU32(program.data() + version->offset + 40), 0xFEEF04BDu);

  // Icons by width and depth: the stub has 48, 32 and 16 pixels in 8 and 4 bits.
  const auto icons = WithPrefix(ReadResources(dir, program), "entry #800 ");
  for (int width : {48, 32, 16}) {
    for (int bits : {8, 4}) {
      const auto hit = finder.FindIcon(width, bits);
      ASSERT_TRUE(hit) << width << "x" << bits;
      EXPECT_EQ(static_cast<int32_t>(GetU32(program.data() + hit->offset + 4)), width);
      EXPECT_EQ(GetU16(program.data() + hit->offset + 14), bits);
    }
  }
  EXPECT_FALSE(finder.FindIcon(24, 8));
  EXPECT_FALSE(finder.FindIcon(48, 32));

  // An NE header is recognised, and has nothing to find.
  std::vector<uint8_t> ne(512, 0);
  ne[0] = 'M';
  ne[1] = 'Z';
  PutU32(ne.data() + 60, 128);
  ne[128] = 'N';
  ne[129] = 'E';
  CResourceFinder neFinder(ne.data(), ne.size());
  EXPECT_EQ(neFinder.kind(), CResourceFinder::kindNe);
  EXPECT_FALSE(neFinder.Find(CResourceFinder::modeVersion));
  // Fewer than 248 bytes behind the new-header offset: not even the signature is read.
  CResourceFinder shortFinder(ne.data(), 128 + 200);
  EXPECT_EQ(shortFinder.kind(), CResourceFinder::kindNone);

  // Damaged images find nothing and never read outside the buffer.
  pe::PeImage img;
  ASSERT_TRUE(img.Parse(program));
  const uint32_t rsrc = *img.RvaToOffset(img.Dir(pe::kDirResource).rva);
  for (size_t cut : {size_t{100}, size_t{rsrc + 8}, size_t{rsrc + 40}, program.size() - 2000}) {
    std::vector<uint8_t> part(program.begin(), program.begin() + cut);
    CResourceFinder f(part.data(), part.size());
    const auto v = f.Find(CResourceFinder::modeVersion);
    if (v) {
      EXPECT_LE(v->offset + v->size, part.size());
    }
  }
  std::vector<uint8_t> loop = program;
  PutU32(loop.data() + rsrc + 16 + 4, 0x80000000);  // the first type points back at the root
  CResourceFinder loopFinder(loop.data(), loop.size());
  loopFinder.Find(CResourceFinder::modeVersion);
  loopFinder.FindIcon(48, 8);
}

// --- Title -------------------------------------------------------------------------------------

// The UTF-16 units at each placeholder position of the original stub, after a title was written.
std::vector<std::u16string> TitleUnits(const std::vector<uint8_t>& original, const std::vector<uint8_t>& program) {
  std::vector<std::u16string> out;
  std::u16string ph(kTitlePlaceholder.begin(), kTitlePlaceholder.end());
  for (size_t i = 0; i + 36 <= original.size(); ++i) {
    if (std::memcmp(original.data() + i, ph.data(), 36) != 0) continue;
    std::u16string units;
    for (size_t k = 0; k < kTitleUnits; ++k) units.push_back(GetU16(program.data() + i + 2 * k));
    out.push_back(units);
    i += 2 * kTitleUnits - 1;
  }
  return out;
}

TEST_F(StubPrep, TitleIsWrittenAsUtf16InSixtyUnits) {
  const std::vector<uint8_t> original = SetupStubExe();
  struct Case {
    std::string title;
    std::u16string units;  // what the 60 units hold, zeros after
    std::string read;      // what pefile reads
  } cases[] = {
      {"Hello", u"Hello", "Hello"},
      {std::string(70, 'x'), std::u16string(60, u'x'), std::string(60, 'x')},
      {"演示 安装程序", u"演示 安装程序", "演示 安装程序"},
      {"软件" + std::string(58, 'a') + "尾", u"软件" + std::u16string(58, u'a'), "软件" + std::string(58, 'a')},
      {std::string(59, 'a') + "\xF0\x9F\x98\x80", std::u16string(59, u'a'), std::string(59, 'a')},  // no half pair
      {"", u"", ""},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> program = original;
    EXPECT_EQ(SetVersionTitle(program, c.title), 2) << c.title;
    EXPECT_EQ(program.size(), original.size());
    const auto units = TitleUnits(original, program);
    ASSERT_EQ(units.size(), 2u);
    std::u16string want = c.units;
    want.resize(kTitleUnits, u'\0');
    EXPECT_EQ(units[0], want) << c.title;
    EXPECT_EQ(units[1], want) << c.title;
    UpdateImageChecksum(program);
    const auto strings = WithPrefix(ReadResources(dir, program), "string ");
    EXPECT_NE(std::find(strings.begin(), strings.end(), "string FileDescription=" + c.read), strings.end()) << c.title;
    EXPECT_NE(std::find(strings.begin(), strings.end(), "string ProductName=" + c.read), strings.end()) << c.title;
    EXPECT_NE(std::find(strings.begin(), strings.end(), "string InternalName=setup_stub"), strings.end());
  }
  // Without a version resource nothing changes.
  std::vector<uint8_t> notPe(1000, 0x20);
  EXPECT_EQ(SetVersionTitle(notPe, "x"), 0);
  EXPECT_EQ(notPe, std::vector<uint8_t>(1000, 0x20));
}

// --- The setup stub of a project ---------------------------------------------------------------

TEST_F(StubPrep, ProjectStubLevelAndTitle) {
  CDataArray project;
  project.versions.resize(2);
  project.versions[0].productTitle = "演示";
  project.versions[0].texts[wiztext::kMessages] = {"#Title 安装程序"};
  project.versions[1].productTitle = "Other";
  EXPECT_EQ(ApplicationTitle(project), std::optional<std::string>("演示 安装程序"));

  struct Case {
    bool testRun;
    uint32_t generalFlags;
    const char* level;
  } cases[] = {
      {false, 0, "requireAdministrator"},
      {true, 0, "asInvoker"},
      {false, genflag::kAsInvoker, "asInvoker"},
      {false, genflag::kSeparateParts, "requireAdministrator"},
  };
  for (const auto& c : cases) {
    project.generalFlags = c.generalFlags;
    const std::string path = dir / "setup.exe";
    uint64_t written = 0;
    {
      CFile out(path, CFile::modeCreate | CFile::modeWrite);
      written = WriteSetupStub(project, out, kSetupStubResource, c.testRun);
    }
    const std::vector<uint8_t> program = ReadWholeFile(path);
    EXPECT_EQ(written, program.size());
    EXPECT_EQ(program.size(), SetupStubExe().size());
    const auto lines = ReadResources(dir, program);
    EXPECT_EQ(WithPrefix(lines, "level "), std::vector<std::string>{std::string("level ") + c.level});
    EXPECT_EQ(WithPrefix(lines, "string FileDescription="),
              std::vector<std::string>{"string FileDescription=演示 安装程序"});
    ExpectValidImage(dir, program);
  }

  // Without versions the placeholder stays.
  CDataArray empty;
  empty.versions.clear();
  EXPECT_FALSE(ApplicationTitle(empty));
  CMemFile out;
  WriteSetupStub(empty, out, kSetupStubResource, false);
  EXPECT_EQ(WithPrefix(ReadResources(dir, out.data()), "string ProductName="),
            std::vector<std::string>{"string ProductName=KY Install Program" + std::string(42, ' ')});
}

// --- Icons, without resizing -------------------------------------------------------------------

TEST_F(StubPrep, PatchIconsInPlaceOverwritesMatchingImages) {
  const std::vector<uint8_t> original = SetupStubExe();
  kyptest::WriteFile(dir / "project.ico", stubtest::IconFileBytes(stubtest::RequiredSizes(0x33)));
  std::string icoOut;
  ASSERT_EQ(kyptest::RunReader("stub_resources.py", {"--ico", dir / "project.ico"}, &icoOut), 0);
  const auto images = WithPrefix(Lines(icoOut), "image ");
  ASSERT_EQ(images.size(), 5u);

  std::vector<uint8_t> program = original;
  PatchIconsInPlace(program, dir / "project.ico", IDS_BAD_ICON_FILE);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(program.size(), original.size());
  ExpectValidImage(dir, program);
  // Every image of the icon file stands in the stub image of its width and depth; the 48-pixel
  // 16-colour image, which the file lacks, is the stub's own.
  const auto before = WithPrefix(ReadResources(dir, original), "icon ");
  const auto after = WithPrefix(ReadResources(dir, program), "icon ");
  const auto fnv = [](const std::string& line) { return line.substr(line.find("fnv=")); };
  ASSERT_EQ(after.size(), 6u);
  EXPECT_EQ(fnv(after[0]), fnv(images[0]));  // 48 x 8
  EXPECT_EQ(after[1], before[1]);            // 48 x 4
  EXPECT_EQ(fnv(after[2]), fnv(images[1]));  // 32 x 8
  EXPECT_EQ(fnv(after[3]), fnv(images[2]));  // 32 x 4
  EXPECT_EQ(fnv(after[4]), fnv(images[3]));  // 16 x 8
  EXPECT_EQ(fnv(after[5]), fnv(images[4]));  // 16 x 4
  EXPECT_EQ(WithPrefix(ReadResources(dir, program), "entry "), WithPrefix(ReadResources(dir, original), "entry "));
}

// --- Icons, through the resource updater -------------------------------------------------------

TEST_F(StubPrep, ReplaceStubIconRewritesGroup800) {
  const std::vector<uint8_t> original = SetupStubExe();
  struct Case {
    const char* what;
    std::vector<stubtest::IconSpec> specs;
  } cases[] = {
      {"the five sizes", stubtest::RequiredSizes(0x21)},
      // On this path an icon of three images replaces the group, the surplus ids go.
      {"three images", {{48, 8, 9}, {32, 4, 9}, {16, 8, 9}}},
      // Larger than the stub's icons: the resource section grows.
      {"eight images",
       {{48, 8, 1}, {48, 4, 2}, {32, 8, 3}, {32, 4, 4}, {16, 8, 5}, {16, 4, 6}, {64, 8, 7}, {128, 8, 8}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string ico = dir / "project.ico";
    kyptest::WriteFile(ico, stubtest::IconFileBytes(c.specs));
    std::vector<uint8_t> program = original;
    ReplaceStubIcon(program, ico);
    EXPECT_TRUE(host.messages.empty());
    ASSERT_NE(program, original);
    ExpectIconReplaced(dir, original, program, ico);
  }
}

// An icon file of `fileSize` bytes (at least its directory) with `count` entries of 32 x 32 at
// 256 colours; entry i names the bytes place(i) = {offset, size}, which the caller fills.
std::string CraftedIcon(size_t count, size_t fileSize,
                        const std::function<std::pair<uint32_t, uint32_t>(size_t)>& place) {
  std::string f(std::max<size_t>(fileSize, 6 + 16 * count), '\0');
  auto* p = reinterpret_cast<uint8_t*>(f.data());
  PutU16(p + 2, 1);
  PutU16(p + 4, static_cast<uint16_t>(count));
  for (size_t i = 0; i < count; ++i) {
    uint8_t* e = p + 6 + 16 * i;
    e[0] = e[1] = 32;
    PutU16(e + 4, 1);
    PutU16(e + 6, 8);
    const auto [offset, size] = place(i);
    PutU32(e + 8, size);
    PutU32(e + 12, offset);
  }
  return f;
}
// Every entry names the same bytes: from `offset` to the end of the file.
std::string OverlappingIcon(size_t count, uint32_t offset, size_t fileSize) {
  return CraftedIcon(count, fileSize, [&](size_t) { return std::make_pair(offset, uint32_t(fileSize) - offset); });
}

// Both ways of replacing icons refuse a bad icon file and keep the stub's icons. The in-place patch
// says so with message 1265 (which lists the sizes it needs); the updater, which takes any sizes,
// says in one message that the icon cannot be used and why (a file that cannot be opened: the
// file layer's own words). Fewer than five images is bad only for the in-place patch.
TEST_F(StubPrep, BadIconsChangeNothing) {
  const std::vector<uint8_t> original = SetupStubExe();
  const std::string message = ResString(IDS_BAD_ICON_FILE);
  ASSERT_NE(message.find("48 x 48 - 256 色"), std::string::npos);
  const std::string good = stubtest::IconFileBytes(stubtest::RequiredSizes());
  std::string twoOverlapping = good;  // the second image starts inside the first
  PutU32(reinterpret_cast<uint8_t*>(twoOverlapping.data()) + 6 + 16 + 12,
         GetU32(reinterpret_cast<const uint8_t*>(good.data()) + 6 + 12) + 10);
  struct Case {
    const char* what;
    std::string bytes;
    bool inPlaceOnly;
  } cases[] = {
      {"three images", stubtest::IconFileBytes({{48, 8, 1}, {32, 8, 1}, {16, 8, 1}}), true},
      {"reserved word", stubtest::IconFileBytes(stubtest::RequiredSizes(), 1, 1), false},
      {"cursor file", stubtest::IconFileBytes(stubtest::RequiredSizes(), 0, 2), false},
      {"no images", stubtest::IconFileBytes({}), false},
      {"truncated in the directory", good.substr(0, 40), false},
      {"truncated in an image", good.substr(0, 3000), false},
      {"images overlapping", twoOverlapping, false},
      // 128 KB whose 8000 entries each cover the whole file (hundreds of MB if each were copied).
      {"every entry the whole file", OverlappingIcon(8000, 0, 128 * 1024), false},
      {"every entry the same image", OverlappingIcon(8000, 6 + 16 * 8000, 128 * 1024), false},
      {"text", "not an icon", false},
      {"missing", "", false},
  };
  using Replace = std::function<void(std::vector<uint8_t>&, const std::string&)>;
  const struct {
    const char* what;
    Replace replace;
  } ways[] = {
      {"in place",
       [](std::vector<uint8_t>& p, const std::string& path) { PatchIconsInPlace(p, path, IDS_BAD_ICON_FILE); }},
      {"updater", [](std::vector<uint8_t>& p, const std::string& path) { EXPECT_FALSE(ReplaceStubIcon(p, path)); }},
  };
  for (const auto& way : ways) {
    const bool inPlace = std::string(way.what) == "in place";
    for (const auto& c : cases) {
      if (c.inPlaceOnly && !inPlace) continue;
      SCOPED_TRACE(std::string(way.what) + ": " + c.what);
      host.messages.clear();
      const bool missing = std::string(c.what) == "missing";
      const std::string path = dir / (missing ? "missing.ico" : "bad.ico");
      if (!missing) kyptest::WriteFile(path, c.bytes);
      std::vector<uint8_t> program = original;
      way.replace(program, path);
      EXPECT_EQ(program, original);
      ASSERT_EQ(host.messages.size(), 1u);
      const std::string& text = host.messages[0].text;
      if (inPlace) {
        if (missing) EXPECT_NE(text.find("missing.ico"), std::string::npos) << text;
        else EXPECT_EQ(text, message);
        continue;
      }
      EXPECT_EQ(text.find("48 x 48"), std::string::npos) << text;
      EXPECT_EQ(host.messages[0].flags & mb::ICON_MASK, mb::ICONWARNING);
      const std::string head = "无法使用图标文件 " + path + ":\n";
      ASSERT_EQ(text.substr(0, head.size()), head) << text;
      EXPECT_TRUE(text.ends_with("\n\n将使用默认图标。")) << text;
      if (missing) EXPECT_NE(text.find("missing.ico", head.size()), std::string::npos) << text;
      else EXPECT_EQ(text, head + "它不是有效的图标文件。\n\n将使用默认图标。");
    }
  }
}

// 65,535 images of four bytes each: read, put into the stub's group and read back.
TEST_F(StubPrep, IconOfTheMostImagesIsApplied) {
  constexpr size_t kCount = 65535;
  const uint32_t images = static_cast<uint32_t>(6 + 16 * kCount);
  std::string f =
      CraftedIcon(kCount, images + 4 * kCount, [&](size_t i) { return std::make_pair(images + 4 * uint32_t(i), 4u); });
  for (size_t i = 0; i < kCount; ++i) PutU32(reinterpret_cast<uint8_t*>(f.data()) + images + 4 * i, uint32_t(i));
  kyptest::WriteFile(dir / "many.ico", f);
  std::vector<uint8_t> program = SetupStubExe();
  ASSERT_TRUE(ReplaceStubIcon(program, dir / "many.ico"));
  EXPECT_TRUE(host.messages.empty());
  pe::ResourceUpdater check;
  ASSERT_TRUE(check.Load(program));
  const pe::Resource* group =
      check.Find(NameOrOrdinal::Ordinal(pe::kRtGroupIcon), NameOrOrdinal::Ordinal(kStubIconGroup), kStubIconLanguage);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(GetU16(group->data.data() + 4), kCount);
  const pe::Resource* last = check.Find(NameOrOrdinal::Ordinal(pe::kRtIcon),
                                        NameOrOrdinal::Ordinal(static_cast<uint16_t>(kCount)), kStubIconLanguage);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->data, (std::vector<uint8_t>{0xFE, 0xFF, 0, 0}));
}

TEST_F(StubPrep, IconUpdateIsAllOrNothing) {
  IconFile icon;
  kyptest::WriteFile(dir / "p.ico", stubtest::IconFileBytes(stubtest::RequiredSizes()));
  ASSERT_EQ(ReadIconFile(dir / "p.ico", icon), IconRead::ok);

  // The updater refuses to move sections that follow the resources: nothing at all changes.
  const std::vector<uint8_t> debug = ReadWholeFile(std::string(KYP_PE_FIXTURES) + "/app_debug.exe");
  std::vector<uint8_t> program = debug;
  EXPECT_FALSE(UpdateIconResources(program, kStubIconGroup, kStubIconLanguage, icon));
  EXPECT_EQ(program, debug);
  // No group 800 in that language, or not a program.
  program = SetupStubExe();
  EXPECT_FALSE(UpdateIconResources(program, kStubIconGroup, 2052, icon));
  EXPECT_FALSE(UpdateIconResources(program, 801, kStubIconLanguage, icon));
  EXPECT_EQ(program, SetupStubExe());
  std::vector<uint8_t> text(300, 'x');
  EXPECT_FALSE(UpdateIconResources(text, kStubIconGroup, kStubIconLanguage, icon));
  EXPECT_EQ(text, std::vector<uint8_t>(300, 'x'));

  // The file form rewrites the executable, or leaves it as it was.
  const std::string exe = dir / "copy.exe";
  WriteWholeFile(exe, SetupStubExe());
  ASSERT_TRUE(ReplaceIconGroup(exe, dir / "p.ico"));
  ExpectIconReplaced(dir, SetupStubExe(), ReadWholeFile(exe), dir / "p.ico");
  WriteWholeFile(exe, debug);
  EXPECT_FALSE(ReplaceIconGroup(exe, dir / "p.ico"));
  EXPECT_EQ(ReadWholeFile(exe), debug);
}

TEST_F(StubPrep, WholeStubWithIconLevelAndTitle) {
  CDataArray project;
  project.versions.resize(1);
  project.versions[0].productTitle = "示例软件";
  project.versions[0].texts[wiztext::kMessages] = {"#Title 安装程序"};
  project.installerIcon = dir / "project.ico";
  project.generalFlags = genflag::kAsInvoker;
  kyptest::WriteFile(project.installerIcon, stubtest::IconFileBytes(stubtest::RequiredSizes(0x70)));
  CMemFile out;
  out.Write("xy", 2);
  const uint64_t n = WriteSetupStub(project, out, kSetupStubResource, false);
  EXPECT_EQ(n + 2, out.GetLength());
  const std::vector<uint8_t> program(out.data().begin() + 2, out.data().end());
  ExpectIconReplaced(dir, SetupStubExe(), program, project.installerIcon, {"#16", "#24"});
  const auto lines = ReadResources(dir, program);
  EXPECT_EQ(WithPrefix(lines, "level "), std::vector<std::string>{"level asInvoker"});
  EXPECT_EQ(WithPrefix(lines, "string ProductName="), std::vector<std::string>{"string ProductName=示例软件 安装程序"});
  EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace kyp
