// Esc in Fennick's window, with real key events: the press that closes a picker stops nothing
// after it, a release that never comes leaves nothing down, and a comparison shows its progress
// and stops on Esc with the earlier list kept, saying so once a held key is let go.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "fennick_testutil.h"
#include "heldesc.h"
#include "patch/app/app.h"
#include "patch/app/buildpage.h"
#include "patch/app/document.h"
#include "patch/app/filespage.h"
#include "patch/app/mainframe.h"
#include "patch/app/sheet.h"
#include "patch/app/view.h"
#include "platform/ui/prompts.h"
#include "platform/ui/qthost.h"
#include "qtestapp.h"
#include "realinput.h"
#include "resources/fennick/resource.h"
#include "resources/shared_ids.h"
#include "watchdog.h"

namespace kyp::fennick {
namespace {

// The folder picker as a person uses it: a modal dialog over the window, closed with an Esc press
// whose release does not come with it; the window has the keyboard again afterwards, as a window
// manager gives it back.
struct EscClosesPickers : ui::ScriptedPrompts {
  bool BrowseFolder(QWidget* parent, const std::string& title, std::string&) override {
    calls.push_back({"folder", title, 0, parent, {}});
    QDialog picker(parent);
    picker.setModal(true);
    EXPECT_TRUE(kyptest::ShowActive(&picker));
    EXPECT_TRUE(kyptest::KeyEventToFocusWindow(Qt::Key_Escape, true));
    EXPECT_FALSE(picker.isVisible());
    EXPECT_TRUE(kyptest::ShowActive(parent->window()));
    return false;
  }
  size_t Count(uint32_t id) const {
    return std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.text == ResString(id); });
  }
};

class FennickEscape : public ::testing::Test {
 protected:
  void SetUp() override {
    test::MakeVersions(root);
    test::SaveSettings(test::MakeSettings(root, root + "esc.exe"), root + "esc.fns");
    ASSERT_TRUE(app.InitInstance({root + "esc.fns"}));
    app.Frame()->resize(900, 600);
    ASSERT_TRUE(kyptest::ShowActive(app.Frame()));
    page = static_cast<CFilesPage*>(app.View()->Sheet()->Page(IDD_FILES_PAGE));
  }
  void TearDown() override {
    kyptest::KeyEventToFocusWindow(Qt::Key_Escape, false);
    app.Doc()->SetModifiedFlag(false);
    app.ExitInstance(0);
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    QTreeWidget* list = page->FileList();
    for (int r = 0; r < list->topLevelItemCount(); ++r) rows.push_back(list->topLevelItem(r)->text(0).toStdString());
    return rows;
  }
  bool Listed(const std::string& name) const {
    const std::vector<std::string> rows = Rows();
    return app.Doc()->Data()->files.FindByName(name) && std::find(rows.begin(), rows.end(), name) != rows.end();
  }

  // A wait that never ends fails the program instead of holding the suite.
  kyptest::Watchdog watchdog{std::chrono::seconds(120)};
  QApplication& qapp = test::App();
  kyptest::ScratchDir dir;
  std::string root = dir.str();
  test::ScratchProfile profile;
  EscClosesPickers prompts;
  ui::ScopedPrompts usePrompts{&prompts};
  CFennickApp app{&profile.Get()};
  CFilesPage* page = nullptr;
};

}  // namespace

// Double-clicking an old folder's row and closing the picker with Esc: the comparison that
// follows runs to its end, whether the key is let go a moment later or its release is never
// seen; a refresh and a build after it run to their end too, with no question.
TEST_F(FennickEscape, EscThatClosesThePickerStopsNothingAfterIt) {
  for (const bool released : {true, false}) {
    SCOPED_TRACE(released ? "let go after the comparison" : "release never seen");
    const std::string later = released ? "later.txt" : "later2.txt";
    kyptest::WriteFile(root + "new/" + later, "found by the comparison\r\n");
    kyptest::DoubleClickRow(page->OldDirList(), 0);
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].kind, "folder");
    EXPECT_EQ(prompts.Count(IDS_COMPARE_CANCELLED), 0u);
    EXPECT_TRUE(Listed(later));
    if (released) {
      ASSERT_TRUE(kyptest::KeyEventToFocusWindow(Qt::Key_Escape, false));
    }
    prompts.calls.clear();
  }
  kyptest::WriteFile(root + "new/refreshed.txt", "found by the refresh\r\n");
  page->OnFilesCommand(ID_FILES_REFRESH);
  EXPECT_TRUE(Listed("refreshed.txt"));

  CBuildPage* build = app.View()->Sheet()->BuildPage();
  prompts.paths.push_back(root + "esc.exe");
  QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_B, Qt::ControlModifier);
  EXPECT_TRUE(build->LastBuildSucceeded());
  EXPECT_EQ(prompts.Count(IDS_ASK_STOP), 0u);
  EXPECT_EQ(prompts.Count(IDS_COMPARE_CANCELLED), 0u);
}

