// The test installer: written into the private temporary folder for every start page, read back
// by the block module, and "started" through a replaced starter so that nothing runs.
#include "installer/build/testinstaller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "blocktest.h"
#include "installer/build/setupbuilder.h"
#include "installer/build/stubprep.h"
#include "installer/build/stubs/kyp_stubs.h"
#include "platform/launcher.h"
#include "platform/resources.h"
#include "platform/tempfiles.h"

namespace kyp {
namespace {

namespace fs = std::filesystem;

class TestInstaller : public blocktest::BlockTest {
 protected:
  void SetUp() override {
    BlockTest::SetUp();
    RegisterKypStubs();
    ASSERT_TRUE(MakeTempFileName("kyt", path));
  }
  void TearDown() override {
    RemoveFileQuietly(path);
    RegisterKypStubs();
    BlockTest::TearDown();
  }

  // Runs the test and reads the file back with the installer reader (which must accept it) and
  // the block module; returns the block module's exit status.
  int Run(int startPage, std::string* json) {
    CSetupBuilder builder;
    builder.TestWizard(project, path, startPage);
    std::string listing;
    EXPECT_EQ(kyptest::RunReader("installer.py", {path}, &listing), 0) << listing;
    return kyptest::RunReader("installer_blocks.py", {path}, json);
  }
  std::string Stub() {
    const std::string bytes = kyptest::ReadFile(path);
    return bytes.substr(0, bytes.find(std::string(reinterpret_cast<const char*>(kInstallerMagic), 6)));
  }

  std::string path;
  std::vector<std::string> started;
  std::string startError;
  ScopedTestRunStarter starter{[this](const std::string& p, std::string* error) {
    started.push_back(p);
    if (!startError.empty() && error) *error = startError;
    return startError.empty();
  }};
};

TEST_F(TestInstaller, EveryStartPage) {
  for (int page : {0, 1, 2, 3, 4, 5, 6, 10, -1}) {
    started.clear();
    std::string json;
    ASSERT_EQ(Run(page, &json), 0) << page << "\n" << json;
    EXPECT_EQ(started, std::vector<std::string>{path}) << page;
    const std::string start = blocktest::JsonOf(json, blk::kTestStart);
    EXPECT_NE(start.find("\"start_page\": " + std::to_string(page) + ","), std::string::npos) << start;
    EXPECT_NE(start.find("\"current_version\": 0"), std::string::npos) << start;
    // Only the pages the version shows, and the start page even when no version shows it.
    std::string kinds = "0, 3, 4, 5, 6";
    if (page == 1 || page == 2) kinds = "0, " + std::to_string(page) + ", 3, 4, 5, 6";
    if (page == 10) kinds += ", 10";
    EXPECT_NE(blocktest::JsonOf(json, blk::kGlobal).find("\"page_kinds\": [" + kinds + "]"), std::string::npos) << page;
  }
  // The whole wizard (the last run) is 0xFFFF in the file.
  const std::string bytes = kyptest::ReadFile(path);
  EXPECT_EQ(bytes.substr(bytes.size() - 24),
            std::string("\x3B\x14\0\0\x04\0\0\0\xFF\xFF\0\0\x7F\x7F\0\0\0\0\0\0\0\0\0\0", 24));
}

TEST_F(TestInstaller, AllVersionsNoFileTablesNoUninstaller) {
  const std::string src = dir.str() + "src/";
  kyptest::WriteFile(src + "a.txt", "data");
  project.versions.resize(3);
  for (int i = 0; i < 3; ++i) {
    CData& v = Version(i);
    v.name = "版本 " + std::to_string(i);
    v.sourceFolders = {src};
    v.fileGroups.resize(1);
    v.fileGroups[0].items = {CFileItem("a.txt")};
    v.uninstallFile = "Uninstal.exe";
  }
  project.currentVersion = 2;
  Version(0).texts[0][0] = "#Title 欢迎\r\n第二行";
  Version(0).productTitle = "tool";

  std::string json;
  ASSERT_EQ(Run(-1, &json), 0) << json;
  EXPECT_NE(blocktest::JsonOf(json, blk::kTestStart).find("\"current_version\": 2"), std::string::npos);
  EXPECT_NE(blocktest::JsonOf(json, blk::kVersionHeader, 2).find("\"name\": \"版本 2\""), std::string::npos);
  EXPECT_EQ(json.find("\"id\": " + std::to_string(blk::kFileTable)), std::string::npos);
  EXPECT_EQ(json.find("\"id\": " + std::to_string(blk::kUninstaller)), std::string::npos);
  // The wizard texts as the installer shows them: title macros replaced, single line feeds.
  EXPECT_NE(blocktest::JsonOf(json, blk::kVersionHeader).find("\"Tool 欢迎\\n第二行\""), std::string::npos);
  EXPECT_NE(blocktest::JsonOf(json, blk::kGlobal).find("\"page_kinds\": [0, 3, 4, 5, 6, 10]"), std::string::npos);
}

TEST_F(TestInstaller, InvokerLevelWithoutChangingTheProject) {
  for (uint32_t flags : {0u, 0x9u}) {
    project.generalFlags = flags;
    std::string json;
    ASSERT_EQ(Run(-1, &json), 0) << json;
    const std::string stub = Stub();
    EXPECT_NE(stub.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_EQ(stub.find("requireAdministrator"), std::string::npos);
    EXPECT_EQ(project.generalFlags, flags);
  }
  // A stub that cannot be prepared: the message, no file, nothing started, the project as it was.
  started.clear();
  ResourceRegistry::Instance().Remove(Program::Kyp, rt::RcData, kSetupStubResource);
  CSetupBuilder builder;
  builder.TestWizard(project, path, 0);
  EXPECT_TRUE(started.empty());
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(project.generalFlags, 0x9u);
}

TEST_F(TestInstaller, PathsThatCannotBeWritten) {
  CSetupBuilder builder;
  builder.TestWizard(project, "", -1);
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(host.messages.empty());

  // Something at the path that cannot be removed: nothing happens.
  const std::string busy = dir / "busy";
  fs::create_directories(busy + "/inside");
  builder.TestWizard(project, busy, -1);
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(host.messages.empty());
  EXPECT_TRUE(fs::is_directory(busy + "/inside"));

  // A file that cannot be created: its message, and nothing started.
  builder.TestWizard(project, dir / "missing/test.exe", -1);
  EXPECT_TRUE(started.empty());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].text.find("test.exe"), std::string::npos) << host.messages[0].text;

