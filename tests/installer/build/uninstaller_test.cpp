// Uninstaller embedding and the file entry record, read back by the independent reader.
#include "installer/build/uninstaller.h"

#include <gtest/gtest.h>

#include "buildtest.h"
#include "common/buildreport.h"
#include "common/fileutil.h"
#include "installer/build/filetable.h"
#include "installer/build/setupbuilder.h"
#include "installer/model/project.h"
#include "platform/exceptions.h"
#include "resources/kyp/resource.h"
#include "stubtest.h"

namespace kyp {
namespace {

using stubtest::Lines;
using stubtest::WithPrefix;

// Builds one version whose start-menu folder and shortcut use the #title macro and whose
// uninstaller texts are three items, the first beginning with #Title. The tests expect the reader
// to show these with the product title put in, as in "演示 卸载程序". An empty file name gives a version
// with no uninstaller.
CData Version(const std::string& file, const std::string& title, uint32_t options) {
  CData v;
  v.productTitle = title;
  v.uninstallFile = file;
  v.installOptions = options;
  v.uninstallStartMenu = "#title";
  v.uninstallShortcut = "卸载 #title";
  v.texts[wiztext::kUninstaller] = {"#Title 卸载程序", "第一行\n第二行", ""};
  return v;
}

// Inherits the stub fixture, so the string table and carried programs are registered before each
// test. WriteUninstallerParts fills one table per version through the callback given in Run.
class Uninstaller : public stubtest::StubTest {
 protected:
  struct Result {
    std::vector<std::string> lines;  // reader output
    int status = 0;
    std::string program;  // where the reader saved the program
    // The data file's position after the placeholder bytes, so a test can check that entry offsets
    // count from the start of the whole data file.
    uint64_t dataStart = 0;
  };

  // Runs WriteUninstaller with files on disk and reads everything back.
  Result Run(const CDataArray& project) {
    Result r;
    {
      CFile output(dir / "blocks.bin", CFile::modeCreate | CFile::modeWrite);
      CFile data(dir / "data.bin", CFile::modeCreate | CFile::modeWrite);
      data.Write("0123456789", 10);  // data of earlier items
      r.dataStart = data.GetPosition();
      // The callback hands out the member table for version v. The returned sums are kept for the
      // totals checked later.
      sums = WriteUninstallerParts(project, output, data, [this](size_t v) -> CFileTable& { return tables[v]; });
    }
    std::vector<std::string> args = {"--blocks",       dir / "blocks.bin", "--data",
                                     dir / "data.bin", "--save-program",   dir / "program.exe"};
    // Each version passes its own table file, including versions whose table stays empty.
    for (size_t i = 0; i < project.versions.size(); ++i) {
      const std::string path = dir / ("table" + std::to_string(i) + ".bin");
      WriteWholeFile(path, tables[i].bytes());
      args.push_back("--table");
      args.push_back(path);
    }
    std::string out;
    r.status = kyptest::RunReader("uninstaller_check.py", args, &out);
    r.lines = Lines(out);
    r.program = dir / "program.exe";
    return r;
  }

