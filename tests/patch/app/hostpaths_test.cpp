// Paths on this machine compare exactly: a change of letter case alone in a path field of the
// settings, typed or picked, is a change; and the patch's dialog starts in the settings' folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <optional>

#include "fennick_testutil.h"
#include "patch/app/app.h"
#include "patch/app/document.h"
#include "patch/app/mainframe.h"
#include "patch/app/sheet.h"
#include "patch/app/view.h"
#include "platform/ui/prompts.h"
#include "resources/fennick/resource.h"
#include "scopedenv.h"

namespace kyp::fennick {
namespace {

// Fixture for both tests: a scratch folder, a scratch profile, and scripted prompts that stand in
// for the file and folder dialogs. Each path below is built by appending a name to root.
class HostPathFields : public ::testing::Test {
 protected:
  void SetUp() override {
    test::App();
    // XDG_DATA_HOME points into the scratch folder, so the app's data files land there and not in
    // the user's home.
    xdgData.emplace("XDG_DATA_HOME", dir / "xdg");
    root = dir.str();
    test::MakeVersions(root);
  }
  // Makes the page current and runs pending events before the test clicks or types into the page's
  // controls.
  ui::CSheetPage* Show(CFennickApp& app, uint32_t idd) {
    ui::CSheetPage* page = app.View()->Sheet()->Page(idd);
    app.View()->Sheet()->setCurrentWidget(page);
    QApplication::processEvents();
    return page;
  }
  // Saves the settings as o.fns and starts the app on that file. It then requires the frame to be
  // the active window, because the key and mouse events sent later go to the focused widget.
  bool Open(CFennickApp& app, const CPatchData& settings) {
    test::SaveSettings(settings, root + "o.fns");
    if (!app.InitInstance({root + "o.fns"})) return false;
    app.Frame()->resize(900, 620);
    app.Frame()->show();
    app.Frame()->activateWindow();
    return QTest::qWaitForWindowActive(app.Frame());
  }

  kyptest::ScratchDir dir;
  std::optional<kyptest::ScopedEnv> xdgData;
  std::string root;
  test::ScratchProfile profile;
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts usePrompts{&prompts};
};

TEST_F(HostPathFields, CaseOnlyEditsAreChanges) {
  CPatchData s = test::MakeSettings(root, root + "x.exe");
  s.wizardBitmap = root + "side.bmp";
  s.backgroundPattern = root + "tile.bmp";
  s.icon = root + "app.ico";
  CFennickApp app(&profile.Get());
  ASSERT_TRUE(Open(app, s));
  CPatchData* d = app.Doc()->Data();

  // Typed: one letter selected with the keys and typed over in its other case, then Tab.
  ui::CSheetPage* options = Show(app, IDD_OPTIONS_PAGE);
  // Index of the first letter after root. For example, if root is "/tmp/s/", at is 7, which is the
  // 's' of "side.bmp". Home and then seven Right presses put the cursor before it, and Shift+Right
  // selects only that letter.
  const size_t at = root.size();
  const struct {
    int id;
    std::string CPatchData::*field;
    std::string after;
  } rows[] = {
      {IDC_OPT_WIZARD_BITMAP, &CPatchData::wizardBitmap, root + "Side.bmp"},
      {IDC_OPT_PATTERN, &CPatchData::backgroundPattern, root + "Tile.bmp"},
      {IDC_OPT_ICON, &CPatchData::icon, root + "App.ico"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.after);
    // The flag is cleared on each row, so IsModified shows that this one case-only edit marked the
    // document.
    app.Doc()->SetModifiedFlag(false);
    QWidget* edit = options->Controls().Item(r.id);
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_Home);
    for (size_t i = 0; i < at; ++i) QTest::keyClick(edit, Qt::Key_Right);
    QTest::keyClick(edit, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClicks(edit, ui::Q(r.after.substr(at, 1)));
    // Tab takes focus out of the field, and that stores the typed text into the settings.
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(options->Controls().GetText(r.id), r.after);
    EXPECT_EQ(d->*r.field, r.after);
    EXPECT_TRUE(app.Doc()->IsModified());
  }

  // Picked: an old folder in other letters is another folder.
  std::filesystem::create_directories(root + "OLD1");
  ui::CSheetPage* files = Show(app, IDD_FILES_PAGE);
  app.Doc()->SetModifiedFlag(false);
  prompts.paths.push_back(root + "OLD1");
  QTest::mouseClick(files->Controls().Item(ID_OLDDIRS_ADD), Qt::LeftButton);
  // old1/ and old2/ from MakeSettings stay. OLD1 is not treated as a duplicate of old1/; it is
  // appended with a trailing slash.
  EXPECT_EQ(d->oldDirs, (std::vector<std::string>{root + "old1/", root + "old2/", root + "OLD1/"}));
  EXPECT_TRUE(app.Doc()->IsModified());

  // Picked: the patch X.exe over x.exe is written as X.exe; its dialog starts in its folder.
  ui::CSheetPage* build = Show(app, IDD_BUILD_PAGE);
  prompts.paths.push_back(root + "X.exe");
  QTest::mouseClick(build->Controls().Item(IDC_BUILD_BUILD), Qt::LeftButton);
  EXPECT_EQ(d->outputFile, root + "X.exe");
  EXPECT_TRUE(std::filesystem::exists(root + "X.exe"));
  // The case-differing name is a new file, so the output is not written over x.exe.
  EXPECT_FALSE(std::filesystem::exists(root + "x.exe"));
  app.Doc()->SetModifiedFlag(false);
  app.ExitInstance(0);
}

TEST_F(HostPathFields, PatchDialogStartsInTheSettingsFolder) {
  CPatchData s = test::MakeSettings(root, "");
  CFennickApp app(&profile.Get());
  ASSERT_TRUE(Open(app, s));
  ui::CSheetPage* build = Show(app, IDD_BUILD_PAGE);
  // No path is scripted for the dialog. The test checks only the recorded request: a save dialog
  // whose initial folder is root, which is where o.fns was saved.
  prompts.paths.push_back(std::nullopt);
  QTest::mouseClick(build->Controls().Item(IDC_BUILD_BUILD), Qt::LeftButton);
  ASSERT_FALSE(prompts.calls.empty());
  EXPECT_EQ(prompts.calls.back().kind, "save");
  EXPECT_EQ(prompts.calls.back().options.initialFolder, root);
  app.ExitInstance(0);
}

}  // namespace
}  // namespace kyp::fennick
