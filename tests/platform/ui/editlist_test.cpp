/*
 * Tests EditList, which drives a QListWidget and reports user edits through optional hooks.
 * Recorder attaches a logging lambda to every hook, so each test compares the exact sequence of
 * calls, while Texts reads back what the list shows. The tests cover several cases. Code-driven
 * Fill and Select stay silent. Empty or cancelled entries are dropped. Alt+Up/Down, Delete and
 * Insert act on the selection. The inline editor commits on Return and discards on Escape. A
 * browse answer commits like typed text.
 */
#include "platform/ui/editlist.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "qtestapp.h"

using namespace kyp::ui;

namespace {
// Each test calls this before making any widget, so the widgets have a QApplication to live in.
QApplication& App() { return kyptest::QtApp(); }

// Records every hook call as "hook:row:text".
struct Recorder {
  std::vector<std::string> calls;
  // canRemove returns this value, letting a test make removal refuse; the query is logged either
  // way.
  bool allowRemove = true;
  void Attach(EditList& e) {
    e.onAdd = [this](int r, const std::string& t) { calls.push_back("add:" + std::to_string(r) + ":" + t); };
    e.onRename = [this](int r, const std::string& t) { calls.push_back("rename:" + std::to_string(r) + ":" + t); };
    e.canRemove = [this](int r) {
      calls.push_back("can-remove:" + std::to_string(r));
      return allowRemove;
    };
    e.onRemove = [this](int r) { calls.push_back("remove:" + std::to_string(r)); };
    e.onMovedUp = [this](int r) { calls.push_back("up:" + std::to_string(r)); };
    e.onMovedDown = [this](int r) { calls.push_back("down:" + std::to_string(r)); };
    e.onSelectionChanged = [this](int r) { calls.push_back("select:" + std::to_string(r)); };
  }
};

// Joins the row texts with commas, so rows a, b, c give "a,b,c" and an empty list gives "".
std::string Texts(EditList& e) {
  std::string s;
  for (int i = 0; i < e.List()->count(); ++i) s += (i ? "," : "") + e.Text(i);
  return s;
}

// Sends only a press, with no release, and delivers it synchronously to the list.
void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(w, &press);
}

TEST(EditList, HooksFireOnlyForWhatTheUserDid) {
  App();
  QListWidget list;
  EditList edit(&list);
  Recorder rec;
  rec.Attach(edit);

  edit.Fill({"a", "b", "c"});
  edit.Select(1);
  EXPECT_TRUE(rec.calls.empty());  // refills and selections from code
  EXPECT_EQ(Texts(edit), "a,b,c");

  // A new entry left empty, or cancelled, is dropped without a hook.
  edit.NewEntry();
  // NewEntry adds its row at once, before any commit; the empty commit that follows takes the row
  // away again.
  EXPECT_EQ(list.count(), 4);
  edit.CommitEditor("");
  edit.NewEntry();
  edit.CancelEditor();
  EXPECT_EQ(Texts(edit), "a,b,c");
  EXPECT_TRUE(rec.calls.empty());

  // An edit that leaves the text empty reaches no hook and keeps the text.
  edit.EditEntry(0);
  edit.CommitEditor("");
  EXPECT_EQ(Texts(edit), "a,b,c");
  EXPECT_TRUE(rec.calls.empty());

  edit.NewEntry();
  edit.CommitEditor("d");
  edit.EditEntry(1);
  edit.CommitEditor("B");
  // The add reports row 3, the index the new row took after a, b and c.
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"add:3:d", "rename:1:B"}));
  EXPECT_EQ(Texts(edit), "a,b,c,d");  // renaming is the hook's business
}

TEST(EditList, KeysAndARefusingRemoveHook) {
  App();
  QListWidget list;
  EditList edit(&list);
  Recorder rec;
  rec.Attach(edit);
  edit.Fill({"a", "b", "c"});
  edit.Select(2);

  // With row 2 selected, Alt+Up swaps c above b and reports up:1, the row the entry landed on.
  // Alt+Down moves it back and reports down:2.
  Key(&list, Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(Texts(edit), "a,c,b");
  Key(&list, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(Texts(edit), "a,b,c");
  Key(&list, Qt::Key_Down, Qt::AltModifier);  // already last
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"up:1", "down:2"}));

  rec.calls.clear();
  rec.allowRemove = false;
  // canRemove is asked about selected row 2 each time. Only the allowed second attempt removes the
  // row and calls onRemove.
  Key(&list, Qt::Key_Delete);
  EXPECT_EQ(Texts(edit), "a,b,c");
  rec.allowRemove = true;
  Key(&list, Qt::Key_Delete);
  EXPECT_EQ(Texts(edit), "a,b");
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"can-remove:2", "can-remove:2", "remove:2"}));

  edit.movable = false;
  Key(&list, Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(Texts(edit), "a,b");

  rec.calls.clear();
  // With two rows left, Insert opens a new entry as row 2, so the commit reports add:2:x.
  Key(&list, Qt::Key_Insert);
  EXPECT_TRUE(edit.IsEditing());
  EXPECT_EQ(list.count(), 3);
  edit.CommitEditor("x");
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"add:2:x"}));
}

TEST(EditList, TypingInTheEditorCommitsOnEnterAndEscCancels) {
  App();
  // Only the kNew and kDelete buttons are requested, so the up button checked below is null.
  EditListBox box("folders", EditListBox::kNew | EditListBox::kDelete, {"new", "delete", "", ""});
  box.resize(200, 120);
  box.show();
  EditList& edit = box.Edit();
  Recorder rec;
  rec.Attach(edit);
  edit.Fill({"a"});
  EXPECT_EQ(box.ButtonOf(EditListBox::kUp), nullptr);

  box.ButtonOf(EditListBox::kNew)->click();
  QLineEdit* editor = edit.Editor();
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "src");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"add:1:src"}));
  EXPECT_EQ(Texts(edit), "a,src");
  EXPECT_FALSE(edit.IsEditing());

  rec.calls.clear();
  edit.EditEntry(0);
  editor = edit.Editor();
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "zz");
  // Escape discards the typed "zz": no hook runs and row 0 keeps its text.
  QTest::keyClick(editor, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_EQ(Texts(edit), "a,src");
}

TEST(EditList, BrowseButtonCommitsTheChosenText) {
  App();
  QListWidget list;
  EditList edit(&list);
  Recorder rec;
  rec.Attach(edit);
  std::vector<std::string> asked;
  std::optional<std::string> answer;
  // Logs each request as row:text:new/old and returns the test's answer; an empty optional stands
  // for a cancelled browse.
  edit.onBrowse = [&](int row, const std::string& text, bool isNew) {
    asked.push_back(std::to_string(row) + ":" + text + (isNew ? ":new" : ":old"));
    return answer;
  };
  edit.Fill({"a"});

  edit.EditEntry(0);
  edit.Browse();  // cancelled: the entry stays open
  EXPECT_TRUE(edit.IsEditing());
  answer = "/chosen";
  edit.Browse();
  EXPECT_FALSE(edit.IsEditing());
  edit.NewEntry();
  edit.Browse();
  // Row 0 is asked about twice because the cancelled browse left its entry open. The new entry is
  // asked with empty text.
  EXPECT_EQ(asked, (std::vector<std::string>{"0:a:old", "0:a:old", "1::new"}));
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"rename:0:/chosen", "add:1:/chosen"}));
}

}  // namespace