  // Tables persist across Run calls within a test, so a test that runs twice has to reset any
  // table it expects to start empty.
  CFileTable tables[kMaxBuildVersions];
  UninstallerSums sums;
};

// Returns the value after " name=" up to the next space, or an empty string when the field is
// absent. The "strings" field runs to the end of the line because its items may hold spaces, as in
// "卸载 演示.lnk". For example, in "... kind=2 icon=0", "kind" is found at " kind=", start moves six
// characters past it, and the value is "2".
std::string Field(const std::string& line, const std::string& name) {
  const size_t at = line.find(" " + name + "=");
  if (at == std::string::npos) return {};
  const size_t start = at + name.size() + 2;
  const size_t end = name == "strings" ? line.size() : line.find(' ', start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Two versions share one program block, and each version's texts go into the data file one after
// the other.
TEST_F(Uninstaller, TwoVersionsOneProgramTwoTextItems) {
  CDataArray project;
  project.versions = {Version("Uninstal.exe", "演示", installopt::kDefault),
                      Version("Remove.exe", "Demo", installopt::kDefault & ~installopt::kUninstallMenuAllUsers)};
  // With its shortcut cleared, the second version's strings show only its file name.
  project.versions[1].uninstallShortcut.clear();
  project.generalFlags = genflag::kAsInvoker;

  const Result r = Run(project);
  ASSERT_EQ(r.status, 0) << testing::PrintToString(r.lines);

  // One program block, holding the uninstaller with its own length behind its marker.
  const auto blocks = WithPrefix(r.lines, "block ");
  ASSERT_EQ(blocks.size(), 1u);
  // The program block is listed under the id 0x143f.
  EXPECT_EQ(blocks[0].substr(0, 12), "block 0x143f");
  const auto program = WithPrefix(r.lines, "program ");
  ASSERT_EQ(program.size(), 1u);
  const std::string size = Field(program[0], "size");
  // The saved program carries exactly one marker, and the length stored behind it equals both the
  // reported size and the file's real length.
  EXPECT_EQ(Field(program[0], "markers"), "1");
  EXPECT_EQ(Field(program[0], "length-field"), size);
  EXPECT_EQ(std::to_string(GetFileLength(r.program)), size);
  // The manifest asks for the invoker's rights; the image stays valid.
  std::string res;
  ASSERT_EQ(kyptest::RunReader("stub_resources.py", {r.program}, &res), 0);
  EXPECT_EQ(WithPrefix(Lines(res), "level "), std::vector<std::string>{"level asInvoker"});
  std::string check;
  EXPECT_EQ(kyptest::RunReader("pe_dump.py", {"--check", r.program}, &check), 0) << check;

  // Entry 0 of each table.
  const auto e0 = WithPrefix(r.lines, "table 0 entry 0 size");
  const auto e1 = WithPrefix(r.lines, "table 1 entry 0 size");
  ASSERT_EQ(e0.size(), 1u);
  ASSERT_EQ(e1.size(), 1u);
  EXPECT_TRUE(WithPrefix(r.lines, "table 0 entry 1").empty());
  for (const auto& e : {e0[0], e1[0]}) {
    EXPECT_EQ(Field(e, "kind"), "2");
    EXPECT_EQ(Field(e, "icon"), "0");
    EXPECT_EQ(Field(e, "checksum"), "0");
    EXPECT_EQ(Field(e, "flags2"), "0x0");
    EXPECT_EQ(Field(e, "ref"), "0/0");
    EXPECT_EQ(Field(e, "dest"), "0");
  }
  // The two flag values differ only in 0x400000, which is present for the first version and absent
  // for the second.
  EXPECT_EQ(Field(e0[0], "flags"), "0x4fe000");
  EXPECT_EQ(Field(e1[0], "flags"), "0xfe000");
  EXPECT_EQ(Field(e0[0], "strings"), "Uninstal.exe|演示|卸载 演示.lnk||||||");
  EXPECT_EQ(Field(e1[0], "strings"), "Remove.exe||||||||");
  EXPECT_EQ(Field(e0[0], "offset"), std::to_string(r.dataStart));
  // The second version's texts start right where the first version's stored bytes end.
  EXPECT_EQ(std::stoull(Field(e1[0], "offset")), r.dataStart + std::stoull(Field(e0[0], "stored")));

  // The texts, with the title of each version.
  EXPECT_EQ(WithPrefix(r.lines, "table 0 entry 0 text"),
            (std::vector<std::string>{"table 0 entry 0 texts count=3", "table 0 entry 0 text 0=演示 卸载程序",
                                      "table 0 entry 0 text 1=第一行\\n第二行", "table 0 entry 0 text 2="}));
  // The second version's title replaces #Title in its own texts.
  EXPECT_EQ(WithPrefix(r.lines, "table 1 entry 0 text 0"),
            std::vector<std::string>{"table 1 entry 0 text 0=Demo 卸载程序"});

  // Counts and sums.
  EXPECT_EQ(tables[0].count(), 1u);
  EXPECT_EQ(tables[1].count(), 1u);
  // No third version exists, so table 2 stays empty.
  EXPECT_EQ(tables[2].count(), 0u);
  const uint64_t texts = std::stoull(Field(e0[0], "source")) + std::stoull(Field(e1[0], "source"));
  const uint64_t stored = std::stoull(Field(e0[0], "stored")) + std::stoull(Field(e1[0], "stored"));
  const uint64_t blockBytes = GetFileLength(dir / "blocks.bin");
  // The uncompressed total is the program size plus the source size of both versions' texts. The
  // stored total is every byte of the block file plus both versions' stored texts.
  EXPECT_EQ(sums.uncompressed, std::stoull(size) + texts);
  EXPECT_EQ(sums.stored, blockBytes + stored);
}

// A data file with no room for the uninstaller's texts (a full temporary disk) says so.
TEST_F(Uninstaller, AFullDiskIsSaidAsSuch) {
  CDataArray project;
  project.versions = {Version("uninst.exe", "Demo", 0)};
  CFile output(dir / "blocks.bin", CFile::modeCreate | CFile::modeWrite);
  // Every write to /dev/full fails with a full disk. The error must surface as a CFileException
  // whose message names the path.
  CFile data("/dev/full", CFile::modeWrite);
  try {
    WriteUninstallerParts(project, output, data, [this](size_t v) -> CFileTable& { return tables[v]; });
    FAIL() << "written";
  } catch (const CFileException& e) {
    std::string text;
    e.GetErrorMessage(text);
    EXPECT_EQ(text, "访问 /dev/full 时磁盘已满。");
  }
}

// Only the second version has an uninstaller, and it only adds to one that already exists. So
// there is no program block, the data file stays at the placeholder bytes, and the entry holds
// zero offset and sizes with no texts.
TEST_F(Uninstaller, AddingToAnExistingUninstaller) {
  // The only version with an uninstaller only adds to an existing one: no program, no data.
  CDataArray project;
  project.versions = {Version("", "A", installopt::kDefault),
                      Version("Uninstal.exe", "B", installopt::kDefault | installopt::kAddToExistingUninstaller)};
  Result r = Run(project);
  ASSERT_EQ(r.status, 0) << testing::PrintToString(r.lines);
  EXPECT_TRUE(WithPrefix(r.lines, "block ").empty());
  EXPECT_EQ(GetFileLength(dir / "data.bin"), r.dataStart);
  EXPECT_EQ(tables[0].count(), 0u);
  EXPECT_EQ(tables[1].count(), 1u);
  EXPECT_TRUE(tables[0].bytes().empty());
  const auto e = WithPrefix(r.lines, "table 1 entry 0 size");
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(Field(e[0], "kind"), "2");
  EXPECT_EQ(Field(e[0], "offset"), "0");
  EXPECT_EQ(Field(e[0], "stored"), "0");
  EXPECT_EQ(Field(e[0], "source"), "0");
  EXPECT_TRUE(WithPrefix(r.lines, "table 1 entry 0 texts").empty());
  EXPECT_EQ(sums.uncompressed, 0u);
  EXPECT_EQ(sums.stored, 0u);

  // A later version of its own brings the program in.
  project.versions.push_back(Version("Own.exe", "C", installopt::kDefault));
  // Table 1 is reset so that the second run starts it empty, like the other tables.
  tables[1] = CFileTable();
  r = Run(project);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(WithPrefix(r.lines, "block ").size(), 1u);
  // The third version has its own uninstaller, which brings back the program block and gives it
  // texts.
  EXPECT_EQ(WithPrefix(r.lines, "table 2 entry 0 texts").size(), 1u);
}

TEST_F(Uninstaller, NothingWithoutUninstallers) {
  CDataArray project;
  project.versions = {Version("", "A", installopt::kDefault)};
  const Result r = Run(project);
  ASSERT_EQ(r.status, 0);
  // A project without an uninstaller writes no blocks, no sums and no entries.
  EXPECT_EQ(GetFileLength(dir / "blocks.bin"), 0u);
  EXPECT_EQ(sums.uncompressed, 0u);
  EXPECT_EQ(tables[0].count(), 0u);
}

// Each of three bad uninstaller resources makes Run throw cCustomException. The cases are a
// removed resource, a program without the data marker, and a marker with no room for the length
// behind it.
TEST_F(Uninstaller, MissingProgramOrMarkerIsAnError) {
  CDataArray project;
  project.versions = {Version("Uninstal.exe", "A", installopt::kDefault)};
  auto& reg = ResourceRegistry::Instance();
  reg.Remove(Program::Kyp, rt::RcData, kUninstallerResource);
  EXPECT_THROW(Run(project), cCustomException);
  // The setup stub holds no data marker.
  reg.Add(Program::Kyp, rt::RcData, kUninstallerResource, ReadWholeFile(stubtest::BuiltStub("setup_stub.exe")));
  EXPECT_THROW(Run(project), cCustomException);
  // A marker at the very end, without room for the length.
  std::vector<uint8_t> cut = ReadWholeFile(stubtest::BuiltStub("setup_stub.exe"));
  // The marker bytes are appended as the last bytes of the file, so nothing follows them.
  cut.insert(cut.end(), {0x77, 0x77, 'g', 'T', ')', 'H', 0});
  reg.Add(Program::Kyp, rt::RcData, kUninstallerResource, cut);
  EXPECT_THROW(Run(project), cCustomException);
}

// PrepareUninstaller puts the project's icon in place of group 800 and takes the execution level
// from the general flags: 0 gives requireAdministrator and kAsInvoker gives asInvoker. The
// manifest type #24 is allowed to change as well.
TEST_F(Uninstaller, ProgramTakesTheProjectsIconAndLevel) {
  CDataArray project;
  project.uninstallerIcon = dir / "remove.ico";
  kyptest::WriteFile(project.uninstallerIcon, stubtest::IconFileBytes({{48, 8, 3}, {32, 4, 3}, {16, 8, 3}}));
  const std::vector<uint8_t> built = ReadWholeFile(stubtest::BuiltStub("uninstall_stub.exe"));
  struct Case {
    uint32_t generalFlags;
    const char* level;
  } cases[] = {{0, "requireAdministrator"}, {genflag::kAsInvoker, "asInvoker"}};
  for (const auto& c : cases) {
    project.generalFlags = c.generalFlags;
    const std::vector<uint8_t> program = PrepareUninstaller(project);
    stubtest::ExpectIconReplaced(dir, built, program, project.uninstallerIcon, {"#24"});
    EXPECT_EQ(WithPrefix(stubtest::ReadResources(dir, program), "level "),
              std::vector<std::string>{std::string("level ") + c.level});
    const uint8_t* marker = FindTaggedMarker(program.data(), program.size(), kInstallerMarkerTag);
    ASSERT_NE(marker, nullptr);
    // The 32-bit value six bytes into the marker holds the prepared program's whole size.
    EXPECT_EQ(GetU32(marker + 6), program.size());
  }
  // Preparing the uninstaller does not report anything through the host.
  EXPECT_TRUE(host.messages.empty());
}

class UninstallerBuild : public buildtest::BuildTest {};

// A full build lists the uninstaller in the report. Its uncompressed size is the program plus its
// file entry, and its stored size is more than the entry's stored bytes plus 8.
TEST_F(UninstallerBuild, ReportRowShowsProgramAndTexts) {
  CData& v = AddVersion({"v1"});
  v.productTitle = "Demo";
  v.uninstallFile = "Uninstal.exe";
  v.texts[wiztext::kUninstaller] = {"#Title 卸载", "完成"};
  Put("v1", "a.txt", buildtest::TextBytes(2000));
  Scan();
  Build();
  ASSERT_TRUE(succeeded);
  const auto r = ReadOk();
  size_t program = 0;
  for (const auto& line : r.lines)
    if (line.rfind("uninstaller program ", 0) == 0) program = std::stoul(line.substr(20));
  ASSERT_GT(program, 0u);
  const auto entry = r.Find(0, "Uninstal.exe");
  // The uninstaller's entry is the first entry, n=0, in version 0's table.
  ASSERT_EQ(entry.at("n"), "0");
  const auto [action, uncompressed, stored] = rows.SizesOf(ResString(IDS_UNINSTALLER));
  EXPECT_EQ(action, IDS_ACTION_ADD);
  EXPECT_EQ(uncompressed, program + std::stoull(entry.at("size")));
  EXPECT_GT(stored, std::stoull(entry.at("stored")) + 8);
}

}  // namespace
}  // namespace kyp