  // An earlier test file is replaced.
  kyptest::WriteFile(path, "old");
  builder.TestWizard(project, path, -1);
  EXPECT_EQ(started, std::vector<std::string>{path});
  EXPECT_GT(fs::file_size(path), 1000u);
}

TEST_F(TestInstaller, StartFailureIsShown) {
  startError = "没有可以运行 Windows 程序的工具";
  CSetupBuilder builder;
  builder.TestWizard(project, path, -1);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, startError);
  EXPECT_TRUE(fs::exists(path));

  // The default starter goes through the launcher; a runner that does not exist runs nothing.
  ScopedTestRunStarter defaultStarter(nullptr);
  Launcher& launcher = Launcher::Instance();
  const std::string runner = launcher.Runner();
  launcher.SetRunner(dir / "no-such-runner");
  host.messages.clear();
  builder.TestWizard(project, path, -1);
  launcher.SetRunner(runner);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].text.find("no-such-runner"), std::string::npos) << host.messages[0].text;
}

TEST_F(TestInstaller, TextTheCodePageCannotHold) {
  Version().texts[wiztext::kButtons][1] = "下一步 \xF0\x9F\x98\x80";
  CSetupBuilder builder;
  builder.TestWizard(project, path, -1);
  EXPECT_TRUE(started.empty());
  EXPECT_FALSE(fs::exists(path));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].text.find("向导文本 (第 8 组第 1 项)"), std::string::npos) << host.messages[0].text;
}

}  // namespace
}  // namespace kyp

namespace kyp {
namespace {

// A second test run while the first test installer still runs from the reserved file gets a file
// of its own (Linux would let it replace the running program's file); once the first has ended,
// the reserved file serves again.
TEST_F(TestInstaller, SecondRunWhileTheFirstRunsGetsItsOwnFile) {
  kyptest::ScratchDir dir;
  kyptest::StayingRunner runner(dir.str());
  ScopedTestRunStarter defaultStarter(nullptr);
  Launcher::Instance().SetRunner(runner.command());
  CSetupBuilder builder;
  builder.TestWizard(project, path, -1);
  const std::string first = kyptest::ReadFile(path);
  ASSERT_FALSE(first.empty());
  builder.TestWizard(project, path, 2);
  auto programs = runner.Programs(2);
  ASSERT_EQ(programs.size(), 2u);
  if (programs[1] == path) std::swap(programs[0], programs[1]);  // noted in either order
  EXPECT_EQ(programs[0], path);
  EXPECT_NE(programs[1], path);
  EXPECT_EQ(programs[1].rfind(TempFolder(), 0), 0u) << programs[1];
  EXPECT_EQ(kyptest::ReadFile(path), first);
  std::string json;
  EXPECT_EQ(kyptest::RunReader("installer_blocks.py", {programs[1]}, &json), 0) << json;
  EXPECT_NE(kyptest::ReadFile(programs[1]), first);  // starts at page 2

  runner.Stop();
  for (int i = 0; i < 3000 && Launcher::Instance().IsRunning(path); ++i) ::usleep(10000);
  builder.TestWizard(project, path, 2);
  programs = runner.Programs(3);
  ASSERT_EQ(programs.size(), 3u);
  EXPECT_EQ(programs[2], path);
  EXPECT_EQ(kyptest::ReadFile(path), kyptest::ReadFile(programs[1]));
  runner.Stop();
  Launcher::Instance().SetRunner("");
}

}  // namespace
}  // namespace kyp
