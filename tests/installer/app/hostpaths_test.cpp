// Paths on this machine compare exactly: a change of letter case alone in a path field, typed or
// picked, is a change; and the output file's dialog starts in the project's folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "dialogs_testutil.h"
#include "installer/app/document.h"
#include "installer/app/sheet.h"
#include "installer/model/project.h"
#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"

namespace kyp {
namespace {

// Fixture with a new document and a sheet whose pages are built over it; scripted prompts answer
// the file and folder pickers instead of real dialogs.
class HostPathFields : public ::testing::Test {
 protected:
  void SetUp() override {
    doc.OnNewDocument();
    sheet.CreatePages(&doc);
    sheet.resize(sheet.DesignedSize());
  }
  // Makes the page the current tab and calls OnSetActive directly, then runs pending events so the
  // page's fields hold the project's values before any key is sent.
  ui::CSheetPage* Show(uint32_t idd) {
    ui::CSheetPage* page = sheet.Page(idd);
    sheet.setCurrentWidget(page);
    page->OnSetActive();
    QApplication::processEvents();
    return page;
  }
  // Selects the letter at `at` with the keys, types `letter` over it and leaves with Tab.
  void Retype(QWidget* edit, int at, char letter) {
    // The click focuses the field, Home and `at` Right presses put the caret before the wanted
    // letter, and Shift+Right selects just that letter so the typed one replaces it; Tab then
    // moves focus away before the stored value is checked.
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_Home);
    for (int i = 0; i < at; ++i) QTest::keyClick(edit, Qt::Key_Right);
    QTest::keyClick(edit, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClicks(edit, QString(QChar(letter)));
    QTest::keyClick(edit, Qt::Key_Tab);
  }

  dialogtest::AppReady ready;
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts usePrompts{&prompts};
  CKSBDoc doc;
  CKSBSheet sheet;
};

TEST_F(HostPathFields, CaseOnlyEditsAreChanges) {
  kyptest::ScratchDir dir;
  const std::string root = dir.str();
  // Only upper-case DL exists on disk while the project stores lower-case dl/, so both the retyped
  // Dl/ and the picked DL/ differ from the stored value by letter case alone.
  std::filesystem::create_directories(root + "DL");
  CDataArray& p = doc.project;
  p.downloadFolder = root + "dl/";
  // Every wizard page gets the same left and top bitmaps, so each lambda below collects one
  // distinct path, and a retype of the shared field must change all pages alike.
  for (CPageLayout& layout : p.wizTemplate.pages) {
    layout.leftWidth = 164;
    layout.leftBitmap = "/b/left.bmp";
    layout.topHeight = 58;
    layout.topBitmap = "/b/top.bmp";
  }
  // Real mouse and key input only reaches the fields once the sheet is the active window.
  sheet.show();
  sheet.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
  auto leftBitmaps = [&] {
    std::set<std::string> all;
    for (const CPageLayout& l : p.wizTemplate.pages)
      if (l.leftWidth) all.insert(l.leftBitmap);
    return std::vector<std::string>(all.begin(), all.end());
  };
  auto topBitmaps = [&] {
    std::set<std::string> all;
    for (const CPageLayout& l : p.wizTemplate.pages)
      if (l.topHeight) all.insert(l.topBitmap);
    return std::vector<std::string>(all.begin(), all.end());
  };
  struct Row {
    const char* name;
    uint32_t page;
    int edit;
    int at;
    char letter;
    std::string after;
    std::function<std::vector<std::string>()> stored;
  };
  // For the download folder `at` is the root's length, so the retyped letter is the d right after
  // the scratch root; with a 7-character root the selection covers index 7. For the bitmaps index
  // 3 is the l or t after "/b/".
  const Row rows[] = {
      {"download folder", IDD_PAGE_OPTIONS, IDC_OPTIONS_DOWNLOAD_FOLDER, int(root.size()), 'D', root + "Dl/",
       [&] { return std::vector{p.downloadFolder}; }},
      {"shared left bitmap", IDD_PAGE_WINDOW, IDC_WINDOW_LEFT_BMP, 3, 'L', "/b/Left.bmp", leftBitmaps},
      {"shared top bitmap", IDD_PAGE_WINDOW, IDC_WINDOW_TOP_BMP, 3, 'T', "/b/Top.bmp", topBitmaps},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ui::CSheetPage* page = Show(r.page);
    // Cleared for each row so IsModified proves that this one edit marked the document.
    doc.SetModifiedFlag(false);
    Retype(page->Controls().Item(r.edit), r.at, r.letter);
    EXPECT_EQ(page->Controls().GetText(r.edit), r.after);
    EXPECT_EQ(r.stored(), std::vector{r.after});
    EXPECT_TRUE(doc.IsModified());
  }
  // Picked: the folder picker answers the same folder in other letters.
  ui::CSheetPage* options = Show(IDD_PAGE_OPTIONS);
  doc.SetModifiedFlag(false);
  // The folder picker's scripted answer: the stored folder again, differing only in case.
  prompts.paths.push_back(root + "DL/");
  QTest::mouseClick(options->Controls().Item(IDC_OPTIONS_DOWNLOAD_BROWSE), Qt::LeftButton);
  EXPECT_EQ(p.downloadFolder, root + "DL/");
  EXPECT_EQ(options->Controls().GetText(IDC_OPTIONS_DOWNLOAD_FOLDER), root + "DL/");
  EXPECT_TRUE(doc.IsModified());
  doc.SetModifiedFlag(false);
}

TEST_F(HostPathFields, OutputFileDialogStartsInTheProjectFolder) {
  kyptest::ScratchDir dir;
  // The project's path decides the folder the output file dialog must start in.
  doc.SetPathName(dir.str() + "p.kpj");
  ui::CSheetPage* build = Show(IDD_PAGE_BUILD);
  sheet.show();
  // The save dialog is answered with no path, as if cancelled; only the call's kind and starting
  // folder are checked.
  prompts.paths.push_back(std::nullopt);
  QTest::mouseClick(build->Controls().Item(IDC_BUILD_BUILD), Qt::LeftButton);
  ASSERT_FALSE(prompts.calls.empty());
  EXPECT_EQ(prompts.calls.back().kind, "save");
  EXPECT_EQ(prompts.calls.back().options.initialFolder, dir.str());
}

}  // namespace
}  // namespace kyp
