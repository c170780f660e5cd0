// Fennick while a comparison pumps events (the opening's, 刷新, an old folder added): every
// command, the menus and the toolbar are held, the window's input is held, closing asks the
// comparison to stop, and all is live again once it ends.
#include <gtest/gtest.h>

#include <QDialog>
#include <QMenuBar>

#include "fennick_testutil.h"
#include "patch/app/app.h"
#include "patch/app/document.h"
#include "patch/app/filespage.h"
#include "patch/app/mainframe.h"
#include "patch/app/sheet.h"
#include "patch/app/view.h"
#include "platform/resources.h"
#include "platform/ui/inputhold.h"
#include "platform/ui/modal.h"
#include "platform/ui/qthost.h"
#include "probehost.h"
#include "scopedenv.h"

namespace kyp::fennick {
namespace {

class FennickBusy : public ::testing::Test, public test::AppSandbox {};

TEST_F(FennickBusy, EveryComparisonHoldsTheWindowUntilItEnds) {
  test::MakeVersions(root);
  kyptest::WriteFile(root + "old3/a.txt", "the first edition\r\n");
  const std::string path = root + "p.fns";
  test::SaveSettings(test::MakeSettings(root, root + "p.exe"), path);
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts usePrompts(&prompts);
  // A dialog a held command would open is recorded and closed at once, so the test never waits on it.
  std::vector<std::string> modals;
  ScopedModalRunner modal{[&](QDialog& d) {
    modals.push_back(d.metaObject()->className());
    return int(QDialog::Rejected);
  }};
  CFennickApp app(&profile.Get());
  ASSERT_TRUE(app.InitInstance({path}));
  CMainFrame* frame = app.Frame();
  frame->show();
  kyptest::ProbeHost host;
  ScopedHost useHost(&host);
  ui::CSheetPage* files = app.View()->Sheet()->Page(IDD_FILES_PAGE);
  ASSERT_NE(files, nullptr);
  app.View()->Sheet()->setCurrentWidget(files);

  struct Operation {
    const char* name;
    std::function<void()> run;
  };
  const std::vector<Operation> operations = {
      {"opening", [&] { app.OpenDocumentFile(path); }},
      {"refresh", [&] { static_cast<CFilesPage*>(files)->OnFilesCommand(ID_FILES_REFRESH); }},
      {"old folder added",
       [&] {
         prompts.paths.push_back(root + "old3/");
         files->OnCommand(ID_OLDDIRS_ADD, ui::Notify::Clicked);
       }},
  };
  const std::string cancelled = ResString(IDS_COMPARE_CANCELLED);
  for (const Operation& op : operations) {
    int pumps = 0;
    std::vector<std::string> live;
    host.probe = [&] {
      ++pumps;
      for (int id : frame->Commands().Ids())
        if (frame->Commands().Execute(id)) live.push_back("command " + std::to_string(id));
      for (QAction* top : frame->menuBar()->actions())
        if (top->isEnabled()) live.push_back("menu " + top->text().toStdString());
      if (frame->ToolBar()->isEnabled()) live.push_back("toolbar");
      if (!ui::InputHold::Instance().Holds(files)) live.push_back("the page's input");
      // Closing the window asks the comparison to stop, as Esc does; the window stays.
      if (pumps == 1 && frame->close()) live.push_back("close");
    };
    prompts.calls.clear();
    op.run();
    host.probe = nullptr;
    EXPECT_EQ(pumps, 1) << op.name << ": the close did not stop the comparison";
    EXPECT_TRUE(live.empty()) << op.name << ": " << live.front();
    EXPECT_TRUE(frame->isVisible()) << op.name;
    EXPECT_TRUE(modals.empty()) << op.name << ": " << modals.front();
    int notes = 0;
    for (const auto& c : prompts.calls) notes += c.kind == "message" && c.text == cancelled;
    EXPECT_EQ(notes, 1) << op.name;
    EXPECT_FALSE(ui::InputHold::Instance().Active()) << op.name;
    EXPECT_FALSE(frame->Commands().IsLocked()) << op.name;
    EXPECT_TRUE(frame->ToolBar()->isEnabled()) << op.name;
    for (QAction* top : frame->menuBar()->actions()) EXPECT_TRUE(top->isEnabled()) << op.name;
  }
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}

}  // namespace
}  // namespace kyp::fennick
