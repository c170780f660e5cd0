// The sample project of examples/sample: written by the model's own code with the builder's
// resources registered (default template and texts), and checked against what is committed.
// Run with KYP_WRITE_EXAMPLES=1 to write it again:
//   KYP_WRITE_EXAMPLES=1 build/tests/model_tests --gtest_filter='SampleProject.*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "installer/model/project.h"
#include "modeltest.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "testutil.h"

using namespace kyp;
using namespace kyptest;
namespace fs = std::filesystem;

namespace {

const std::string kSampleDir = std::string(KYP_SOURCE_DIR) + "/examples/sample/";

// A 24-bit bottom-up bitmap with a gradient.
std::string MakeBitmap(int w, int h) {
  const int stride = (w * 3 + 3) & ~3;
  ByteBuilder b;
  b.raw({'B', 'M'}).u32(54 + stride * h).u32(0).u32(54);
  b.u32(40).s32(w).s32(h).u16(1).u16(24).u32(0).u32(stride * h).s32(2835).s32(2835).u32(0).u32(0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      b.u8(static_cast<uint8_t>(128 + 127 * y / h)).u8(static_cast<uint8_t>(64 + 96 * x / w)).u8(32);
    b.zeros(stride - w * 3);
  }
  return b.string();
}

// A 16 x 16 icon with one 32-bit image: a blue disc on a transparent ground.
std::string MakeIcon() {
  constexpr int n = 16;
  const uint32_t pixels = n * n * 4, mask = n * 4;
  ByteBuilder b;
  b.u16(0).u16(1).u16(1);
  b.u8(n).u8(n).u8(0).u8(0).u16(1).u16(32).u32(40 + pixels + mask).u32(22);
  b.u32(40).s32(n).s32(2 * n).u16(1).u16(32).u32(0).u32(pixels + mask).s32(0).s32(0).u32(0).u32(0);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const int dx = 2 * x - n + 1, dy = 2 * y - n + 1;
      const bool in = dx * dx + dy * dy <= (n - 2) * (n - 2);
      b.u8(in ? 0xD0 : 0).u8(in ? 0x60 : 0).u8(in ? 0x20 : 0).u8(in ? 0xFF : 0);
    }
  }
  b.zeros(mask);
  return b.string();
}

// Texts for Windows: code page 936 with CR LF line ends.
std::string WindowsText(const std::string& utf8) {
  std::string crlf;
  for (char c : utf8) {
    if (c == '\n') crlf += "\r\n";
    else crlf += c;
  }
  return ToCp936(crlf);
}

const char kReadme[] =
    "示例程序 1.0\n"
    "\n"
    "这是 kyp 安装程序生成器的示例项目所安装的自述文件。\n"
    "This readme is installed by the sample project of the kyp installer builder.\n";

const char kLicence[] =
    "示例程序许可协议\n"
    "\n"
    "本程序仅用于演示，可以自由复制和分发。\n";

const char kSettings[] =
    "[Main]\n"
    "Language=zh-CN\n"
    "ShowTips=1\n";

// The files of the sample, by path below the sample folder.
std::vector<std::pair<std::string, std::string>> SampleFiles() {
  return {
      {"files/readme.txt", WindowsText(kReadme)},
      {"files/license.txt", WindowsText(kLicence)},
      {"files/app.ico", MakeIcon()},
      {"files/images/logo.bmp", MakeBitmap(48, 32)},
      {"files/data/settings.ini", WindowsText(kSettings)},
      {"background.bmp", MakeBitmap(64, 48)},
  };
}

