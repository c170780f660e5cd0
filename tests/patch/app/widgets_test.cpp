// Fennick's windows: the drop-down colour grid, the preferences, the rolling credits, the main
// frame's title, placement and toolbar, the Build page, and their screens.
#include <gtest/gtest.h>

#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "fennick_testutil.h"
#include "headlessscope.h"
#include "patch/app/aboutdlg.h"
#include "patch/app/app.h"
#include "patch/app/buildpage.h"
#include "patch/app/document.h"
#include "patch/app/dropdowngrid.h"
#include "patch/app/filespage.h"
#include "patch/app/mainframe.h"
#include "patch/app/prefsdlg.h"
#include "patch/app/sheet.h"
#include "patch/app/view.h"
#include "platform/host.h"
#include "platform/launcher.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "platform/ui/unattended.h"
#include "realinput.h"
#include "resources/fennick/resource.h"
#include "scopedenv.h"

namespace kyp::fennick {
namespace {

namespace fs = std::filesystem;

class FennickWidgets : public ::testing::Test {
 protected:
  void SetUp() override {
    test::App();
    RegisterDropDownGridClass();
  }
  test::ScratchProfile profile;
};

void Click(QWidget* w, QPoint at) {
  QTest::mousePress(w, Qt::LeftButton, {}, at);
  QTest::mouseRelease(w, Qt::LeftButton, {}, at);
}

TEST_F(FennickWidgets, ColourGridOpensBelowAndPicksOneCell) {
  QWidget dialog;
  dialog.resize(300, 300);
  auto* grid = new CDropDownGrid(&dialog);
  grid->setGeometry(20, 20, 80, 22);
  CColorDropDownGrid colours;
  colours.SetupColors(grid);
  EXPECT_EQ(grid->CellCount(), 16);
  EXPECT_EQ(grid->Columns(), 4);
  EXPECT_EQ(grid->Rows(), 4);
  EXPECT_EQ(grid->CellSize(), 12);
  dialog.show();
  int notified = 0, chosen = -1;
  QObject::connect(grid, &CDropDownGrid::selectionNotified, [&](int i) {
    ++notified;
    chosen = i;
  });

  // Both ends of the selection are clamped.
  grid->SetSelection(-3);
  EXPECT_EQ(grid->Selection(), 0);
  grid->SetSelection(99);
  EXPECT_EQ(grid->Selection(), 15);

  // A colour not in the palette selects the nearest entry, which GetColor then gives.
  colours.SetColor(0x0000F0);  // nearly pure red (COLORREF)
  EXPECT_EQ(colours.GetColor(), 0x0000FFu);
  colours.SetColor(0x7F7F7F);
  EXPECT_EQ(colours.GetColor(), 0x808080u);

  grid->OpenPopup();
  CDropDownGridWindow* popup = CDropDownGrid::OpenGrid();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->ClientSize(), QSize(56, 56));
  EXPECT_EQ(popup->geometry().topLeft(), grid->mapToGlobal(QPoint(0, grid->height())));
  test::SaveScreen(*popup, "colour-grid");
  // The cell (row 2, column 1) is index 9: bright blue.
  Click(popup, popup->CellRect(9).center());
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(chosen, 9);
  EXPECT_EQ(colours.GetColor(), 0xFF0000u);
  QApplication::processEvents();
  EXPECT_EQ(CDropDownGrid::OpenGrid(), nullptr);

