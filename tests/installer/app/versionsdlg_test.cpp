/*
 * Tests the versions dialog, which edits its own copy of a project's version list. It adds copies
 * of the current version, renames, deletes and moves versions, and keeps currentVersion, the list
 * widget and the model in step. ModelOperations calls the handlers directly over a table of cases.
 * The later tests drive buttons, rows and keys on a shown dialog, with scripted prompts answering
 * confirmations and counting messages. Helpers build a project from names and flatten the model or
 * the list into one comma-joined string, so both compare with the same literal.
 */
#include "installer/app/versionsdlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QTest>

#include "dialogs_testutil.h"
#include "platform/host.h"
#include "platform/ui/prompts.h"
#include "realinput.h"

namespace kyp {
namespace {

using dialogtest::App;

// Versions are cleared first so only the given names are present. Each version gets the product
// title "title <name>", which lets a test see whose data an added copy carries.
CDataArray Project(std::vector<std::string> names, int current) {
  CDataArray p;
  p.versions.clear();
  for (size_t i = 0; i < names.size(); ++i) {
    CData v;
    v.name = names[i];
    v.productTitle = "title " + names[i];
    p.versions.push_back(v);
  }
  p.currentVersion = current;
  return p;
}

std::string Names(const CDataArray& p) {
  std::string s;
  // Names are joined by commas with none before the first, e.g. A,B,C; a project with no versions
  // gives an empty string.
  for (const CData& v : p.versions) s += (s.empty() ? "" : ",") + v.name;
  return s;
}

std::string ListNames(CVersionsDlg& dlg) {
  std::string s;
  for (int i = 0; i < dlg.List()->count(); ++i) s += (i ? "," : "") + dlg.List()->item(i)->text().toStdString();
  return s;
}

void ShowActive(CVersionsDlg& dlg) {
  // Initialize fills the list before the dialog is shown. A failing ASSERT here ends only this
  // helper, not the calling test.
  dlg.Initialize();
  ASSERT_TRUE(kyptest::ShowActive(&dlg));
}
void ClickRow(CVersionsDlg& dlg, int row) { kyptest::ClickRow(dlg.List(), row); }
void ClickButton(CVersionsDlg& dlg, int id) { kyptest::Click(dlg.Controls().Item(id)); }

struct PromptsScope {
  // prompts is declared first, so it exists when installed takes its address and is destroyed
  // after it.
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts installed{&prompts};
};

TEST(VersionsDialog, ModelOperations) {
  App();
  struct Case {
    const char* name;
    std::vector<std::string> before;
    int current;
    // act calls one handler. after and currentAfter are then checked against both the model and
    // the list.
    std::function<void(CVersionsDlg&)> act;
    const char* after;
    int currentAfter;
  } cases[] = {
      {"add copies the current version",
       {"A", "B"},
       1,
       [](CVersionsDlg& d) { EXPECT_TRUE(d.OnAdd(2, "Lite")); },
       "A,B,Lite",
       1},
      {"add an empty entry", {"A", "B"}, 0, [](CVersionsDlg& d) { EXPECT_FALSE(d.OnAdd(2, "")); }, "A,B", 0},
      {"rename trims", {"A", "B"}, 0, [](CVersionsDlg& d) { d.OnRename(1, "  Pro "); }, "A,Pro", 0},
      {"rename to blanks deletes", {"A", "B", "C"}, 0, [](CVersionsDlg& d) { d.OnRename(1, "   "); }, "A,C", 0},
      {"rename the only version to blanks", {"A"}, 0, [](CVersionsDlg& d) { d.OnRename(0, "  "); }, "A", 0},
      {"delete the last while 0 is current", {"A", "B", "C"}, 0, [](CVersionsDlg& d) { d.OnRemove(2); }, "A,B", 1},
      {"delete the last while it is current", {"A", "B", "C"}, 2, [](CVersionsDlg& d) { d.OnRemove(2); }, "A,B", 1},
      {"delete the first keeps the current version",
       {"A", "B", "C"},
       2,
       [](CVersionsDlg& d) { d.OnRemove(0); },
       "B,C",
       1},
      {"delete the middle keeps the current version",
       {"A", "B", "C"},
       2,
       [](CVersionsDlg& d) { d.OnRemove(1); },
       "A,C",
       1},
      {"delete the current middle one", {"A", "B", "C"}, 1, [](CVersionsDlg& d) { d.OnRemove(1); }, "A,C", 1},
      {"delete the current first one", {"A", "B", "C"}, 0, [](CVersionsDlg& d) { d.OnRemove(0); }, "B,C", 0},
      {"delete before a current first", {"A", "B", "C"}, 0, [](CVersionsDlg& d) { d.OnRemove(1); }, "A,C", 0},
      {"delete the only version", {"A"}, 0, [](CVersionsDlg& d) { d.OnRemove(0); }, "A", 0},
      {"move the third up", {"A", "B", "C"}, 0, [](CVersionsDlg& d) { d.OnMovedUp(1); }, "A,C,B", 1},
      {"move the first down", {"A", "B", "C"}, 2, [](CVersionsDlg& d) { d.OnMovedDown(1); }, "B,A,C", 1},
  };
  // In the move cases the argument is the moved row's new index. OnMovedUp(1) takes C from 2 to 1,
  // OnMovedDown(1) takes A from 0 to 1, and currentVersion ends at 1 in both.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDataArray original = Project(c.before, c.current);
    // The dialog is built from original. The last check compares original with a fresh build of
    // the same project, showing that only the dialog's copy changed.
    CVersionsDlg dlg(original);
    dlg.Initialize();
    c.act(dlg);
    EXPECT_EQ(Names(dlg.project), c.after);
    EXPECT_EQ(dlg.project.currentVersion, c.currentAfter);
    EXPECT_EQ(ListNames(dlg), c.after);
    EXPECT_EQ(Names(original), Names(Project(c.before, c.current)));  // the copy is edited
  }
}

TEST(VersionsDialog, AddedVersionIsACopyAndSixteenIsTheLimit) {
  App();
  PromptsScope scope;
  CVersionsDlg dlg(Project({"A", "B"}, 1));
  dlg.Initialize();
  // B is current, so the added Lite carries B's title.
  ASSERT_TRUE(dlg.OnAdd(2, "Lite"));
  EXPECT_EQ(dlg.project.versions[2].productTitle, "title B");
  // Three versions plus 13 more, for i from 3 to 15, make 16. The next add is refused with exactly
  // one message, and neither the model nor the list grows.
  for (int i = 3; i < 16; ++i) ASSERT_TRUE(dlg.OnAdd(i, "v" + std::to_string(i)));
  EXPECT_FALSE(dlg.OnAdd(16, "too many"));
  EXPECT_EQ(dlg.project.versions.size(), 16u);
  EXPECT_EQ(dlg.List()->count(), 16);
  ASSERT_EQ(scope.prompts.calls.size(), 1u);
  EXPECT_EQ(scope.prompts.calls[0].text, ResString(IDS_TOO_MANY_VERSIONS));
}

TEST(VersionsDialog, DeleteAsksAndCancelLeavesTheProject) {
  App();
  PromptsScope scope;
  CDataArray doc = Project({"A", "B", "C"}, 2);
  const CDataArray before = doc;
  CVersionsDlg dlg(doc);
  ShowActive(dlg);
  // Answers are used in order: the first delete is answered No and leaves A,B,C, the second is
  // answered Yes.
  scope.prompts.messageAnswers = {IDNO, IDYES};
  ClickRow(dlg, 0);
  ClickButton(dlg, CVersionsDlg::kDelete);
  EXPECT_EQ(Names(dlg.project), "A,B,C");
  ClickButton(dlg, CVersionsDlg::kDelete);
  EXPECT_EQ(Names(dlg.project), "B,C");
  EXPECT_EQ(ListNames(dlg), "B,C");
  EXPECT_EQ(dlg.project.currentVersion, 1);  // still C
  ASSERT_EQ(scope.prompts.calls.size(), 2u);
  EXPECT_EQ(scope.prompts.calls[0].text, ResString(IDS_DELETE_VERSION));
  // Cancel rejects the dialog, and doc, from which the dialog took its copy, still equals before.
  ClickButton(dlg, IDCANCEL);
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_TRUE(doc == before);

  CVersionsDlg single(Project({"A"}, 0));
  ShowActive(single);
  ClickRow(single, 0);
  ClickButton(single, CVersionsDlg::kDelete);  // not offered
  // No further prompt was shown, and the only version stays.
  EXPECT_EQ(scope.prompts.calls.size(), 2u);
  EXPECT_EQ(Names(single.project), "A");
}

TEST(VersionsDialog, ButtonsMoveTheSelection) {
  App();
  CVersionsDlg dlg(Project({"A", "B", "C"}, 0));
  ShowActive(dlg);
  ClickRow(dlg, 2);
  // Up moves the selected C to row 1, and both the selection and currentVersion follow it there.
  ClickButton(dlg, CVersionsDlg::kUp);
  EXPECT_EQ(ListNames(dlg), "A,C,B");
  EXPECT_EQ(dlg.Selected(), 1);
  EXPECT_EQ(dlg.project.currentVersion, 1);
  ClickButton(dlg, CVersionsDlg::kDown);
  EXPECT_EQ(ListNames(dlg), "A,B,C");
  EXPECT_EQ(dlg.Selected(), 2);
  dialogtest::SaveScreen(dlg, "versions_193");

  // The list's keys do the same.
  QTest::keyClick(dlg.List(), Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(ListNames(dlg), "A,C,B");
  QTest::keyClick(dlg.List(), Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(ListNames(dlg), "A,B,C");
  // Insert adds a list row for the new name but no version yet. The version is added only when the
  // name is committed with Return in the editor that now has focus.
  QTest::keyClick(dlg.List(), Qt::Key_Insert);
  EXPECT_EQ(dlg.List()->count(), 4);  // a new entry waiting for its name
  EXPECT_EQ(dlg.project.versions.size(), 3u);
  QTest::keyClicks(QApplication::focusWidget(), "Lite");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(Names(dlg.project), "A,B,C,Lite");
  EXPECT_EQ(ListNames(dlg), "A,B,C,Lite");
}

}  // namespace
}  // namespace kyp
