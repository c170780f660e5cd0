/*
 * Tests the project model CDataArray: its defaults, what Reset keeps, reordering versions, and
 * saving and loading through a file archive. It also checks that paths are stored relative to the
 * project folder and that the builder version comes from the version resource. FormatFixture and
 * FirstGenFixture build the byte layouts of every older file format, so the tests can show which
 * fields each format carries, which defaults the others get, how the wizard template and page
 * order are converted, and how an unknown or damaged file is refused. ExpectCleanFailure sets the
 * rule that a failed load either shows a message or throws an exception that explains itself;
 * truncation and hostile counts are checked against that rule.
 */
#include "installer/model/project.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "modeltest.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "resources/kyp/resource.h"
#include "testutil.h"

using namespace kyp;
using namespace kyptest;
namespace fs = std::filesystem;

namespace {

// Each test in this fixture runs with a RecordingHost installed, so message boxes are recorded in
// host.messages and do not block. Because members are built in declaration order, scope must stay
// after host so it receives a host that has already been built.
class ProjectTest : public testing::Test {
 protected:
  void SetUp() override { EnsureModelStrings(); }
  RecordingHost host;
  ScopedHost scope{&host};
};

void SaveProject(CDataArray& p, const std::string& path) {
  CFile f(path, CFile::modeCreate | CFile::modeWrite);
  CArchive ar(&f, CArchive::store);
  p.Serialize(ar);
  // The archive is closed before the file it writes into, so all stored bytes are in the file when
  // the test reads it back.
  ar.Close();
  f.Close();
}

void LoadProject(CDataArray& p, const std::string& path) {
  CFile f(path, CFile::modeRead);
  CArchive ar(&f, CArchive::load);
  // Reset runs first, so fields a format does not store get the model's defaults instead of values
  // left over from an earlier load.
  p.Reset();
  p.Serialize(ar);
}

void LoadProjectBytes(CDataArray& p, const std::vector<uint8_t>& bytes) {
  p.Reset();
  LoadObject(p, bytes);
}

// Stores a default wizard template that differs only in width, so a loaded width shows that the
// stored template was read.
std::vector<uint8_t> TemplateBytes(int32_t width) {
  CWizTemplate t;
  t.width = width;
  return StoreObject(t);
}

// A project with several versions, nested source files, every option family, all write
// operations, pictures, a changed template and edited texts, laid out under `dir`.
CDataArray RichProject(const std::string& dir) {
  WriteFile(dir + "src/readme.txt", "read me\r\n");
  WriteFile(dir + "src/bin/app.exe", "MZ app");
  WriteFile(dir + "src/bin/helper.DLL", "MZ dll");
  WriteFile(dir + "src/doc/deep/manual.txt", "manual");
  WriteFile(dir + "src/fonts/f.ttf", "font");
  WriteFile(dir + "extra/notes.txt", "notes");
  WriteFile(dir + "pics/bg800.bmp", "BM");
  WriteFile(dir + "pics/bg1024.bmp", "BM");
  WriteFile(dir + "pics/left.bmp", "BM");
  WriteFile(dir + "icons/app.ico", "ico");

  CDataArray p;
  p.versions.resize(3);
  CData& full = p.versions[0];
  full.name = "完整版";
  full.productTitle = "示例产品";
  // One file group is built for each scanned folder: group 0 from src and group 1 from extra,
  // whose only item is notes.txt.
  full.RescanFolders({dir + "src/", dir + "extra/"}, {});
  CFileGroup& g = full.fileGroups[0];
  CFileItem* app = g.Find("bin\\app.exe");
  app->startMenuFolder = "示例产品";
  app->startMenuName = "示例程序";
  app->startMenuArgs = "/start";
  app->iconIndex = 1;
  app->iconFile = "#InstallDir#\\bin\\app.exe";
  app->shortcutName = "示例";
  app->shortcutArgs = "/desk";
  app->shortcutIconFile = "#InstallDir#\\app.ico";
  app->SetFlags(fileflag::kShortcutAllUsers | (2u << fileflag::kTimingShift) | fileflag::kWait | fileflag::kAskFirst |
                    fileflag::kInUseBlocks | fileflag::kNoCancelAfter,
                fileflag::kStartMenuAllUsers);
  app->SetFlags2(0x1 | 0x8 | (3u << fileflag2::kRunConditionShift), 0);
  app->commandLine = "--first-run";
  // The file is helper.DLL on disk but is found by its lowercase name, and the dereference below
  // depends on that match; FindItem in a later test also matches an upper-case path.
  CFileItem* dll = g.Find("bin\\helper.dll");
  dll->SetDestination(destkind::kSystem);
  dll->SetFlags(fileflag::kSelfRegister | fileflag::kSkipIfNewer | fileflag::kUninstallLeaves, 0);
  CFileItem* readme = g.Find("readme.txt");
  readme->SetFlags(
      (4u << fileflag::kTimingShift) | fileflag::kView | fileflag::kAfterRestart | fileflag::kDeleteAfterRun, 0);
  CFileItem* manual = g.Find("doc\\deep\\manual.txt");
  const std::string docs = "#InstallDir#\\文档";
  manual->SetDestination(destkind::kOther, &docs);
  manual->SetFlags(fileflag::kDownload | fileflag::kSkipIfExists,
                   fileflag::kWin95 | fileflag::kWin98 | fileflag::kWinME);
  manual->SetFlags2(fileflag2::kKeepPathNames, 0);
  CFileItem* font = g.Find("fonts\\f.ttf");
  font->SetDestination(destkind::kFonts);
  font->SetFlags(fileflag::kKeepExternal | fileflag::kDoNotInstall | fileflag::kFolderOnly | fileflag::kScreenSaver, 0);
  full.fileGroups[1].items[0].SetDestination(destkind::kAppData);
  // 0x20000000 is also the mask that a first-generation load gives its version.
  full.pageHideMask = 0x20000000 | (1u << pagekind::kConfirm);
  full.texts[1][2] = "<b>信息</b>\n第二行";
  full.texts[2][3] = "许可协议";
  full.texts[6][3] = "查看 %s";
  full.texts[7][29] = "已安装较新的版本。";
  full.texts[8][0] = "< 返回(&B)";
  full.uninstallFlags = 1;
  full.uninstallStartMenu = "示例产品";
  full.uninstallShortcut = "卸载示例产品";
  full.uninstallOtherFiles = "*.log";
  full.runBeforeUninstall = "#InstallDir#\\stop.exe";
  full.urlAfterUninstall = "http://example.invalid/bye";
  full.registryKeysToDelete = {"Software\\示例"};
  full.installDir = "#Program Files#\\示例产品";
  full.installOptions = 0x13F;
  full.dirSourceRoot = 1;
  full.dirSourceKey = "Software\\示例";
  full.dirSourceValue = "Path";
  full.dirSourceIniFile = "#Windows#\\demo.ini";
  full.dirSourceIniSection = "Setup";
  full.dirSourceIniEntry = "Dir";
  full.iniOps.resize(2);
  full.iniOps[0] = {"#InstallDir#\\demo.ini", "Main", "Dir", "#InstallDir#", 0};
  full.iniOps[1] = {"#Windows#\\win.ini", "Demo", "On", "1", CIniInfo::kNoOverwrite};
  full.regOps.resize(2);
  full.regOps[0] = {2, "Software\\示例", "Path", "#InstallDir#", 0};
  full.regOps[1] = {1, "Software\\示例", "Runs", "12", CRegInfo::kDword | CRegInfo::kNoOverwrite};
  full.fileOps.resize(2);
  full.fileOps[0].file = "#InstallDir#\\readme.txt";
  full.fileOps[0].positionText = "0x10";
  full.fileOps[0].text = "#Title";
  full.fileOps[0].flags = CFileInfo::kInsert;
  full.fileOps[1].file = "#InstallDir#\\bin\\app.cfg";
  full.fileOps[1].positionKind = 1;
  full.fileOps[1].positionText = "'ab',13,10";
  full.fileOps[1].text = "x=1";
  full.fileOps[1].flags = CFileInfo::kAddNewline;

  CData& mini = p.versions[1];
  // The second version starts as a full copy, so the save must write two versions that share most
  // fields but differ in folders, subfolder setting, registry operations and one text.
  mini = full;
  mini.name = "精简版";
  mini.RescanFolders({dir + "src/"}, {full.fileGroups[0]});
  mini.includeSubfolders = 0;
  mini.regOps.clear();
  mini.texts[0][2] = "欢迎使用精简版";

  // A version with no source folders and no file groups checks that zero counts save and load.
  CData& empty = p.versions[2];
  empty.name = "空版本";
  empty.sourceFolders.clear();
  empty.fileGroups.clear();

  p.currentVersion = 0;
  p.wizTemplate.width = 520;
  p.wizTemplate.flags = 3;
  p.wizTemplate.buttonBarColor = 0x808080;
  p.wizTemplate.font.SetFaceName("宋体");
  p.wizTemplate.pages[0].leftWidth = 120;
  p.wizTemplate.pages[0].leftBitmap = dir + "pics/left.bmp";
  p.wizTemplate.pages[3].bkColor = 0x00FF00;
  CCtrlDesc c;
  c.type = CCtrlDesc::kFormattedText;
  c.id = 1000;
  c.style = 0x50000804;
  c.rect = {10, 10, 300, 40};
  p.wizTemplate.pages[0].controls.push_back(c);
  // This order already holds page 10, so a load leaves it as it is.
  p.pageOrder = {0, 10, 1, 2};
  p.windowKind = windowkind::kFullScreen;
  p.pictures.emplace_back(dir + "pics/bg800.bmp", 800, 600);
  p.pictures.emplace_back(dir + "pics/bg1024.bmp", 1024, 768);
  p.backgroundText = "示例产品 2.0";
  p.backgroundFont.lfHeight = 40;
  p.backgroundFont.SetFaceName("黑体");
  p.shadowColor = 0x202020;
  p.textColor = 0xFFFF00;
  p.backgroundColor = 0x800000;
  p.backgroundColor2 = 0x000080;
  p.windowFlags = 0x1A9F;
  p.generalFlags = genflag::kAsInvoker | genflag::kSilentOldUninstaller;
  // The reserved data is stored only together with a non-empty reserved path.
  p.reservedPath = dir + "reserved.dat";
  p.reservedData = {0, 1, 2, 0xFF};
  p.skipIfRegistryKey = "Software\\示例\\NoSetup";
  p.requiredFile = "#System#\\msvcrt.dll";
  p.downloadFolder = "packages";
  p.downloadUrl = "http://example.invalid/pkg/";
  p.installerIcon = dir + "icons/app.ico";
  // This path is outside the project folder, so it is saved unchanged.
  p.uninstallerIcon = "/elsewhere/un.ico";
  p.outputPath = dir + "out/setup.exe";
  p.reservedSetting = 3;
  p.partSize = 1440;
  p.compression = 1;
  return p;
}

}  // namespace