// A comparison shows "请按 ESC 取消 : " with the file in the status bar and dispatches events while
// it scans; Esc stops it, says so and keeps the earlier list: from a refresh and when settings are
// opened.
TEST_F(FennickEscape, EscStopsAComparisonAndKeepsTheList) {
  const std::vector<std::string> before = Rows();
  kyptest::WriteFile(root + "new/later.txt", "found by a comparison\r\n");
  std::vector<std::string> shown;
  QObject::connect(app.Frame()->statusBar(), &QStatusBar::messageChanged,
                   [&](const QString& text) { shown.push_back(text.toStdString()); });
  const std::string pressEsc = "请按 ESC 取消 : ";
  const auto tapWhenScanning = [&] {
    kyptest::WhenReady(
        app.Frame(), [&] { return app.Frame()->statusBar()->currentMessage().startsWith(ui::Q(pressEsc)); },
        [] {
          EXPECT_TRUE(kyptest::KeyEventToFocusWindow(Qt::Key_Escape, true));
          EXPECT_TRUE(kyptest::KeyEventToFocusWindow(Qt::Key_Escape, false));
        });
  };
  struct {
    const char* name;
    std::function<void()> compare;
  } ways[] = {
      {"refresh", [&] { page->OnFilesCommand(ID_FILES_REFRESH); }},
      {"open", [&] { ASSERT_TRUE(app.OpenDocumentFile(root + "esc.fns")); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    shown.clear();
    prompts.calls.clear();
    tapWhenScanning();
    way.compare();
    EXPECT_EQ(prompts.Count(IDS_COMPARE_CANCELLED), 1u);
    EXPECT_EQ(Rows(), before);
    EXPECT_FALSE(Listed("later.txt"));
    ASSERT_FALSE(shown.empty());
    const std::string& first = shown.front();
    ASSERT_EQ(first.rfind(pressEsc, 0), 0u) << first;
    EXPECT_TRUE(app.Doc()->Data()->files.FindByName(first.substr(pressEsc.size()))) << first;
    EXPECT_FALSE(app.Doc()->IsModified());
  }
}

// Esc held during a comparison (held at its pumps until the key goes down): the press stops it at
// once and the list stays, but the message that says so waits until the key is let go, through
// the key's repeats as the platform passes them on (marked or not), and comes once.
TEST_F(FennickEscape, HeldEscStopsAComparisonAndSaysSoOnceTheKeyIsLetGo) {
  auto* host = dynamic_cast<ui::QtHost*>(&Host());
  ASSERT_NE(host, nullptr);
  kyptest::MessagesAfterHeldEsc said;
  ui::ScopedPrompts useSaid{&said};

  const std::vector<std::string> before = Rows();
  kyptest::WriteFile(root + "new/later.txt", "found by a comparison\r\n");
  struct {
    const char* name;
    std::function<void()> compare;
  } ways[] = {
      {"refresh", [&] { page->OnFilesCommand(ID_FILES_REFRESH); }},
      {"open", [&] { ASSERT_TRUE(app.OpenDocumentFile(root + "esc.fns")); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    said.calls.clear();
    said.letGo.clear();
    said.pumpsAfterPress.clear();
    kyptest::HeldEscThroughAScan held(*host);
    said.held = &held;
    way.compare();
    said.held = nullptr;
    ASSERT_EQ(said.calls.size(), 1u);
    EXPECT_EQ(said.calls[0].text, ResString(IDS_COMPARE_CANCELLED));
    EXPECT_EQ(said.letGo, std::vector<bool>{true}) << "said while the key was held";
    EXPECT_EQ(said.pumpsAfterPress, std::vector<int>{0}) << "the comparison went on after the press";
    EXPECT_EQ(Rows(), before);
    EXPECT_FALSE(Listed("later.txt"));
    EXPECT_FALSE(app.Doc()->IsModified());
  }
}

}  // namespace kyp::fennick
