// The refusals before a patch is built, through the builder as every driver runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/windowsnames.h"
#include "patch/engine/patchbuilder.h"
#include "patchtest.h"
#include "platform/host.h"

namespace kyp::fennick {
namespace {

namespace fs = std::filesystem;

struct Rows : IBuildReport {
  void AddLine(const std::string& text) override { lines.push_back(text); }
  void SetLineSizes(uint32_t, uint64_t, uint64_t) override {}
  std::vector<std::string> lines;
};

using PatchRefusal = fennicktest::PatchTest;

// Each refusal is one message with the reason (the first that holds, in this order), before any
// report row; no patch is written. Names only an old version has, and a new folder whose files
// are all in subfolders that the settings include, build.
TEST_F(PatchRefusal, EachRefusalSaysWhyAndWritesNothing) {
  Put("new/sub/a.txt", "a");
  Put("old1/b.txt", "b");
  Put("full/a.txt", "a");
  const std::string old1 = Path("old1") + "/", onlySub = Path("new") + "/", full = Path("full") + "/";
  const std::string gone = Path("gone") + "/";
  const NameFinding device{NameProblem::kReservedName, "CON.txt", "", full};
  const NameFinding oldOnly{NameProblem::kForbiddenCharacter, "b?.txt", "", old1, true};
  const struct {
    const char* what;
    std::vector<std::string> oldDirs;
    std::string newDir;
    uint32_t includeSubdirs;
    std::vector<NameFinding> findings;
    std::string said;  // empty: built
    unsigned icon;
  } cases[] = {
      {"no old version",
       {},
       gone,
       1,
       {device},
       "没有旧版本目录。请在“文件”页中至少添加一个旧版本的目录，然后再构建升级程序。",
       mb::ICONINFORMATION},
      {"new folder not there", {old1}, gone, 1, {device}, "无法找到该目录:\n\n" + gone, mb::ICONINFORMATION},
      {"files in subfolders left out",
       {old1},
       onlySub,
       0,
       {device},
       "包含最新版本的目录中没有文件，升级程序会删除所有已安装的文件:\n\n" + onlySub,
       mb::ICONINFORMATION},
      {"a name Windows cannot take",
       {old1},
       full,
       0,
       {oldOnly, device},
       full + " 中：\nCON.txt：CON、PRN、AUX、NUL、COM1 到 COM9、LPT1 到 LPT9 是 Windows "
              "的设备名，带扩展名也不能作为名称，"
              "构建时不能保存这个名称。",
       mb::ICONERROR},
      {"files in subfolders included, a name of an old version only", {old1}, onlySub, 1, {oldOnly}, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host_.messages.clear();
    const std::string out = Path("out.exe");
    fs::remove(out);
    CPatchData s;
    s.oldDirs = c.oldDirs;
    s.newDir = c.newDir;
    s.includeSubdirs = c.includeSubdirs;
    s.nameFindings = c.findings;
    s.outputFile = out;
    CFileItem added("sub\\a.txt");
    added.added = 1;
    s.files.AddItem(added);
    Rows rows;
    CPatchBuilder builder;
    builder.Build(s, &rows);
    if (c.said.empty()) {
      EXPECT_TRUE(host_.messages.empty()) << host_.messages[0].text;
      EXPECT_TRUE(builder.Succeeded());
      EXPECT_TRUE(fs::exists(out));
      continue;
    }
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(host_.messages[0].text, c.said);
    EXPECT_EQ(host_.messages[0].flags, mb::OK | c.icon);
    EXPECT_TRUE(rows.lines.empty());
    EXPECT_FALSE(builder.Succeeded());
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
}  // namespace kyp::fennick