TEST_F(ProjectTest, DefaultsResetAndMoves) {
  CDataArray p;
  EXPECT_TRUE(p.versions.empty());
  // The default page order already has page 10 before page 2, which is the order a load produces
  // from an older layout.
  EXPECT_EQ(p.pageOrder, (std::vector<uint8_t>{0, 1, 10, 2}));
  EXPECT_EQ(p.backgroundText, "我的产品");
  EXPECT_EQ(p.backgroundFont.lfHeight, 50);
  EXPECT_EQ(p.backgroundFont.lfWeight, 900);
  EXPECT_EQ(p.backgroundFont.lfItalic, 1);
  EXPECT_EQ(p.backgroundFont.lfCharSet, 1);
  EXPECT_EQ(p.backgroundFont.lfQuality, 2);
  EXPECT_EQ(p.backgroundFont.FaceName(), "Arial");
  EXPECT_EQ(p.textColor, 0xFFFFFFu);
  EXPECT_EQ(p.backgroundColor, 0xFF0000u);
  EXPECT_EQ(p.windowFlags, 3u);
  EXPECT_EQ(p.reservedSetting, 1);
  EXPECT_FALSE(p.automaticBuild);
  EXPECT_EQ(p.wizTemplate, CWizTemplate());

  ScratchDir dir;
  CDataArray rich = RichProject(dir.str());
  rich.automaticBuild = true;
  rich.currentVersion = 2;
  // Reset keeps the background font and the automaticBuild setting, so the expected project is a
  // default one with these two copied in; everything else, including currentVersion, goes back to
  // its default.
  const LOGFONT font = rich.backgroundFont;
  rich.Reset();
  CDataArray expected;
  expected.backgroundFont = font;
  expected.automaticBuild = true;
  // The page bitmaps of the project before do not survive into the next one.
  EXPECT_TRUE(rich.wizTemplate.pages[0].leftBitmap.empty());
  EXPECT_EQ(rich.wizTemplate, expected.wizTemplate);
  EXPECT_EQ(rich.pictures, expected.pictures);
  EXPECT_EQ(rich.backgroundText, expected.backgroundText);
  EXPECT_EQ(rich, expected);

  CDataArray m;
  m.versions.resize(3);
  for (int i = 0; i < 3; ++i) m.versions[i].name = std::to_string(i);
  m.currentVersion = 2;
  // Moves that would leave the list are ignored: up from the first index, down from the last, and
  // any index out of range.
  m.MoveVersionUp(0);
  m.MoveVersionDown(2);
  m.MoveVersionDown(7);
  m.MoveVersionUp(-1);
  EXPECT_EQ(m.currentVersion, 2);
  // Moving the current version also moves currentVersion: index 2 goes up to 1.
  m.MoveVersionUp(2);
  EXPECT_EQ(m.currentVersion, 1);
  EXPECT_EQ(m.versions[1].name, "2");
  // Moving a version that is not the current one leaves currentVersion at 1, even though the
  // version at index 1 is now a different one ("0").
  m.MoveVersionDown(0);
  EXPECT_EQ(m.currentVersion, 1);
  EXPECT_EQ(m.versions[0].name, "2");
  EXPECT_EQ(m.versions[1].name, "0");
}