  // Press on a cell, drag out of the grid, release there: the cell current at the press wins.
  grid->OpenPopup();
  popup = CDropDownGrid::OpenGrid();
  ASSERT_NE(popup, nullptr);
  QTest::mousePress(popup, Qt::LeftButton, {}, popup->CellRect(2).center());
  QMouseEvent move(QEvent::MouseMove, QPointF(200, 200), popup->mapToGlobal(QPointF(200, 200)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(popup, &move);
  QTest::mouseRelease(popup, Qt::LeftButton, {}, QPoint(200, 200));
  EXPECT_EQ(grid->Selection(), 2);
  EXPECT_EQ(notified, 2);

  // A press outside the open grid closes it without a choice.
  grid->OpenPopup();
  popup = CDropDownGrid::OpenGrid();
  ASSERT_NE(popup, nullptr);
  QTest::mousePress(popup, Qt::LeftButton, {}, QPoint(-20, -20));
  QApplication::processEvents();
  EXPECT_EQ(CDropDownGrid::OpenGrid(), nullptr);
  EXPECT_EQ(grid->Selection(), 2);
  EXPECT_EQ(notified, 2);
}

TEST_F(FennickWidgets, GridNearTheScreenEdgeStaysOnTheScreen) {
  QWidget dialog;
  dialog.resize(100, 60);
  auto* grid = new CDropDownGrid(&dialog);
  grid->setGeometry(0, 0, 80, 22);
  grid->Setup(16, 4, 4, 12, 0);
  dialog.show();
  CDropDownGridWindow popup(grid);
  const QPoint below = grid->mapToGlobal(QPoint(0, grid->height()));
  const QRect area(below.x() - 500, below.y() - 500, 530, 520);  // the grid would pass right and bottom
  ASSERT_TRUE(popup.Open(area));
  EXPECT_TRUE(area.contains(popup.geometry())) << popup.geometry().x() << "," << popup.geometry().y();
  popup.Close();
}

TEST_F(FennickWidgets, PreferencesDefaultsRoundTripAndCancel) {
  // Nothing stored: wizard on, ratio and packed columns on, original size off; red, blue, black.
  EXPECT_EQ(GeneralSettings().GetInt(kPrefWizard), 1);
  EXPECT_EQ(OutputSettings().GetInt(kPrefOutputRatio), 1);
  EXPECT_EQ(OutputSettings().GetInt(kPrefOutputPackedSize), 1);
  EXPECT_EQ(OutputSettings().GetInt(kPrefOutputOriginalSize), 0);
  EXPECT_EQ(ColorSettings().GetInt(kPrefColorRemoved), 0x0000FF);
  EXPECT_EQ(ColorSettings().GetInt(kPrefColorAdded), 0xFF0000);
  EXPECT_EQ(ColorSettings().GetInt(kPrefColorCommon), 0);

  // A stored colour outside the palette shows the nearest palette colour and is written back so.
  profile.Get().WriteInt("Color", "color_common", 0x101010);
  bool shot = false;
  ScopedModalRunner runner([&](QDialog& d) {
    auto& dlg = static_cast<CPrefsDlg&>(d);
    dlg.Initialize();
    if (!shot) {
      test::SaveScreen(dlg, "preferences");
      shot = true;
    }
    dlg.Controls().SetCheck(IDC_PREFS_WIZARD, 0);
    dlg.Controls().SetCheck(IDC_PREFS_SHOW_ORIGINAL, 1);
    // The user picks green for added files in the grid.
    auto* grid = dlg.Controls().ItemAs<CDropDownGrid>(IDC_PREFS_COLOR_ADDED);
    grid->OpenPopup();
    CDropDownGridWindow* popup = CDropDownGrid::OpenGrid();
    Click(popup, popup->CellRect(2).center());
    // The runner of Windows programs, chosen with the browse button.
    EXPECT_EQ(dlg.Controls().GetText(IDC_PREFS_RUNNER), "");
    dlg.Click(IDC_PREFS_RUNNER_BROWSE);
    dlg.OnOK();
    return dlg.result();
  });
  const std::string runnerBefore = Launcher::Instance().Runner();
  ui::ScriptedPrompts prompts;
  prompts.paths = {"/opt/wine/bin/wine"};
  {
    ui::ScopedPrompts scoped(&prompts);
    ASSERT_TRUE(RunPreferences());
  }
  EXPECT_EQ(profile.Get().GetString("General", "runner"), "/opt/wine/bin/wine");
  EXPECT_EQ(Launcher::Instance().Runner(), "/opt/wine/bin/wine");
  Launcher::Instance().SetRunner(runnerBefore);
  EXPECT_EQ(profile.Get().GetInt("General", "wizard", -1), 0);
  EXPECT_EQ(profile.Get().GetInt("Output", "output_ratio", -1), 1);
  EXPECT_EQ(profile.Get().GetInt("Output", "output_packedsize", -1), 1);
  EXPECT_EQ(profile.Get().GetInt("Output", "output_originalsize", -1), 1);
  EXPECT_EQ(profile.Get().GetInt("Color", "color_removed", -1), 0x0000FF);
  EXPECT_EQ(profile.Get().GetInt("Color", "color_added", -1), 0x008000);
  EXPECT_EQ(profile.Get().GetInt("Color", "color_common", -1), 0);

  // The dialog opens with what was stored.
  CPrefsDlg again;
  again.Initialize();
  EXPECT_EQ(again.Controls().GetCheck(IDC_PREFS_WIZARD), 0);
  EXPECT_EQ(again.Controls().GetCheck(IDC_PREFS_SHOW_ORIGINAL), 1);
  EXPECT_EQ(again.Picker(IDC_PREFS_COLOR_ADDED).GetColor(), 0x008000u);
  EXPECT_EQ(again.Controls().GetText(IDC_PREFS_RUNNER), "/opt/wine/bin/wine");

  // Cancel writes nothing.
  const std::string before = kyptest::ReadFile(profile.Get().Path());
  ScopedModalRunner cancel([](QDialog& d) {
    static_cast<CPrefsDlg&>(d).Initialize();
    static_cast<CPrefsDlg&>(d).Controls().SetCheck(IDC_PREFS_WIZARD, 1);
    return int(QDialog::Rejected);
  });
  EXPECT_FALSE(RunPreferences());
  EXPECT_EQ(kyptest::ReadFile(profile.Get().Path()), before);
}

TEST_F(FennickWidgets, CreditsRollLineByLine) {
  QWidget host;
  host.resize(200, 150);
  ui::CCreditsCtrl credits(Program::Fennick, &host);
  credits.setGeometry(0, 0, 200, 150);
  // No lines: nothing rolls.
  credits.SetText("", "|");
  EXPECT_EQ(credits.Lines().size(), 1u);  // one empty line
  ui::CCreditsCtrl none(Program::Fennick, &host);
  EXPECT_FALSE(none.Start());

  for (int i = 0; i < 4; ++i) credits.SetFontSizes(i, std::vector<int>{26, 22, 18, 14}[i]);
  credits.SetText(std::string("Title\x03|plain|9999^"), "|");
  ASSERT_TRUE(credits.Start());
  EXPECT_EQ(credits.Interval(), 50);
  auto ticksOf = [&] {
    const std::string line = credits.CurrentLine();
    int n = 0;
    do {
      credits.Tick();
      ++n;
    } while (credits.CurrentLine() == line && n < 1000);
    return n;
  };
  // The first line begins after the initial line height of 14 ticks.
  EXPECT_EQ(ticksOf(), 14);
  EXPECT_EQ(credits.CurrentLine(), std::string("Title\x03"));
  EXPECT_EQ(credits.LineHeight(), 26);
  EXPECT_EQ(ticksOf(), 26);  // a main title takes 26 ticks
  EXPECT_EQ(credits.CurrentLine(), "plain");
  EXPECT_EQ(ticksOf(), 14);  // normal text 14
  // A picture that does not exist shows nothing and the next line follows at once. With the
  // last line begun the list is exhausted: the first pass is over.
  EXPECT_EQ(credits.CurrentLine(), "9999^");
  EXPECT_FALSE(credits.FirstPass());
  const int width = credits.ColumnWidth();
  EXPECT_GT(width, 0);
  EXPECT_EQ(ticksOf(), 1);
  // After the last line the first comes again; the column no longer widens.
  EXPECT_EQ(credits.CurrentLine(), std::string("Title\x03"));
  credits.SetText(std::string("Title\x03|a much, much longer line than any before it"), "|");
  for (int i = 0; i < 100; ++i) credits.Tick();
  EXPECT_GT(credits.ColumnWidth(), width);  // a new text starts a new first pass

  // Zero heights and a missing background never stop the roll.
  for (int i = 0; i < 4; ++i) credits.SetFontSizes(i, 0);
  EXPECT_FALSE(credits.LoadBackground(4242));
  credits.SetTransparent(true);
  credits.SetText("a|b", "|");
  ASSERT_TRUE(credits.Start());
  for (int i = 0; i < 20; ++i) credits.Tick();
  EXPECT_GE(credits.LineHeight(), 1);
  EXPECT_FALSE(credits.Frame().isNull());
  credits.Stop();
  EXPECT_FALSE(credits.IsRolling());
}

TEST_F(FennickWidgets, AboutBoxRollsTheCreditsOverItsTiles) {
  CAboutDlg dlg;
  dlg.Initialize();
  EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("关于 Marbelund Fennick"));
  ASSERT_NE(dlg.Credits(), nullptr);
  EXPECT_TRUE(dlg.Credits()->IsRolling());
  EXPECT_FALSE(FennickCredits().empty());
  EXPECT_FALSE(FennickIcon().isNull());
  for (int i = 0; i < 160; ++i) dlg.Credits()->Tick();
  // Text rows rose into the area: some pixels are neither the tiles' pale colours nor white.
  const QImage frame = dlg.Credits()->Frame();
  int dark = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) dark += qGray(frame.pixel(x, y)) < 80;
  EXPECT_GT(dark, 20);
  dlg.show();
  test::SaveScreen(dlg, "about");
}

TEST_F(FennickWidgets, FrameTitleAndPlacement) {
  EXPECT_EQ(CMainFrame::TitleFor("", false), "Marbelund Fennick");
  EXPECT_EQ(CMainFrame::TitleFor("a.fns", false), "Marbelund Fennick - a.fns");
  EXPECT_EQ(CMainFrame::TitleFor("a.fns", true), "Marbelund Fennick - a.fns*");
  EXPECT_EQ(CMainFrame::TitleFor("", true), "Marbelund Fennick*");

  const std::vector<QRect> screens = {QRect(0, 0, 1024, 768), QRect(1024, 0, 800, 600)};
  QRect r;
  EXPECT_TRUE(CMainFrame::ParsePlacement("10,20,600,400", screens, r));
  EXPECT_EQ(r, QRect(10, 20, 600, 400));
  EXPECT_TRUE(CMainFrame::ParsePlacement("1100,50,600,400", screens, r));  // on the second screen
  for (const char* bad :
       {"-32000,-32000,160,28", "900,20,600,400", "10,20", "a,b,c,d", "10,20,0,400", "10,20,600,400x"})
    EXPECT_FALSE(CMainFrame::ParsePlacement(bad, screens, r)) << bad;

  ui::CommandTable unused;
  CMainFrame frame(&profile.Get(), nullptr);
  frame.setGeometry(40, 50, 700, 500);
  frame.show();
  frame.showMinimized();
  QApplication::processEvents();
  frame.SavePlacement();
  const std::string stored = profile.Get().GetString("Settings", "Window");
  int x, y, w, h;
  ASSERT_EQ(std::sscanf(stored.c_str(), "%d,%d,%d,%d", &x, &y, &w, &h), 4) << stored;
  EXPECT_GT(w, 100);
  EXPECT_GT(h, 100);
  EXPECT_GE(x, 0);
  EXPECT_GE(y, 0);
}

TEST_F(FennickWidgets, ToolbarButtonsImagesAndTexts) {
  QSize size;
  const std::vector<int> buttons = CToolBarEx::LoadButtons(&size);
  EXPECT_EQ(buttons, (std::vector<int>{ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_TOOLS_TEST_WIZARD, ID_TOOLS_BUILD,
                                       0, ID_HELP}));
  EXPECT_EQ(size, QSize(53, 31));
  const QColor face(0xD4, 0xD0, 0xC8);
  const std::vector<QImage> images = CToolBarEx::LoadImages(face, size);
  ASSERT_EQ(images.size(), 6u);
  // Magenta shows the button face.
  EXPECT_EQ(images[0].pixel(0, 0) & 0xFFFFFF, face.rgb() & 0xFFFFFF);
  EXPECT_EQ(CToolBarEx::ButtonText(ID_FILE_NEW), "新建");
  EXPECT_EQ(CToolBarEx::ButtonText(ID_TOOLS_BUILD), "构建");
  // A disabled image keeps the shape only: highlight one pixel right and down, shadow on it.
  QImage one(4, 4, QImage::Format_RGB32);
  one.fill(face);
  one.setPixel(1, 1, qRgb(10, 20, 30));
  const QImage embossed = CToolBarEx::Embossed(one, face, Qt::white, Qt::gray);
  EXPECT_EQ(embossed.pixel(1, 1), QColor(Qt::gray).rgb());
  EXPECT_EQ(embossed.pixel(2, 2), QColor(Qt::white).rgb());
  EXPECT_EQ(embossed.pixel(0, 0), face.rgb());
}

class FennickWindow : public FennickWidgets {
 protected:
  void SetUp() override {
    FennickWidgets::SetUp();
    root = dir.str();
    test::MakeVersions(root);
    test::SaveSettings(test::MakeSettings(root, root + "out.exe"), root + "s.fns");
  }
  kyptest::ScratchDir dir;
  kyptest::ScopedEnv xdgData{"XDG_DATA_HOME", dir / "xdg"};
  std::string root;
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts scopedPrompts{&prompts};
};

TEST_F(FennickWindow, BuildPageRowsColumnsAndQuestions) {
  CFennickApp app(&profile.Get());
  ASSERT_TRUE(app.InitInstance({root + "s.fns"}));
  app.Frame()->resize(900, 600);
  ASSERT_TRUE(kyptest::ShowActive(app.Frame()));
  CPatchSheet* sheet = app.View()->Sheet();
  CBuildPage* page = sheet->BuildPage();
  EXPECT_FALSE(page->HasWindow());
  // Ctrl+B from another tab shows the Build page first; the output is asked for and stored.
  prompts.paths.push_back(root + "built.exe");
  QTest::keyClick(app.Frame()->windowHandle(), Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(sheet->currentWidget(), page);
  EXPECT_EQ(app.Doc()->Data()->outputFile, root + "built.exe");
  EXPECT_TRUE(app.Doc()->IsModified());
  EXPECT_TRUE(page->LastBuildSucceeded());
  QTreeWidget* report = page->Log();
  ASSERT_NE(report, nullptr);
  std::map<std::string, QTreeWidgetItem*> rows;
  for (int i = 0; i < report->topLevelItemCount(); ++i)
    rows[report->topLevelItem(i)->text(0).toStdString()] = report->topLevelItem(i);
  ASSERT_TRUE(rows.count("b.txt") && rows.count("same.txt") && rows.count("a.txt") && rows.count("sub\\c.txt"));
  EXPECT_EQ(rows["b.txt"]->text(CBuildPage::kColOperation), QString::fromUtf8("删除"));
  EXPECT_EQ(rows["b.txt"]->text(CBuildPage::kColPacked), "0");
  EXPECT_EQ(rows["b.txt"]->text(CBuildPage::kColRatio), "-");
  EXPECT_EQ(rows["same.txt"]->text(CBuildPage::kColOperation), QString::fromUtf8("无"));
  EXPECT_EQ(rows["same.txt"]->text(CBuildPage::kColPacked), "-");
  EXPECT_EQ(rows["a.txt"]->text(CBuildPage::kColOperation), QString::fromUtf8("更新"));
  EXPECT_EQ(rows["sub\\c.txt"]->text(CBuildPage::kColOperation), QString::fromUtf8("增加"));
  // Original size off by default: that column has no width.
  EXPECT_TRUE(report->isColumnHidden(CBuildPage::kColOriginal));
  EXPECT_FALSE(report->isColumnHidden(CBuildPage::kColRatio));
  test::SaveScreen(*app.Frame(), "build-page");

  // Ratios: 1,000,000 to 10,000 shows 99%; a larger packed size a negative ratio.
  page->AddLine("big");
  page->SetLineSizes(IDS_ACTION_UPDATE, 1000000, 10000);
  QTreeWidgetItem* last = report->topLevelItem(report->topLevelItemCount() - 1);
  EXPECT_EQ(last->text(CBuildPage::kColRatio), "99%");
  EXPECT_EQ(last->text(CBuildPage::kColPacked), "10,000");
  EXPECT_EQ(last->text(CBuildPage::kColOriginal), "1,000,000");
  page->AddLine("grew");
  page->SetLineSizes(IDS_ACTION_UPDATE, 100, 120);
  EXPECT_EQ(report->topLevelItem(report->topLevelItemCount() - 1)->text(CBuildPage::kColRatio), "-20%");

  // "清除(&C)": offered on a report with rows, grayed on an empty one.
  prompts.popupCommands.push_back(ID_OUTPUT_CLEAR);
  kyptest::RightClick(report->viewport(), QPoint(5, 5));
  EXPECT_EQ(report->topLevelItemCount(), 0);
  prompts.popupCommands.push_back(0);
  kyptest::RightClick(report->viewport(), QPoint(5, 5));

  // Turning the original-size column on widens it; smallest/fastest write the flag.
  profile.Get().WriteInt("Output", "output_originalsize", 1);
  app.View()->OnPrefsChanged();
  EXPECT_FALSE(report->isColumnHidden(CBuildPage::kColOriginal));
  kyptest::Click(page->Controls().Item(IDC_BUILD_FASTEST));
  EXPECT_TRUE(app.Doc()->Data()->flags & CPatchData::kFlagFastest);
  kyptest::Click(page->Controls().Item(IDC_BUILD_SMALLEST));
  EXPECT_FALSE(app.Doc()->Data()->flags & CPatchData::kFlagFastest);

  // No old version: the output is still asked for and stored, then the build is refused.
  app.Doc()->Data()->oldDirs.clear();
  prompts.paths.push_back(root + "other.exe");
  const size_t calls = prompts.calls.size();
  page->OnBuild();
  EXPECT_EQ(app.Doc()->Data()->outputFile, root + "other.exe");
  ASSERT_GE(prompts.calls.size(), calls + 2);
  EXPECT_EQ(prompts.calls.back().kind, "message");
  EXPECT_NE(prompts.calls.back().text.find("旧版本"), std::string::npos);
  EXPECT_EQ(prompts.calls.back().flags & mb::ICON_MASK, mb::ICONINFORMATION);
  EXPECT_FALSE(page->LastBuildSucceeded());
  EXPECT_FALSE(fs::exists(root + "other.exe"));

  // With the batch flag and an output named, no file dialog is shown.
  app.Doc()->Data()->oldDirs = {root + "old1/"};
  ui::ScopedUnattended unattended(true);
  const size_t before = prompts.calls.size();
  page->OnBuild();
  for (size_t i = before; i < prompts.calls.size(); ++i) EXPECT_NE(prompts.calls[i].kind, "save");
  EXPECT_TRUE(fs::exists(root + "other.exe"));
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}

TEST_F(FennickWindow, WindowMenusAndPagesOnScreen) {
  CFennickApp app(&profile.Get());
  ASSERT_TRUE(app.InitInstance({root + "s.fns"}));
  app.Frame()->resize(app.Frame()->minimumSizeHint().expandedTo(QSize(760, 560)));
  app.Frame()->show();
  QApplication::processEvents();
  EXPECT_EQ(app.Frame()->windowTitle(), QString::fromUtf8("Marbelund Fennick - s.fns"));
  app.Doc()->SetModifiedFlag(true);
  EXPECT_EQ(app.Frame()->windowTitle(), QString::fromUtf8("Marbelund Fennick - s.fns*"));
  app.Doc()->SetModifiedFlag(false);
  // The view never gets smaller than the sheet as designed.
  EXPECT_GE(app.View()->minimumWidth(), app.View()->Sheet()->DesignedSize().width());
  test::SaveScreen(*app.Frame(), "window");
  // The Files page lists the compared files, root files first, in the colours of the preferences.
  auto* files = app.View()->Sheet()->Page(IDD_FILES_PAGE)->Controls().ItemAs<QTreeWidget>(IDC_FILES_LIST);
  ASSERT_NE(files, nullptr);
  ASSERT_EQ(files->topLevelItemCount(), 4);
  EXPECT_EQ(files->topLevelItem(3)->text(0), "sub\\c.txt");
  for (int r = 0; r < 4; ++r) {
    const QString name = files->topLevelItem(r)->text(0);
    const QColor colour = files->topLevelItem(r)->foreground(0).color();
    if (name == "b.txt") {
      EXPECT_EQ(colour, QColor(255, 0, 0));
    } else if (name == "sub\\c.txt") {
      EXPECT_EQ(colour, QColor(0, 0, 255));
    } else {
      EXPECT_EQ(colour, QColor(0, 0, 0)) << name.toStdString();
    }
  }
  int i = 0;
  for (QAction* top : app.Frame()->menuBar()->actions()) {
    if (!top->menu()) continue;
    app.Frame()->Commands().UpdateAll();
    top->menu()->popup(app.Frame()->mapToGlobal(QPoint(10 + 60 * i, 20)));
    QApplication::processEvents();
    test::SaveScreen(*top->menu(), QString("menu-%1").arg(i++));
    top->menu()->hide();
  }
  EXPECT_EQ(i, 4);
  CPatchSheet* sheet = app.View()->Sheet();
  for (int t = 0; t < sheet->count(); ++t) {
    sheet->setCurrentIndex(t);
    QApplication::processEvents();
    test::SaveScreen(*app.Frame(), QString("page-%1").arg(t));
  }
  // F1 on each page asks for its own help context.
  std::vector<uint32_t> contexts;
  for (ui::CSheetPage* p : sheet->Pages()) contexts.push_back(p->HelpContext());
  EXPECT_EQ(contexts, (std::vector<uint32_t>{0x200A0, 0x20084, 0x20083, 0x20088}));
  app.ExitInstance(0);
}

// Removing old folders 0 and 2 of three, one after the other in either order (a click on the row,
// then Remove), leaves exactly folder 1, in the settings and in the list.
TEST_F(FennickWindow, RemovingTheFirstAndLastOfThreeOldFoldersLeavesTheMiddleOne) {
  fs::create_directories(root + "old3");
  kyptest::WriteFile(root + "old3/a.txt", "third old version\r\n");
  CPatchData settings = test::MakeSettings(root, root + "out.exe");
  settings.oldDirs.push_back(root + "old3/");
  test::SaveSettings(settings, root + "three.fns");
  // The rows clicked, as the list shows them at each click.
  for (const std::vector<int>& rows : {std::vector<int>{0, 1}, std::vector<int>{2, 0}}) {
    SCOPED_TRACE(rows[0]);
    CFennickApp app(&profile.Get());
    ASSERT_TRUE(app.InitInstance({root + "three.fns"}));
    app.Frame()->resize(900, 600);
    app.Frame()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.Frame()));
    auto* page = static_cast<CFilesPage*>(app.View()->Sheet()->Page(IDD_FILES_PAGE));
    CPatchData* data = app.Doc()->Data();
    QTreeWidget* dirs = page->OldDirList();
    ASSERT_EQ(dirs->topLevelItemCount(), 3);
    for (int row : rows) {
      QTest::mouseClick(dirs->viewport(), Qt::LeftButton, {}, dirs->visualItemRect(dirs->topLevelItem(row)).center());
      ASSERT_EQ(dirs->selectedItems().size(), 1);
      QTest::mouseClick(page->Controls().Item(ID_OLDDIRS_REMOVE), Qt::LeftButton);
    }
    EXPECT_EQ(data->oldDirs, std::vector<std::string>{root + "old2/"});
    ASSERT_EQ(dirs->topLevelItemCount(), 1);
    EXPECT_EQ(dirs->topLevelItem(0)->text(0).toStdString(), root + "old2/");
    EXPECT_TRUE(app.Doc()->IsModified());
    app.Doc()->SetModifiedFlag(false);
    app.ExitInstance(0);
  }
}

