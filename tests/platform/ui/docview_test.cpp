#include "platform/ui/docview.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <functional>

#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/commands.h"
#include "platform/ui/help.h"
#include "platform/ui/prompts.h"
#include "resources/shared_ids.h"
#include "testutil.h"
#include "uiapp.h"

using namespace kyp;
using namespace kyp::ui;

namespace {

using uitest::App;

// A document of one string; "fail" makes the save raise halfway.
struct TextDoc : CDocument {
  std::string text;
  bool failSave = false;
  void DeleteContents() override { text.clear(); }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar.WriteU32(0x4B595020);
      if (failSave) throw cCustomException("disk on fire");
      ar.WriteString(text);
    } else {
      if (ar.ReadU32() != 0x4B595020) throw cCustomException("wrong format");
      text = ar.ReadString();
    }
  }
};

struct Fixture {
  kyptest::ScratchDir dir;
  Profile profile{dir / "cfg.ini"};
  ScriptedPrompts prompts;
  HeadlessHost host;
  ScopedPrompts usePrompts{&prompts};
  ScopedHost useHost{&host};
  Fixture() { App(); }
};

}  // namespace

TEST(DocView, SaveOpenAndFailedSaveKeepsEarlierFile) {
  Fixture f;
  TextDoc doc;
  CSingleDocManager mgr(&doc, &f.profile, nullptr);
  mgr.SetFileTypes({"方案文件 (*.kpj)|*.kpj||", "kpj"});
  int titles = 0;
  doc.onTitleChanged = [&] { ++titles; };
  ASSERT_TRUE(mgr.FileNew());
  EXPECT_EQ(doc.GetTitle(), "无标题");
  doc.text = "版本一";
  doc.SetModifiedFlag();
  f.prompts.paths = {f.dir / "p"};  // extension added
  ASSERT_TRUE(mgr.FileSaveAs());
  EXPECT_EQ(doc.GetPathName(), f.dir / "p.kpj");
  EXPECT_EQ(doc.GetTitle(), "p.kpj");
  EXPECT_FALSE(doc.IsModified());
  EXPECT_GT(titles, 0);

  doc.text = "版本二";
  doc.failSave = true;
  doc.SetModifiedFlag();
  EXPECT_FALSE(mgr.FileSave());
  ASSERT_EQ(f.host.messages.size(), 1u);
  // The message names the file it is about.
  EXPECT_EQ(f.host.messages[0].text, f.dir / "p.kpj" + "\ndisk on fire");
  EXPECT_TRUE(doc.IsModified());
  // The earlier file is intact and no temporary file is left.
  TextDoc other;
  ASSERT_TRUE(other.OnOpenDocument(f.dir / "p.kpj"));
  EXPECT_EQ(other.text, "版本一");
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(f.dir.path())) files += e.path().extension() != ".ini";
  EXPECT_EQ(files, 1);

  // A damaged file: message, failure, nothing kept.
  kyptest::WriteFile(f.dir / "bad.kpj", "KY");
  EXPECT_FALSE(other.OnOpenDocument(f.dir / "bad.kpj"));
  EXPECT_EQ(other.text, "");
  EXPECT_EQ(f.host.messages.size(), 2u);
}

TEST(DocView, SaveChangesQuestionAndRecentFiles) {
  Fixture f;
  TextDoc doc;
  CSingleDocManager mgr(&doc, &f.profile, nullptr);
  doc.SetModifiedFlag();
  f.prompts.messageAnswers = {IDCANCEL};
  EXPECT_FALSE(mgr.FileNew());
  EXPECT_TRUE(doc.IsModified());
  f.prompts.messageAnswers = {IDNO};
  EXPECT_TRUE(mgr.FileNew());

  for (int i = 0; i < 7; ++i) {
    doc.text = std::to_string(i);
    ASSERT_TRUE(mgr.DoSave(f.dir / ("f" + std::to_string(i) + ".kpj")));
  }
  ASSERT_EQ(mgr.RecentFiles().size(), 5u);
  EXPECT_EQ(mgr.RecentFiles().front(), f.dir / "f6.kpj");
  CSingleDocManager again(&doc, &f.profile, nullptr);
  EXPECT_EQ(again.RecentFiles(), mgr.RecentFiles());
  std::filesystem::remove(f.dir / "f5.kpj");
  EXPECT_FALSE(again.OpenDocumentFile(f.dir / "f5.kpj"));
  EXPECT_EQ(again.RecentFiles().size(), 4u);
}

