#include "platform/ui/dialogmanager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <set>

#include "platform/host.h"
#include "uiapp.h"

using namespace kyp;
using namespace kyp::ui;

namespace {

using uitest::App;

DialogItem Item(uint16_t cls, uint32_t id, uint32_t style, int16_t x, int16_t y, int16_t cx, int16_t cy,
                const std::string& text) {
  DialogItem it;
  it.windowClass.isOrdinal = true;
  it.windowClass.ordinal = cls;
  it.id = id;
  it.style = style | ws::CHILD | ws::VISIBLE;
  it.x = x;
  it.y = y;
  it.cx = cx;
  it.cy = cy;
  it.title = NameOrOrdinal::Name(text);
  return it;
}

DialogTemplate Sample() {
  DialogTemplate t;
  t.extended = true;
  t.style = ws::POPUP | ws::CAPTION | ws::DS_SETFONT;
  t.cx = 200;
  t.cy = 100;
  t.caption = "参数选择";
  t.hasFont = true;
  t.pointSize = 9;
  t.faceName = "宋体";
  t.items = {
      Item(dlgclass::Button, 0xFFFF, bs::GROUPBOX, 7, 7, 186, 40, "常规"),
      Item(dlgclass::Button, 1084, bs::AUTOCHECKBOX | ws::TABSTOP, 14, 20, 150, 10, "当选择新建后开始指南(&W)"),
      Item(dlgclass::Button, 10, bs::AUTORADIOBUTTON | ws::GROUP, 14, 32, 40, 10, "甲"),
      Item(dlgclass::Button, 11, bs::AUTORADIOBUTTON, 60, 32, 40, 10, "乙"),
      Item(dlgclass::Edit, 20, es::READONLY | es::MULTILINE, 7, 50, 100, 20, "a"),
      Item(dlgclass::Edit, 21, 0, 110, 50, 80, 12, ""),
      Item(dlgclass::Static, 22, ss::RIGHT, 7, 72, 50, 8, "名称(&N):"),
      Item(dlgclass::ComboBox, 23, cbs::DROPDOWNLIST, 60, 72, 60, 50, ""),
      Item(dlgclass::Button, 1, bs::DEFPUSHBUTTON | ws::TABSTOP, 90, 84, 50, 14, "确定"),
      Item(dlgclass::Button, 2, bs::PUSHBUTTON | ws::TABSTOP, 143, 84, 50, 14, "取消"),
  };
  return t;
}

struct Probe : TemplateDialog {
  using TemplateDialog::TemplateDialog;
  std::vector<std::pair<int, Notify>> seen;
  int inits = 0;
  void OnInitDialog() override { ++inits; }
  void OnCommand(int id, Notify code) override { seen.push_back({id, code}); }
};

}  // namespace

TEST(DialogManager, ControlsByIdAtWindowsPixelRects) {
  App();
  Probe dlg(Sample());
  EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("参数选择"));
  // 宋体 9 pt: base units 6 x 12; 200 x 100 DLU -> 300 x 150 pixels.
  EXPECT_EQ(dlg.size(), QSize(300, 150));
  auto& c = dlg.Controls();
  ASSERT_NE(c.ItemAs<QCheckBox>(1084), nullptr);
  EXPECT_EQ(c.Item(1084)->geometry(), QRect(21, 30, 225, 15));
  EXPECT_NE(c.ItemAs<QPlainTextEdit>(20), nullptr);
  EXPECT_TRUE(c.ItemAs<QPlainTextEdit>(20)->isReadOnly());
  EXPECT_NE(c.ItemAs<QLineEdit>(21), nullptr);
  EXPECT_FALSE(c.ItemAs<QComboBox>(23)->isEditable());
  EXPECT_EQ(c.GetText(22), "名称(&N):");
  EXPECT_EQ(c.ItemAs<QLabel>(22)->text(), QString::fromUtf8("名称(N):"));
  EXPECT_TRUE(c.ItemAs<QLabel>(22)->alignment() & Qt::AlignRight);
  EXPECT_TRUE(c.ItemAs<QPushButton>(1)->isDefault());
  EXPECT_FALSE(c.Has(0xFFFF));
}