TEST_F(ProjectTest, RichProjectSavesLoadsAndSavesAgainIdentically) {
  ScratchDir dir;
  CDataArray p = RichProject(dir.str());
  const std::string path = dir.str() + "demo.kpj";
  SaveProject(p, path);
  const std::string first = ReadFile(path);

  // Header: magic, builder version, format.
  ASSERT_GT(first.size(), 12u);
  EXPECT_EQ(first.substr(0, 4), "KYP ");
  // Bytes 8 to 11 hold the format word 0x2000C in little-endian order.
  EXPECT_EQ(first.substr(8, 4), std::string("\x0C\x00\x02\x00", 4));
  // Paths below the project folder are stored relative to it, others as they are.
  EXPECT_NE(first.find(".\\icons\\app.ico"), std::string::npos);
  EXPECT_NE(first.find(".\\src\\"), std::string::npos);
  EXPECT_NE(first.find(".\\pics\\left.bmp"), std::string::npos);
  EXPECT_NE(first.find("/elsewhere/un.ico"), std::string::npos);
  // No absolute scratch-folder path appears anywhere in the file, so every path under it is stored
  // relative.
  EXPECT_EQ(first.find(dir.str()), std::string::npos);

  CDataArray back;
  // A value is set before the load to show that the load sets currentVersion to 0.
  back.currentVersion = 1;
  LoadProject(back, path);
  EXPECT_EQ(back, p);
  // Group 0 holds the five files under src: readme, app, helper, manual and the font.
  EXPECT_EQ(back.versions[0].fileGroups[0].items.size(), 5u);
  EXPECT_EQ(back.versions[0].FindItem("BIN\\APP.EXE")->commandLine, "--first-run");
  EXPECT_EQ(back.currentVersion, 0);
  // After the load, the second version's answers equal a default CWizAnswers.
  EXPECT_EQ(back.versions[1].answers, CWizAnswers());

  const std::string second = dir.str() + "again.kpj";
  SaveProject(back, second);
  // Saving the loaded project again gives the same bytes, so nothing is lost or changed by the
  // round trip.
  EXPECT_EQ(ReadFile(second), first);

  // The project folder can move: relative paths follow it.
  ScratchDir other;
  // Only the project file is copied; the relative paths now resolve under the new folder even
  // though no files exist there.
  fs::copy_file(path, other.str() + "demo.kpj");
  CDataArray moved;
  LoadProject(moved, other.str() + "demo.kpj");
  EXPECT_EQ(moved.installerIcon, other.str() + "icons/app.ico");
  EXPECT_EQ(moved.versions[0].sourceFolders[1], other.str() + "extra/");
  EXPECT_EQ(moved.wizTemplate.pages[0].leftBitmap, other.str() + "pics/left.bmp");
  EXPECT_EQ(moved.uninstallerIcon, "/elsewhere/un.ico");
}

