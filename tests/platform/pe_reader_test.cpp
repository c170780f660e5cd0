/*
 * Tests the PE image reader and the executable-file classes against fixture images and damaged
 * copies of them. Well-formed fixtures are compared line by line with pefile's dump and with
 * objdump's import list. Header fields, truncations and random overwrites are fed through
 * Exercise, which calls each reader entry point and only requires that a failure carry an error
 * text. Resource trees are hand-damaged to check loop, level and bounds errors. CExeFile, CPeFile
 * and CMappedFile are checked on synthetic headers and on the import sets of linked fixtures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "pe_testutil.h"
#include "platform/pe.h"
#include "platform/pe_exefile.h"

using namespace kyp;
using petest::Fixture;

namespace {

// Fixture files the pefile and objdump comparisons iterate over; other fixtures such as
// chain_b.dll are opened only by the CPeFile test below.
const char* const kFixtures[] = {"app.exe",   "app_rsrc_last.exe", "app_symbols.exe", "app_debug.exe", "selfreg.dll",
                                 "plain.dll", "selfreg64.dll",     "chain_a.dll",     "dia_top.exe",   "cyc_x.dll"};

// The "DLL Name:" lines of objdump -p.
std::vector<std::string> ObjdumpImports(const std::string& path, bool is64) {
  // Both paths are shell-quoted because the command runs through popen's shell; the 64-bit objdump
  // build is picked for PE32+ images.
  const std::string cmd =
      kyptest::ShellQuote(is64 ? KYP_OBJDUMP64 : KYP_OBJDUMP32) + " -p " + kyptest::ShellQuote(path);
  std::vector<std::string> names;
  FILE* p = popen(cmd.c_str(), "r");
  // If the process cannot be started the list stays empty, so the caller's comparison fails
  // instead of crashing.
  if (!p) return names;
  char line[1024];
  // A line longer than the buffer arrives in pieces; only the piece holding the marker contributes
  // a name.
  while (fgets(line, sizeof line, p)) {
    std::string s(line);
    const auto at = s.find("DLL Name: ");
    if (at == std::string::npos) continue;
    // 10 is the length of "DLL Name: "; for "\tDLL Name: msvcrt.dll\n" this leaves "msvcrt.dll\n",
    // whose newline the next loop strips along with any carriage return or trailing spaces.
    s = s.substr(at + 10);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    names.push_back(s);
  }
  pclose(p);
  return names;
}

// Runs every reader entry point on the bytes; each either succeeds or fails with a text.
void Exercise(const std::vector<uint8_t>& bytes) {
  pe::PeImage img;
  std::string err;
  // A rejected image must explain itself; nothing more can be asked of it, so the other calls are
  // skipped.
  if (!img.Parse(bytes, &err)) {
    EXPECT_FALSE(err.empty());
    return;
  }
  std::vector<std::string> names;
  // err is cleared before each call so that text left by an earlier failure cannot satisfy the
  // next check.
  err.clear();
  if (!img.ExportNames(&names, &err)) {
    EXPECT_FALSE(err.empty());
  }
  // The result is ignored: the call only has to return without reading out of bounds.
  img.ExportsName("DllRegisterServer");
  err.clear();
  if (!img.ImportedDlls(&names, &err)) {
    EXPECT_FALSE(err.empty());
  }
  std::vector<pe::ResourceLeaf> leaves;
  err.clear();
  if (!img.ReadResources(&leaves, &err)) {
    EXPECT_FALSE(err.empty());
  }
  // Summing touches every byte of the range ResourceData hands out for each leaf; the sum itself
  // is discarded.
  unsigned sum = 0;
  for (const auto& l : leaves)
    if (const uint8_t* d = img.ResourceData(l))
      for (uint32_t i = 0; i < l.size; ++i) sum += d[i];
  (void)sum;
  // The last byte of each section's memory image is the boundary case of RvaToOffset's range
  // check.
  for (const auto& s : img.sections()) img.RvaToOffset(s.virtualAddress + s.MemorySize() - 1, 1);
  // The checksum is computed over possibly damaged bytes, skipping the checksum field at the
  // offset the parser recorded.
  pe::ComputeChecksum(bytes.data(), bytes.size(), img.offsets().checkSum);
}

}  // namespace

// Compares our Dump with pefile's for each fixture plus one modified copy.
TEST(PeReader, MatchesPefileOnFixtures) {
  kyptest::ScratchDir dir;
  std::vector<std::string> paths;
  for (const char* f : kFixtures) paths.push_back(Fixture(f));
  // An odd length and an overlay for the checksum and the overlay boundary.
  auto odd = petest::Load(Fixture("app_rsrc_last.exe"));
  // Three extra bytes make the length odd, which the checksum's 16-bit word summation must handle,
  // and add an overlay behind the last section.
  odd.insert(odd.end(), {1, 2, 3});
  paths.push_back(dir / "odd.exe");
  petest::Save(paths.back(), odd);
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    std::string theirs;
    // A nonzero status from the Python dump stops this path, with the tool's output as the
    // message.
    ASSERT_EQ(petest::PefileDump(path, &theirs), 0) << theirs;
    // Dump is empty when our parser rejects the bytes, so a rejection shows up here as a mismatch.
    const std::string ours = petest::Dump(petest::Load(path));
    EXPECT_EQ(ours, theirs);
  }
}

// The import list must equal objdump's "DLL Name:" lines in the same order, not just as a set.
TEST(PeReader, ImportsMatchObjdump) {
  for (const char* f : kFixtures) {
    SCOPED_TRACE(f);
    const auto bytes = petest::Load(Fixture(f));
    pe::PeImage img;
    ASSERT_TRUE(img.Parse(bytes));
    std::vector<std::string> names;
    EXPECT_TRUE(img.ImportedDlls(&names));
    EXPECT_EQ(names, ObjdumpImports(Fixture(f), img.Is64()));
  }
}

// Checks PE32 and PE32+ header decoding on a 32-bit and a 64-bit build of the same DLL.
TEST(PeReader, HeadersOfBothKinds) {
  const auto b32 = petest::Load(Fixture("selfreg.dll"));
  const auto b64 = petest::Load(Fixture("selfreg64.dll"));
  pe::PeImage i32, i64;
  ASSERT_TRUE(i32.Parse(b32));
  ASSERT_TRUE(i64.Parse(b64));
  EXPECT_FALSE(i32.Is64());
  EXPECT_TRUE(i64.Is64());
  // 0x14C is the i386 machine value and 0x8664 the x86-64 one.
  EXPECT_EQ(i32.fileHeader().machine, 0x14C);
  EXPECT_EQ(i64.fileHeader().machine, 0x8664);
  // An image base above 4 GiB shows that the PE32+ image base is read as a full 8-byte field.
  EXPECT_GT(i64.optionalHeader().imageBase, 0xFFFFFFFFull);
  EXPECT_EQ(i32.DirectoryCount(), 16);
  EXPECT_TRUE(i32.ExportsName("DllRegisterServer"));
  EXPECT_TRUE(i64.ExportsName("DllRegisterServer"));
  // A prefix and an extension of the real export name must both miss, so the lookup compares whole
  // names.
  EXPECT_FALSE(i32.ExportsName("DllRegister"));
  EXPECT_FALSE(i32.ExportsName("DllRegisterServerX"));

  // RVA mapping: inside a section's file data, in its zero-filled tail, in the headers.
  const auto& text = i32.sections()[0];
  // Inside raw data the offset keeps the same delta from the section start: 5 bytes in maps to
  // pointerToRawData + 5.
  EXPECT_EQ(i32.RvaToOffset(text.virtualAddress + 5), text.pointerToRawData + 5);
  // A 4-byte range starting 2 bytes before virtualSize ends crosses the section's end and is
  // refused.
  EXPECT_FALSE(i32.RvaToOffset(text.virtualAddress + text.virtualSize - 2, 4));
  // RVA 0x10 lies in the headers and gets no offset.
  EXPECT_FALSE(i32.RvaToOffset(0x10));
  const auto& bss = i32.sections()[4];
  // The section at index 4 is assumed to hold uninitialized data; this assert guards that
  // assumption about the fixture.
  ASSERT_EQ(bss.sizeOfRawData, 0u);
  // SectionOfRva still finds the section although it has no file bytes, while RvaToOffset has
  // nothing to map it to.
  EXPECT_EQ(i32.SectionOfRva(bss.virtualAddress), 4);
  EXPECT_FALSE(i32.RvaToOffset(bss.virtualAddress));
}

TEST(PeReader, ResourceTreeLevelsNamesAndLanguages) {
  const auto bytes = petest::Load(Fixture("app.exe"));
  pe::PeImage img;
  ASSERT_TRUE(img.Parse(bytes));
  std::vector<pe::ResourceLeaf> leaves;
  ASSERT_TRUE(img.ReadResources(&leaves));
  std::set<std::string> keys;
  for (const auto& l : leaves)
    keys.insert(l.type.ToString() + "/" + l.name.ToString() + "/" + std::to_string(l.language));
  // Keys are type/name/language with numbered ids printed as "#n", so "#10/#7/2052" is RT_RCDATA
  // id 7 in language 2052.
  for (const char* k : {"CUSTOMTYPE/ITEM/1033", "#10/MYDATA/1033", "#10/#7/1033", "#10/#7/2052", "#14/#800/1033",
                        "#3/#1/1033", "#16/#1/1033", "#24/#1/1033"})
    EXPECT_TRUE(keys.count(k)) << k;
  // Named entries come first in the file, the names compare without regard to case.
  EXPECT_FALSE(leaves[0].type.isOrdinal);
  // leaves[0] is the named custom type; matching it against a lower-case spelling checks the
  // case-insensitive comparison.
  EXPECT_TRUE(SameResourceName(NameOrOrdinal::Name(u"customtype"), leaves[0].type));
  // Names sort before ordinals whatever their text, so "ZZ" is less than ordinal 1.
  EXPECT_LT(CompareResourceNames(NameOrOrdinal::Name(u"ZZ"), NameOrOrdinal::Ordinal(1)), 0);
  // "abc" < "ABD" only holds when case is ignored, since a case-sensitive byte comparison puts 'a'
  // after 'A'.
  EXPECT_LT(CompareResourceNames(NameOrOrdinal::Name(u"abc"), NameOrOrdinal::Name(u"ABD")), 0);
  for (const auto& l : leaves)
    if (l.type == NameOrOrdinal::Ordinal(pe::kRtRcData) && l.name == NameOrOrdinal::Ordinal(7)) {
      const uint8_t* d = img.ResourceData(l);
      ASSERT_NE(d, nullptr);
      // The payload is read as a C string, so the fixture's data must end in a zero byte.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(d)), l.language == 2052 ? "seven zh" : "seven en");
    }
}

// Each header field of three fixtures gets each hostile value; every copy goes through Exercise,
// and Parse must reject at least one per fixture.
TEST(PeReader, DamagedHeaderFieldsGiveCleanResults) {
  for (const char* f : {"app.exe", "selfreg.dll", "selfreg64.dll"}) {
    SCOPED_TRACE(f);
    const auto good = petest::Load(Fixture(f));
    const auto fields = petest::HeaderFields(good);
    // More than 150 fields shows HeaderFields found the directories and tables as well as the
    // fixed headers.
    ASSERT_GT(fields.size(), 150u);
    size_t rejected = 0;
    for (const auto& field : fields)
      for (uint64_t v : petest::HostileValues(field.width, good.size())) {
        auto bad = good;
        petest::SetField(bad, field, v);
        // The trace names the field, its offset and the value so a failure can be reproduced.
        SCOPED_TRACE(field.what + Format(" at 0x%zx = 0x%llx", field.offset, (unsigned long long)v));
        Exercise(bad);
        pe::PeImage img;
        if (!img.Parse(bad)) ++rejected;
      }
    EXPECT_GT(rejected, 0u);
  }
}

TEST(PeReader, TruncationAtEveryHeaderOffset) {
  for (const char* f : {"app.exe", "selfreg64.dll"}) {
    SCOPED_TRACE(f);
    const auto good = petest::Load(Fixture(f));
    pe::PeImage img;
    ASSERT_TRUE(img.Parse(good));
    const size_t headers = img.optionalHeader().sizeOfHeaders;
    // Step 1 through the headers plus 64 bytes, then 7 through the section data to bound the run
    // time; since n stays below good.size(), the whole file is never tried.
    for (size_t n = 0; n < good.size(); n += (n < headers + 64 ? 1 : 7)) {
      std::vector<uint8_t> cut(good.begin(), good.begin() + n);
      Exercise(cut);
      // A cut inside the headers or any section's data is not an image.
      std::string err;
      // img held a successful parse, so this also checks that reparsing a used object reports the
      // failure.
      EXPECT_FALSE(img.Parse(cut, &err)) << n;
    }
  }
}

// 3000 rounds of 1 to 6 random overwrites of header fields, checked only for staying in bounds.
TEST(PeReader, RandomDamageStaysInBounds) {
  const auto good = petest::Load(Fixture("app.exe"));
  const auto fields = petest::HeaderFields(good);
  uint32_t seed = 12345;
  // A linear congruential generator with a fixed seed makes every run damage the same bytes.
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 3000; ++round) {
    auto bad = good;
    const int hits = 1 + next() % 6;
    for (int h = 0; h < hits; ++h) {
      const auto& field = fields[next() % fields.size()];
      // Two draws form a 64-bit value; SetField keeps only as many low bytes as the field is wide.
      petest::SetField(bad, field, (uint64_t(next()) << 32) | next());
    }
    Exercise(bad);
  }
}

// Patches single fields of app.exe's resource root; ReadResources must fail with the given text
// and leave no partial output.
TEST(PeReader, HostileResourceTrees) {
  auto good = petest::Load(Fixture("app.exe"));
  pe::PeImage img;
  ASSERT_TRUE(img.Parse(good));
  // root is the file offset of the root directory: its 16-byte header ends with the 16-bit
  // id-entry count at root+14, and the first 8-byte entry has its name/id at root+16 and its
  // offset at root+20.
  const uint32_t root = *img.RvaToOffset(img.Dir(pe::kDirResource).rva);
  struct Row {
    const char* what;
    size_t at;
    uint32_t value;
    const char* error;
  } rows[] = {
      // The first type entry points back at the root: a loop.
      {"loop", root + 16 + 4, 0x80000000u, "loop"},
      // The first type entry is a data entry instead of a directory.
      {"leaf at type level", root + 16 + 4, 0x10, "directory belongs"},
      // Entry count far beyond the section.
      {"huge count", root + 14, 0xFFFF, "outside the file"},
      // A name string offset past the end.
      {"name outside", root + 16, 0xFFFFFFF0u, "outside the file"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    auto bad = good;
    // The entry count is a 16-bit field written with PutU16; every other row writes a 32-bit word.
    if (r.at + 2 == root + 16 || r.at == root + 14) PutU16(bad.data() + r.at, static_cast<uint16_t>(r.value));
    else PutU32(bad.data() + r.at, r.value);
    pe::PeImage b;
    // Only the resource tree is damaged, so Parse still accepts the image.
    ASSERT_TRUE(b.Parse(bad));
    std::vector<pe::ResourceLeaf> leaves;
    std::string err;
    EXPECT_FALSE(b.ReadResources(&leaves, &err));
    EXPECT_NE(err.find(r.error), std::string::npos) << err;
    EXPECT_TRUE(leaves.empty());
  }
}

TEST(PeReader, NotPeFiles) {
  // Offset 60 holds e_lfanew; the third row points it far past the end, the fourth at an "NE"
  // header right behind the DOS header.
  struct Row {
    std::string bytes;
    const char* error;
  } rows[] = {
      {"", "too small"},
      {std::string(64, 'x'), "MZ"},
      {"MZ" + std::string(58, '\0') + std::string("\xF0\xFF\xFF\x7F", 4), "outside the file"},
      {"MZ" + std::string(58, '\0') + std::string("\x40\0\0\0", 4) + "NE" + std::string(30, '\0'), "PE signature"},
  };
  for (const auto& r : rows) {
    pe::PeImage img;
    std::string err;
    EXPECT_FALSE(img.Parse(reinterpret_cast<const uint8_t*>(r.bytes.data()), r.bytes.size(), &err));
    EXPECT_NE(err.find(r.error), std::string::npos) << err;
    std::vector<std::string> names;
    // After a failed Parse the query methods must report nothing.
    EXPECT_FALSE(img.ExportNames(&names));
    EXPECT_FALSE(img.ExportsName("DllRegisterServer"));
  }
}

TEST(PeExeFile, KindsAndImports) {
  kyptest::ScratchDir dir;
  // Builds a 64-byte DOS header with e_lfarlc at offset 24 and e_lfanew at offset 60, pads it to
  // lfanew, then appends the signature and 16 zero bytes.
  auto header = [](uint16_t lfarlc, uint32_t lfanew, const std::string& sig) {
    std::string s(64, '\0');
    s[0] = 'M';
    s[1] = 'Z';
    s[24] = char(lfarlc & 0xFF);
    s[25] = char(lfarlc >> 8);
    for (int i = 0; i < 4; ++i) s[60 + i] = char(lfanew >> (8 * i));
    s.resize(lfanew, '\0');
    return s + sig + std::string(16, '\0');
  };
  // An e_lfarlc of 0x1E, below 0x40, makes the file plain DOS even with a PE signature; the last
  // row keeps the 64-byte header plus 20 zeros, so its e_lfanew of 0x80 points past the 84-byte
  // file.
  struct Row {
    std::string bytes;
    bool open;
    int kind;
  } rows[] = {
      {"MZ", false, CExeFile::kindUnknown},
      {std::string(100, 'x'), false, CExeFile::kindUnknown},
      {header(0x1E, 0x80, "PE"), false, CExeFile::kindDos},
      {header(0x40, 0x80, "NE"), true, CExeFile::kindNe},
      {header(0x40, 0x80, "LE"), true, CExeFile::kindLe},
      {header(0x40, 0x80, std::string("PE\0\0", 4)), true, CExeFile::kindPe},
      {header(0x40, 0x80, "XX"), true, CExeFile::kindUnknown},
      {header(0x40, 0x80, "").substr(0, 64) + std::string(20, '\0'), false, CExeFile::kindUnknown},
  };
  for (const auto& r : rows) {
    const std::string path = dir / "f.bin";
    kyptest::WriteFile(path, r.bytes);
    CExeFile exe;
    // Open and kind are checked separately: an unknown signature still opens, as kindUnknown.
    EXPECT_EQ(exe.Open(path), r.open) << r.bytes.size();
    EXPECT_EQ(exe.kind(), r.kind);
    // A PE signature with nothing behind it is not a PE file for the import reader.
    CPeFile pe;
    EXPECT_FALSE(pe.Open(path));
    std::vector<std::string> names;
    // After a failed Open, GetImportedDlls must leave the list empty.
    pe.GetImportedDlls(names, true);
    EXPECT_TRUE(names.empty());
  }
  CMappedFile missing;
  EXPECT_FALSE(missing.Open(dir / "missing"));
  // A missing path fails at open and an empty file at mapping; the same object reports each error
  // in turn.
  EXPECT_EQ(missing.error(), CMappedFile::errOpen);
  kyptest::WriteFile(dir / "empty", "");
  EXPECT_FALSE(missing.Open(dir / "empty"));
  EXPECT_EQ(missing.error(), CMappedFile::errMapping);

  CPeFile pe;
  ASSERT_TRUE(pe.Open(Fixture("dia_top.exe")));
  std::vector<std::string> names;
  // With true, the KERNEL32.dll entry that the false call lists is absent.
  pe.GetImportedDlls(names, true);
  std::sort(names.begin(), names.end());  // the linker's descriptor order is not fixed
  EXPECT_EQ(names, (std::vector<std::string>{"dia_left.dll", "dia_right.dll", "msvcrt.dll"}));
  names.clear();
  pe.GetImportedDlls(names, false);
  EXPECT_NE(std::find(names.begin(), names.end(), "KERNEL32.dll"), names.end());
  // This image has an import directory but no resource directory, and index 16 is past the last
  // directory, so only the first lookup finds an entry.
  EXPECT_NE(pe.GetDataDirectory(pe::kDirImport), nullptr);
  EXPECT_EQ(pe.GetDataDirectory(pe::kDirResource), nullptr);
  EXPECT_EQ(pe.GetDataDirectory(16), nullptr);
  // CPeFile reports an RVA that maps to no file offset with -1.
  EXPECT_EQ(pe.RvaToOffset(0x10), -1);
  // Reopening the same object with another file must replace its state, as the single-entry list
  // shows.
  ASSERT_TRUE(pe.Open(Fixture("app.exe")));
  names.clear();
  pe.GetImportedDlls(names, true);
  EXPECT_EQ(names, (std::vector<std::string>{"msvcrt.dll"}));
  struct Chain {
    const char* file;
    std::vector<std::string> deps;
  } chains[] = {
      {"chain_a.dll", {"msvcrt.dll", "chain_b.dll"}},
      {"chain_b.dll", {"msvcrt.dll", "chain_c.dll"}},
      {"chain_c.dll", {"msvcrt.dll"}},
      {"dia_left.dll", {"msvcrt.dll", "dia_base.dll"}},
      {"dia_right.dll", {"msvcrt.dll", "dia_base.dll"}},
      {"cyc_x.dll", {"msvcrt.dll", "cyc_y.dll"}},
      {"cyc_y.dll", {"msvcrt.dll", "cyc_x.dll"}},
  };
  // Each chain, diamond and cycle DLL must list only its direct imports, never those of the DLLs
  // it loads.
  for (const auto& c : chains) {
    ASSERT_TRUE(pe.Open(Fixture(c.file)));
    names.clear();
    pe.GetImportedDlls(names, true);
    // The linker's order of import descriptors is not fixed; the set is.
    std::vector<std::string> want = c.deps;
    std::sort(names.begin(), names.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names, want) << c.file;
  }
}
