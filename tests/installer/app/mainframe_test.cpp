/*
 * Tests the installer program's main window: the title rule, parsing a saved window placement
 * against a screen size, the command table and its lock, the recent-files group of the File menu,
 * the patch-builder tool taken from a desktop entry, and toolbar customisation kept in the
 * profile's TBSettings section. Each window test starts the Qt application, points XDG_DATA_HOME
 * into a scratch directory, keeps the profile file there and uses a Qt host. Prompts and modal
 * dialogs are scripted, so nothing waits for a user. Saved settings are read only after the frame
 * is closed and destroyed.
 */
#include "installer/app/mainframe.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QUrl>

#include "dialogs_testutil.h"
#include "installer/app/app.h"
#include "installer/app/customizedlg.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/ui/help.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "platform/ui/qthost.h"
#include "resources/kyp/resource.h"
#include "scopedenv.h"
#include "testutil.h"

using namespace kyp;

namespace {
using dialogtest::App;
}  // namespace

// A true second argument appends "*", and an empty document name leaves the product name alone,
// with no " - ".
TEST(MainFrame, TitleRule) {
  EXPECT_EQ(CMainFrame::TitleFor("Install", false), "Marbelund Kestrany Pro - Install");
  EXPECT_EQ(CMainFrame::TitleFor("Install", true), "Marbelund Kestrany Pro - Install*");
  EXPECT_EQ(CMainFrame::TitleFor("", false), "Marbelund Kestrany Pro");
}

// The placement text is "x,y,w,h" with an optional fifth field for maximised. When it is missing,
// the window is not maximised. On a 1920-wide screen, x=1887 is accepted and x=1900 is refused,
// and so are a negative x and a 10x10 window.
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
    // The outputs are compared only for accepted rows. For refused rows the test says nothing
    // about rect and max.
    if (r.ok) {
      EXPECT_EQ(rect, r.rect) << r.text;
      EXPECT_EQ(max, r.maximized) << r.text;
    }
  }
}

// The frame lives in an inner scope so that its destruction comes before the profile values are
// read.
TEST(MainFrame, MenusToolbarLockAndState) {
  App();
  kyptest::ScratchDir dir;
  const kyptest::ScopedEnv xdgData("XDG_DATA_HOME", dir / "data");
  Profile profile(dir / "cfg.ini");
  ui::QtHost host;
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts usePrompts(&prompts);
  {
    CMainFrame frame(&profile, &host);
    EXPECT_EQ(frame.menuBar()->actions().size(), 4);
    // The desktop's tools; no patch builder registered.
    EXPECT_EQ(frame.Tools(), CMainFrame::DefaultTools());
    EXPECT_EQ(frame.Tools()[0].command, CMainFrame::kDesktopOpen);
    frame.SetRecentFiles({"/a/one.kpj", "/b/two.kpj"});
    int ran = 0;
    frame.Commands().SetHandler(ID_BUILD, [&] { ++ran; });
    // Locking disables every registered command's action, and Execute then returns false. This
    // holds even for the first recent file, which SetRecentFiles just added.
    frame.Commands().SetLocked(true);
    for (int id : frame.Commands().Ids()) EXPECT_FALSE(frame.Commands().Action(id)->isEnabled()) << id;
    EXPECT_FALSE(frame.Commands().Execute(ID_FILE_MRU_FIRST));
    frame.Commands().SetLocked(false);
    EXPECT_TRUE(frame.Commands().Execute(ID_BUILD));
    EXPECT_EQ(ran, 1);
    // The toolbar's popup menu: the toolbar toggle and customise.
    prompts.popupCommands = {ID_VIEW_TOOLBAR};
    frame.show();
    frame.ShowToolbarMenu({10, 10});
    EXPECT_FALSE(frame.ToolBar()->isVisible());
    // Unmaximised geometry 20,30,900,700 must come back as "20,30,900,700,0" in Settings/Window.
    frame.setGeometry(20, 30, 900, 700);
    frame.close();
  }
  EXPECT_EQ(profile.GetString("Settings", "Window"), "20,30,900,700,0");
  // The tool count saved on close equals the number of default tools, because no tool was added.
  EXPECT_EQ(profile.GetInt("TBSettings", "ToolCount", 0), static_cast<int>(CMainFrame::DefaultTools().size()));
}