// File > New and File > Open show a document of their own: the Build page's log of the previous
// document's build is gone.
TEST_F(FennickWindow, NewOrOpenEmptiesTheBuildLog) {
  profile.Get().WriteInt("General", "wizard", 0);  // File > New without the wizard
  CFennickApp app(&profile.Get());
  ASSERT_TRUE(app.InitInstance({root + "s.fns"}));
  app.Frame()->resize(900, 600);
  ASSERT_TRUE(kyptest::ShowActive(app.Frame()));
  CBuildPage* page = app.View()->Sheet()->BuildPage();
  for (const Qt::Key key : {Qt::Key_N, Qt::Key_O}) {
    SCOPED_TRACE(key == Qt::Key_N ? "new" : "open");
    prompts.paths.push_back(root + "built.exe");
    QTest::keyClick(app.Frame()->windowHandle(), Qt::Key_B, Qt::ControlModifier);
    ASSERT_TRUE(page->LastBuildSucceeded());
    ASSERT_GT(page->Log()->topLevelItemCount(), 0);
    app.Doc()->SetModifiedFlag(false);
    if (key == Qt::Key_O) {
      fs::copy_file(root + "s.fns", root + "other.fns");
      prompts.paths.push_back(root + "other.fns");
    }
    QTest::keyClick(app.Frame()->windowHandle(), key, Qt::ControlModifier);
    EXPECT_EQ(page->Log()->topLevelItemCount(), 0);
    if (key == Qt::Key_O) {
      EXPECT_EQ(app.Doc()->GetPathName(), root + "other.fns");
    }
    if (key == Qt::Key_N) {
      ASSERT_TRUE(app.OpenDocumentFile(root + "s.fns"));
    }
  }
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}