TEST_F(ProjectTest, BuilderVersionComesFromTheVersionResource) {
  CDataArray p;
  auto& reg = ResourceRegistry::Instance();
  const auto* own = reg.Find(Program::Kyp, rt::Version, 1);
  ASSERT_NE(own, nullptr);
  // The program's own version resource is kept so it can be put back at the end for later tests.
  const std::vector<uint8_t> saved = *own;
  // The program's own version 1.0.1.0: the low double word is 1.0.
  auto bytes = StoreObject(p);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 8), (std::vector<uint8_t>{0, 0, 1, 0}));
  // VS_VERSIONINFO: length, value length 52, type 0, its key, padding to 32 bits, fixed information.
  ByteBuilder res;
  // 92 is the whole record: a 6-byte header, the 16 UTF-16 characters of the key with its
  // terminator (32 bytes), 2 bytes of padding, and the 52-byte fixed information.
  res.u16(92).u16(52).u16(0);
  for (char c : std::string("VS_VERSION_INFO")) res.u16(static_cast<uint8_t>(c));
  // The fixed information is its signature, structure version, file version high word 0x00020003
  // and low word 0x00040005, then 36 zero bytes to fill the 52 bytes.
  res.u16(0).zeros(2).u32(0xFEEF04BD).u32(0x10000).u32(0x00020003).u32(0x00040005).zeros(36);
  reg.Add(Program::Kyp, rt::Version, 1, res.bytes());
  bytes = StoreObject(p);
  // The low word 0x00040005 is written as 05 00 04 00.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 8), (std::vector<uint8_t>{5, 0, 4, 0}));
  reg.Remove(Program::Kyp, rt::Version, 1);
  EXPECT_EQ(BuilderVersion(), 0u);  // no version resource: 0
  EXPECT_EQ(StoreObject(p)[4], 0);
  reg.Add(Program::Kyp, rt::Version, 1, saved);
}

// A project file of format f (0x20000 to 0x2000C) as that format was written.
std::vector<uint8_t> FormatFixture(uint32_t f, uint32_t magic, const std::string& oldBitmap = "C:\\old\\wiz.bmp",
                                   const std::vector<uint8_t>& pageOrder = {0, 1, 2, 3},
                                   const std::string& picture = "single.bmp") {
  ByteBuilder b;
  // A file may start with either magic value followed by one word, or with no magic at all.
  if (magic) b.u32(magic).u32(0x1234);
  b.u32(f);
  // Formats before 0x20006 store one old wizard bitmap path; later ones store a whole template
  // after the fonts instead.
  if (f < 0x20006) b.str(oldBitmap);
  if (f >= 0x20007) b.str(".\\icons\\i.ico").str("u.ico");
  // From 0x20005 the pictures are an array of records with a resolution; earlier formats store one
  // path only.
  if (f >= 0x20005) b.count(1).u32(0x6001).str("p.bmp").s32(800).s32(600);
  else b.str(picture);
  b.str("背景").str("res.dat");
  if (f >= 0x2000B) b.u32(3).raw({1, 2, 3});
  if (f >= 0x20009) b.str("Software\\Skip").str("need.dll");
  if (f >= 0x2000A) b.str("dl").str("http://dl/");
  b.u32(1).str("out.exe").u32(7);
  if (f >= 0x20008) b.u32(1440);
  if (f >= 0x20009) b.u32(2);
  b.u32(0xE);
  if (f >= 0x20002) b.u32(0x111).u32(0x222);
  if (f >= 0x20004) b.u32(0x333).u32(0x444).u32(0x1F);
  // The logfont helper writes a font record with height, weight, character set, one more field and
  // face name.
  if (f >= 0x20001) b.logfont(-20, 700, 134, 0, "SimSun");
  if (f >= 0x20006) b.raw(TemplateBytes(500));
  if (f >= 0x2000C) b.count(static_cast<uint32_t>(pageOrder.size())).raw(pageOrder);
  // Every layout ends with a version count and one version record.
  b.count(1).raw(VersionFixture().Bytes());
  return b.bytes();
}

