#include "common/ui/buildlog.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include "platform/ui/qthost.h"
#include "qtestapp.h"

using namespace kyp;
using namespace kyp::ui;

namespace {

struct BuildLogTest : ::testing::Test {
  BuildLogTest() {
    list.setColumnCount(3);
    list.resize(300, 120);
    list.show();
    log.Attach(&list, 3, {1, 2});
    log.echoLine = [](const QStringList& row) { return (row[0] + "|" + row[1] + "|" + row[2]).toStdString(); };
  }
  QApplication& app = kyptest::QtApp();
  QTreeWidget list;
  CBuildLog log;
};

std::vector<std::string> Texts(QTreeWidget& list, int column) {
  std::vector<std::string> out;
  for (int i = 0; i < list.topLevelItemCount(); ++i) out.push_back(list.topLevelItem(i)->text(column).toStdString());
  return out;
}

}  // namespace

// Outside a build a row goes into the list at once.
TEST_F(BuildLogTest, OutsideABuildRowsGoInAtOnce) {
  log.AddRow("a");
  log.SetLastRowText(1, "10");
  EXPECT_EQ(Texts(list, 0), std::vector<std::string>{"a"});
  EXPECT_EQ(Texts(list, 1), std::vector<std::string>{"10"});
  EXPECT_EQ(list.topLevelItem(0)->textAlignment(1) & Qt::AlignRight, Qt::AlignRight);
  EXPECT_EQ(log.LastRow(), 0);
}

// During a build, rows of one clock tick go in together; sizes reach rows still waiting; the end
// of the build puts the rest in and the last row is in view.
TEST_F(BuildLogTest, RowsGoInOnTheClockAndTheLastStaysInView) {
  log.Begin(false);
  int insertions = 0;
  QObject::connect(list.model(), &QAbstractItemModel::rowsInserted, [&] { ++insertions; });
  const int n = 2000;
  for (int i = 0; i < n; ++i) {
    log.AddRow(QString("file%1").arg(i));
    log.SetLastRowText(2, QString::number(i));
  }
  EXPECT_EQ(log.LastRow(), n - 1);
  // The clock puts them in while events are dispatched.
  EXPECT_TRUE(QTest::qWaitFor([&] { return list.topLevelItemCount() == n; }, 10000));
  // A tight loop of 2000 rows takes a few ticks: the rows went in a few insertions.
  EXPECT_LT(insertions, n / 10);
  log.AddRow("last");
  log.End();
  ASSERT_EQ(list.topLevelItemCount(), n + 1);
  EXPECT_EQ(list.topLevelItem(n - 1)->text(2).toStdString(), std::to_string(n - 1));
  QApplication::processEvents();
  const QRect last = list.visualItemRect(list.topLevelItem(n));
  EXPECT_TRUE(list.viewport()->rect().intersects(last)) << last.y();
  EXPECT_EQ(list.verticalScrollBar()->value(), list.verticalScrollBar()->maximum());
  // A new build starts with an empty list.
  log.Begin(false);
  EXPECT_EQ(list.topLevelItemCount(), 0);
  EXPECT_EQ(log.LastRow(), -1);
  log.End();
}

// A batch build writes each finished row to standard output only, and the window's host
// dispatches events on the clock until the build ends.
TEST_F(BuildLogTest, BatchRowsGoToStandardOutputOnly) {
  QtHost host;
  ScopedHost useHost(&host);
  testing::internal::CaptureStdout();
  log.Begin(true);
  // The build paces the host on the flush clock; a longer tick here keeps the test off the clock.
  EXPECT_EQ(host.SetPumpInterval(60000), CBuildLog::kFlushInterval);
  int dispatched = 0;
  QObject target;
  auto post = [&] {
    QMetaObject::invokeMethod(
        &target, [&] { ++dispatched; }, Qt::QueuedConnection);
  };
  post();
  EXPECT_TRUE(Host().PumpMessages());
  EXPECT_EQ(dispatched, 1);
  post();
  EXPECT_TRUE(Host().PumpMessages());  // within the tick: nothing dispatched
  EXPECT_EQ(dispatched, 1);
  host.RequestQuit();
  EXPECT_FALSE(Host().PumpMessages());  // a quit is seen at once
  host.ClearQuitRequest();
  log.AddRow("a");
  log.SetLastRowText(1, "1");
  log.AddRow("b");
  log.SetLastRowText(2, "2");
  log.End();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "a|1|\nb||2\n");
  EXPECT_EQ(list.topLevelItemCount(), 0);
  // After the build every pump dispatches again.
  EXPECT_TRUE(Host().PumpMessages());
  EXPECT_EQ(dispatched, 2);
  post();
  EXPECT_TRUE(Host().PumpMessages());
  EXPECT_EQ(dispatched, 3);
}

// Column 0 takes up what the list's width gains or loses: when the vertical scroll bar appears
// (or the list is resized) the columns still fit and no horizontal scroll bar shows.
TEST_F(BuildLogTest, FirstColumnFollowsTheViewportWidth) {
  list.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  const auto fill = [&] {
    list.setColumnWidth(1, 60);
    list.setColumnWidth(2, 60);
    list.setColumnWidth(0, list.viewport()->width() - 120);
  };
  fill();
  const auto fits = [&] {
    return list.columnWidth(0) + list.columnWidth(1) + list.columnWidth(2) == list.viewport()->width();
  };
  ASSERT_TRUE(fits());
  for (int i = 0; i < 100; ++i) log.AddRow(QString("file%1").arg(i));
  ASSERT_TRUE(QTest::qWaitFor([&] { return list.verticalScrollBar()->isVisible(); }, 2000));
  EXPECT_TRUE(fits());
  EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
  list.resize(420, 120);
  QApplication::processEvents();
  EXPECT_TRUE(fits());
  log.Clear();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !list.verticalScrollBar()->isVisible(); }, 2000));
  EXPECT_TRUE(fits());
}
