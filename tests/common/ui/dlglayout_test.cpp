/*
 * Tests dialog layout and the folder picker. CDlgLayout::Apply moves or grows a rectangle by flags
 * for a size change, using half the change for the half flags when the newer table is used. OnSize
 * sets each control from rectangles captured at Init, so repeated calls do not add up and a zero
 * size is ignored. CDirPicker is driven by scripted prompt answers.
 */
#include "common/ui/dlglayout.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "platform/ui/prompts.h"
#include "testutil.h"

using namespace kyp::ui;

namespace {
QApplication& App() {
  static int argc = 1;
  static char name[] = "ui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = qApp ? static_cast<QApplication*>(qApp) : new QApplication(argc, argv);
  return *app;
}
}  // namespace

TEST(DlgLayout, FlagsTable) {
  const QRect r(10, 20, 100, 30);
  struct Row {
    uint32_t flags;
    int dx, dy;
    QRect expect;
  } rows[] = {
      {kMoveXHalf, 101, 0, QRect(60, 20, 100, 30)},     {kMoveXHalf, -101, 0, QRect(-40, 20, 100, 30)},
      {kMoveX | kSizeX, 10, 0, QRect(20, 20, 110, 30)}, {kMoveY | kSizeYHalf, 0, 7, QRect(10, 27, 100, 33)},
      {kSizeX | kSizeY, -5, -6, QRect(10, 20, 95, 24)},
  };
  // Half steps drop the odd pixel toward zero: 101 moves x by 50 and -101 by -50; dy 7 with
  // kSizeYHalf grows the height by 3.
  for (const auto& row : rows) EXPECT_EQ(CDlgLayout::Apply(r, row.flags, row.dx, row.dy), row.expect) << row.flags;
  // The older table ignores half steps.
  EXPECT_EQ(CDlgLayout::Apply(r, kMoveXHalf | kMoveX, 10, 0, false), QRect(20, 20, 100, 30));
}

TEST(DlgLayout, ResizeFromCapturedRects) {
  App();
  QWidget owner;
  owner.resize(300, 200);
  auto* a = new QWidget(&owner);
  a->setGeometry(10, 10, 50, 20);
  // The {0, 0} row ends the table; id 2 finds no widget through the lookup and is left out.
  std::vector<LAYOUTITEM> table = {{1, kMoveX | kSizeY}, {2, kSizeX}, {0, 0}};
  CDlgLayout layout;
  layout.Init(&owner, &table, [&](int id) { return id == 1 ? a : nullptr; });
  layout.OnSize(350, 210);
  // Repeating the same size gives the same result, since positions come from the captured
  // rectangles.
  layout.OnSize(350, 210);
  // Widening by 50 moves x from 10 to 60; growing by 10 makes the height 30.
  EXPECT_EQ(a->geometry(), QRect(60, 10, 50, 30));
  layout.OnSize(0, 0);  // minimised: nothing moves
  EXPECT_EQ(a->geometry(), QRect(60, 10, 50, 30));
  layout.OnSize(300, 200);
  EXPECT_EQ(a->geometry(), QRect(10, 10, 50, 20));
}

TEST(DirPicker, StartFolderAndRoot) {
  App();
  kyptest::ScratchDir dir;
  ScriptedPrompts prompts;
  ScopedPrompts usePrompts(&prompts);
  CDirPicker root("/", nullptr);
  EXPECT_EQ(root.Path(), "/");
  CDirPicker picker(dir.str() + "///", nullptr);
  EXPECT_EQ(picker.Path() + "/", dir.str());
  // The scripted answers are a folder that does not exist, a cancel, then the real folder.
  prompts.paths = {dir.str() + "missing", std::nullopt, dir.str()};
  EXPECT_EQ(picker.DoModal(), 2);  // a folder that does not exist is not accepted
  EXPECT_EQ(picker.DoModal("标题"), 2);
  EXPECT_EQ(picker.DoModal(), 1);
  EXPECT_EQ(picker.Path(), dir.str());
  EXPECT_EQ(prompts.calls[1].text, "标题");
}
