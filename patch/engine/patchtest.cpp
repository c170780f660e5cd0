// The file-less test patch that shows the applier's wizard.
#include <sys/stat.h>

#include <cerrno>

#include "patch/engine/blockwriter.h"
#include "patch/engine/patchbuilder.h"
#include "platform/bytes.h"
#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/launcher.h"

namespace kyp::fennick {

void CPatchBuilder::TestWizard(CPatchData& settings, const std::string& reserved, int page) {
  // With no reserved file there is no test path, and nothing is built or launched.
  settings_ = &settings;
  report_ = nullptr;
  // While the previous test patch still runs from the reserved file, this one gets its own.
  const std::string path = reserved.empty() ? std::string() : TestRunFile(reserved);
  if (path.empty()) return;
  struct stat st;
  // An earlier test file that cannot be removed stops the test silently.
  if (::lstat(path.c_str(), &st) == 0 && ::unlink(path.c_str()) != 0) return;
  try {
    {
      CFile out;
      out.OpenOrThrow(path, CFile::modeCreate | CFile::modeWrite);
      const std::vector<uint8_t> stub = LoadStub(true);
      out.Write(stub.data(), stub.size());
      // An empty stub leaves an empty file, which is still launched.
      if (!stub.empty()) {
        bool dialogs = false;
        WriteWizard(out, dialogs);
        settings.WriteWizardBlocks(out);
        // A negative page becomes 0xFFFF in the test-page block; other values keep their low 16
        // bits.
        const uint16_t p = page < 0 ? 0xFFFF : static_cast<uint16_t>(page);
        uint8_t body[2];
        PutU16(body, p);
        CBlockWriter writer(out);
        writer.WriteBlock(PB_TEST_PAGE, body, 2);
        writer.WriteBlock(PB_END, nullptr, 0);
      }
      // The file is closed before it is launched.
      out.Close();
    }
    std::string error;
    if (!Launcher::Instance().Start(path, {}, &error)) Host().MessageBox(error, mb::OK | mb::ICONWARNING);
  } catch (const CException& e) {
    std::string msg;
    if (e.GetErrorMessage(msg)) Host().MessageBox(msg, mb::OK | mb::ICONWARNING);
  } catch (const std::exception&) {
  }
}

}  // namespace kyp::fennick