TEST(DialogManager, DestroyedWhileShownWithFocusInAnEdit) {
  App();
  auto* dlg = new Probe(Sample());
  dlg->show();
  dlg->activateWindow();
  dlg->Controls().Item(21)->setFocus();
  QApplication::processEvents();
  delete dlg;  // the focus leaves the edit while the dialog is going away
  SUCCEED();
}

TEST(DialogManager, NotificationsFollowWin32) {
  App();
  Probe dlg(Sample());
  dlg.Initialize();
  dlg.Initialize();
  EXPECT_EQ(dlg.inits, 1);
  auto& c = dlg.Controls();
  c.SetText(21, "程序改的");  // EN_CHANGE also for programmatic changes
  ASSERT_EQ(dlg.seen.size(), 1u);
  EXPECT_EQ(dlg.seen[0], std::make_pair(21, Notify::Changed));
  dlg.seen.clear();
  c.SetCheck(1084, 1);  // no BN_CLICKED for programmatic checks
  EXPECT_TRUE(dlg.seen.empty());
  EXPECT_EQ(c.GetCheck(1084), 1);
  dlg.Click(1084);
  EXPECT_EQ(c.GetCheck(1084), 0);
  ASSERT_EQ(dlg.seen.size(), 1u);
  EXPECT_EQ(dlg.seen[0], std::make_pair(1084, Notify::Clicked));
  // Radio buttons of one group are exclusive.
  dlg.Click(10);
  dlg.Click(11);
  EXPECT_EQ(c.GetCheck(10), 0);
  EXPECT_EQ(c.GetCheck(11), 1);
  c.SetCheck(11, 0);
  EXPECT_EQ(c.GetCheck(11), 0);
  // OK and Cancel end the dialog.
  dlg.Click(1);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// Alt and a label's letter move the focus as the Windows dialog manager does, and never type.
TEST(DialogManager, LabelMnemonicsMoveTheFocusAndTypeNothing) {
  App();
  DialogTemplate t = Sample();
  t.items = {
      Item(dlgclass::Static, 0xFFFF, 0, 7, 7, 60, 8, "名称(&N):"),
      Item(dlgclass::Edit, 30, ws::TABSTOP, 70, 7, 60, 12, "bg800.bmp"),
      Item(dlgclass::Static, 0xFFFF, 0, 7, 22, 60, 8, "别名(&N):"),
      Item(dlgclass::Edit, 31, ws::TABSTOP, 70, 22, 60, 12, "Uninstal.exe"),
      Item(dlgclass::Static, 0xFFFF, 0, 7, 37, 60, 8, "A&&B 说明(&D):"),
      Item(dlgclass::Edit, 32, ws::TABSTOP, 70, 37, 60, 12, "x"),
      Item(dlgclass::Button, 33, bs::AUTOCHECKBOX | ws::TABSTOP, 7, 52, 60, 10, "选项(&O)"),
      Item(dlgclass::Button, 1, bs::DEFPUSHBUTTON | ws::TABSTOP, 90, 84, 50, 14, "确定"),
  };
  Probe dlg(t);
  dlg.show();
  dlg.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  auto& c = dlg.Controls();
  c.Item(30)->setFocus();
  auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier); };
  struct Step {
    Qt::Key key;
    int focus;
  };
  // N is given twice: the presses move through both; "&&" is a literal '&', not a mnemonic;
  // a letter no label gives leaves the focus where it is.
  for (const Step& s : {Step{Qt::Key_N, 31}, Step{Qt::Key_N, 30}, Step{Qt::Key_B, 30}, Step{Qt::Key_D, 32},
                        Step{Qt::Key_Z, 32}, Step{Qt::Key_N, 30}}) {
    press(s.key);
    EXPECT_EQ(QApplication::focusWidget(), c.Item(s.focus)) << "key " << s.key << " to " << s.focus;
  }
  EXPECT_EQ(c.GetText(30), "bg800.bmp");
  EXPECT_EQ(c.GetText(31), "Uninstal.exe");
  EXPECT_EQ(c.GetText(32), "x");
  // A check box's own letter still focuses and ticks it.
  QSignalSpy clicked(c.ItemAs<QCheckBox>(33), &QAbstractButton::clicked);
  press(Qt::Key_O);
  EXPECT_EQ(QApplication::focusWidget(), c.Item(33));
  ASSERT_TRUE(clicked.count() == 1 || clicked.wait());
  EXPECT_EQ(c.GetCheck(33), 1);
}

