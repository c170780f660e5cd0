#include "installer/app/mainframe.h"

#include <QApplication>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <gtest/gtest.h>

#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/ui/prompts.h"
#include "platform/ui/qthost.h"
#include "resources/registration.h"
#include "testutil.h"

using namespace kyp;

namespace {
QApplication& App() {
  static int argc = 1;
  static char name[] = "app_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    RegisterKypResources();
    ResourceRegistry::Instance().SetCurrentProgram(Program::Kyp);
    return a;
  }();
  return *app;
}
}  // namespace

TEST(MainFrame, TitleRule) {
  EXPECT_EQ(CMainFrame::TitleFor("Install", false), "Marbelund Kestrany Pro - Install");
  EXPECT_EQ(CMainFrame::TitleFor("Install", true), "Marbelund Kestrany Pro - Install*");
  EXPECT_EQ(CMainFrame::TitleFor("", false), "Marbelund Kestrany Pro");
}

TEST(MainFrame, PlacementTable) {
  const QSize screen(1920, 1080);
  struct Row {
    std::string text;
    bool ok;
    QRect rect;
    bool maximized;
  } rows[] = {
      {"10,10,800,600,1", true, QRect(10, 10, 800, 600), true},
      {"10,10,800,600", true, QRect(10, 10, 800, 600), false},
      {"-50,10,800,600,0", false, {}, false},
      {"1900,10,800,600,0", false, {}, false},
      {"1887,10,800,600,0", true, QRect(1887, 10, 800, 600), false},
      {"0,0,10,10,0", false, {}, false},
      {"garbage", false, {}, false},
  };
  for (const auto& r : rows) {
    QRect rect;
    bool max = false;
    EXPECT_EQ(CMainFrame::ParsePlacement(r.text, screen, rect, max), r.ok) << r.text;
    if (r.ok) {
      EXPECT_EQ(rect, r.rect) << r.text;
      EXPECT_EQ(max, r.maximized) << r.text;
    }
  }
}

TEST(MainFrame, MenusToolbarLockAndState) {
  App();
  kyptest::ScratchDir dir;
  ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  Profile profile(dir / "cfg.ini");
  ui::QtHost host;
  ui::ScriptedPrompts prompts;
  ui::IPrompts* old = ui::SetPrompts(&prompts);
  {
    CMainFrame frame(&profile, &host);
    EXPECT_EQ(frame.menuBar()->actions().size(), 4);
    EXPECT_EQ(frame.Tools().size(), 3u);  // no patch builder registered
    frame.SetRecentFiles({"/a/one.kpj", "/b/two.kpj"});
    int ran = 0;
    frame.Commands().SetHandler(32798, [&] { ++ran; });
    frame.Commands().SetLocked(true);
    for (int id : frame.Commands().Ids()) EXPECT_FALSE(frame.Commands().Action(id)->isEnabled()) << id;
    EXPECT_FALSE(frame.Commands().Execute(57616));
    frame.Commands().SetLocked(false);
    EXPECT_TRUE(frame.Commands().Execute(32798));
    EXPECT_EQ(ran, 1);
    // The toolbar's popup menu: the toolbar toggle and customise.
    prompts.popupCommands = {59392};
    frame.show();
    frame.ShowToolbarMenu({10, 10});
    EXPECT_FALSE(frame.ToolBar()->isVisible());
    frame.setGeometry(20, 30, 900, 700);
    frame.close();
  }
  EXPECT_EQ(profile.GetString("Settings", "Window"), "20,30,900,700,0");
  EXPECT_EQ(profile.GetInt("TBSettings", "ToolCount", 0), 3);
  ui::SetPrompts(old);
}

TEST(MainFrame, PatchBuilderToolFromDesktopEntry) {
  kyptest::ScratchDir dir;
  ::setenv("XDG_DATA_HOME", dir.str().c_str(), 1);
  EXPECT_EQ(CMainFrame::PatchBuilderCommand(), "");
  kyptest::WriteFile(dir / "mime/packages/fennick-settings.xml", "<mime-info/>");
  kyptest::WriteFile(dir / "applications/fennick.desktop",
                     "[Desktop Entry]\nName=Fennick\nExec=/opt/p/Fennick \"%1\"\n");
  EXPECT_EQ(CMainFrame::PatchBuilderCommand(), "/opt/p/Fennick");
  EXPECT_EQ(CMainFrame::DefaultTools().back().name, "Fennick");
}

#include <QDir>
#include <QMenu>

TEST(MainFrame, Screenshot) {
  App();
  kyptest::ScratchDir dir;
  Profile profile(dir / "cfg.ini");
  ui::QtHost host;
  CMainFrame frame(&profile, &host);
  frame.resize(760, 520);
  frame.show();
  host.ShowProgress(true);
  host.SetProgress(4321, FormatProgress(4321));
  QApplication::processEvents();
  const QString out = QString(KYP_BINARY_DIR) + "/screens";
  QDir().mkpath(out);
  EXPECT_TRUE(frame.grab().save(out + "/mainframe.png"));
  QMenu* file = frame.menuBar()->actions()[0]->menu();
  file->popup(QPoint(0, 0));
  QApplication::processEvents();
  EXPECT_TRUE(file->grab().save(out + "/mainframe_filemenu.png"));
  file->hide();
  QMenu* view = frame.menuBar()->actions()[1]->menu();
  EXPECT_TRUE(view->grab().save(out + "/mainframe_viewmenu.png"));
}
