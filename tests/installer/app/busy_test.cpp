// kyp while an opening or a re-read pumps events: every command, the toolbar and the version bar
// are held, the window's input is held, closing asks the re-read to stop, and all is live again
// once it ends, however it ended.
#include <gtest/gtest.h>

#include <QDialog>
#include <QToolBar>

#include "dialogs_testutil.h"
#include "installer/app/app.h"
#include "installer/app/document.h"
#include "installer/app/mainframe.h"
#include "installer/app/sheet.h"
#include "installer/app/view.h"
#include "platform/ui/inputhold.h"
#include "platform/ui/modal.h"
#include "platform/ui/qthost.h"
#include "probehost.h"
#include "resources/kyp/resource.h"

using namespace kyp;

namespace {

TEST(KypBusy, EveryReReadHoldsTheWindowUntilItEnds) {
  dialogtest::AppSandbox box;
  for (const char* f : {"src/a.txt", "src/b.txt", "src/sub/c.txt"}) kyptest::WriteFile(box.dir / f, f);
  const std::string path = box.dir / "p.kpj";
  {
    CKSBDoc doc;
    doc.OnNewDocument();
    doc.project.versions[0].RescanFolders({box.dir.str() + "src/"}, {});
    ASSERT_TRUE(doc.OnSaveDocument(path));
  }
  // A dialog a held command would open is recorded and closed at once, so the test never waits on it.
  std::vector<std::string> modals;
  ScopedModalRunner modal{[&](QDialog& d) {
    modals.push_back(d.metaObject()->className());
    return int(QDialog::Rejected);
  }};
  CKSBApp app;
  ASSERT_TRUE(app.InitInstance({path}));
  CMainFrame* frame = app.Frame();
  frame->show();
  kyptest::ProbeHost host;
  ScopedHost useHost(&host);
  ui::CSheetPage* files = app.View()->Sheet()->Page(IDD_PAGE_FILES);
  ASSERT_NE(files, nullptr);
  app.View()->Sheet()->setCurrentWidget(files);

  struct Operation {
    const char* name;
    std::function<void()> run;
  };
  const std::vector<Operation> operations = {
      {"opening", [&] { app.OpenDocumentFile(path); }},
      {"refresh", [&] { files->OnCommand(ID_FILES_REFRESH, ui::Notify::Clicked); }},
  };
  for (const Operation& op : operations) {
    int pumps = 0;
    std::vector<std::string> live;
    host.probe = [&] {
      ++pumps;
      for (int id : frame->Commands().Ids())
        if (frame->Commands().Execute(id)) live.push_back("command " + std::to_string(id));
      if (frame->ToolBar()->isEnabled()) live.push_back("toolbar");
      if (app.View()->VersionBar().isEnabled()) live.push_back("version bar");
      if (!ui::InputHold::Instance().Holds(files)) live.push_back("the page's input");
      // Closing the window asks the re-read to stop, as Esc does; the window stays.
      if (pumps == 1 && frame->close()) live.push_back("close");
    };
    op.run();
    host.probe = nullptr;
    EXPECT_GT(pumps, 0) << op.name;
    // Three files pump three times: the close stopped the re-read at the first.
    EXPECT_EQ(pumps, 1) << op.name << ": the close did not stop the re-read";
    EXPECT_TRUE(live.empty()) << op.name << ": " << live.front();
    EXPECT_TRUE(frame->isVisible()) << op.name;
    EXPECT_TRUE(modals.empty()) << op.name << ": " << modals.front();
    EXPECT_FALSE(ui::InputHold::Instance().Active()) << op.name;
    EXPECT_FALSE(frame->Commands().IsLocked()) << op.name;
    EXPECT_TRUE(frame->ToolBar()->isEnabled()) << op.name;
    EXPECT_TRUE(app.View()->VersionBar().isEnabled()) << op.name;
  }
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}

}  // namespace
