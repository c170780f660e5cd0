// Fennick under the window manager: while settings opened from other settings compare their
// folders, the keys, the menu bar and the close box given through the X server do nothing (no file
// written, nothing opened), closing asks the comparison to stop, and Esc still stops it.
#include <gtest/gtest.h>

#include <QMenuBar>

#include "busyinput.h"
#include "fennick_testutil.h"
#include "heldesc.h"
#include "patch/app/app.h"
#include "patch/app/document.h"
#include "patch/app/mainframe.h"
#include "patch/engine/patchdata.h"
#include "platform/resources.h"
#include "realinput.h"
#include "scopedenv.h"
#include "windowmanager.h"

namespace kyp::fennick {
namespace {

// Each test gets the application, a scratch root with its trailing slash, a data folder of its own
// and a scratch profile.
class FennickBusyWindow : public ::testing::Test, public test::AppSandbox {};

TEST_F(FennickBusyWindow, UnderWindowManagerInputDuringTheOpeningsComparisonDoesNothing) {
  KYP_REQUIRE_WINDOW_MANAGER();
  // Two version trees, small/ and big/, each with settings compared at creation, so opening either
  // one starts a comparison.
  for (const char* d : {"small/", "big/"}) test::MakeVersions(root + d);
  const std::string small = root + "small.fns", big = root + "big.fns";
  test::SaveSettings(test::MakeSettings(root + "small/", root + "small.exe"), small);
  test::SaveSettings(test::MakeSettings(root + "big/", root + "big.exe"), big);
  // These bytes are checked again at the end: a save slipping through the held input would change
  // a file.
  const std::string smallBytes = kyptest::ReadFile(small), bigBytes = kyptest::ReadFile(big);
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts usePrompts(&prompts);

  CFennickApp app(&profile.Get());
  ASSERT_TRUE(app.InitInstance({small}));
  ASSERT_TRUE(kyptest::ShowActive(app.Frame()));
  kyptest::HeldPumpHost host;
  ScopedHost useHost(&host);
  // Whatever GiveInputWhileHeld sends to the frame and its menu bar while the pump is held is
  // recorded in host.result for ExpectInputHeldThroughout.
  host.whileHeld = [&] { kyptest::GiveInputWhileHeld(host, app.Frame(), app.Frame()->menuBar()); };
  host.armed = true;
  // The queued path answers the open prompt that Ctrl+O raises, so big.fns is opened and its
  // comparison runs with input held.
  prompts.paths.push_back(big);
  kyptest::XKeyTap("ctrl+o");
  const std::string cancelled = ResString(IDS_COMPARE_CANCELLED);
  auto stoppedNotes = [&] {
    int n = 0;
    for (const auto& c : prompts.calls) n += c.kind == "message" && c.text == cancelled;
    return n;
  };
  // Waits until the cancelled message appears or the host gives up; on failure, the prompts seen
  // are printed.
  ASSERT_TRUE(kyptest::WaitForWm([&] { return stoppedNotes() > 0 || host.result.gaveUp; }))
      << kyptest::PromptsSeen(prompts);
  kyptest::ExpectInputHeldThroughout(host.result);
  EXPECT_EQ(kyptest::ReadFile(small), smallBytes);
  EXPECT_EQ(kyptest::ReadFile(big), bigBytes);
  // The stopped comparison still leaves big.fns as the document.
  EXPECT_EQ(app.Doc()->GetPathName(), big);
  EXPECT_TRUE(app.Frame()->isVisible());
  int opens = 0, saves = 0;
  for (const auto& c : prompts.calls) {
    opens += c.kind == "open";
    saves += c.kind == "save";
  }
  // Only the Ctrl+O prompt is expected: input given while held opened nothing and saved nothing.
  EXPECT_EQ(opens, 1) << kyptest::PromptsSeen(prompts);
  EXPECT_EQ(saves, 0) << kyptest::PromptsSeen(prompts);
  EXPECT_EQ(stoppedNotes(), 1) << kyptest::PromptsSeen(prompts);
  EXPECT_FALSE(app.Frame()->Commands().IsLocked());
  EXPECT_FALSE(ui::InputHold::Instance().Active());
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}

}  // namespace
}  // namespace kyp::fennick