// The sample project over the files of `dir` (which end with '/'): a new project as File > New
// makes it (defaults, template and texts from the resources), then the sample's settings.
CDataArray MakeSample(const std::string& dir) {
  CDataArray p;
  p.Reset();
  p.versions.resize(2);

  CData& full = p.versions[0];
  full.name = "完整版";
  full.productTitle = "示例程序";
  full.installDir = "#Program Files#\\示例程序";
  full.RescanFolders({dir + "files/"}, {});
  CFileGroup& g = full.fileGroups[0];
  CFileItem* readme = g.Find("readme.txt");
  readme->startMenuFolder = "示例程序";
  readme->startMenuName = "自述文件";
  readme->shortcutName = "示例程序自述文件";
  readme->SetFlags((4u << fileflag::kTimingShift) | fileflag::kView, 0);
  g.Find("app.ico")->SetFlags(fileflag::kUninstallLeaves, 0);
  g.Find("data\\settings.ini")->SetFlags(fileflag::kSkipIfExists, 0);
  const std::string images = "#InstallDir#\\图片";
  g.Find("images\\logo.bmp")->SetDestination(destkind::kOther, &images);
  full.texts[wiztext::kLicence][3] = kLicence;
  full.texts[wiztext::kFinish][3] = "查看自述文件";
  full.texts[wiztext::kWelcome][2] = "<b><fontsize=12>欢迎安装 #title</font></b>\n\n这是一个示例项目。";
  full.uninstallStartMenu = "示例程序";
  full.uninstallShortcut = "卸载示例程序";
  full.installOptions |= installopt::kWriteDirToRegistry;
  full.dirSourceRoot = 2;
  full.dirSourceKey = "Software\\示例程序";
  full.dirSourceValue = "InstallDir";
  full.registryKeysToDelete = {"Software\\示例程序"};
  full.regOps.resize(1);
  full.regOps[0] = {2, "Software\\示例程序", "InstallDir", "#InstallDir#", 0};
  full.iniOps.resize(1);
  full.iniOps[0] = {"#InstallDir#\\data\\settings.ini", "Main", "InstallDir", "#InstallDir#", 0};
  full.fileOps.resize(1);
  full.fileOps[0].file = "#InstallDir#\\readme.txt";
  full.fileOps[0].text = "已安装到 #InstallDir#";
  full.fileOps[0].flags = CFileInfo::kAppend | CFileInfo::kAddNewline;

  CData& lite = p.versions[1];
  lite = full;
  lite.name = "精简版";
  lite.includeSubfolders = 0;
  lite.RescanFolders(lite.sourceFolders, lite.fileGroups);
  lite.iniOps.clear();
  lite.texts[wiztext::kWelcome][2] = "<b><fontsize=12>欢迎安装 #title 精简版</font></b>";

  p.windowKind = windowkind::kFullScreen;
  p.pictures.emplace_back(dir + "background.bmp", 640, 480);
  p.backgroundText = "示例程序";
  p.backgroundColor = 0x804000;
  p.backgroundColor2 = 0x200000;
  // The output folder is committed (out/.gitignore keeps what is built there out of the tree).
  p.outputPath = dir + "out/sample-setup.exe";
  return p;
}

void WriteSample(const std::string& dir) {
  for (const auto& [name, bytes] : SampleFiles()) WriteFile(dir + name, bytes);
  CDataArray p = MakeSample(dir);
  CFile f(dir + "sample.kpj", CFile::modeCreate | CFile::modeWrite);
  CArchive ar(&f, CArchive::store);
  p.Serialize(ar);
  ar.Close();
  f.Close();
}

}  // namespace

TEST(SampleProject, CommittedSampleIsWhatTheGeneratorWrites) {
  EnsureModelStrings();
  RecordingHost host;
  ScopedHost scope(&host);
  const char* write = std::getenv("KYP_WRITE_EXAMPLES");
  if (write && std::string(write) == "1") WriteSample(kSampleDir);

  for (const auto& [name, bytes] : SampleFiles()) EXPECT_EQ(ReadFile(kSampleDir + name), bytes) << name;

  CDataArray loaded;
  {
    CFile f(kSampleDir + "sample.kpj", CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    loaded.Reset();
    loaded.Serialize(ar);
  }
  EXPECT_TRUE(host.messages.empty());
  // A sample made now, from the resources as they are: template and texts included.
  const CDataArray expected = MakeSample(kSampleDir);
  ASSERT_FALSE(expected.wizTemplate.pages.empty());
  EXPECT_EQ(loaded.wizTemplate, expected.wizTemplate);
  for (size_t i = 0; i < expected.versions.size() && i < loaded.versions.size(); ++i)
    EXPECT_EQ(loaded.versions[i].texts, expected.versions[i].texts) << "version " << i;
  // Every page the versions show has controls, and the button bar has its buttons.
  EXPECT_FALSE(loaded.wizTemplate.buttonBar.empty());
  for (const CData& v : loaded.versions) {
    std::vector<uint8_t> sequence;
    v.GetPageSequence(loaded, sequence);
    ASSERT_GT(sequence.size(), 1u);
    for (uint8_t kind : sequence) {
      if (kind == 0xFF) break;
      EXPECT_FALSE(loaded.wizTemplate.pages.at(kind).controls.empty()) << v.name << " page " << int(kind);
    }
    EXPECT_FALSE(v.texts.Text(wiztext::kWelcome, 3).empty()) << v.name;
  }
  EXPECT_EQ(loaded, expected) << "run KYP_WRITE_EXAMPLES=1 build/tests/model_tests --gtest_filter='SampleProject.*'";
  // Saved by a builder with its version resource: magic "KYP ", then a builder version that is not 0.
  const std::string head = ReadFile(kSampleDir + "sample.kpj").substr(0, 8);
  EXPECT_EQ(head.substr(0, 4), "KYP ");
  EXPECT_NE(head.substr(4, 4), std::string(4, '\0'));
  EXPECT_TRUE(fs::is_directory(kSampleDir + "out"));
  ASSERT_EQ(loaded.versions.size(), 2u);
  EXPECT_EQ(loaded.versions[0].fileGroups[0].items.size(), 5u);
  EXPECT_EQ(loaded.versions[1].fileGroups[0].items.size(), 3u);
  EXPECT_EQ(loaded.versions[0].sourceFolders[0], kSampleDir + "files/");
}
