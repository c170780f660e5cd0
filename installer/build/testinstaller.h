// The test installer: a file-less installer that starts at a chosen wizard page, written by
// CSetupBuilder::TestWizard (setupbuilder.h) and started at once.
//
// Layout: the setup stub prepared for a test run (always the invoker's rights), the magic, the
// global blocks with the start page forced into the page records, the blocks of every version
// without file tables, block 0x143B (u16 start page, 0xFFFF = the whole wizard; u16 current
// version), the end block with length 0 and a u32 0 (no data).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/scoped.h"

namespace kyp {

class CDataArray;
class CFile;

constexpr uint16_t kWholeWizard = 0xFFFF;

// Writes the test installer into `output` (the stub first). Raises what the writers raise.
void WriteTestInstaller(const CDataArray& project, CFile& output, int startPage);

// Starts the written test installer. The default goes through the Launcher (a runner or wine,
// an argument list, never a shell). Returns false with the reason when it cannot start.
using TestRunStarter = std::function<bool(const std::string& path, std::string* error)>;
// Replaces the starter (tests); an empty function restores the default. Returns the previous.
TestRunStarter SetTestRunStarter(TestRunStarter starter);
using ScopedTestRunStarter = ScopedSeam<&SetTestRunStarter>;

}  // namespace kyp