TEST_F(ProjectTest, FormatReadingGates) {
  CWizTemplate converted;
  converted.InitDefault(IDS_TEMPLATE_CLASSIC_BMP);
  converted.AddLeftColumn(142, "C:\\old\\wiz.bmp");
  for (uint32_t f = 0x20000; f <= 0x2000C; ++f) {
    // Both magic values and a file with no magic must load each format the same way.
    for (uint32_t magic : {0x2050594Bu, 0x2020594Bu, 0u}) {
      SCOPED_TRACE(testing::Message() << std::hex << f << " magic " << magic);
      CDataArray p;
      // A page order is set before the load to show that the load replaces it in every format.
      p.pageOrder = {5, 4};
      LoadProjectBytes(p, FormatFixture(f, magic));
      EXPECT_EQ(p.installerIcon, f >= 0x20007 ? ".\\icons\\i.ico" : "");
      EXPECT_EQ(p.uninstallerIcon, f >= 0x20007 ? "u.ico" : "");
      ASSERT_EQ(p.pictures.size(), 1u);
      // A single picture from a format before 0x20005 gets the default 640x480 resolution.
      EXPECT_EQ(p.pictures[0], f >= 0x20005 ? CBkdBitmap("p.bmp", 800, 600) : CBkdBitmap("single.bmp", 640, 480));
      EXPECT_EQ(p.backgroundText, "背景");
      EXPECT_EQ(p.reservedPath, "res.dat");
      EXPECT_EQ(p.reservedData, (f >= 0x2000B ? std::vector<uint8_t>{1, 2, 3} : std::vector<uint8_t>{}));
      EXPECT_EQ(p.skipIfRegistryKey, f >= 0x20009 ? "Software\\Skip" : "");
      EXPECT_EQ(p.requiredFile, f >= 0x20009 ? "need.dll" : "");
      EXPECT_EQ(p.downloadFolder, f >= 0x2000A ? "dl" : "");
      EXPECT_EQ(p.downloadUrl, f >= 0x2000A ? "http://dl/" : "");
      EXPECT_EQ(p.windowKind, 1);
      EXPECT_EQ(p.outputPath, "out.exe");
      EXPECT_EQ(p.reservedSetting, 7);
      EXPECT_EQ(p.partSize, f >= 0x20008 ? 1440u : 0u);
      EXPECT_EQ(p.compression, f >= 0x20009 ? 2u : 0u);
      EXPECT_EQ(p.generalFlags, 0xEu);
      EXPECT_EQ(p.shadowColor, f >= 0x20002 ? 0x111u : 0u);
      EXPECT_EQ(p.textColor, f >= 0x20002 ? 0x222u : 0xFFFFFFu);
      EXPECT_EQ(p.backgroundColor, f >= 0x20004 ? 0x333u : 0xFF0000u);
      EXPECT_EQ(p.backgroundColor2, f >= 0x20004 ? 0x444u : 0u);
      // Formats before 0x20004 load window flags 133, not the default of 3 that a new project has.
      EXPECT_EQ(p.windowFlags, f >= 0x20004 ? 0x1Fu : 133u);
      if (f >= 0x20001) {
        EXPECT_EQ(p.backgroundFont.lfHeight, -20);
        EXPECT_EQ(p.backgroundFont.FaceName(), "SimSun");
      } else {
        EXPECT_EQ(p.backgroundFont, DefaultBackgroundFont());
      }
      if (f >= 0x20006) EXPECT_EQ(p.wizTemplate.width, 500);
      else EXPECT_EQ(p.wizTemplate, converted);
      // A stored page order gets page 10 inserted before page 2; formats without a page order get
      // the default one.
      EXPECT_EQ(p.pageOrder, (f >= 0x2000C ? std::vector<uint8_t>{0, 1, 10, 2, 3} : std::vector<uint8_t>{0, 1, 10, 2}));
      ASSERT_EQ(p.versions.size(), 1u);
      EXPECT_EQ(p.versions[0].name, "版本一");
      EXPECT_EQ(p.currentVersion, 0);
    }
  }
}

TEST_F(ProjectTest, OldWizardBitmapConversion) {
  CDataArray p;
  // An empty old bitmap path gives the plain classic template with no left column, so the width
  // stays the default.
  LoadProjectBytes(p, FormatFixture(0x20003, 0x2020594B, ""));
  CWizTemplate plain;
  plain.InitDefault(IDS_TEMPLATE_CLASSIC);
  EXPECT_EQ(p.wizTemplate, plain);
  EXPECT_EQ(p.wizTemplate.width, CWizTemplate().width);
  LoadProjectBytes(p, FormatFixture(0x20003, 0x2020594B, "C:\\w.bmp"));
  // With a bitmap, the left column adds 142 pixels to the template width.
  EXPECT_EQ(p.wizTemplate.width, CWizTemplate().width + 142);
}

TEST_F(ProjectTest, PageOrderGetsTheVersionPageBeforeTheLicence) {
  struct Row {
    std::vector<uint8_t> stored, loaded;
  } rows[] = {
      {{0, 1, 2, 3}, {0, 1, 10, 2, 3}},
      {{0, 10, 1, 2}, {0, 10, 1, 2}},
      {{0, 1, 3}, {0, 1, 3}},
      {{2, 0, 2, 1}, {2, 0, 10, 2, 1}},
      {{}, {}},
      {{2, 0, 1, 3, 4, 5, 6, 2, 11, 12, 7, 8}, {2, 0, 1, 3, 4, 5, 6, 10, 2, 11, 12, 7, 8}},
  };
  for (const auto& r : rows) {
    CDataArray p;
    LoadProjectBytes(p, FormatFixture(0x2000C, CDataArray::kMagic, "", r.stored));
    EXPECT_EQ(p.pageOrder, r.loaded);
    CDataArray again;
    // Storing the converted order and loading it again must not insert a second 10.
    LoadProjectBytes(again, StoreObject(p));  // what was accepted loads again unchanged
    EXPECT_EQ(again.pageOrder, r.loaded);
  }
}

TEST_F(ProjectTest, ReservedDataTravelsWithItsPath) {
  CDataArray p;
  p.versions.resize(1);
  p.reservedData = {9, 9};
  const auto without = StoreObject(p);
  p.reservedPath = "r.bin";
  const auto with = StoreObject(p);
  // Both stores write the data's length, so they differ only by the path text and the data itself.
  EXPECT_EQ(with.size(), without.size() + 5 + 2);  // the path's 5 bytes and the 2 data bytes
  CDataArray back;
  LoadProjectBytes(back, without);
  // A file without a reserved path carries no reserved data, so the loaded data is empty.
  EXPECT_TRUE(back.reservedData.empty());
  LoadProjectBytes(back, with);
  EXPECT_EQ(back.reservedData, (std::vector<uint8_t>{9, 9}));
}