// Inside a window whose menu bar and own button give the same letters: a letter one control of the
// page gives clicks it (a check box is ticked, with the focus on it) before the menu bar or the
// window's button sees it; a letter two controls share moves the focus between them in turn.
TEST(DialogManager, APageLetterActsOnItsControlBeforeTheWindow) {
  App();
  QMainWindow window;
  QMenu* view = window.menuBar()->addMenu(QString::fromUtf8("查看(&V)"));
  view->addAction("x");
  window.menuBar()->addMenu(QString::fromUtf8("帮助(&H)"))->addAction("y");
  auto* outside = new QPushButton(QString::fromUtf8("编辑(&E)"));
  QSignalSpy outsideClicks(outside, &QAbstractButton::clicked);
  DialogTemplate t = Sample();
  t.style = ws::CHILD | ws::DS_SETFONT;
  t.items = {
      Item(dlgclass::Edit, 30, ws::TABSTOP, 7, 7, 60, 12, ""),
      Item(dlgclass::Button, 31, bs::AUTOCHECKBOX | ws::TABSTOP, 7, 22, 120, 10, "Vista/7 : 以系统管理员身份运行(&V)"),
      Item(dlgclass::Button, 32, bs::PUSHBUTTON | ws::TABSTOP, 7, 36, 50, 14, "编辑(&E)"),
      Item(dlgclass::Button, 33, bs::AUTOCHECKBOX | ws::TABSTOP, 7, 54, 60, 10, "甲(&S)"),
      Item(dlgclass::Button, 34, bs::AUTOCHECKBOX | ws::TABSTOP, 70, 54, 60, 10, "乙(&S)"),
  };
  auto* central = new QWidget;
  auto* page = new TemplatePage(t, central);
  outside->setParent(central);
  outside->move(0, page->height() + 4);
  window.setCentralWidget(central);
  window.resize(page->width() + 20, page->height() + 80);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ControlMap& c = page->Controls();
  QTest::mouseClick(c.Item(30), Qt::LeftButton);
  auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier); };
  QSignalSpy editClicks(c.ItemAs<QAbstractButton>(32), &QAbstractButton::clicked);

  press(Qt::Key_V);
  EXPECT_EQ(c.GetCheck(31), 1);
  EXPECT_EQ(QApplication::focusWidget(), c.Item(31));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the View menu opened";
  press(Qt::Key_V);
  EXPECT_EQ(c.GetCheck(31), 0);
  press(Qt::Key_E);
  EXPECT_EQ(editClicks.count(), 1);
  EXPECT_EQ(outsideClicks.count(), 0);
  // Shared: the focus goes round, nothing is ticked.
  press(Qt::Key_S);
  EXPECT_EQ(QApplication::focusWidget(), c.Item(33));
  press(Qt::Key_S);
  EXPECT_EQ(QApplication::focusWidget(), c.Item(34));
  press(Qt::Key_S);
  EXPECT_EQ(QApplication::focusWidget(), c.Item(33));
  EXPECT_EQ(c.GetCheck(33), 0);
  EXPECT_EQ(c.GetCheck(34), 0);
  EXPECT_EQ(c.GetText(30), "");
  // A letter the page does not give is the window's: Alt+H opens the Help menu.
  press(Qt::Key_H);
  EXPECT_TRUE(QApplication::activePopupWidget() != nullptr ||
              QTest::qWaitFor([] { return QApplication::activePopupWidget(); }));
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  EXPECT_EQ(outsideClicks.count(), 0);
}

