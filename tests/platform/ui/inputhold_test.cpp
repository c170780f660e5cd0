// The window while a long operation runs: its input is held (keys, shortcuts, clicks, the wheel,
// context menus, drops), Esc, painting and resizing go through, closing it asks to stop, a window
// opened meanwhile takes input, and input waiting at the end never runs afterwards.
#include "platform/ui/inputhold.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/ui/qthost.h"
#include "uiapp.h"

using namespace kyp;
using namespace kyp::ui;

namespace {

// Counts the events it gets by type.
class Recorder : public QWidget {
 public:
  Recorder() { setAcceptDrops(true); }
  std::vector<QEvent::Type> seen;
  int Count(QEvent::Type t) const { return static_cast<int>(std::count(seen.begin(), seen.end(), t)); }

 protected:
  bool event(QEvent* e) override {
    seen.push_back(e->type());
    if (e->type() == QEvent::DragEnter || e->type() == QEvent::Drop) e->accept();
    return QWidget::event(e);
  }
};

struct Window {
  QMainWindow frame;
  QLineEdit* edit = new QLineEdit;
  QPushButton* button = new QPushButton("b");
  QComboBox* combo = new QComboBox;
  Recorder* recorder = new Recorder;
  QAction* save = new QAction(&frame);
  int clicks = 0, saves = 0;

  Window() {
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    for (QWidget* w : std::vector<QWidget*>{edit, button, combo, recorder}) layout->addWidget(w);
    recorder->setMinimumSize(50, 50);
    combo->addItems({"a", "b", "c"});
    frame.setCentralWidget(central);
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    frame.addAction(save);
    QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    QObject::connect(save, &QAction::triggered, [this] { ++saves; });
    frame.show();
    frame.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&frame));
  }
};

// The drop of a file on `w`; true when it was taken.
bool DropFile(QWidget* w) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/tmp/a.txt")});
  const QPoint at(5, 5);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &drop);
  return enter.isAccepted() && drop.isAccepted();
}

void Wheel(QWidget* w, int delta) {
  const QPointF at(5, 5);
  QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                false);
  QApplication::sendEvent(w, &e);
}

class InputHoldTest : public ::testing::Test {
 protected:
  struct AppReady {
    AppReady() { uitest::App(); }
  } ready;
  QtHost host;
  ScopedHost useHost{&host};
};

TEST_F(InputHoldTest, HeldWindowTakesNoInputWhileEscPaintAndResizeGoThrough) {
  Window w;
  struct Case {
    const char* name;
    std::function<void()> give;
    std::function<bool()> ran;  // what the input did, counted since the window was made
  };
  const std::vector<Case> cases = {
      {"typing", [&] { QTest::keyClicks(w.edit, "ab"); }, [&] { return w.edit->text() == "ab"; }},
      {"shortcut", [&] { QTest::keyClick(w.edit, Qt::Key_S, Qt::ControlModifier); }, [&] { return w.saves == 1; }},
      {"click", [&] { QTest::mouseClick(w.button, Qt::LeftButton); }, [&] { return w.clicks == 1; }},
      {"wheel", [&] { Wheel(w.combo, -120); }, [&] { return w.combo->currentIndex() == 1; }},
      {"context menu",
       [&] {
         QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(5, 5), w.recorder->mapToGlobal(QPoint(5, 5)));
         QApplication::sendEvent(w.recorder, &e);
       },
       [&] { return w.recorder->Count(QEvent::ContextMenu) == 1; }},
      {"drop", [&] { DropFile(w.recorder); }, [&] { return w.recorder->Count(QEvent::Drop) == 1; }},
  };
  {
    BusyScope busy;
    ASSERT_TRUE(InputHold::Instance().Active());
    for (const Case& c : cases) {
      c.give();
      EXPECT_FALSE(c.ran()) << c.name << " ran while held";
    }
    // Esc reaches the main window's controls (a build's page stops on it), painting and resizing too.
    QTest::keyClick(w.recorder, Qt::Key_Escape);
    EXPECT_EQ(w.recorder->Count(QEvent::KeyPress), 1);
    const int paints = w.recorder->Count(QEvent::Paint), resizes = w.recorder->Count(QEvent::Resize);
    w.frame.resize(w.frame.width() + 40, w.frame.height() + 40);
    w.recorder->repaint();
    EXPECT_GT(w.recorder->Count(QEvent::Resize), resizes);
    EXPECT_GT(w.recorder->Count(QEvent::Paint), paints);
  }
  EXPECT_FALSE(InputHold::Instance().Active());
  for (const Case& c : cases) {
    c.give();
    EXPECT_TRUE(c.ran()) << c.name << " did not run once the hold ended";
  }
}

