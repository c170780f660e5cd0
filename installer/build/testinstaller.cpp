#include "installer/build/testinstaller.h"

#include <unistd.h>

#include <cerrno>

#include "common/blockwriter.h"
#include "installer/build/setupbuilder.h"
#include "installer/build/stubprep.h"
#include "installer/model/project.h"
#include "platform/bytes.h"
#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/launcher.h"
#include "platform/tempfiles.h"

namespace kyp {

namespace {

TestRunStarter& Starter() {
  static TestRunStarter starter;
  return starter;
}

bool StartTestRun(const std::string& path, std::string* error) {
  if (Starter()) return Starter()(path, error);
  return Launcher::Instance().Start(path, {}, error);
}

void ShowError(const CException& e) {
  std::string message;
  if (e.GetErrorMessage(message)) Host().MessageBox(message, mb::OK | mb::ICONERROR);
}

}  // namespace

TestRunStarter SetTestRunStarter(TestRunStarter starter) {
  TestRunStarter previous = std::move(Starter());
  Starter() = std::move(starter);
  return previous;
}

void WriteTestInstaller(const CDataArray& project, CFile& output, int startPage) {
  // A test run always asks for the invoker's rights; the project itself is left as it is.
  WriteSetupStub(project, output, kSetupStubResource, true);
  output.Write(kInstallerMagic, kInstallerMagicSize);
  WriteGlobalBlocks(project, output, startPage);
  for (const CData& version : project.versions) WriteVersionBlocks(version, project, output);

  CBlockWriter writer(output);
  uint8_t start[4];
  PutU16(start, startPage < 0 ? kWholeWizard : static_cast<uint16_t>(startPage));
  PutU16(start + 2, static_cast<uint16_t>(project.currentVersion));
  writer.BeginBlock(blk::kTestStart, sizeof start, 0);
  output.Write(start, sizeof start);
  writer.EndBlock();
  // The end block: no data follows, so its length and the data section's count are 0.
  writer.BeginBlock(blk::kEnd, 0, 0);
  const uint8_t noData[4] = {0, 0, 0, 0};
  output.Write(noData, sizeof noData);
}

void CSetupBuilder::TestWizard(CDataArray& project, const std::string& reserved, int startPage) {
  project_ = &project;
  report_ = nullptr;
  // While the previous test installer still runs from the reserved file, this one gets its own.
  const std::string path = reserved.empty() ? std::string() : TestRunFile(reserved);
  if (path.empty()) return;
  // The previous test file goes first; one that cannot be removed stops the run silently.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return;

  CFile output;
  try {
    output.OpenOrThrow(path, CFile::modeCreate | CFile::modeWrite);
  } catch (const CException& e) {
    ShowError(e);
    return;
  }
  try {
    WriteTestInstaller(project, output, startPage);
    output.Close();
  } catch (const CException& e) {
    output.Abort();
    RemoveFileQuietly(path);
    ShowError(e);
    return;
  }

  std::string error;
  if (!StartTestRun(path, &error)) Host().MessageBox(error, mb::OK | mb::ICONERROR);
}

}  // namespace kyp
