/*
 * Tests the resource updater, which loads an image, applies Set and Remove edits and rebuilds the
 * resource section, moving the sections, symbols and overlay behind it. Most tests go through
 * UpdateAndVerify. It writes a copy of a fixture and dumps it with pefile before and after the
 * edits. The expected resource lines are the untouched old lines plus the updater's edited
 * entries, sorted in canonical order, and wrestool's listing is cross-checked against them. Other
 * tests check section movement, repeatable rebuilds, refusals that leave the file unchanged, kept
 * permissions and damaged input.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "pe_testutil.h"
#include "platform/pe.h"
#include "platform/pe_resources.h"

using namespace kyp;
using petest::Fixture;

namespace {

// rfind at position 0 makes this a prefix test.
std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

// "resource T N L size=.. cp=.. fnv=.." without the RVA.
std::vector<std::string> ResourceLines(const std::string& dump) {
  auto v = Lines(dump, "resource ");
  // Resource RVAs may change on a rebuild, so they are cut before comparing; a line without "
  // rva=" is kept whole.
  for (auto& l : v) l = l.substr(0, l.rfind(" rva="));
  return v;
}

// Returns words two to four: "resource #10 #7 1033 size=..." gives "#10 #7 1033".
std::string Key(const std::string& line) {
  std::istringstream in(line);
  std::string w, t, n, l;
  in >> w >> t >> n >> l;
  return t + " " + n + " " + l;
}

// Canonical order of pe_dump.py keys: names (upper-cased) first, then ids by value; per level.
bool CanonicalLess(const std::string& a, const std::string& b) {
  std::istringstream ia(Key(a)), ib(Key(b));
  // Levels are type, name and language; a language is numeric and is compared as an integer at the
  // last level.
  for (int level = 0; level < 3; ++level) {
    std::string x, y;
    ia >> x;
    ib >> y;
    if (level == 2) return std::stoi(x) < std::stoi(y);
    // Names (no leading '#') sort before numbered ids; numbers compare by value, so "#9" sorts
    // before "#10" although string order would not.
    const bool xn = x[0] != '#', yn = y[0] != '#';
    if (xn != yn) return xn;
    if (xn) {
      std::string ux = x, uy = y;
      for (auto& c : ux) c = static_cast<char>(toupper(c));
      for (auto& c : uy) c = static_cast<char>(toupper(c));
      if (ux != uy) return ux < uy;
    } else if (x != y) {
      return std::stoi(x.substr(1)) < std::stoi(y.substr(1));
    }
  }
  // Equal keys are not less, as the strict ordering stable_sort needs requires.
  return false;
}

std::string RunCommand(const std::string& cmd, int* status = nullptr) {
  std::string out;
  // stderr is merged into stdout so tool errors appear in the text used as failure messages.
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = pclose(p);
  // The exit code is only reported for a normal exit; termination by a signal gives -1.
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

// One queued updater call: remove, or set with data; data is unused for a remove.
struct Edit {
  bool remove;
  NameOrOrdinal type, name;
  uint16_t lang;
  std::vector<uint8_t> data;
};

Edit Set(NameOrOrdinal t, NameOrOrdinal n, uint16_t l, std::vector<uint8_t> d) {
  return {false, std::move(t), std::move(n), l, std::move(d)};
}
Edit Del(NameOrOrdinal t, NameOrOrdinal n, uint16_t l) { return {true, std::move(t), std::move(n), l, {}}; }

std::string IdText(const NameOrOrdinal& id) { return id.ToString(); }

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  // The i >> 8 term shifts the pattern every 256 bytes, so a block moved by a multiple of 256
  // bytes does not match.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 31 + seed + (i >> 8));
  return v;
}

struct Outcome {
  std::string before, after;  // pe_dump.py output
  std::string path;
};

// Copies the fixture, applies the edits with the updater, writes the file and checks the result
// with pefile (layout, checksum, every untouched resource byte-identical, the edited ones as
// set, canonical order, everything outside the resources unchanged) and wrestool.
void UpdateAndVerify(const kyptest::ScratchDir& dir, const std::string& fixture, const std::vector<Edit>& edits,
                     Outcome* out, const std::vector<uint8_t>& append = {}) {
  // The output name carries the fixture name so two calls sharing one scratch directory do not
  // collide.
  out->path = dir / ("out_" + fixture);
  auto bytes = petest::Load(Fixture(fixture));
  bytes.insert(bytes.end(), append.begin(), append.end());
  petest::Save(out->path, bytes);
  // Appended data leaves the stored checksum stale: check the layout of clean fixtures only.
  ASSERT_EQ(petest::PefileDump(out->path, &out->before, append.empty()), 0) << out->before;

  pe::ResourceUpdater u;
  std::string err;
  ASSERT_TRUE(u.LoadFile(out->path, &err)) << err;
  std::set<std::string> touched;
  std::vector<std::string> expected;
  for (const auto& e : edits) {
    // The key is built in the dump's "type name language" form so it can be matched against Key of
    // the pefile lines.
    const std::string key = IdText(e.type) + " " + IdText(e.name) + " " + std::to_string(e.lang);
    touched.insert(key);
    if (e.remove) {
      // A remove must find an existing resource.
      EXPECT_TRUE(u.Remove(e.type, e.name, e.lang)) << key;
    } else {
      u.Set(e.type, e.name, e.lang, e.data);
    }
  }
  ASSERT_TRUE(u.WriteFile(out->path, &err)) << err;
  int rc = petest::PefileDump(out->path, &out->after, true);
  ASSERT_EQ(rc, 0) << out->after;

  // Expected lines are every untouched line from before, plus each touched key still present in
  // the updater; a removed key contributes nothing.
  for (const auto& l : ResourceLines(out->before))
    if (!touched.count(Key(l))) expected.push_back(l);
  for (const auto& r : u.resources()) {
    const std::string key = IdText(r.type) + " " + IdText(r.name) + " " + std::to_string(r.language);
    if (touched.count(key))
      expected.push_back("resource " + key + Format(" size=%zu cp=%u fnv=", r.data.size(), r.codePage) +
                         petest::Fnv(r.data.data(), r.data.size()));
  }
  // Sorting with CanonicalLess puts the combined list in the order the rebuilt tree must have.
  std::stable_sort(expected.begin(), expected.end(), CanonicalLess);
  EXPECT_EQ(ResourceLines(out->after), expected);
  // These header values, the import and export lists and the overlay must survive a resource
  // rewrite unchanged.
  for (const char* same : {"magic", "machine", "alignment", "sizeofheaders", "import", "export", "overlay"})
    EXPECT_EQ(Lines(out->after, same), Lines(out->before, same)) << same;
  // Sections up to the resource section are untouched.
  const auto sb = Lines(out->before, "section "), sa = Lines(out->after, "section ");
  ASSERT_EQ(sb.size(), sa.size());
  // Sections from .rsrc on may move and are not compared; the loop stops at the first line
  // starting "section .rsrc".
  for (size_t i = 0; i < sb.size() && sb[i].rfind("section .rsrc", 0) != 0; ++i) EXPECT_EQ(sa[i], sb[i]);

  const std::string listing =
      RunCommand(kyptest::ShellQuote(KYP_WRESTOOL) + " -l " + kyptest::ShellQuote(out->path), &rc);
  EXPECT_EQ(rc, 0) << listing;
  // wrestool must list exactly as many resources as expected.
  EXPECT_EQ(Lines(listing, "--type=").size(), expected.size()) << listing;
  for (const auto& l : expected) {
    std::istringstream in(Key(l));
    std::string t, n, lang;
    in >> t >> n >> lang;
    if (t[0] != '#') continue;  // wrestool prints named types' names oddly
    // wrestool prints numbered names bare and string names quoted, so "#7" becomes 7 and "ITEM"
    // becomes 'ITEM'.
    const std::string name = n[0] == '#' ? n.substr(1) : "'" + n + "'";
    EXPECT_NE(listing.find("--type=" + t.substr(1) + " --name=" + name + " --language=" + lang + " "),
              std::string::npos)
        << l << "\n"
        << listing;
  }
}

std::string SectionLine(const std::string& dump, const std::string& name) {
  // Returns the first matching line, or an empty string when the section is absent, for which
  // Field returns 0.
  for (const auto& l : Lines(dump, "section " + name + " ")) return l;
  return {};
}

uint32_t Field(const std::string& line, const std::string& key) {
  const auto at = line.find(key + "=0x");
  // Looks for "key=0x" and parses hex up to the next space: in "... va=0x3000 vsize=0x200 ..." the
  // key "va" gives 0x3000.
  return at == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(line.substr(at + key.size() + 3), nullptr, 16));
}

// An icon group for images of the given sizes (ids 1..n) and its icon file.
std::vector<uint8_t> IconGroup(const std::vector<std::vector<uint8_t>>& images) {
  // Header of reserved 0, type 1 and a one-byte image count; each 14-byte entry holds width,
  // height, colour count, reserved, planes 1, 32 bits per pixel, the byte size at offset 8 and the
  // id at offset 12; the first image is declared 48 pixels square, the rest 16.
  std::vector<uint8_t> g = {0, 0, 1, 0, static_cast<uint8_t>(images.size()), 0};
  for (size_t i = 0; i < images.size(); ++i) {
    const uint8_t side = static_cast<uint8_t>(i == 0 ? 48 : 16);
    std::vector<uint8_t> e = {side, side, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, static_cast<uint8_t>(i + 1), 0};
    PutU32(e.data() + 8, static_cast<uint32_t>(images[i].size()));
    g.insert(g.end(), e.begin(), e.end());
  }
  return g;
}

}  // namespace

// Replaces group 800 with two new images, overwriting icons 1 and 2 and deleting icon 3; the
// larger .rsrc pushes .reloc up in RVA and file offset, and directory 5, the base relocations,
// must follow it.
TEST(PeUpdate, ReplaceIconGroupAndImagesMovesReloc) {
  kyptest::ScratchDir dir;
  const std::vector<std::vector<uint8_t>> images = {Pattern(9640, 1), Pattern(1128, 2)};
  Outcome o;
  UpdateAndVerify(dir, "app.exe",
                  {Set(NameOrOrdinal::Ordinal(pe::kRtGroupIcon), NameOrOrdinal::Ordinal(800), 1033, IconGroup(images)),
                   Set(NameOrOrdinal::Ordinal(pe::kRtIcon), NameOrOrdinal::Ordinal(1), 1033, images[0]),
                   Set(NameOrOrdinal::Ordinal(pe::kRtIcon), NameOrOrdinal::Ordinal(2), 1033, images[1]),
                   Del(NameOrOrdinal::Ordinal(pe::kRtIcon), NameOrOrdinal::Ordinal(3), 1033)},
                  &o);
  const std::string rb = SectionLine(o.before, ".reloc"), ra = SectionLine(o.after, ".reloc");
  EXPECT_GT(Field(ra, "va"), Field(rb, "va"));
  EXPECT_GT(Field(ra, "ptr"), Field(rb, "ptr"));
  // Only the position of .reloc changes; its size stays the same.
  EXPECT_EQ(Field(ra, "vsize"), Field(rb, "vsize"));
  EXPECT_EQ(Lines(o.after, "dir 5 "),
            std::vector<std::string>{Format("dir 5 0x%x 0x%x", Field(ra, "va"), Field(ra, "vsize"))});

  // wrestool assembles the icon file from the group and the images.
  const std::string ico = dir / "x.ico";
  int rc;
  // wrestool extracts group icon 800 (type 14) as an .ico built from the group and the images it
  // refers to.
  RunCommand(kyptest::ShellQuote(KYP_WRESTOOL) + " -x -t14 -n800 -o " + kyptest::ShellQuote(ico) + " " +
                 kyptest::ShellQuote(o.path),
             &rc);
  ASSERT_EQ(rc, 0);
  const auto file = petest::Load(ico);
  // A 6-byte icon file header then two 16-byte entries; the count sits at offset 4, and each
  // entry's size at 8 and file offset at 12 locate bytes that must equal what was set.
  ASSERT_GE(file.size(), 6u + 16 * 2);
  ASSERT_EQ(GetU16(file.data() + 4), 2);
  for (int i = 0; i < 2; ++i) {
    const uint8_t* e = file.data() + 6 + 16 * i;
    const uint32_t size = GetU32(e + 8), at = GetU32(e + 12);
    ASSERT_LE(uint64_t(at) + size, file.size());
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + at, file.begin() + at + size), images[i]);
  }
}

// Adds named and numbered types and names, a new language, an empty data block and the largest id
// and language, 65535.
TEST(PeUpdate, AddResourcesInCanonicalOrder) {
  kyptest::ScratchDir dir;
  Outcome o;
  UpdateAndVerify(dir, "app_rsrc_last.exe",
                  {Set(NameOrOrdinal::Name(u"alpha"), NameOrOrdinal::Name(u"Z1"), 0, Pattern(10, 3)),
                   Set(NameOrOrdinal::Name(u"NEWTYPE"), NameOrOrdinal::Ordinal(5), 1033, Pattern(1, 4)),
                   Set(NameOrOrdinal::Ordinal(pe::kRtRcData), NameOrOrdinal::Name(u"ANOTHER"), 1033, Pattern(7, 5)),
                   Set(NameOrOrdinal::Ordinal(pe::kRtRcData), NameOrOrdinal::Ordinal(7), 1031, Pattern(33, 6)),
                   Set(NameOrOrdinal::Ordinal(pe::kRtRcData), NameOrOrdinal::Ordinal(2), 1033, {}),
                   Set(NameOrOrdinal::Ordinal(300), NameOrOrdinal::Ordinal(65535), 65535, Pattern(5000, 7))},
                  &o);
  const auto res = ResourceLines(o.after);
  ASSERT_GE(res.size(), 4u);
  // Lower-case "alpha" sorts before "CUSTOMTYPE" because names compare upper-cased; named types
  // precede numbered ones, so #300 with the largest id and language comes last.
  EXPECT_EQ(Key(res[0]), "alpha Z1 0");
  EXPECT_EQ(Key(res[1]), "CUSTOMTYPE ITEM 1033");
  EXPECT_EQ(Key(res[2]), "NEWTYPE #5 1033");
  EXPECT_EQ(Key(res.back()), "#300 #65535 65535");
}

TEST(PeUpdate, ReplaceByNameIgnoresCaseAndKeepsCodePage) {
  pe::ResourceUpdater u;
  ASSERT_TRUE(u.Load(petest::Load(Fixture("app.exe"))));
  const size_t n = u.resources().size();
  u.Set(NameOrOrdinal::Ordinal(pe::kRtRcData), NameOrOrdinal::Name(u"mydata"), 1033, Pattern(3, 1));
  // A Set on an existing name in another case replaces that entry: the count stays the same and
  // the stored name keeps its old spelling.
  EXPECT_EQ(u.resources().size(), n);
  const auto* r = u.Find(NameOrOrdinal::Ordinal(pe::kRtRcData), NameOrOrdinal::Name(u"MyData"), 1033);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->name.name, u"MYDATA");
  EXPECT_EQ(r->data, Pattern(3, 1));
  // The language is part of the key: MYDATA exists only in 1033, and id 7 has no 1031 entry.
  EXPECT_FALSE(u.Remove(NameOrOrdinal::Ordinal(pe::kRtRcData), NameOrOrdinal::Name(u"MYDATA"), 2052));
  EXPECT_FALSE(u.Find(NameOrOrdinal::Ordinal(pe::kRtRcData), NameOrOrdinal::Ordinal(7), 1031));
}

// Removing two icons, the string table and the named type shrinks .rsrc, so .reloc moves to a
// lower RVA and the file gets smaller.
TEST(PeUpdate, RemoveShrinksAndMovesRelocDown) {
  kyptest::ScratchDir dir;
  Outcome o;
  UpdateAndVerify(dir, "app.exe",
                  {Del(NameOrOrdinal::Ordinal(pe::kRtIcon), NameOrOrdinal::Ordinal(1), 1033),
                   Del(NameOrOrdinal::Ordinal(pe::kRtIcon), NameOrOrdinal::Ordinal(2), 1033),
                   Del(NameOrOrdinal::Ordinal(pe::kRtString), NameOrOrdinal::Ordinal(1), 1033),
                   Del(NameOrOrdinal::Name(u"CUSTOMTYPE"), NameOrOrdinal::Name(u"ITEM"), 1033)},
                  &o);
  EXPECT_LT(Field(SectionLine(o.after, ".reloc"), "va"), Field(SectionLine(o.before, ".reloc"), "va"));
  EXPECT_LT(std::filesystem::file_size(o.path), petest::Load(Fixture("app.exe")).size());
}

TEST(PeUpdate, GrowAndShrinkLastSection) {
  kyptest::ScratchDir dir;
  const NameOrOrdinal big = NameOrOrdinal::Ordinal(pe::kRtRcData);
  Outcome grown;
  // A 200000-byte item forces .rsrc, the last section in this fixture, to grow.
  UpdateAndVerify(dir, "app_rsrc_last.exe", {Set(big, NameOrOrdinal::Ordinal(900), 1033, Pattern(200000, 9))}, &grown);
  const auto gl = SectionLine(grown.after, ".rsrc");
  EXPECT_GE(Field(gl, "raw"), 200000u);
  // SizeOfImage is the end of .rsrc rounded up to 0x1000: va 0x5000 with vsize 0x31234 ends at
  // 0x36234 and gives 0x37000.
  EXPECT_EQ(Lines(grown.after, "sizeofimage")[0],
            Format("sizeofimage 0x%x", (Field(gl, "va") + Field(gl, "vsize") + 0xFFF) & ~0xFFFu));

  // Adding and then removing gives the same bytes as a plain rewrite, and a rewrite of a rewrite
  // changes nothing.
  pe::ResourceUpdater u;
  std::vector<uint8_t> shrunk, plain, again;
  ASSERT_TRUE(u.LoadFile(grown.path));
  ASSERT_TRUE(u.Remove(big, NameOrOrdinal::Ordinal(900), 1033));
  // Build returns the bytes in memory so the outputs can be compared directly.
  ASSERT_TRUE(u.Build(&shrunk));
  ASSERT_TRUE(u.Load(petest::Load(Fixture("app_rsrc_last.exe"))));
  ASSERT_TRUE(u.Build(&plain));
  // Removing the added item gives the same bytes as rebuilding the untouched fixture.
  EXPECT_EQ(shrunk, plain);
  ASSERT_TRUE(u.Load(plain));
  ASSERT_TRUE(u.Build(&again));
  // Rebuilding a rebuilt image changes nothing.
  EXPECT_EQ(again, plain);
  EXPECT_LT(shrunk.size(), std::filesystem::file_size(grown.path));
}

TEST(PeUpdate, OverlayKeptBehindNewLastSection) {
  kyptest::ScratchDir dir;
  // The COFF symbol table behind .rsrc: its pointer moves with it.
  Outcome sym;
  UpdateAndVerify(dir, "app_symbols.exe",
                  {Set(NameOrOrdinal::Ordinal(pe::kRtRcData), NameOrOrdinal::Ordinal(50), 0, Pattern(3000, 1))}, &sym);
  // The symbol table pointer must change and equal the end of .rsrc's raw data, that is, sit
  // directly behind it.
  const auto sb = Lines(sym.before, "symbols")[0], sa = Lines(sym.after, "symbols")[0];
  EXPECT_NE(sa, sb);
  const auto rsrcEnd = [](const std::string& dump) {
    const auto l = SectionLine(dump, ".rsrc");
    return Format("symbols 0x%x", Field(l, "ptr") + Field(l, "raw"));
  };
  // "symbols " is 8 characters, so the find cuts the line after the pointer and drops the symbol
  // count.
  EXPECT_EQ(sa.substr(0, sa.find(' ', 8)), rsrcEnd(sym.after));
  int rc;
  const std::string objdump = KYP_OBJDUMP32;
  const std::string symbols = RunCommand(kyptest::ShellQuote(objdump) + " -t " + kyptest::ShellQuote(sym.path), &rc);
  EXPECT_EQ(rc, 0);
  // objdump reading a symbol name through the new pointer shows the table moved intact.
  EXPECT_NE(symbols.find("_WinMain@16"), std::string::npos);
  // Data appended behind .reloc.
  Outcome app;
  UpdateAndVerify(dir, "app.exe",
                  {Set(NameOrOrdinal::Ordinal(pe::kRtRcData), NameOrOrdinal::Ordinal(50), 0, Pattern(3000, 1))}, &app,
                  Pattern(777, 5));
  // The 777 appended bytes must form exactly one overlay; UpdateAndVerify has already compared the
  // overlay lines for equality.
  EXPECT_EQ(Lines(app.after, "overlay").size(), 1u);
}

// Copies app.exe's version resource into the 64-bit DLL and adds a 5000-byte named item.
TEST(PeUpdate, Pe32PlusLibrary) {
  kyptest::ScratchDir dir;
  pe::ResourceUpdater app;
  ASSERT_TRUE(app.Load(petest::Load(Fixture("app.exe"))));
  const auto* version = app.Find(NameOrOrdinal::Ordinal(pe::kRtVersion), NameOrOrdinal::Ordinal(1), 1033);
  ASSERT_NE(version, nullptr);
  Outcome o;
  UpdateAndVerify(dir, "selfreg64.dll",
                  {Set(NameOrOrdinal::Ordinal(pe::kRtVersion), NameOrOrdinal::Ordinal(1), 1033, version->data),
                   Set(NameOrOrdinal::Ordinal(pe::kRtRcData), NameOrOrdinal::Name(u"LIBDATA"), 1033, Pattern(5000, 3))},
                  &o);
  EXPECT_EQ(Lines(o.after, "magic")[0], "magic 0x20b");
  // A changed .reloc line shows the section was moved.
  EXPECT_NE(SectionLine(o.after, ".reloc"), SectionLine(o.before, ".reloc"));
}

TEST(PeUpdate, RefusesWhatItCannotDoSafelyAndLeavesFileUnchanged) {
  kyptest::ScratchDir dir;
  // Points the given directory at RVA 0x200 or 8 bytes into .rsrc with size 0x100: a nonzero
  // security directory marks the file as signed, and an exception table inside .rsrc shares the
  // section being rewritten.
  auto patched = [](const char* fixture, int dirIndex, bool intoRsrc) {
    auto b = petest::Load(Fixture(fixture));
    pe::PeImage img;
    img.Parse(b);
    uint32_t rva = 0x200, size = 0x100;
    if (intoRsrc) rva = img.Dir(pe::kDirResource).rva + 8;
    PutU32(b.data() + img.offsets().dataDirectories + 8 * dirIndex, rva);
    PutU32(b.data() + img.offsets().dataDirectories + 8 * dirIndex + 4, size);
    return b;
  };
  struct Row {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* error;
  } rows[] = {
      {"debug sections behind .reloc", petest::Load(Fixture("app_debug.exe")), "follows the resource section"},
      {"no resources", petest::Load(Fixture("selfreg.dll")), "no resource section"},
      {"signed", patched("app_rsrc_last.exe", pe::kDirSecurity, false), "signed"},
      {"exception table in .rsrc", patched("app_rsrc_last.exe", pe::kDirException, true), "also holds"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string path = dir / "f.exe";
    petest::Save(path, r.bytes);
    pe::ResourceUpdater u;
    std::string err;
    ASSERT_TRUE(u.LoadFile(path, &err)) << err;
    u.Set(NameOrOrdinal::Ordinal(pe::kRtRcData), NameOrOrdinal::Ordinal(1), 0, Pattern(10, 1));
    // out is pre-filled so the test can see a failed Build leave it untouched.
    std::vector<uint8_t> out = {1, 2, 3};
    EXPECT_FALSE(u.Build(&out, &err));
    EXPECT_NE(err.find(r.error), std::string::npos) << err;
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
    err.clear();
    // WriteFile must fail too, keep the file's bytes and leave nothing but f.exe in the directory.
    EXPECT_FALSE(u.WriteFile(path, &err));
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(petest::Load(path), r.bytes);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  }
  pe::ResourceUpdater u;
  std::string err;
  EXPECT_FALSE(u.LoadFile(dir / "missing.exe", &err));
  EXPECT_FALSE(err.empty());
  // Two bytes are not an image, and Build on an updater with nothing loaded fails.
  EXPECT_FALSE(u.Load({'M', 'Z'}, &err));
  EXPECT_NE(err.find("not a valid PE image"), std::string::npos);
  std::vector<uint8_t> out;
  EXPECT_FALSE(u.Build(&out, &err));
}

TEST(PeUpdate, WriteFileKeepsPermissionsAndLeavesNoTemporaryFile) {
  kyptest::ScratchDir dir;
  const std::string path = dir / "app.exe";
  std::filesystem::copy_file(Fixture("app.exe"), path);
  ::chmod(path.c_str(), 0751);
  pe::ResourceUpdater u;
  ASSERT_TRUE(u.LoadFile(path));
  u.Set(NameOrOrdinal::Ordinal(pe::kRtManifest), NameOrOrdinal::Ordinal(1), 1033, Pattern(400, 1));
  std::string err;
  ASSERT_TRUE(u.WriteFile(path, &err)) << err;
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Masking with 07777 keeps the permission and special bits and drops the file-type bits.
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  // Only app.exe remains, so no temporary file was left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  pe::ResourceUpdater back;
  ASSERT_TRUE(back.LoadFile(path));
  // Reloading from disk shows the manifest was written with the data set.
  EXPECT_EQ(back.Find(NameOrOrdinal::Ordinal(pe::kRtManifest), NameOrOrdinal::Ordinal(1), 1033)->data, Pattern(400, 1));
}

// Load or Build may refuse a damaged image with a message, but any output Build produces must
// parse again.
TEST(PeUpdate, DamagedImagesNeverCrashTheUpdater) {
  for (const char* f : {"app.exe", "selfreg64.dll"}) {
    SCOPED_TRACE(f);
    const auto good = petest::Load(Fixture(f));
    for (const auto& field : petest::HeaderFields(good))
      for (uint64_t v : {uint64_t(0), uint64_t(0x7FFFFFF0), uint64_t(good.size()), ~uint64_t(0)}) {
        auto bad = good;
        petest::SetField(bad, field, v);
        pe::ResourceUpdater u;
        std::string err;
        if (!u.Load(bad, &err)) {
          EXPECT_FALSE(err.empty());
          continue;
        }
        u.Set(NameOrOrdinal::Ordinal(pe::kRtRcData), NameOrOrdinal::Ordinal(77), 1033, Pattern(5000, 1));
        std::vector<uint8_t> out;
        err.clear();
        if (!u.Build(&out, &err)) {
          EXPECT_FALSE(err.empty());
          continue;
        }
        pe::PeImage img;
        EXPECT_TRUE(img.Parse(out));
      }
  }
}

TEST(PeUpdate, RemoveEveryResource) {
  kyptest::ScratchDir dir;
  pe::ResourceUpdater u;
  ASSERT_TRUE(u.Load(petest::Load(Fixture("app_rsrc_last.exe"))));
  std::vector<Edit> edits;
  for (const auto& r : u.resources()) edits.push_back(Del(r.type, r.name, r.language));
  Outcome o;
  UpdateAndVerify(dir, "app_rsrc_last.exe", edits, &o);
  EXPECT_TRUE(ResourceLines(o.after).empty());
  // With every resource removed, only the empty 16-byte root directory is left in .rsrc.
  EXPECT_EQ(Field(SectionLine(o.after, ".rsrc"), "vsize"), 16u);
}