TEST_F(InputHoldTest, AWindowOpenedMeanwhileTakesInputUntilANestedHoldHoldsItToo) {
  Window w;
  BusyScope outer;
  // The stop question, or any message, opens during the operation: it answers.
  QDialog question(&w.frame);
  auto* yes = new QPushButton("yes", &question);
  int answers = 0;
  QObject::connect(yes, &QPushButton::clicked, [&] { ++answers; });
  question.show();
  QTest::mouseClick(yes, Qt::LeftButton);
  EXPECT_EQ(answers, 1);
  {
    // A wizard's Finish runs a scan: the wizard is held then, Esc included (it would close it).
    BusyScope inner;
    QTest::mouseClick(yes, Qt::LeftButton);
    QTest::keyClick(&question, Qt::Key_Escape);
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(question.isVisible());
  }
  QTest::mouseClick(yes, Qt::LeftButton);
  EXPECT_EQ(answers, 2);
  QTest::mouseClick(w.button, Qt::LeftButton);
  EXPECT_EQ(w.clicks, 0) << "the outer hold still holds the main window";
}

TEST_F(InputHoldTest, ClosingAHeldWindowAsksTheOperationToStopOnce) {
  Window w;
  // Outside an operation a close request is nothing.
  InputHold::Instance().RequestStop();
  EXPECT_FALSE(host.IsEscapeDown());
  {
    BusyScope busy;
    // The window system's close (close box, Alt+F4) reaches the window's platform window first.
    QCloseEvent close;
    QApplication::sendEvent(w.frame.windowHandle(), &close);
    EXPECT_TRUE(w.frame.isVisible());
    EXPECT_TRUE(host.IsEscapeDown()) << "the close did not ask to stop";
    EXPECT_FALSE(host.IsEscapeDown()) << "asked more than once";
    // A second close asks again; the hold's end forgets a request nobody took.
    QApplication::sendEvent(w.frame.windowHandle(), &close);
  }
  EXPECT_FALSE(host.IsEscapeDown());
  QCloseEvent close;
  QApplication::sendEvent(w.frame.windowHandle(), &close);
  EXPECT_FALSE(w.frame.isVisible()) << "a close after the operation closes";
}

TEST_F(InputHoldTest, InputWaitingWhenTheHoldEndsNeverRunsAfterIt) {
  Window w;
  w.edit->setFocus();
  auto post = [&](QEvent::Type type) {
    QCoreApplication::postEvent(w.edit, new QKeyEvent(type, Qt::Key_X, Qt::NoModifier, "x"));
  };
  {
    BusyScope busy;
    host.PumpMessages();
    // Typed during the operation's last stretch, with no pump after it.
    post(QEvent::KeyPress);
    post(QEvent::KeyRelease);
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(w.edit->text(), "");
  post(QEvent::KeyPress);
  QCoreApplication::processEvents();
  EXPECT_EQ(w.edit->text(), "x");
}

TEST_F(InputHoldTest, NestedScopesLockOnceAndAnExceptionEndsThem) {
  Window w;
  QSignalSpy changed(&InputHold::Instance(), &InputHold::busyChanged);
  try {
    BusyScope opening;
    BusyScope rescan;
    EXPECT_EQ(InputHold::Instance().Depth(), 2);
    throw std::runtime_error("stopped");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(InputHold::Instance().Active());
  ASSERT_EQ(changed.size(), 2);
  EXPECT_TRUE(changed[0][0].toBool());
  EXPECT_FALSE(changed[1][0].toBool());
  QTest::mouseClick(w.button, Qt::LeftButton);
  EXPECT_EQ(w.clicks, 1);
}

}  // namespace