// A first-generation project file (0x10000 to 0x10003): one version inline.
std::vector<uint8_t> FirstGenFixture(uint32_t f, bool magic, const std::string& source = "C:\\Src\\",
                                     const std::string& oldBitmap = "C:\\wiz.bmp",
                                     const std::string& picture = "C:\\bg.bmp") {
  ByteBuilder b;
  // The old magic is followed by one word, then the format; without the magic the format is the
  // first word.
  if (magic) b.u32(CDataArray::kOldMagic).u32(1);
  b.u32(f);
  b.str(source).u32(1);
  b.count(2);
  FileItemRecord(b, "a.exe", 0xCFE000);
  FileItemRecord(b, "b.txt", 0xCFE001);
  b.str("旧产品");
  // Twelve text groups with marked entries, so each loaded text shows which stored group and entry
  // it came from.
  const auto texts = MarkedTexts(12, 40);
  b.count(12);
  for (const auto& g : texts) b.strarray(g);
  b.str("Un.exe").str("UnMenu").str("UnLink").strarray({"Software\\Old"});
  b.str(oldBitmap).str(picture).str("背景").str("res");
  b.u32(1);
  if (f >= 0x10003) b.u32(0x111).u32(0x222);
  // Before 0x10002 one word takes the place of the font; from 0x10002 a font and a word follow.
  if (f < 0x10002) b.u32(1);
  else b.logfont(-20, 700, 134, 0, "SimSun").u32(0x4);
  b.str("C:\\Prog");
  // The directory-source fields (a root, key, value, ini file, section and entry) exist only after
  // 0x10000.
  if (f > 0x10000) b.u32(3).str("K").str("V").str("f.ini").str("S").str("E");
  b.str("out.exe").u32(5);
  return b.bytes();
}

TEST_F(ProjectTest, FirstGenerationReadingGates) {
  CWizTemplate converted;
  converted.InitDefault(IDS_TEMPLATE_CLASSIC_BMP);
  converted.AddLeftColumn(142, "C:\\wiz.bmp");
  for (uint32_t f = 0x10000; f <= 0x10003; ++f) {
    for (bool magic : {false, true}) {
      SCOPED_TRACE(testing::Message() << std::hex << f << " magic " << magic);
      CDataArray p;
      // An icon is set before the load to show that first-generation files clear it.
      p.installerIcon = "x.ico";
      LoadProjectBytes(p, FirstGenFixture(f, magic));
      ASSERT_EQ(p.versions.size(), 1u);
      const CData& v = p.versions[0];
      EXPECT_EQ(v.name, "默认");
      EXPECT_EQ(v.sourceFolders, std::vector<std::string>{"C:\\Src\\"});
      EXPECT_EQ(v.includeSubfolders, 1);
      ASSERT_EQ(v.fileGroups.size(), 1u);
      ASSERT_EQ(v.fileGroups[0].items.size(), 2u);
      EXPECT_EQ(v.fileGroups[0].items[1].flags, 0xCFE001u);
      EXPECT_EQ(v.productTitle, "旧产品");
      // Groups from 2 on one up, entries from 1 on one up except in groups 7 to 9.
      EXPECT_EQ(v.texts[0][0], "S0.0");
      EXPECT_EQ(v.texts[0][2], "S0.1");
      EXPECT_EQ(v.texts[3][2], "S2.1");
      EXPECT_EQ(v.texts[7][5], "S6.5");
      EXPECT_EQ(v.texts[7][33], "S6.33");
      EXPECT_EQ(v.texts[8][1], "S7.1");
      // No stored group maps to group 2, so it keeps the CData default texts.
      EXPECT_EQ(v.texts[2], CData().texts[2]);
      EXPECT_EQ(v.pageHideMask, 0x20000000u);
      EXPECT_EQ(v.uninstallFile, "Un.exe");
      EXPECT_EQ(v.uninstallShortcut, "UnLink");
      EXPECT_EQ(v.registryKeysToDelete, std::vector<std::string>{"Software\\Old"});
      EXPECT_EQ(v.uninstallFlags, 0u);
      EXPECT_EQ(v.installOptions, f < 0x10002 ? 0x22u : 0x24u);
      EXPECT_EQ(v.installDir, "C:\\Prog");
      // When the directory-source fields are not stored, the root is 2.
      EXPECT_EQ(v.dirSourceRoot, f > 0x10000 ? 3 : 2);
      EXPECT_EQ(v.dirSourceIniEntry, f > 0x10000 ? "E" : "");
      EXPECT_TRUE(p.installerIcon.empty());
      ASSERT_EQ(p.pictures.size(), 1u);
      EXPECT_EQ(p.pictures[0], CBkdBitmap("C:\\bg.bmp", 640, 480));
      EXPECT_EQ(p.backgroundText, "背景");
      EXPECT_EQ(p.reservedPath, "res");
      EXPECT_EQ(p.windowKind, 1);
      EXPECT_EQ(p.shadowColor, f >= 0x10003 ? 0x111u : 0u);
      EXPECT_EQ(p.textColor, f >= 0x10003 ? 0x222u : 0xFFFFFFu);
      EXPECT_EQ(p.backgroundColor, 0xFF0000u);
      EXPECT_EQ(p.windowFlags, 133u);
      // Before 0x10002 no font is stored, so the default height 50 stays.
      EXPECT_EQ(p.backgroundFont.lfHeight, f >= 0x10002 ? -20 : 50);
      EXPECT_EQ(p.outputPath, "out.exe");
      EXPECT_EQ(p.reservedSetting, 5);
      EXPECT_EQ(p.partSize, 0u);
      // The old wizard bitmap becomes the same classic template with a left column as in the newer
      // formats before 0x20006.
      EXPECT_EQ(p.wizTemplate, converted);
      EXPECT_EQ(p.pageOrder, (std::vector<uint8_t>{0, 1, 10, 2}));
    }
  }
}

