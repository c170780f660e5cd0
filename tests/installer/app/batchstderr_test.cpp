// The real program in an unattended build: standard error carries only the program's own lines,
// none of Qt's notices (platform plugin, runtime folder), even without XDG_RUNTIME_DIR.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "dialogs_testutil.h"
#include "installer/app/document.h"
#include "installer/model/version.h"
#include "testutil.h"

namespace kyp {
namespace {

namespace fs = std::filesystem;

// Runs kyp on the project with /B; its standard output and error go to out.log and err.log.
int RunBatch(const kyptest::ScratchDir& dir, const std::string& project) {
  const std::string cmd = "env -u XDG_RUNTIME_DIR -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen"
                          " XDG_CONFIG_HOME='" + dir / "cfg" + "' XDG_DATA_HOME='" + dir / "xdg" + "' TMPDIR='" +
                          dir / "tmp" + "' '" + KYP_BINARY_DIR + "/bin/kyp' '" + project + "' /B >'" + dir / "out.log" +
                          "' 2>'" + dir / "err.log" + "'";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(BatchStderr, OnlyOurOwnLines) {
  dialogtest::AppReady app;
  kyptest::ScratchDir dir;
  kyptest::WriteFile(dir / "src/readme.txt", "hello");
  fs::create_directories(dir / "out");
  fs::create_directories(dir / "tmp");
  const std::string project = dir / "small.kpj";
  {
    CKSBDoc doc;
    doc.OnNewDocument();
    doc.project.versions[0].RescanFolders({dir.str() + "src/"}, {});
    doc.project.outputPath = dir / "out/setup.exe";
    ASSERT_TRUE(doc.OnSaveDocument(project));
  }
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

}  // namespace
}  // namespace kyp
