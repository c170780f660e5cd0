// Source file collection and dependency ordering, checked against objdump on cross-compiled
// programs and libraries.
#include "installer/build/sources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

#include "installer/model/fileitem.h"
#include "platform/file.h"
#include "platform/pe.h"
#include "platform/text.h"
#include "testutil.h"

namespace kyp {
namespace {

namespace fs = std::filesystem;

// Each fixture path is built from a compile-time folder macro plus the bare file name.
std::string ChainFixture(const std::string& name) { return std::string(KYP_STUBPREP_FIXTURES) + "/" + name; }
std::string PeFixture(const std::string& name) { return std::string(KYP_PE_FIXTURES) + "/" + name; }

// The libraries objdump lists as imported, without the core system libraries.
std::vector<std::string> ObjdumpImports(const std::string& path, bool x64) {
  // Picks the 32- or 64-bit objdump by the caller's flag; `-p` prints the private headers, which
  // include the import table. Both paths are shell-quoted so spaces cannot split them, and stderr
  // is dropped so only the listing is read.
  const std::string cmd =
      kyptest::ShellQuote(x64 ? KYP_OBJDUMP64 : KYP_OBJDUMP32) + " -p " + kyptest::ShellQuote(path) + " 2>/dev/null";
  // EXPECT_NE only records a failure, so a failed launch still reaches the empty return below
  // instead of dereferencing null.
  FILE* p = ::popen(cmd.c_str(), "r");
  EXPECT_NE(p, nullptr);
  std::vector<std::string> names;
  if (!p) return names;
  char line[1024];
  while (std::fgets(line, sizeof line, p)) {
    std::string s(line);
    const size_t at = s.find("DLL Name: ");
    if (at == std::string::npos) continue;
    // 10 is the length of "DLL Name: ", so `s` now starts at the library name; the loop below
    // trims the trailing newline, carriage return and spaces.
    s = s.substr(at + 10);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    // Core system libraries are dropped here so the list can be compared directly with
    // FileDependencies output, which the tests expect to leave them out too.
    if (!IsCoreSystemLibrary(s)) names.push_back(s);
  }
  ::pclose(p);
  // Names stay in objdump's order, and callers compare the lists element by element.
  return names;
}

// Drops one leading entry per kSystemRuntimeNames element, the prefix DependencyOrder is checked
// to start with. The caller asserts the order is at least that long before calling.
std::vector<std::string> Tail(const std::vector<std::string>& order) {
  return std::vector<std::string>(order.begin() + kSystemRuntimeNames.size(), order.end());
}

// Case-insensitive linear search. Returns list.size() when the name is absent, and callers treat
// that value as "not found".
size_t IndexOf(const std::vector<std::string>& list, const std::string& name) {
  for (size_t i = 0; i < list.size(); ++i)
    if (EqualsNoCase(list[i], name)) return i;
  return list.size();
}

// Copies fixtures into a scratch folder and collects them in sorted order, as a scan lists them.
std::vector<std::string> CollectFolder(const kyptest::ScratchDir& dir, const std::vector<std::string>& names,
                                       std::vector<DependencyList>* lists = nullptr) {
  // Names are added in sorted order to mimic a folder scan. Each one is added relative to `dir`
  // with the install folder as destination, and the collector's output path is `dir/setup.exe`.
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  CSourceCollector c(dir / "setup.exe");
  for (const auto& n : sorted) c.Add(dir.str(), n, destkind::kInstallDir);
  // The dependency lists are copied out only when requested, and before Finish is called.
  if (lists) *lists = c.dependencyLists();
  return c.Finish();
}

// In each list the first entry is a file and the rest are its imports. The expected tail holds
// only imported names, each after what it imports, so a file nothing imports (a.exe, x.tlb) does
// not appear. In "names ignore case", the spelling kept is the one where the name is imported:
// "B.DLL", not the "b.dll" that heads a list. In "runtime names stay first", mfc42.dll is left out
// of the tail because it already sits in the runtime prefix.
TEST(DependencyOrder, EveryLibraryAfterWhatItNeeds) {
  struct Case {
    const char* what;
    std::vector<DependencyList> lists;
    std::vector<std::string> expected;  // after the runtime names
  } cases[] = {
      // One exchange pass leaves b ahead of c here.
      {"chain", {{"a.exe", "b.dll"}, {"b.dll", "c.dll"}, {"c.dll", "d.dll"}}, {"d.dll", "c.dll", "b.dll"}},
      {"chain listed backwards",
       {{"c.dll", "d.dll"}, {"b.dll", "c.dll"}, {"a.exe", "b.dll"}},
       {"d.dll", "c.dll", "b.dll"}},
      {"long chain", {{"a", "b"}, {"b", "c"}, {"c", "d"}, {"d", "e"}, {"e", "f"}}, {"f", "e", "d", "c", "b"}},
      // Orders a single pass already gets right stay exactly as they are.
      {"diamond",
       {{"top.exe", "left.dll", "right.dll"}, {"left.dll", "base.dll"}, {"right.dll", "base.dll"}},
       {"base.dll", "left.dll", "right.dll"}},
      {"independent", {{"x.exe", "p.dll", "q.dll"}, {"y.exe", "r.dll"}}, {"p.dll", "q.dll", "r.dll"}},
      {"runtime names stay first", {{"app.exe", "mylib.dll"}, {"mylib.dll", "mfc42.dll"}}, {"mylib.dll"}},
      {"type library", {{"x.tlb", "x.ocx", "x.dll"}}, {"x.ocx", "x.dll"}},
      // Cycles keep the order of the single pass.
      {"cycle", {{"x.dll", "y.dll"}, {"y.dll", "x.dll"}}, {"x.dll", "y.dll"}},
      {"cycle below a chain",
       {{"app.exe", "top.dll"}, {"top.dll", "x.dll"}, {"x.dll", "y.dll"}, {"y.dll", "x.dll", "base.dll"}},
       {"base.dll", "x.dll", "y.dll", "top.dll"}},
      {"names ignore case", {{"A.EXE", "B.DLL"}, {"b.dll", "c.dll"}, {"C.dll", "D.dll"}}, {"D.dll", "c.dll", "B.DLL"}},
  };
  // ASSERT_GE ends the test before Tail could start past the end of a short result.
  for (const auto& c : cases) {
    const auto order = DependencyOrder(c.lists);
    ASSERT_GE(order.size(), kSystemRuntimeNames.size()) << c.what;
    // Every result must open with all runtime names, in their listed order, whatever the input.
    for (size_t i = 0; i < kSystemRuntimeNames.size(); ++i) EXPECT_EQ(order[i], kSystemRuntimeNames[i]) << c.what;
    EXPECT_EQ(Tail(order), c.expected) << c.what;
  }
}

// Matching is by the last path component, ignoring case: "sub\\MyLib.dll" matches "mylib.dll". The
// matched files move to the front in the order DependencyOrder gives, so mfc42.dll, a runtime
// name, leads mylib.dll.
TEST(DependencyOrder, PlacementMovesNamedFilesToTheFront) {
  std::vector<std::string> files = {"readme.txt", "app.exe", "sub\\MyLib.dll", "lib\\mfc42.dll", "other.dll"};
  PlaceInOrder(files, DependencyOrder({{"app.exe", "mylib.dll"}, {"mylib.dll", "mfc42.dll"}}));
  EXPECT_EQ(files,
            (std::vector<std::string>{"lib\\mfc42.dll", "sub\\MyLib.dll", "app.exe", "readme.txt", "other.dll"}));

  // A name must match a whole file name: "xmylib.dll" is not "mylib.dll".
  files = {"xmylib.dll", "a.exe"};
  // Without a whole-name match the list would change; here nothing matches, so the files stay as
  // they were.
  PlaceInOrder(files, {"mylib.dll"});
  EXPECT_EQ(files, (std::vector<std::string>{"xmylib.dll", "a.exe"}));
}

// Each PE fixture is checked against objdump, using the 64-bit objdump only for the PE32+ ones.
TEST(SourceCollection, ImportsMatchObjdump) {
  struct Fixture {
    std::string path;
    bool x64;
  } fixtures[] = {
      {ChainFixture("ch_a.exe"), false}, {ChainFixture("ch_b.dll"), false},   {ChainFixture("ch_c.dll"), false},
      {ChainFixture("ch_d.dll"), false}, {ChainFixture("w64_top.dll"), true}, {ChainFixture("w64_base.dll"), true},
      {PeFixture("dia_top.exe"), false}, {PeFixture("dia_left.dll"), false},  {PeFixture("cyc_x.dll"), false},
      {PeFixture("cyc_y.dll"), false},
  };
  for (const auto& f : fixtures) {
    const std::string name = hostpath::FileName(f.path);
    // The display name carries a "sub\\" folder, but element 0 must be the bare file name. The
    // remaining elements must equal objdump's imports in the same order.
    const auto deps = FileDependencies("sub\\" + name, f.path);
    ASSERT_FALSE(deps.empty());
    EXPECT_EQ(deps[0], name);
    const auto expected = ObjdumpImports(f.path, f.x64);
    // Guards against an empty comparison: every fixture must import at least one non-core library.
    EXPECT_FALSE(expected.empty()) << name;
    EXPECT_EQ(std::vector<std::string>(deps.begin() + 1, deps.end()), expected) << name;
  }
  // The 64-bit library is read as PE32+.
  const auto bytes = ReadWholeFile(ChainFixture("w64_top.dll"));
  // Parsing the file directly confirms the 64-bit fixture really uses the PE32+ layout, so the
  // 64-bit import path is exercised.
  pe::PeImage img;
  ASSERT_TRUE(img.Parse(bytes));
  EXPECT_TRUE(img.Is64());
  EXPECT_GE(IndexOf(FileDependencies("w64_top.dll", ChainFixture("w64_top.dll")), "w64_base.dll"), 1u);
}

// Checks the collected order against the import graph objdump reports: every library of the
// project comes before each project file that imports it (cycles aside).
void ExpectImportOrder(const std::vector<std::string>& files, const kyptest::ScratchDir& dir,
                       const std::vector<std::string>& cycle = {}) {
  // For each collected file, its real imports are read from the copy in `dir`. Imports that are
  // not among the project files are skipped, and a pair is excused only when both the importer and
  // the import are in `cycle`.
  for (const auto& f : files) {
    const std::string path = dir / f;
    // rfind with position 0 is a prefix test: only files named "w64_..." are read with the 64-bit
    // objdump.
    const bool x64 = f.rfind("w64_", 0) == 0;
    for (const auto& dep : ObjdumpImports(path, x64)) {
      const size_t at = IndexOf(files, dep);
      if (at == files.size()) continue;  // not in the project
      const bool inCycle = std::count(cycle.begin(), cycle.end(), f) && std::count(cycle.begin(), cycle.end(), dep);
      if (!inCycle) {
        EXPECT_LT(at, IndexOf(files, f)) << dep << " should come before " << f;
      }
    }
  }
}

// Twelve PE fixtures plus readme.txt give 13 names. Finish must return every one of them, the
// non-program included, ordered by imports.
TEST(SourceCollection, ChainDiamondCycleAnd64BitInImportOrder) {
  kyptest::ScratchDir dir;
  const std::vector<std::pair<std::string, std::string>> copies = {
      {ChainFixture("ch_a.exe"), "ch_a.exe"},        {ChainFixture("ch_b.dll"), "ch_b.dll"},
      {ChainFixture("ch_c.dll"), "ch_c.dll"},        {ChainFixture("ch_d.dll"), "ch_d.dll"},
      {ChainFixture("w64_top.dll"), "w64_top.dll"},  {ChainFixture("w64_base.dll"), "w64_base.dll"},
      {PeFixture("dia_top.exe"), "dia_top.exe"},     {PeFixture("dia_left.dll"), "dia_left.dll"},
      {PeFixture("dia_right.dll"), "dia_right.dll"}, {PeFixture("dia_base.dll"), "dia_base.dll"},
      {PeFixture("cyc_x.dll"), "cyc_x.dll"},         {PeFixture("cyc_y.dll"), "cyc_y.dll"},
  };
  std::vector<std::string> names = {"readme.txt"};
  for (const auto& [from, to] : copies) {
    // copy_file throws if the target exists; each ScratchDir starts empty.
    fs::copy_file(from, dir / to);
    names.push_back(to);
  }
  kyptest::WriteFile(dir / "readme.txt", "text");
  const auto files = CollectFolder(dir, names);
  ASSERT_EQ(files.size(), names.size());
  ExpectImportOrder(files, dir, {"cyc_x.dll", "cyc_y.dll"});
  // The chain comes out whole and in order.
  EXPECT_LT(IndexOf(files, "ch_d.dll"), IndexOf(files, "ch_c.dll"));
  EXPECT_LT(IndexOf(files, "ch_c.dll"), IndexOf(files, "ch_b.dll"));
  EXPECT_LT(IndexOf(files, "ch_b.dll"), IndexOf(files, "ch_a.exe"));
  // The cycle keeps the order of a single exchange pass: cyc_x.dll, then cyc_y.dll.
  EXPECT_LT(IndexOf(files, "cyc_x.dll"), IndexOf(files, "cyc_y.dll"));
}

// All offsets are taken from an intact parse of ch_b.dll, and the lambdas capture `img` by
// reference to reuse them. importAt dereferences RvaToOffset, which the intact file is assumed to
// resolve.
TEST(SourceCollection, DamagedFilesAreNoDependencySource) {
  kyptest::ScratchDir dir;
  const auto good = ReadWholeFile(ChainFixture("ch_b.dll"));
  pe::PeImage img;
  ASSERT_TRUE(img.Parse(good));
  const uint32_t peAt = img.dos().newHeaderOffset;
  const uint32_t opt = img.offsets().optionalHeader;
  const uint32_t dirs = img.offsets().dataDirectories;
  const uint32_t importRva = img.Dir(pe::kDirImport).rva;
  const uint32_t importAt = *img.RvaToOffset(importRva);

  struct Damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
  } damages[] = {
      {"truncated in the DOS header", [](auto& b) { b.resize(40); }},
      {"truncated in the PE header", [&](auto& b) { b.resize(peAt + 10); }},
      {"truncated in the section table", [&](auto& b) { b.resize(img.offsets().sectionTable + 20); }},
      {"truncated before the imports", [&](auto& b) { b.resize(importAt); }},
      {"truncated inside the imports", [&](auto& b) { b.resize(importAt + 10); }},
      {"relocation offset below 64", [](auto& b) { PutU16(b.data() + 24, 0x20); }},
      {"new header beyond the file", [](auto& b) { PutU32(b.data() + 60, 0x7FFFFFF0); }},
      {"new header offset at the end", [](auto& b) { PutU32(b.data() + 60, static_cast<uint32_t>(b.size() - 2)); }},
      {"huge section count", [&](auto& b) { PutU16(b.data() + img.offsets().fileHeader + 2, 0xFFFF); }},
      {"huge optional header", [&](auto& b) { PutU16(b.data() + img.offsets().fileHeader + 16, 0xFFFF); }},
      {"directory count huge", [&](auto& b) { PutU32(b.data() + dirs - 4, 0xFFFFFFFF); }},
      {"import directory far away", [&](auto& b) { PutU32(b.data() + dirs + 8, 0xFFFFFF00); }},
      {"import name far away", [&](auto& b) { PutU32(b.data() + importAt + 12, 0x7FFFFFFF); }},
      {"unknown optional header magic", [&](auto& b) { PutU16(b.data() + opt, 0x1234); }},
  };
  // Each damage starts from a fresh copy of the good bytes and overwrites the same path. Every
  // case must still give a list headed by the file name.
  for (const auto& d : damages) {
    std::vector<uint8_t> bytes = good;
    d.apply(bytes);
    const std::string path = dir / "ch_b.dll";
    WriteWholeFile(path, bytes);
    const auto deps = FileDependencies("ch_b.dll", path);
    ASSERT_FALSE(deps.empty()) << d.what;
    EXPECT_EQ(deps[0], "ch_b.dll") << d.what;
    // Nothing beyond what the whole file imports.
    const auto whole = ObjdumpImports(ChainFixture("ch_b.dll"), false);
    // A damaged file may lose imports but must never list a name the intact file does not import.
    for (size_t i = 1; i < deps.size(); ++i) EXPECT_NE(IndexOf(whole, deps[i]), whole.size()) << d.what;
    // The collection goes on and lists every file.
    fs::copy_file(ChainFixture("ch_c.dll"), dir / "ch_c.dll", fs::copy_options::overwrite_existing);
    const auto files = CollectFolder(dir, {"ch_b.dll", "ch_c.dll"});
    EXPECT_EQ(files.size(), 2u) << d.what;
  }
  // A relocation offset below 64 means no imports at all.
  std::vector<uint8_t> dos = good;
  PutU16(dos.data() + 24, 0x20);
  WriteWholeFile(dir / "dos.dll", dos);
  // Only a relocation offset below 64 is checked this way: the result must be exactly the name,
  // with no imports.
  EXPECT_EQ(FileDependencies("dos.dll", dir / "dos.dll"), DependencyList{"dos.dll"});
  // An empty file and a missing file.
  kyptest::WriteFile(dir / "empty.dll", "");
  EXPECT_EQ(FileDependencies("empty.dll", dir / "empty.dll"), DependencyList{"empty.dll"});
  // An empty file and a missing file give the bare name as well, with nothing thrown.
  EXPECT_EQ(FileDependencies("gone.dll", dir / "gone.dll"), DependencyList{"gone.dll"});
}

// Two folders hold the same relative names, and the output is a file inside the first folder.
TEST(SourceCollection, ListRules) {
  kyptest::ScratchDir v1, v2;
  for (const auto* d : {&v1, &v2}) {
    kyptest::WriteFile(*d / "sub/a.dll", "not a program");
    kyptest::WriteFile(*d / "kernel32.dll", "x");
    kyptest::WriteFile(*d / "x.tlb", "x");
    kyptest::WriteFile(*d / "x.ocx", "x");
  }
  kyptest::WriteFile(v1 / "setup.exe", "");                              // the output, inside a source folder
  // The symlink gives the output a second name, which must also be recognised and left out.
  std::filesystem::create_symlink(v1 / "setup.exe", v1 / "latest.exe");  // the output by another name

  CSourceCollector c(v1 / "setup.exe");
  // Version 1.
  c.Add(v1.str(), "kernel32.dll", destkind::kSystem);    // left out
  c.Add(v1.str(), "setup.exe", destkind::kInstallDir);   // the installer itself
  c.Add(v1.str(), "latest.exe", destkind::kInstallDir);  // and through a link
  c.Add(v1.str(), "sub\\a.dll", destkind::kInstallDir);
  c.Add(v1.str(), "x.tlb", destkind::kInstallDir);
  c.Add(v1.str(), "x.ocx", destkind::kInstallDir);
  // Version 2: the same names once more; kernel32.dll into the install folder is kept.
  c.Add(v2.str(), "SUB\\A.DLL", destkind::kInstallDir);
  c.Add(v2.str(), "kernel32.dll", destkind::kInstallDir);
  // The same name as the output, but from v2, so it is kept as an ordinary file.
  c.Add(v2.str(), "setup.exe", destkind::kInstallDir);  // another folder: an ordinary file

  const auto files = c.Finish();
  // x.ocx comes ahead of x.tlb because the type library's list makes x.ocx one of its
  // dependencies.
  EXPECT_EQ(files, (std::vector<std::string>{"x.ocx", "x.tlb", "sub\\a.dll", "kernel32.dll", "setup.exe"}));
  ASSERT_EQ(c.dependencyLists().size(), 1u);
  // Only one list is kept, for x.tlb. It names x.ocx and x.dll by the library's stem, even though
  // no x.dll exists and the files are not programs.
  EXPECT_EQ(c.dependencyLists()[0], (DependencyList{"x.tlb", "x.ocx", "x.dll"}));
}

TEST(SourceCollection, ProgramImportingALibraryThatImportsMfc) {
  // app.exe -> mylib.dll -> mfc42.dll, all three in the project: mfc42.dll, then mylib.dll.
  std::vector<std::string> files = {"app.exe", "mfc42.dll", "mylib.dll", "readme.txt"};
  PlaceInOrder(files, DependencyOrder({{"app.exe", "mylib.dll"}, {"mylib.dll", "mfc42.dll"}}));
  // mfc42.dll is a runtime name, so it leads. mylib.dll follows it, and app.exe, which nothing
  // imports, comes after both.
  EXPECT_EQ(files[0], "mfc42.dll");
  EXPECT_EQ(files[1], "mylib.dll");
  EXPECT_GT(IndexOf(files, "app.exe"), 1u);
}

}  // namespace
}  // namespace kyp
