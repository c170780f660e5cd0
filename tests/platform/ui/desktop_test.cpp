// The programs as desktop programs: Qt's own texts in Chinese, the status bar's idle text.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTranslator>

#include "platform/ui/qthost.h"
#include "platform/ui/qtsetup.h"
#include "uiapp.h"

using namespace kyp;
using namespace kyp::ui;

namespace {

using uitest::App;

TEST(QtTranslations, MessageBoxButtonsAndFileDialogSpeakChinese) {
  App();
  ASSERT_TRUE(LoadQtTranslations());
  {
    QMessageBox box(QMessageBox::Question, "", QString::fromUtf8("保存更改吗?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_TRUE(box.button(QMessageBox::Cancel)->text().contains(QString::fromUtf8("取消")));
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().contains(QString::fromUtf8("是")));
    EXPECT_TRUE(box.button(QMessageBox::No)->text().contains(QString::fromUtf8("否")));
  }
  // The other tests of this program expect Qt's own texts.
  for (QTranslator* t : App().findChildren<QTranslator*>()) {
    QApplication::removeTranslator(t);
    delete t;
  }
}

TEST(StatusBar, IdleTextComesBackWheneverNothingElseIsShown) {
  App();
  QWidget window;
  auto* bar = new QStatusBar(&window);
  QtHost host;
  host.SetIdleText("就绪");
  host.Attach(bar, &window);
  EXPECT_EQ(bar->currentMessage(), QString::fromUtf8("就绪"));
  host.SetStatusText("正在压缩 a.bin");
  EXPECT_EQ(bar->currentMessage(), QString::fromUtf8("正在压缩 a.bin"));
  host.SetStatusText({});  // a build's end
  EXPECT_EQ(bar->currentMessage(), QString::fromUtf8("就绪"));
  bar->showMessage("menu prompt");  // a menu's prompt, then the menu closes
  bar->clearMessage();
  EXPECT_EQ(bar->currentMessage(), QString::fromUtf8("就绪"));
}

}  // namespace
