// Fennick under the window manager, Esc held through the X server for 1.5 s: during a build it asks
// once, after the key is let go, and Yes stops the build; during a comparison it stops it at once,
// and the message that says so opens once the key is let go and stays until Enter answers it.
#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidget>

#include "fennick_testutil.h"
#include "heldesc.h"
#include "patch/app/app.h"
#include "patch/app/document.h"
#include "patch/app/filespage.h"
#include "patch/app/mainframe.h"
#include "patch/app/sheet.h"
#include "patch/app/view.h"
#include "patch/engine/patchdata.h"
#include "platform/ui/qthost.h"
#include "realinput.h"
#include "resources/fennick/resource.h"
#include "scopedenv.h"
#include "windowmanager.h"

namespace kyp::fennick {
namespace {

class FennickHeldEsc : public ::testing::Test, public test::AppSandbox {};

TEST_F(FennickHeldEsc, UnderWindowManagerAsksOnceAfterTheKeyIsLetGo) {
  KYP_REQUIRE_WINDOW_MANAGER();
  test::MakeVersions(root);
  test::SaveSettings(test::MakeSettings(root, root + "held.exe"), root + "held.fns");
  kyptest::RealStopQuestion prompts;
  ui::ScopedPrompts usePrompts(&prompts);
  CFennickApp app(&profile.Get());
  ASSERT_TRUE(app.InitInstance({root + "held.fns"}));
  ASSERT_TRUE(kyptest::ShowActive(app.Frame()));
  prompts.paths.push_back(root + "held.exe");

  const kyptest::HeldEscRun r = kyptest::HoldEscThroughABuild<CPatchData>(prompts, [] { kyptest::XKeyTap("ctrl+b"); });
  EXPECT_TRUE(r.started) << kyptest::PromptsSeen(prompts);
  EXPECT_TRUE(r.stopped);
  EXPECT_FALSE(r.gaveUp);
  EXPECT_EQ(r.letGoAtQuestion, std::vector<bool>{true}) << "asked while the key was down";
  EXPECT_GE(r.presses, 22);
  RecordProperty("unmarked_repeats", r.unmarkedRepeats);
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}

TEST_F(FennickHeldEsc, UnderWindowManagerSaysAStoppedComparisonAfterTheKeyIsLetGo) {
  KYP_REQUIRE_WINDOW_MANAGER();
  test::MakeVersions(root);
  test::SaveSettings(test::MakeSettings(root, root + "held.exe"), root + "held.fns");
  kyptest::RealStopQuestion prompts(ResString(IDS_COMPARE_CANCELLED));
  ui::ScopedPrompts usePrompts(&prompts);
  CFennickApp app(&profile.Get());
  ASSERT_TRUE(app.InitInstance({root + "held.fns"}));
  ASSERT_TRUE(kyptest::ShowActive(app.Frame()));
  auto* page = static_cast<CFilesPage*>(app.View()->Sheet()->Page(IDD_FILES_PAGE));
  const auto rows = [page] {
    std::vector<std::string> names;
    for (int r = 0; r < page->FileList()->topLevelItemCount(); ++r)
      names.push_back(page->FileList()->topLevelItem(r)->text(0).toStdString());
    return names;
  };
  const std::vector<std::string> before = rows();
  kyptest::WriteFile(root + "new/later.txt", "found by a comparison\r\n");
  auto* host = dynamic_cast<ui::QtHost*>(&Host());
  ASSERT_NE(host, nullptr);

  kyptest::XHeldKey esc(Qt::Key_Escape, "Escape", 21);
  prompts.key = &esc;
  int pumpsAfterPress = -1;
  {
    // The comparison runs until the key is down, however few files it reads.
    kyptest::PumpsHeldUntilEsc held(*host);
    QObject context;
    kyptest::WhenReady(
        &context, [&] { return held.holding; }, [&] { esc.Down(); });
    page->OnFilesCommand(ID_FILES_REFRESH);
    pumpsAfterPress = held.pumpsAfterPress;
  }
  prompts.key = nullptr;
  EXPECT_EQ(pumpsAfterPress, 0) << "the comparison went on after the press";
  EXPECT_EQ(prompts.letGoAtQuestion, std::vector<bool>{true})
      << "said while the key was down; " << kyptest::PromptsSeen(prompts);
  EXPECT_EQ(prompts.answeredWithEnter, std::vector<bool>{true}) << "the message closed before Enter";
  EXPECT_GE(esc.Presses(), 22);
  EXPECT_EQ(rows(), before);
  EXPECT_FALSE(app.Doc()->IsModified());
  RecordProperty("unmarked_repeats", esc.UnmarkedRepeats());
  app.ExitInstance(0);
}

}  // namespace
}  // namespace kyp::fennick