TEST_F(ProjectTest, UnknownFirstWordsAndFormats) {
  struct Row {
    std::vector<uint8_t> bytes;
    const char* message;
  } rows[] = {
      {ByteBuilder().u32(0x10004).u32(0).bytes(), "无效的文件或格式不支持。"},
      {ByteBuilder().u32(0x2000D).u32(0).bytes(), "无效的文件或格式不支持。"},
      {ByteBuilder().u32(0x1FFFF).bytes(), "无效的文件或格式不支持。"},
      {ByteBuilder().raw({'M', 'Z', 0x90, 0}).bytes(), "无效的文件或格式不支持。"},
      {ByteBuilder().u32(CDataArray::kMagic).u32(0).u32(0x2000D).bytes(), "错误的版本!"},
      {ByteBuilder().u32(CDataArray::kMagic).u32(0).u32(0x10004).bytes(), "错误的版本!"},
      {ByteBuilder().u32(CDataArray::kOldMagic).u32(0).u32(0x30000).bytes(), "错误的版本!"},
  };
  for (const auto& r : rows) {
    host.messages.clear();
    CDataArray p;
    EXPECT_THROW(LoadProjectBytes(p, r.bytes), CUserException);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, r.message);
    EXPECT_EQ(host.messages[0].flags, mb::OK);
  }
  // 0x10002 without a magic is a first-generation file.
  CDataArray p;
  // A first word of 0x10002 with no magic in front is still read as a first-generation file.
  LoadProjectBytes(p, FirstGenFixture(0x10002, false));
  EXPECT_EQ(p.versions.size(), 1u);
}

// Older layouts keep their wizard bitmap, picture and source folder as relative paths too:
// read from a file they come back below its folder, as in the current layout.
TEST_F(ProjectTest, OlderLayoutsExpandRelativePaths) {
  ScratchDir dir;
  const std::string base = dir.str() + "/";
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string picture, source;  // expected; no source: the version's own record holds it
  } rows[] = {
      {"0x20003", FormatFixture(0x20003, CDataArray::kOldMagic, ".\\art\\wiz.bmp", {}, ".\\bg\\back.bmp"),
       base + "bg/back.bmp", ""},
      {"0x20005", FormatFixture(0x20005, CDataArray::kMagic, ".\\art\\wiz.bmp"), "p.bmp", ""},
      {"0x10003", FirstGenFixture(0x10003, true, ".\\src\\", ".\\art\\wiz.bmp", ".\\bg\\back.bmp"),
       base + "bg/back.bmp", base + "src/"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = base + "old.kpj";
    WriteWholeFile(path, row.bytes);
    CDataArray p;
    LoadProject(p, path);
    // In every layout the old wizard bitmap becomes the template's left bitmap under the project
    // folder.
    EXPECT_EQ(p.wizTemplate.pages[0].leftBitmap, base + "art/wiz.bmp");
    ASSERT_EQ(p.pictures.size(), 1u);
    EXPECT_EQ(p.pictures[0].path, row.picture);
    ASSERT_EQ(p.versions.size(), 1u);
    if (!row.source.empty()) {
      EXPECT_EQ(p.versions[0].sourceFolders, std::vector<std::string>{row.source});
    }
  }
}

// A text that is not code page 936 would read as U+FFFD and could never be saved: the load is
// refused with a message naming the file.
TEST_F(ProjectTest, DamagedTextsAreRefusedNamingTheFile) {
  ScratchDir dir;
  const std::string path = dir / "damaged.kpj";
  const std::vector<uint8_t> good = FormatFixture(0x2000C, CDataArray::kMagic, "", {0, 1, 10, 2});
  const std::string cp936 = ToCp936("背景");  // the background text, four bytes
  const std::vector<uint8_t> text(cp936.begin(), cp936.end());
  // The position of the background text's four bytes in the file; each replacement below is
  // written over them.
  const auto at = std::search(good.begin(), good.end(), text.begin(), text.end()) - good.begin();
  ASSERT_LT(static_cast<size_t>(at), good.size());
  // Each replacement is four bytes that are not valid code page 936 text, such as a lone lead byte
  // at the end or a zero byte.
  for (const std::string& bad : std::vector<std::string>{"\x81\x20"
                                                         "AB",
                                                         "\xFF\xA1"
                                                         "AB",
                                                         "\xA1\x7F"
                                                         "AB",
                                                         "ABC\x81", std::string("A\0BC", 4)}) {
    SCOPED_TRACE(testing::PrintToString(bad));
    ASSERT_EQ(bad.size(), text.size());
    std::vector<uint8_t> bytes = good;
    std::copy(bad.begin(), bad.end(), bytes.begin() + at);
    WriteWholeFile(path, bytes);
    CDataArray p;
    const std::string message = ErrorMessage([&] { LoadProject(p, path); });
    // Whatever the damage, the error message names the file that was being loaded.
    EXPECT_NE(message.find(path), std::string::npos) << message;
  }
  // The unchanged bytes still load, so the refusals come from the damaged bytes alone.
  WriteWholeFile(path, good);
  CDataArray p;
  LoadProject(p, path);
  EXPECT_EQ(p.backgroundText, "背景");
}

// Every failure of a load must explain itself: a file-layer message, or a message already shown.
void ExpectCleanFailure(const std::vector<uint8_t>& bytes, RecordingHost& host, const char* shown = nullptr) {
  host.messages.clear();
  CDataArray p;
  try {
    LoadProjectBytes(p, bytes);
    ADD_FAILURE() << "loaded";
  } catch (const CUserException&) {
    // CUserException means the message has already been shown through the host, so at least one
    // must be recorded.
    ASSERT_FALSE(host.messages.empty());
    if (shown) {
      EXPECT_EQ(host.messages.back().text, shown);
    }
  } catch (const CException& e) {
    std::string message;
    // Any other exception must supply its own non-empty message, and then no shown message may
    // have been expected.
    EXPECT_TRUE(e.GetErrorMessage(message));
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(shown, nullptr) << message;
  }
}