// Old folders 0 and 2 of four, selected together (a click, then Ctrl+click) and removed with one
// press of Remove: exactly those go, in the settings and in the list.
TEST_F(FennickWindow, RemovingTwoSelectedOldFoldersAtOnceRemovesExactlyThose) {
  for (const char* d : {"old3", "old4"}) {
    fs::create_directories(root + d);
    kyptest::WriteFile(root + d + "/a.txt", std::string(d) + " version\r\n");
  }
  CPatchData settings = test::MakeSettings(root, root + "out.exe");
  settings.oldDirs.push_back(root + "old3/");
  settings.oldDirs.push_back(root + "old4/");
  test::SaveSettings(settings, root + "four.fns");
  CFennickApp app(&profile.Get());
  ASSERT_TRUE(app.InitInstance({root + "four.fns"}));
  app.Frame()->resize(900, 600);
  ASSERT_TRUE(kyptest::ShowActive(app.Frame()));
  auto* page = static_cast<CFilesPage*>(app.View()->Sheet()->Page(IDD_FILES_PAGE));
  QTreeWidget* dirs = page->OldDirList();
  ASSERT_EQ(dirs->topLevelItemCount(), 4);
  kyptest::ClickRow(dirs, 0);
  kyptest::ClickRow(dirs, 2, Qt::ControlModifier);
  ASSERT_EQ(dirs->selectedItems().size(), 2);
  kyptest::Click(page->Controls().Item(ID_OLDDIRS_REMOVE));
  const std::vector<std::string> left = {root + "old2/", root + "old4/"};
  EXPECT_EQ(app.Doc()->Data()->oldDirs, left);
  ASSERT_EQ(dirs->topLevelItemCount(), 2);
  for (int r = 0; r < 2; ++r) EXPECT_EQ(dirs->topLevelItem(r)->text(0).toStdString(), left[static_cast<size_t>(r)]);
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}