// The File menu between Preferences and Exit: the greyed placeholder while the list is empty,
// otherwise one entry per file, numbered from 1, each opening its own file.
TEST(MainFrame, RecentFilesMenu) {
  App();
  kyptest::ScratchDir dir;
  const kyptest::ScopedEnv xdgData("XDG_DATA_HOME", dir / "data");
  Profile profile(dir / "cfg.ini");
  ui::QtHost host;
  CMainFrame frame(&profile, &host);
  QMenu* file = frame.menuBar()->actions().at(0)->menu();
  ASSERT_NE(file, nullptr);
  std::vector<std::string> opened;
  frame.onOpenRecent = [&](const std::string& p) { opened.push_back(p); };
  // The visible items of the group before Exit's group.
  auto recentItems = [&] {
    std::vector<QAction*> group, previous;
    for (QAction* a : file->actions()) {
      if (!a->isVisible()) continue;
      // Each separator closes a group. previous always holds the last complete group, so when Exit
      // is reached it is the group just before Exit's.
      if (a->isSeparator()) {
        previous = std::move(group);
        group.clear();
        continue;
      }
      if (a->text() == QString::fromUtf8("退出(&X)")) break;
      group.push_back(a);
    }
    return previous;
  };
  const std::vector<std::string> all = {"/w/one.kpj", "/w/two.kpj", "/w/three.kpj", "/w/four.kpj", "/w/five.kpj"};
  // The sizes rise, fall and repeat, with empty lists in between, so the group is rebuilt both
  // larger and smaller than before.
  for (size_t n : {5u, 0u, 1u, 2u, 5u, 1u, 0u}) {
    SCOPED_TRACE(n);
    frame.SetRecentFiles(std::vector<std::string>(all.begin(), all.begin() + n));
    const std::vector<QAction*> items = recentItems();
    if (n == 0) {
      ASSERT_EQ(items.size(), 1u);
      EXPECT_EQ(items[0]->text(), QString::fromUtf8("最近的文件"));
      EXPECT_FALSE(items[0]->isEnabled());
      continue;
    }
    ASSERT_EQ(items.size(), n);
    opened.clear();
    for (size_t i = 0; i < n; ++i) {
      // Entries are numbered from 1 with a mnemonic. For example, i=0 gives "&1 /w/one.kpj".
      EXPECT_EQ(items[i]->text().toStdString(), "&" + std::to_string(i + 1) + " " + all[i]);
      EXPECT_TRUE(items[i]->isEnabled());
      items[i]->trigger();
    }
    // Each item is triggered in order, so onOpenRecent must receive the paths in list order.
    EXPECT_EQ(opened, std::vector<std::string>(all.begin(), all.begin() + n));
  }
}

// XDG_DATA_HOME is the scratch directory itself. With no files there, the command is empty. After
// the mime package and the desktop entry are written, the "%1" argument is dropped from Exec, and
// the entry's Name becomes the last default tool.
TEST(MainFrame, PatchBuilderToolFromDesktopEntry) {
  kyptest::ScratchDir dir;
  const kyptest::ScopedEnv xdgData("XDG_DATA_HOME", dir.str());
  EXPECT_EQ(CMainFrame::PatchBuilderCommand(), "");
  kyptest::WriteFile(dir / "mime/packages/fennick-settings.xml", "<mime-info/>");
  kyptest::WriteFile(dir / "applications/fennick.desktop",
                     "[Desktop Entry]\nName=Fennick\nExec=/opt/p/Fennick \"%1\"\n");
  EXPECT_EQ(CMainFrame::PatchBuilderCommand(), "/opt/p/Fennick");
  EXPECT_EQ(CMainFrame::DefaultTools().back().name, "Fennick");
}

#include <QDir>
#include <QMenu>

namespace {
// Maps the toolbar's actions to command ids, with 0 for a separator, which is the form Buttons()
// uses.
std::vector<int> ToolbarIds(QToolBar* bar) {
  std::vector<int> ids;
  for (QAction* a : bar->actions()) ids.push_back(a->isSeparator() ? 0 : a->data().toInt());
  return ids;
}
}  // namespace

