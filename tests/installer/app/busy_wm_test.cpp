// kyp under the window manager: while a project opened from another one re-reads its folders, the
// keys, the menu bar and the close box given through the X server do nothing (no file written,
// nothing opened, no dialog), closing asks the re-read to stop, and Esc still stops it.
#include <gtest/gtest.h>

#include <QDialog>
#include <QMenuBar>

#include "busyinput.h"
#include "dialogs_testutil.h"
#include "heldesc.h"
#include "installer/app/app.h"
#include "installer/app/document.h"
#include "installer/app/mainframe.h"
#include "installer/model/project.h"
#include "platform/hostpath.h"
#include "platform/ui/modal.h"
#include "realinput.h"
#include "windowmanager.h"

using namespace kyp;

namespace {

// Saves a one-version project named v1 from a re-scan of `folder`, with its output in an out
// folder beside the project; on failure the ASSERT ends only this helper, not the test.
void SaveProject(const std::string& path, const std::string& folder) {
  CKSBDoc doc;
  doc.OnNewDocument();
  doc.project.versions[0].name = "v1";
  doc.project.versions[0].RescanFolders({folder}, {});
  doc.project.outputPath = hostpath::Folder(path) + "out/setup.exe";
  ASSERT_TRUE(doc.OnSaveDocument(path));
}

TEST(KypBusyWindow, UnderWindowManagerInputDuringTheOpeningsRereadDoesNothing) {
  dialogtest::AppSandbox box;
  KYP_REQUIRE_WINDOW_MANAGER();
  kyptest::ScratchDir& dir = box.dir;
  std::vector<std::string> modals;
  // Each dialog is recorded and rejected at once, so a dialog opened by input that slipped through
  // shows up in `modals` instead of blocking the test.
  ScopedModalRunner modal{[&](QDialog& d) {
    modals.push_back(d.metaObject()->className());
    return int(QDialog::Rejected);
  }};
  kyptest::WriteFile(dir / "small/a.txt", "small");
  // The big project has three files, so its re-read pumps more than once while input is given; the
  // small one is only the starting document.
  for (const char* f : {"big/a.txt", "big/b.txt", "big/sub/c.txt"}) kyptest::WriteFile(dir / f, f);
  const std::string small = dir / "small.kpj", big = dir / "big.kpj";
  SaveProject(small, dir.str() + "small/");
  SaveProject(big, dir.str() + "big/");
  // The project files' bytes are kept to prove that no input given during the hold saved either
  // project.
  const std::string smallBytes = kyptest::ReadFile(small), bigBytes = kyptest::ReadFile(big);

  CKSBApp app;
  ASSERT_TRUE(app.InitInstance({small}));
  ASSERT_TRUE(kyptest::ShowActive(app.Frame()));
  kyptest::HeldPumpHost host;
  ScopedHost useHost(&host);
  // While input is held, the host hands X input to the frame and its menu bar; arming it first
  // makes the coming re-read the held one.
  host.whileHeld = [&] { kyptest::GiveInputWhileHeld(host, app.Frame(), app.Frame()->menuBar()); };
  host.armed = true;
  // The queued path answers the open dialog that Ctrl+O brings up, so big.kpj is opened from
  // inside small.kpj.
  box.prompts.paths.push_back(big);
  kyptest::XKeyTap("ctrl+o");
  // The wait also ends when the host gave up, so a stuck hold fails the checks below instead of
  // hanging.
  ASSERT_TRUE(kyptest::WaitForWm([&] { return app.Doc()->GetPathName() == big || host.result.gaveUp; }))
      << kyptest::PromptsSeen(box.prompts);
  kyptest::ExpectInputHeldThroughout(host.result);
  EXPECT_EQ(kyptest::ReadFile(small), smallBytes);
  EXPECT_EQ(kyptest::ReadFile(big), bigBytes);
  EXPECT_EQ(app.Doc()->GetPathName(), big);
  EXPECT_TRUE(app.Frame()->isVisible());
  EXPECT_TRUE(modals.empty()) << modals.front();
  // Ctrl+O should be the only open prompt and nothing may be saved; a message naming the big
  // folder is taken as the note that Esc stopped the re-read.
  int opens = 0, saves = 0, stoppedNotes = 0;
  for (const auto& c : box.prompts.calls) {
    opens += c.kind == "open";
    saves += c.kind == "save";
    stoppedNotes += c.kind == "message" && c.text.find(dir.str() + "big") != std::string::npos;
  }
  EXPECT_EQ(opens, 1) << kyptest::PromptsSeen(box.prompts);
  EXPECT_EQ(saves, 0) << kyptest::PromptsSeen(box.prompts);
  EXPECT_EQ(stoppedNotes, 1) << "Esc did not stop the re-read; " << kyptest::PromptsSeen(box.prompts);
  EXPECT_FALSE(app.Frame()->Commands().IsLocked());
  EXPECT_FALSE(ui::InputHold::Instance().Active());
  // Clearing the flag keeps ExitInstance from asking to save the stopped re-read's changes.
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}

}  // namespace