TEST_F(FennickWindow, FilesPageOptionsRescansAndFolders) {
  CFennickApp app(&profile.Get());
  ASSERT_TRUE(app.InitInstance({root + "s.fns"}));
  app.Frame()->resize(900, 600);
  ASSERT_TRUE(kyptest::ShowActive(app.Frame()));
  QApplication::processEvents();
  // Comparing again on open marks nothing modified.
  EXPECT_FALSE(app.Doc()->IsModified());
  auto* page = static_cast<CFilesPage*>(app.View()->Sheet()->Page(IDD_FILES_PAGE));
  QTreeWidget* list = page->FileList();
  CPatchData* data = app.Doc()->Data();
  auto row = [&](const QString& name) {
    for (int r = 0; r < list->topLevelItemCount(); ++r)
      if (list->topLevelItem(r)->text(0) == name) return list->topLevelItem(r);
    ADD_FAILURE() << name.toStdString();
    return list->topLevelItem(0);
  };
  auto rowIndex = [&](const char* name) { return list->indexOfTopLevelItem(row(name)); };
  // The first row clicked, the others added with Ctrl+click; none: the selection cleared.
  auto select = [&](std::initializer_list<const char*> names) {
    if (names.size() == 0) list->clearSelection();
    bool first = true;
    for (const char* n : names) {
      kyptest::ClickRow(list, rowIndex(n), first ? Qt::NoModifier : Qt::ControlModifier);
      first = false;
    }
  };
  // A command of the list's context menu, opened with a right click.
  auto menuCommand = [&](int command) {
    prompts.popupCommands.push_back(command);
    kyptest::RightClick(list->viewport(), QPoint(5, 5));
  };

  // What the selection has in common, per kind of entry: {values}, {applicable}.
  struct Case {
    std::initializer_list<const char*> rows;
    std::array<int, 4> values;
    std::array<bool, 4> applicable;
  };
  const Case cases[] = {
      {{"a.txt"}, {0, 0, 0, 0}, {true, true, true, false}},
      {{"sub\\c.txt"}, {0, 1, -1, 0}, {true, false, false, false}},
      {{"b.txt"}, {0, -1, -1, 1}, {true, false, false, true}},
      {{"a.txt", "sub\\c.txt"}, {0, -1, -1, 0}, {true, false, false, false}},
      {{}, {-1, -1, -1, -1}, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    select(c.rows);
    const CFilesPage::SelectionOptions s = page->GetSelectionOptions();
    EXPECT_EQ(s.values.at, c.values) << c.rows.size();
    EXPECT_EQ(s.applicable, c.applicable) << c.rows.size();
  }

  // The context menu sets an option on the selection and marks the document modified.
  select({"a.txt", "same.txt"});
  menuCommand(ID_FILES_UNKNOWN_INSTALL);
  EXPECT_EQ(data->files.FindByName("a.txt")->GetOption<fileopt::IfUnknown>(), fileopt::IfUnknown::kInstall);
  EXPECT_EQ(data->files.FindByName("same.txt")->GetOption<fileopt::IfUnknown>(), fileopt::IfUnknown::kInstall);
  EXPECT_EQ(row("a.txt")->text(1).toStdString(), data->files.FindByName("a.txt")->GetOptionCode());
  EXPECT_TRUE(app.Doc()->IsModified());
  app.Doc()->SetModifiedFlag(false);
  // Deleting when installed is offered for removed files and toggles.
  select({"b.txt"});
  menuCommand(ID_FILES_DELETE_INSTALLED);
  EXPECT_EQ(data->files.FindByName("b.txt")->GetOption<fileopt::IfRemoved>(), fileopt::IfRemoved::kKeep);
  menuCommand(ID_FILES_SELECT_ALL);
  EXPECT_EQ(list->selectedItems().size(), list->topLevelItemCount());
  app.Doc()->SetModifiedFlag(false);

  // A re-scan keeps the options and marks the document modified.
  menuCommand(ID_FILES_REFRESH);
  EXPECT_TRUE(app.Doc()->IsModified());
  EXPECT_EQ(data->files.FindByName("a.txt")->GetOption<fileopt::IfUnknown>(), fileopt::IfUnknown::kInstall);
  EXPECT_EQ(data->files.FindByName("b.txt")->GetOption<fileopt::IfRemoved>(), fileopt::IfRemoved::kKeep);
  app.Doc()->SetModifiedFlag(false);

  // Esc during the scan: the list stays as it was, nothing is marked modified.
  {
    kyptest::HeadlessScope headless;
    const CFileItemArray before = data->files;
    headless.host.escapeAtPump = 0;
    headless.host.PumpMessages();
    page->OnFilesCommand(ID_FILES_REFRESH);
    EXPECT_TRUE(data->files == before);
    EXPECT_EQ(list->topLevelItemCount(), 4);
    EXPECT_FALSE(app.Doc()->IsModified());
  }

  // An old folder already listed changes nothing; a new one is compared in.
  fs::create_directories(root + "old3");
  kyptest::WriteFile(root + "old3/only3.txt", "x");
  prompts.paths.push_back(root + "old1");
  kyptest::Click(page->Controls().Item(ID_OLDDIRS_ADD));
  EXPECT_EQ(data->oldDirs.size(), 2u);
  prompts.paths.push_back(root + "old3");
  kyptest::Click(page->Controls().Item(ID_OLDDIRS_ADD));
  ASSERT_EQ(data->oldDirs.size(), 3u);
  EXPECT_EQ(data->oldDirs[2], root + "old3/");
  EXPECT_TRUE(data->files.FindByName("only3.txt") && data->files.FindByName("only3.txt")->removed);
  EXPECT_EQ(page->OldDirList()->topLevelItemCount(), 3);
  // Removing it (the Delete key on the list) compares it out again.
  kyptest::ClickRow(page->OldDirList(), 2);
  QTest::keyClick(page->OldDirList(), Qt::Key_Delete);
  EXPECT_EQ(data->oldDirs.size(), 2u);
  EXPECT_EQ(data->files.FindByName("only3.txt"), nullptr);
  EXPECT_FALSE(page->Controls().Item(ID_OLDDIRS_REMOVE)->isEnabled());

  // Without subfolders the added sub\c.txt leaves the list.
  ASSERT_EQ(page->Controls().GetCheck(IDC_FILES_SUBDIRS), 1);
  kyptest::Click(page->Controls().Item(IDC_FILES_SUBDIRS));
  EXPECT_EQ(data->includeSubdirs, 0u);
  EXPECT_EQ(data->files.FindByName("sub\\c.txt"), nullptr);
  kyptest::Click(page->Controls().Item(IDC_FILES_SUBDIRS));
  EXPECT_EQ(data->includeSubdirs, 1u);
  select({"a.txt"});
  QApplication::processEvents();
  test::SaveScreen(*app.Frame(), "files-page");

  // A new-version folder without files would make a patch that deletes the product: refused.
  fs::create_directories(root + "emptynew");
  kyptest::TypeIntoField(page->Controls().Item(IDC_FILES_NEW_DIR), QString::fromStdString(root + "emptynew"));
  EXPECT_EQ(data->newDir, root + "emptynew/");
  for (const CFileItem& f : data->files) EXPECT_TRUE(f.removed) << f.name;
  ui::ScopedUnattended unattended(true);
  app.View()->Sheet()->BuildPage()->OnBuild();
  EXPECT_FALSE(app.View()->Sheet()->BuildPage()->LastBuildSucceeded());
  EXPECT_FALSE(fs::exists(root + "out.exe"));
  ASSERT_FALSE(prompts.calls.empty());
  EXPECT_NE(prompts.calls.back().text.find("没有文件"), std::string::npos);
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}

// Names Windows cannot take in the new version: the message after the comparison of the open
// names them; 刷新, 增加 and 删除 compare again without saying them again, a new one alone is
// said; the build stops with a message naming the file and writes nothing.
TEST_F(FennickWindow, NameFindingsSaidOnceAndTheBuildStops) {
  kyptest::WriteFile(root + "new/CON.txt", "device");
  CFennickApp app(&profile.Get());
  ASSERT_TRUE(app.InitInstance({root + "s.fns"}));
  app.Frame()->resize(900, 600);
  ASSERT_TRUE(kyptest::ShowActive(app.Frame()));
  QApplication::processEvents();
  auto* page = static_cast<CFilesPage*>(app.View()->Sheet()->Page(IDD_FILES_PAGE));
  const std::string con = NameFindingLine({NameProblem::kReservedName, "CON.txt", "", root + "new/"});
  auto said = [&](const std::string& line) {
    int n = 0;
    for (const auto& call : prompts.calls) n += call.kind == "message" && call.text.find(line) != std::string::npos;
    return n;
  };
  EXPECT_EQ(said(con), 1);
  page->OnFilesCommand(ID_FILES_REFRESH);
  fs::create_directories(root + "old3");
  prompts.paths.push_back(root + "old3");
  kyptest::Click(page->Controls().Item(ID_OLDDIRS_ADD));
  ASSERT_EQ(app.Doc()->Data()->oldDirs.size(), 3u);
  kyptest::ClickRow(page->OldDirList(), 2);
  kyptest::Click(page->Controls().Item(ID_OLDDIRS_REMOVE));
  ASSERT_EQ(app.Doc()->Data()->oldDirs.size(), 2u);
  EXPECT_EQ(said(con), 1);
  kyptest::WriteFile(root + "new/aux.c", "device");
  const size_t before = prompts.calls.size();
  page->OnFilesCommand(ID_FILES_REFRESH);
  ASSERT_EQ(prompts.calls.size(), before + 1);
  EXPECT_EQ(prompts.calls.back().text,
            root + "new/ 中：\n" + NameFindingLine({NameProblem::kReservedName, "aux.c", "", root + "new/"}));

  prompts.paths.push_back(root + "out.exe");
  QTest::keyClick(app.Frame()->windowHandle(), Qt::Key_B, Qt::ControlModifier);
  EXPECT_FALSE(app.View()->Sheet()->BuildPage()->LastBuildSucceeded());
  EXPECT_FALSE(fs::exists(root + "out.exe"));
  ASSERT_FALSE(prompts.calls.empty());
  EXPECT_EQ(prompts.calls.back().text.rfind(root + "new/ 中：\n" + con + "\n", 0), 0u) << prompts.calls.back().text;
  EXPECT_TRUE(prompts.calls.back().flags & mb::ICONERROR);
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}

}  // namespace
}  // namespace kyp::fennick
