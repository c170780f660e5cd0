// kyp under the window manager: Esc held through the X server for 1.5 s during a build asks once,
// after the key is let go, and Yes stops the build.
#include <gtest/gtest.h>

#include <QDialog>
#include <filesystem>

#include "dialogs_testutil.h"
#include "heldesc.h"
#include "installer/app/app.h"
#include "installer/app/document.h"
#include "installer/app/mainframe.h"
#include "installer/model/project.h"
#include "platform/ui/modal.h"
#include "realinput.h"
#include "windowmanager.h"

using namespace kyp;

// Saves a one-version project with automatic build and an output path, then opens it in the full
// application under a real window manager. It starts a build with Ctrl+B while Esc is held through
// the X server. The inner scope closes the first document before the application opens the saved
// file, and the pushed path answers the save prompt the build raises first. The run must start and
// stop the build and ask exactly once, with the key already released. It must see at least 22
// presses and show no modal dialog; the rejecting runner records any that appear by class name.
TEST(KypHeldEsc, UnderWindowManagerAsksOnceAfterTheKeyIsLetGo) {
  dialogtest::AppReady ready;
  KYP_REQUIRE_WINDOW_MANAGER();
  kyptest::ScratchDir dir;
  kyptest::ScopedEnv xdgData{"XDG_DATA_HOME", dir / "xdg"};
  Profile profile{dir / "cfg.ini"};
  ScopedAppProfile useProfile{&profile};
  kyptest::RealStopQuestion prompts;
  ui::ScopedPrompts usePrompts(&prompts);
  std::vector<std::string> modals;
  ScopedModalRunner modal{[&](QDialog& d) {
    modals.push_back(d.metaObject()->className());
    return int(QDialog::Rejected);
  }};

  kyptest::WriteFile(dir / "src/a.txt", "hello");
  const std::string path = dir / "p.kpj";
  {
    CKSBDoc doc;
    doc.OnNewDocument();
    doc.project.versions[0].name = "v1";
    doc.project.versions[0].RescanFolders({dir.str() + "src/"}, {});
    doc.project.outputPath = dir / "out/setup.exe";
    doc.project.automaticBuild = true;
    ASSERT_TRUE(doc.OnSaveDocument(path));
  }
  CKSBApp app;
  ASSERT_TRUE(app.InitInstance({path}));
  ASSERT_TRUE(kyptest::ShowActive(app.Frame()));
  prompts.paths.push_back(path);  // where the build saves the project first

  const kyptest::HeldEscRun r = kyptest::HoldEscThroughABuild<CDataArray>(prompts, [] { kyptest::XKeyTap("ctrl+b"); });
  EXPECT_TRUE(r.started) << kyptest::PromptsSeen(prompts);
  EXPECT_TRUE(r.stopped);
  EXPECT_FALSE(r.gaveUp);
  EXPECT_EQ(r.letGoAtQuestion, std::vector<bool>{true}) << "asked while the key was down";
  EXPECT_GE(r.presses, 22);
  EXPECT_TRUE(modals.empty());
  RecordProperty("unmarked_repeats", r.unmarkedRepeats);
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}
