// The real program in an unattended build: standard error carries only the program's own lines,
// none of Qt's notices (platform plugin, runtime folder), even without XDG_RUNTIME_DIR.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/windowsnames.h"
#include "dialogs_testutil.h"
#include "installer/app/document.h"
#include "installer/model/version.h"
#include "testutil.h"

namespace kyp {
namespace {

namespace fs = std::filesystem;

// Runs kyp on the project with /B; its standard output and error go to out.log and err.log.
int RunBatch(const kyptest::ScratchDir& dir, const std::string& project) {
  const std::string cmd =
      "env -u XDG_RUNTIME_DIR -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen"
      " XDG_CONFIG_HOME='" +
      dir / "cfg" + "' XDG_DATA_HOME='" + dir / "xdg" + "' TMPDIR='" + dir / "tmp" + "' '" + KYP_BINARY_DIR +
      "/bin/kyp' '" + project + "' /B >'" + dir / "out.log" + "' 2>'" + dir / "err.log" + "'";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A project of one folder, src/ holding readme.txt, built to out/setup.exe; its path.
std::string SmallProject(const kyptest::ScratchDir& dir, const std::string& readme) {
  kyptest::WriteFile(dir / "src/readme.txt", readme);
  fs::create_directories(dir / "out");
  fs::create_directories(dir / "tmp");
  const std::string project = dir / "small.kpj";
  CKSBDoc doc;
  doc.OnNewDocument();
  doc.project.versions[0].RescanFolders({dir.str() + "src/"}, {});
  doc.project.outputPath = dir / "out/setup.exe";
  EXPECT_TRUE(doc.OnSaveDocument(project));
  return project;
}

TEST(BatchStderr, OnlyOurOwnLines) {
  dialogtest::AppReady app;
  kyptest::ScratchDir dir;
  const std::string project = SmallProject(dir, "hello");
  ASSERT_EQ(RunBatch(dir, project), 0) << kyptest::ReadFile(dir / "err.log");
  EXPECT_TRUE(fs::exists(dir / "out/setup.exe"));
  EXPECT_EQ(kyptest::ReadFile(dir / "err.log"), "");
  // An unattended run teaches the desktop nothing: no file type or desktop entry written.
  EXPECT_FALSE(fs::exists(dir / "xdg/applications"));
  EXPECT_FALSE(fs::exists(dir / "xdg/mime"));

  // A failing build: our message, and still nothing of Qt's.
  fs::remove_all(dir / "src");
  RunBatch(dir, dir / "missing.kpj");
  const std::string err = kyptest::ReadFile(dir / "err.log");
  for (const char* noise : {"QStandardPaths", "XDG_RUNTIME_DIR", "propagateSizeHints", "qt."}) {
    EXPECT_EQ(err.find(noise), std::string::npos) << noise << " in: " << err;
  }
}

// Names Windows cannot take, in a batch build: each is said once on standard error, relative to
// its folder (said before it), with what a terminal would not show as it is escaped. A name the
// build stops on ends it with status 1 and no installer (a folder beside the project's readme.txt
// whose name differs only in case among them); a file twin put beside readme.txt is said and left
// out, and the installer carries readme.txt's own content.
TEST(BatchStderr, NamesWindowsCannotTake) {
  dialogtest::AppReady app;
  struct Row {
    const char* name;  // put beside the project's readme.txt after the project is saved
    std::string line;
    int status;
  };
  const Row rows[] = {
      {"CON.txt", NameFindingLine({NameProblem::kReservedName, "CON.txt", ""}), 1},
      {"README.TXT", NameFindingLine({NameProblem::kCaseTwin, "README.TXT", "readme.txt"}), 0},
      {"README.TXT/x.txt",
       "README.TXT：与 readme.txt 只有大小写不同，Windows 不能在同一个文件夹中同时保存同名的文件和文件夹", 1},
      {"x\xff.txt", "x\\xff.txt：名称中有代码页 936", 1},
      {"sub/a\x01\\b.txt", "sub\\a\\x01\\x5cb.txt：名称中有 Windows 不允许的字符", 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    kyptest::ScratchDir dir;
    const std::string project = SmallProject(dir, "the project's own readme");
    kyptest::WriteFile(dir / ("src/" + std::string(r.name)), "something else");
    EXPECT_EQ(RunBatch(dir, project), r.status) << kyptest::ReadFile(dir / "err.log");
    const std::string err = kyptest::ReadFile(dir / "err.log");
    const size_t at = err.find(r.line);
    EXPECT_NE(at, std::string::npos) << err;
    EXPECT_LT(err.find(dir / "src/ 中："), at) << err;
    for (const char raw : {'\xff', '\x01'}) EXPECT_EQ(err.find(raw), std::string::npos) << err;
    EXPECT_EQ(err.find(r.name, at + std::strlen(r.name)), std::string::npos) << "said twice: " << err;
    EXPECT_EQ(fs::exists(dir / "out/setup.exe"), r.status == 0);
    if (r.status != 0) continue;
    std::string listing;
    EXPECT_EQ(
        kyptest::RunReader("installer.py", {dir / "out/setup.exe", "--source", "0=" + dir.str() + "src"}, &listing), 0)
        << listing;
    EXPECT_NE(listing.find("readme.txt"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("README.TXT"), std::string::npos) << listing;
  }
}

}  // namespace
}  // namespace kyp