// Two windows on one file: saving over what the other saved since asks; No keeps the other's
// file and the changes, Yes overwrites. A file this window wrote last, or one Save As chose,
// needs no question.
TEST(DocView, SavingOverAFileChangedOnDiskAsks) {
  Fixture f;
  const std::string path = f.dir / "p.kpj";
  TextDoc first, second;
  CSingleDocManager one(&first, &f.profile, nullptr), two(&second, &f.profile, nullptr);
  first.text = "一";
  ASSERT_TRUE(one.DoSave(path));
  ASSERT_TRUE(two.OpenDocumentFile(path));
  first.text = "一又一";
  ASSERT_TRUE(one.FileSave());
  EXPECT_TRUE(f.prompts.calls.empty());

  auto onDisk = [&] {
    TextDoc d;
    EXPECT_TRUE(d.OnOpenDocument(path));
    return d.text;
  };
  const std::string question = ReplacePercentS(ResString(IDS_ASK_OVERWRITE_CHANGED), {path});
  second.text = "二";
  second.SetModifiedFlag();
  f.prompts.messageAnswers = {IDNO};
  EXPECT_FALSE(two.FileSave());
  ASSERT_EQ(f.prompts.calls.size(), 1u);
  EXPECT_EQ(f.prompts.calls[0].text, question);
  EXPECT_EQ(onDisk(), "一又一");
  EXPECT_TRUE(second.IsModified());
  // Closing asks to save; the save then asks again, and No there keeps the window open.
  f.prompts.messageAnswers = {IDYES, IDNO};
  EXPECT_FALSE(two.SaveModified());
  EXPECT_EQ(onDisk(), "一又一");

  f.prompts.messageAnswers = {IDYES};
  f.prompts.calls.clear();
  EXPECT_TRUE(two.FileSave());
  ASSERT_EQ(f.prompts.calls.size(), 1u);
  EXPECT_EQ(onDisk(), "二");
  EXPECT_FALSE(second.IsModified());
  // Now the first window's copy is the stale one; Save As onto the same file asks nothing more
  // than the dialog did.
  first.text = "三";
  f.prompts.calls.clear();
  f.prompts.paths = {path};
  EXPECT_TRUE(one.FileSaveAs());
  EXPECT_EQ(f.prompts.calls.size(), 1u);
  EXPECT_EQ(onDisk(), "三");
}

TEST(Commands, LockDisablesEverything) {
  App();
  CommandTable table;
  int ran = 0;
  table.SetHandler(57665, [&] { ++ran; });
  table.SetHandler(57670, [&] { ++ran; });
  table.SetUpdateHandler(57603, [](QAction* a) { a->setEnabled(true); });
  table.UpdateAll();
  EXPECT_TRUE(table.Action(57665)->isEnabled());
  table.SetLocked(true);
  for (int id : table.Ids()) EXPECT_FALSE(table.Action(id)->isEnabled()) << id;
  EXPECT_FALSE(table.Execute(57665));
  table.Action(57670)->trigger();
  EXPECT_EQ(ran, 0);
  table.SetLocked(false);
  EXPECT_TRUE(table.Execute(57665));
  EXPECT_EQ(ran, 1);
}

// A command pressed while a field has the focus runs after what the field does when it is left,
// and the field keeps the focus.
TEST(Commands, AFieldIsLeftBeforeACommandRuns) {
  App();
  QWidget window;
  auto* field = new QLineEdit(&window);
  std::string stored, seen;
  struct Leave : QObject {
    std::function<void()> left;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::FocusOut) left();
      return false;
    }
  } leave;
  leave.left = [&] { stored = field->text().toStdString(); };
  field->installEventFilter(&leave);
  CommandTable table;
  table.SetHandler(32771, [&] { seen = stored; });
  table.Action(32771)->setShortcut(QKeySequence("Ctrl+B"));
  window.addAction(table.Action(32771));
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::mouseClick(field, Qt::LeftButton);
  QTest::keyClicks(field, "typed");
  QTest::keyClick(field, Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(seen, "typed");
  EXPECT_EQ(QApplication::focusWidget(), field);
}

TEST(Help, ContextPages) {
  App();
  kyptest::ScratchDir dir;
  ScopedHelpFolder helpFolder(dir.str());
  kyptest::WriteFile(dir / "000200A3.html", "<html></html>");
  EXPECT_EQ(HelpUrl(0x20000 + 163).toLocalFile().toStdString(), dir / "000200A3.html");
  const QUrl fallback = HelpUrl(0x20001);
  EXPECT_EQ(fallback.fragment(), "00020001");
  QUrl opened;
  ScopedHelpOpener opener([&](const QUrl& u) { opened = u; });
  ShowHelp(0x20000 + 163);
  EXPECT_TRUE(opened.isLocalFile());
}
