// The object editor driven with real mouse and key events on an offscreen preview pane.
#include <QKeyEvent>
#include <QWindow>

#include "designer_testutil.h"
#include "installer/designer/propsdlg.h"

using namespace kyp;
using namespace kyp::designer;
using namespace kyp::designertest;

namespace {

class EditorTest : public DesignerTest {
 protected:
  void SetUp() override {
    DesignerTest::SetUp();
    dlg = Open(0);
    main = dlg->Preview()->MainPane();
    ASSERT_GE(main->Objects().objects.size(), 3u);
  }
  RECT Rect(int i) const { return main->Objects().objects[i].rect; }
  bool Selected(int i) const { return main->Objects().objects[i].selected; }
  bool Primary(int i) const { return main->Objects().objects[i].primary; }
  void Click(int i, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mouseClick(main, Qt::LeftButton, mods, Centre(Rect(i)));
  }
  std::unique_ptr<CPageOptDlg> dlg;
  CWizMainPane* main = nullptr;
};

TEST_F(EditorTest, ClickMoveAndWiggle) {
  const RECT r0 = Rect(0);
  Click(0);
  EXPECT_TRUE(Selected(0));
  EXPECT_TRUE(Primary(0));
  // A 2-pixel wiggle moves nothing and keeps the selection.
  Drag(main, Centre(r0), Centre(r0) + QPoint(2, 2));
  EXPECT_EQ(Rect(0), r0);
  EXPECT_TRUE(Selected(0));
  Drag(main, Centre(r0), Centre(r0) + QPoint(20, 7));
  EXPECT_EQ(Rect(0), (RECT{r0.left + 20, r0.top + 7, r0.right + 20, r0.bottom + 7}));
  EXPECT_EQ(main->Window(0)->geometry(), QRect(r0.left + 20, r0.top + 7, r0.right - r0.left, r0.bottom - r0.top));
  // Shift-click on the only selected object leaves nothing selected.
  Click(0, Qt::ShiftModifier);
  EXPECT_EQ(main->Objects().SelectedCount(), 0);
}

TEST_F(EditorTest, ResizeByTheBottomRightHandle) {
  const RECT r = Rect(1);
  Click(1);
  const QPoint handle(r.right + 3, r.bottom + 3);
  Drag(main, handle, QPoint(r.right - 30, r.bottom + 12));
  EXPECT_EQ(Rect(1), (RECT{r.left, r.top, r.right - 30, r.bottom + 12}));
  // Past the opposite corner: 1 x 1.
  const RECT now = Rect(1);
  Drag(main, QPoint(now.right + 3, now.bottom + 3), QPoint(now.left - 50, now.top - 50));
  EXPECT_EQ(Rect(1), (RECT{r.left, r.top, r.left + 1, r.top + 1}));
}

TEST_F(EditorTest, AlignFromTheContextMenuAndNudgeWithKeys) {
  const RECT r0 = Rect(0), r1 = Rect(1), r2 = Rect(2);
  main->Objects().objects[1].rect = {r1.left + 15, r1.top, r1.right + 15, r1.bottom};
  main->SyncWindows();
  Click(0);
  Click(2, Qt::ControlModifier);  // primary
  Click(1, Qt::ControlModifier);  // primary now; 2 secondary
  EXPECT_TRUE(Primary(1));
  EXPECT_FALSE(Primary(2));
  prompts.popupCommands = {ID_DLGOBJ_ALIGNLEFT};
  QTest::mousePress(main, Qt::RightButton, Qt::NoModifier, Centre(Rect(1)));
  QTest::mouseRelease(main, Qt::RightButton, Qt::NoModifier, Centre(Rect(1)));
  ASSERT_EQ(prompts.calls.size(), 1u);
  EXPECT_EQ(prompts.calls[0].kind, "popup");
  for (int i : {0, 1, 2}) EXPECT_EQ(Rect(i).left, r1.left + 15) << i;
  EXPECT_EQ(Rect(0).right - Rect(0).left, r0.right - r0.left);  // widths kept
  EXPECT_EQ(Rect(2).top, r2.top);
  // Right moves all three; Shift+Right with three selected does nothing.
  QTest::keyClick(main, Qt::Key_Right);
  EXPECT_EQ(Rect(0).left, r1.left + 16);
  EXPECT_EQ(Rect(2).left, r1.left + 16);
  QTest::keyClick(main, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(Rect(0).right - Rect(0).left, r0.right - r0.left);
  // Ctrl+A selects every object.
  QTest::keyClick(main, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(main->Objects().SelectedCount(), static_cast<int>(main->Objects().objects.size()));
  // Esc in the pane does not close the designer.
  QTest::keyClick(main, Qt::Key_Escape);
  EXPECT_TRUE(dlg->isVisible());
}

TEST_F(EditorTest, ControlsNeverTakeMouseOrFocus) {
  for (size_t i = 0; i < main->Objects().objects.size(); ++i) {
    QWidget* w = main->Window(static_cast<int>(i));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(w->focusPolicy(), Qt::NoFocus);
  }
}

TEST_F(EditorTest, PropertiesByDoubleClick) {
  Click(0);
  answer = [](QDialog& d) {
    auto& p = static_cast<CDlgObjPropsDlg&>(d);
    p.Controls().SetCheck(IDC_PROPS_VISIBLE, 0);
    p.Controls().SetCheck(IDC_PROPS_STATICEDGE, 1);
    p.Click(1);
    return d.result();
  };
  QTest::mouseDClick(main, Qt::LeftButton, Qt::NoModifier, Centre(Rect(0)));
  const DlgObj& o = main->Objects().objects[0];
  EXPECT_FALSE(o.style & 0x10000000);
  EXPECT_TRUE(o.exStyle & 0x20000);
  // Still shown in the editor, still selected, editing enabled again.
  ASSERT_TRUE(main->Window(0));
  EXPECT_TRUE(main->Window(0)->isVisible());
  EXPECT_TRUE(o.selected);
  EXPECT_FALSE(main->IsLocked());
  EXPECT_TRUE(dlg->isEnabled());
}

TEST_F(EditorTest, EtchedLineOffersNoAlignment) {
  DlgObj line;
  line.type = objtype::kStatic;
  line.style = 0x50000010;  // etched horizontal line
  answer = [](QDialog& d) {
    auto& p = static_cast<CDlgObjPropsDlg&>(d);
    EXPECT_FALSE(p.Controls().Item(IDC_PROPS_ALIGN)->isEnabled());
    p.Click(1);
    return d.result();
  };
  ASSERT_TRUE(CDlgObjPropsDlg::Run(line, main));
  EXPECT_EQ(line.style, 0x50000010u);
  DlgObj button;
  button.type = objtype::kPushButton;
  button.style = 0x50010001;  // default push button
  answer = [](QDialog& d) {
    static_cast<ui::TemplateDialog&>(d).Click(1);
    return d.result();
  };
  ASSERT_TRUE(CDlgObjPropsDlg::Run(button, main));
  EXPECT_EQ(button.style, 0x50010000u);
}

TEST_F(EditorTest, BorderAndEdgesFromThePropertiesAreDrawn) {
  // The author ticks the boxes with the mouse in the properties dialog.
  auto tick = [this](std::vector<int> boxes) {
    answer = [boxes](QDialog& d) {
      auto& p = static_cast<CDlgObjPropsDlg&>(d);
      p.show();
      for (int id : boxes) {
        QWidget* box = p.Controls().Item(id);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
      }
      QWidget* ok = p.Controls().Item(1);
      QTest::mouseClick(ok, Qt::LeftButton, Qt::NoModifier, ok->rect().center());
      return d.result();
    };
    Click(0);
    QTest::mouseDClick(main, Qt::LeftButton, Qt::NoModifier, Centre(Rect(0)));
  };
  const DlgObj& o = main->Objects().objects[0];
  ASSERT_FALSE(o.style & 0x00800000);
  ASSERT_FALSE(o.exStyle & 0x20200);
  const RECT r = Rect(0);
  const int y = (r.top + r.bottom) / 2, x = (r.left + r.right) / 2;
  const QPalette pal = QApplication::palette();
  auto colourAt = [](const QImage& image, int px, int py) { return image.pixelColor(px, py).rgb(); };
  // A palette colour as the pane's pixels hold it.
  auto role = [&pal, this](QPalette::ColorRole r) {
    QImage one(1, 1, main->grab().toImage().format());
    one.fill(pal.color(r));
    return one.pixelColor(0, 0).rgb();
  };
  tick({IDC_PROPS_BORDER, IDC_PROPS_STATICEDGE});
  ASSERT_TRUE(o.style & 0x00800000);
  ASSERT_TRUE(o.exStyle & 0x20000);
  QImage shot = main->grab().toImage();
  // The border in the window-frame colour all round; inside it the static edge, sunken.
  EXPECT_EQ(colourAt(shot, r.left, y), qRgb(0, 0, 0));
  EXPECT_EQ(colourAt(shot, r.right - 1, y), qRgb(0, 0, 0));
  EXPECT_EQ(colourAt(shot, x, r.top), qRgb(0, 0, 0));
  EXPECT_EQ(colourAt(shot, r.left + 1, y), role(QPalette::Dark));
  EXPECT_EQ(colourAt(shot, x, r.top + 1), role(QPalette::Dark));
  EXPECT_EQ(colourAt(shot, r.right - 2, y), role(QPalette::Light));
  EXPECT_EQ(colourAt(shot, x, r.bottom - 2), role(QPalette::Light));
  // The client edge instead: two sunken rings.
  tick({IDC_PROPS_BORDER, IDC_PROPS_STATICEDGE, IDC_PROPS_CLIENTEDGE});
  ASSERT_EQ(o.style & 0x00800000, 0u);
  ASSERT_EQ(o.exStyle & 0x20200, 0x200u);
  shot = main->grab().toImage();
  dialogtest::SaveScreen(*dlg->Preview(), "designer_client_edge");
  EXPECT_EQ(colourAt(shot, r.left, y), role(QPalette::Dark));
  EXPECT_EQ(colourAt(shot, r.left + 1, y), role(QPalette::Shadow));
  EXPECT_EQ(colourAt(shot, r.right - 1, y), role(QPalette::Light));
  EXPECT_EQ(colourAt(shot, r.right - 2, y), role(QPalette::Midlight));
}

TEST_F(EditorTest, ThePreviewBelongsToTheDialogAndStaysOpen) {
  CWizPreviewDlg* preview = dlg->Preview();
  ASSERT_TRUE(preview->windowHandle());
  EXPECT_EQ(preview->windowHandle()->transientParent(), dlg->windowHandle());
  // X11 windows of the dialog type carry the transient-for hint to the window manager.
  EXPECT_EQ(preview->windowHandle()->type(), Qt::Dialog);
  // Closing it (as the window manager's close does) keeps it; the dialog's end hides it.
  EXPECT_FALSE(preview->close());
  EXPECT_TRUE(preview->isVisible());
  dlg->Click(2);
  EXPECT_FALSE(preview->isVisible());
}

}  // namespace