// A label shows its letter underlined, as a button does, also when the template makes it only as
// high as its text (Fennick's colour labels); "&&" stays one '&'.
TEST(DialogManager, LabelsUnderlineTheirLetter) {
  App();
  DialogTemplate t = Sample();
  t.items = {
      Item(dlgclass::Static, 40, 0, 7, 7, 70, 10, "删除文件(&R)"),
      Item(dlgclass::Static, 41, 0, 7, 20, 70, 10, "删除文件(R)"),
      Item(dlgclass::Static, 42, 0, 7, 33, 70, 8, "添加文件(&A)"),
      Item(dlgclass::Static, 43, 0, 7, 43, 70, 8, "添加文件(A)"),
      Item(dlgclass::Static, 44, 0, 7, 53, 70, 8, "A&&B(&C)"),
      Item(dlgclass::Static, 45, ss::NOPREFIX, 7, 63, 70, 8, "A&B(C)"),
      Item(dlgclass::Static, 46, ss::NOPREFIX, 7, 73, 70, 10, "A&B"),
  };
  TemplateDialog dlg(t);
  for (int id : {40, 42, 44}) {
    SCOPED_TRACE(id);
    auto* underlined = dlg.Controls().ItemAs<QLabel>(id);
    auto* plain = dlg.Controls().ItemAs<QLabel>(id + 1);
    ASSERT_TRUE(underlined && plain);
    const QImage a = underlined->grab().toImage(), b = plain->grab().toImage();
    ASSERT_EQ(a.size(), b.size());
    // The two differ in a line below the middle of the text, under the letter only.
    std::set<int> rows;
    int left = a.width(), right = -1;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        if (a.pixel(x, y) != b.pixel(x, y)) {
          rows.insert(y);
          left = std::min(left, x);
          right = std::max(right, x);
        }
    ASSERT_FALSE(rows.empty()) << "no underline";
    EXPECT_LE(rows.size(), 2u);
    EXPECT_GE(*rows.begin(), QFontMetrics(underlined->font()).ascent() / 2);
    const QFontMetrics fm(underlined->font());
    EXPECT_LE(right - left + 1, fm.horizontalAdvance(QString::fromUtf8("W")) + 2);
    EXPECT_GE(left, fm.horizontalAdvance(underlined->text().left(underlined->text().size() - 3)) - 1);
  }
  EXPECT_EQ(dlg.Controls().GetText(40), "删除文件(&R)");
  EXPECT_EQ(dlg.Controls().ItemAs<QLabel>(46)->text(), "A&B");
}

#include <QMenuBar>

#include "platform/ui/menus.h"

TEST(Menus, BarFromTemplateAndAccelerators) {
  App();
  MenuTemplate m;
  MenuItem file;
  file.popup = true;
  file.text = "文件(&F)";
  MenuItem n;
  n.id = 57600;
  n.text = "新建(&N)\tCtrl+N";
  MenuItem sep;
  sep.separator = true;
  MenuItem x;
  x.id = 57665;
  x.text = "退出(&X)";
  file.children = {n, sep, x};
  m.items = {file};
  CommandTable commands;
  QMenuBar bar;
  BuildMenuBar(&bar, m, commands);
  ASSERT_EQ(bar.actions().size(), 1);
  QMenu* menu = bar.actions()[0]->menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->actions().size(), 3);
  EXPECT_EQ(commands.Action(57600)->text(), QString::fromUtf8("新建(&N)"));
  ApplyAccelerators({{accel::VIRTKEY | accel::CONTROL, 'N', 57600}, {accel::VIRTKEY, 0x70, 57670}}, commands);
  EXPECT_EQ(commands.Action(57600)->shortcut(), QKeySequence("Ctrl+N"));
  EXPECT_EQ(commands.Action(57670)->shortcut(), QKeySequence("F1"));
}
