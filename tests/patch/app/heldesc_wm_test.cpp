// Fennick under the window manager: Esc held through the X server for 1.5 s during a build asks
// once, after the key is let go, and Yes stops the build.
#include <gtest/gtest.h>

#include <QTest>

#include "fennick_testutil.h"
#include "heldesc.h"
#include "patch/app/app.h"
#include "patch/app/document.h"
#include "patch/app/mainframe.h"
#include "patch/engine/patchdata.h"
#include "realinput.h"
#include "scopedenv.h"
#include "windowmanager.h"

namespace kyp::fennick {
namespace {

TEST(FennickHeldEsc, UnderWindowManagerAsksOnceAfterTheKeyIsLetGo) {
  test::App();
  KYP_REQUIRE_WINDOW_MANAGER();
  kyptest::ScratchDir dir;
  kyptest::ScopedEnv xdgData{"XDG_DATA_HOME", dir / "xdg"};
  const std::string root = dir.str();
  test::ScratchProfile profile;
  test::MakeVersions(root);
  test::SaveSettings(test::MakeSettings(root, root + "held.exe"), root + "held.fns");
  kyptest::RealStopQuestion prompts;
  ui::ScopedPrompts usePrompts(&prompts);
  CFennickApp app(&profile.Get());
  ASSERT_TRUE(app.InitInstance({root + "held.fns"}));
  ASSERT_TRUE(kyptest::ShowActive(app.Frame()));
  prompts.paths.push_back(root + "held.exe");

  const kyptest::HeldEscRun r =
      kyptest::HoldEscThroughABuild<CPatchData>(prompts, [] { kyptest::XKeyTap("ctrl+b"); });
  EXPECT_TRUE(r.started) << kyptest::PromptsSeen(prompts);
  EXPECT_TRUE(r.stopped);
  EXPECT_FALSE(r.gaveUp);
  EXPECT_EQ(r.letGoAtQuestion, std::vector<bool>{true}) << "asked while the key was down";
  EXPECT_GE(r.presses, 22);
  RecordProperty("unmarked_repeats", r.unmarkedRepeats);
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}

}  // namespace
}  // namespace kyp::fennick