TEST(MainFrame, CustomizeToolbarAndToolsAreSavedUnderTBSettings) {
  App();
  kyptest::ScratchDir dir;
  const kyptest::ScopedEnv xdgData("XDG_DATA_HOME", dir / "data");
  Profile profile(dir / "cfg.ini");
  ui::QtHost host;
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts usePrompts(&prompts);
  // The expected layout after the scripted edit: the last button is removed, Save As is added at
  // the end, and the separators keep their places.
  const std::vector<int> edited = {ID_FILE_NEW, ID_FILE_OPEN,   ID_FILE_SAVE, 0, ID_TEST_WIZARD, ID_BUILD,
                                   0,           ID_FILE_SAVE_AS};
  ScopedModalRunner modal([&](QDialog& d) {
    auto& dlg = dynamic_cast<CCustomizeDlg&>(d);
    // Help (the last button) goes, Save As comes; no labels; one more tool.
    dlg.buttonList->setCurrentRow(dlg.buttonList->count() - 1);
    dlg.RemoveSelectedButton();
    for (int i = 0; i < dlg.commandList->count(); ++i)
      if (dlg.commandList->item(i)->data(Qt::UserRole).toInt() == ID_FILE_SAVE_AS) dlg.commandList->setCurrentRow(i);
    EXPECT_EQ(dlg.commandList->currentItem()->text().toStdString(), "另存为");
    dlg.AddSelectedCommand();
    // The second add changes nothing, so Save As appears once in edited.
    dlg.AddSelectedCommand();  // a command appears once
    dlg.textLabels->setChecked(false);
    dlg.NewTool();
    dlg.toolName->setText("编辑器");
    dlg.toolCommand->setText("/usr/bin/true");
    dlg.toolArguments->setText("-x");
    // A tool with a name and no command refuses OK with a message.
    dlg.NewTool();
    dlg.toolName->setText("空");
    // OK is refused while the tool "空" has no command. Its message is the only prompt.
    dlg.accept();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(prompts.calls.size(), 1u);
    if (!prompts.calls.empty()) {
      EXPECT_EQ(prompts.calls[0].text, "工具“空”没有命令。");
    }
    // Removing the incomplete tool leaves just "编辑器" added, so the final accept succeeds.
    dlg.RemoveTool();
    // Help of the tools page: context 504 + page index.
    std::vector<QUrl> urls;
    {
      ui::ScopedHelpOpener opener([&](const QUrl& u) { urls.push_back(u); });
      dlg.tabs->setCurrentIndex(1);
      for (QPushButton* b : dlg.findChildren<QPushButton*>())
        if (b->text() == QString::fromUtf8("帮助")) b->click();
    }
    EXPECT_EQ(urls.size(), 1u);
    // The tools page has index 1, so the context is 504 + 1 = 505, which is 0x1F9 in the help URL.
    for (const QUrl& u : urls) EXPECT_NE(u.toString().toStdString().find("000201F9"), std::string::npos);
    dlg.accept();
    return dlg.result();
  });
  {
    CMainFrame frame(&profile, &host);
    EXPECT_TRUE(frame.Commands().Execute(ID_TOOLBAR_CUSTOMIZE));
    EXPECT_EQ(frame.Buttons(), edited);
    EXPECT_EQ(ToolbarIds(frame.ToolBar()), edited);
    EXPECT_EQ(frame.ToolBar()->toolButtonStyle(), Qt::ToolButtonIconOnly);
    const size_t n = CMainFrame::DefaultTools().size();
    ASSERT_EQ(frame.Tools().size(), n + 1);
    EXPECT_EQ(frame.Tools()[n], (UserTool{"编辑器", "/usr/bin/true", "-x"}));
    // A user tool's command id is 32806 plus its index in Tools(), so the new tool sits right
    // after the n defaults.
    EXPECT_EQ(frame.Commands().Action(32806 + static_cast<int>(n))->text().toStdString(), "编辑器");
  }
  EXPECT_EQ(profile.GetString("TBSettings", "Buttons"), "57600,57601,57603,0,32797,32798,0,57604");
  {
    // A new window comes back with the saved layout; Cancel changes nothing.
    ScopedModalRunner cancel([](QDialog& d) {
      auto& dlg = dynamic_cast<CCustomizeDlg&>(d);
      // The dialog resets the buttons and hides the toolbar, then returns Rejected. Neither change
      // may reach the frame.
      dlg.ResetButtons();
      dlg.showToolbar->setChecked(false);
      return int(QDialog::Rejected);
    });
    CMainFrame frame(&profile, &host);
    EXPECT_EQ(frame.Buttons(), edited);
    EXPECT_FALSE(frame.TextLabels());
    EXPECT_EQ(frame.Tools().size(), CMainFrame::DefaultTools().size() + 1);
    frame.Commands().Execute(ID_TOOLBAR_CUSTOMIZE);
    EXPECT_EQ(frame.Buttons(), edited);
    EXPECT_FALSE(frame.ToolBar()->isHidden());
  }
  // A damaged button list leaves the built-in buttons.
  profile.WriteString("TBSettings", "Buttons", "57600,99999");
  {
    CMainFrame frame(&profile, &host);
    EXPECT_EQ(frame.Buttons(), CMainFrame::DefaultButtons());
  }
  // Another toolbar layout version: the saved layout is deleted once.
  profile.WriteInt("General", "tbver", 1);
  profile.WriteString("TBSettings", "Buttons", "57600");
  // A different tbver makes CheckToolbarVersion write the current version and delete the saved
  // layout, labels and tools. The next frame then starts from the defaults.
  CKSBApp::CheckToolbarVersion(profile, false);
  EXPECT_EQ(profile.GetInt("General", "tbver", 0), 67698689);
  {
    CMainFrame frame(&profile, &host);
    EXPECT_EQ(frame.Buttons(), CMainFrame::DefaultButtons());
    EXPECT_TRUE(frame.TextLabels());
    EXPECT_EQ(frame.Tools(), CMainFrame::DefaultTools());
  }
}

// Saves the window, with a progress value shown, and its File and View menus as PNGs under
// KYP_BINARY_DIR/screens. The File menu is popped up before its grab and hidden afterwards.
TEST(MainFrame, Screenshots) {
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