TEST_F(ProjectTest, TruncatedAtEveryOffset) {
  ScratchDir dir;
  CDataArray p = RichProject(dir.str());
  const auto bytes = StoreObject(p);
  // Every prefix, from zero bytes up to one byte short of the whole file, must fail in one of the
  // two explained ways.
  for (size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    ExpectCleanFailure(std::vector<uint8_t>(bytes.begin(), bytes.begin() + n), host);
  }
}

TEST_F(ProjectTest, HostileCounts) {
  constexpr uint32_t kHuge = 0xFFFFFFFF;
  const char* kFormat = "无效的文件或格式不支持。";
  // The part of a current-format file before its page order.
  std::vector<uint8_t> head = FormatFixture(0x2000C, CDataArray::kMagic, "", {});
  const auto version = VersionFixture().Bytes();
  // With an empty page order the fixture ends in a two-byte order count, a two-byte version count
  // and the version, so removing these leaves the part that file() extends.
  head.resize(head.size() - 2 - 2 - version.size());  // page order count, version count, version

  auto file = [&](const ByteBuilder& order, const ByteBuilder& versions) {
    std::vector<uint8_t> out = head;
    out.insert(out.end(), order.bytes().begin(), order.bytes().end());
    out.insert(out.end(), versions.bytes().begin(), versions.bytes().end());
    return out;
  };
  const ByteBuilder goodOrder = ByteBuilder().count(4).raw({0, 1, 10, 2});
  const ByteBuilder oneVersion = ByteBuilder().count(1).raw(version);
  // The head with its page order and one version loads.
  CDataArray ok;
  LoadProjectBytes(ok, file(goodOrder, oneVersion));
  EXPECT_EQ(ok.versions.size(), 1u);

  // No version, versions beyond the limit; page orders too long or naming no page kind.
  ExpectCleanFailure(file(goodOrder, ByteBuilder().count(0)), host, kFormat);
  // 17 versions and a huge count are both refused with the format message.
  ExpectCleanFailure(file(goodOrder, ByteBuilder().count(17).raw(version)), host, kFormat);
  ExpectCleanFailure(file(goodOrder, ByteBuilder().count(kHuge).raw(version)), host, kFormat);
  // Fourteen entries is too long a page order.
  ExpectCleanFailure(file(ByteBuilder().count(14).raw({0, 1, 2, 3, 4, 5, 6, 10, 7, 8, 9, 11, 12, 0}), oneVersion), host,
                     kFormat);
  ExpectCleanFailure(file(ByteBuilder().count(13).raw({0, 1, 2, 3, 4, 5, 6, 2, 7, 8, 9, 11, 12}), oneVersion), host,
                     kFormat);  // 14 once the version page is in
  // 13 and 255 are not page kinds, so these orders are refused.
  ExpectCleanFailure(file(ByteBuilder().count(4).raw({0, 1, 13, 2}), oneVersion), host, kFormat);
  ExpectCleanFailure(file(ByteBuilder().count(4).raw({0, 255, 10, 2}), oneVersion), host, kFormat);
  // With a huge page-order count the load must still fail cleanly, but no particular message is
  // required.
  ExpectCleanFailure(file(ByteBuilder().count(kHuge).raw({0, 1, 10, 2}), oneVersion), host);

  // Counts inside a version: folders against groups, and counts beyond the file.
  VersionFixture mismatch;
  // Two source folders with one file group do not match and are refused.
  mismatch.folders = {"a\\", "b\\"};
  mismatch.groupCount = 1;
  ExpectCleanFailure(file(goodOrder, ByteBuilder().count(1).raw(mismatch.Bytes())), host, kFormat);
  VersionFixture manyFolders;
  manyFolders.rawFolderCount = 0xFFFF;
  ExpectCleanFailure(file(goodOrder, ByteBuilder().count(1).raw(manyFolders.Bytes())), host);
  VersionFixture manyGroups;
  manyGroups.groupCount = 0xFFFF;
  ExpectCleanFailure(file(goodOrder, ByteBuilder().count(1).raw(manyGroups.Bytes())), host);

  // Counts and lengths of the head: pictures, reserved data, strings.
  std::vector<uint8_t> pictures = file(goodOrder, oneVersion);
  // 12 header bytes, then the installer icon ".\\icons\\i.ico" (13 characters plus a length byte =
  // 14) and "u.ico" (5 plus 1 = 6), so the picture count starts at byte 32.
  const size_t picturesAt = 12 + 14 + 6;  // header, installer icon, uninstaller icon
  ASSERT_EQ(pictures[picturesAt], 1);
  pictures[picturesAt] = 0xFE;
  pictures[picturesAt + 1] = 0xFF;
  ExpectCleanFailure(pictures, host);
  std::vector<uint8_t> longText = file(goodOrder, oneVersion);
  // Byte 12 is the installer icon's length byte.
  longText[12] = 0xFF;  // the installer icon's length: the u16 form, reaching past the end
  ExpectCleanFailure(longText, host);

  // Every two bytes of the version in turn made the longest count form: whatever the field,
  // the load ends, with or without an exception, and never crashes (sanitizer runs).
  const auto vbytes = version;
  // Each step puts 0xFF 0xFF at one position and inserts four more 0xFF bytes after it; an
  // exception is caught and ignored, so the loop only requires that the load returns.
  for (size_t at = 0; at + 2 <= vbytes.size(); ++at) {
    std::vector<uint8_t> v = vbytes;
    v[at] = 0xFF;
    v[at + 1] = 0xFF;
    v.insert(v.begin() + at + 2, {0xFF, 0xFF, 0xFF, 0xFF});
    host.messages.clear();
    CDataArray p;
    try {
      LoadProjectBytes(p, file(goodOrder, ByteBuilder().count(1).raw(v)));
    } catch (const CException&) {
    }
  }
}
