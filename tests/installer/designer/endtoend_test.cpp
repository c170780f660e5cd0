// The example project through the designer: move and resize controls, change a colour, OK, save,
// reopen, and build an installer whose wizard layout records carry the new layout.
#include <sys/wait.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "designer_testutil.h"
#include "installer/app/document.h"
#include "installer/designer/colorbutton.h"
#include "platform/host.h"
#include "platform/ui/qthost.h"

using namespace kyp;
using namespace kyp::designer;
using namespace kyp::designertest;

namespace {

// The example project copied into the scratch folder, with a window's host and a profile.
class EndToEndTest : public DesignerTest {
 protected:
  // The example project is copied so that saving it changes only the scratch copy.
  void SetUp() override {
    DesignerTest::SetUp();
    namespace fs = std::filesystem;
    fs::copy(fs::path(KYP_SOURCE_DIR) / "examples/sample", dir / "sample", fs::copy_options::recursive);
    // The window's host needs the application, which the base set-up makes.
    host.emplace();
    // Declared after host, so it is destroyed first and never outlives the host it points to.
    scopedHost.emplace(&*host);
    useProfile.emplace(&profile);
  }
  const std::string path = dir / "sample/sample.kpj";
  std::optional<ui::QtHost> host;
  std::optional<ScopedHost> scopedHost;
  Profile profile{dir / "cfg.ini"};
  // Kept optional so the test can drop the profile before building.
  std::optional<ScopedAppProfile> useProfile;
};

// Formats a rectangle the way the blocks reader prints it, so a plain substring search can find
// it; {1, 2, 3, 4} gives "rect": [1, 2, 3, 4].
std::string RectJson(const RECT& r) {
  return "\"rect\": [" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + "]";
}

// The program builds the project unattended into `out`.
void BuildUnattended(const kyptest::ScratchDir& dir, const std::string& project, const std::string& out) {
  const std::string program = std::string(KYP_BINARY_DIR) + "/bin/kyp";
  // Runs offscreen with config and data folders inside the scratch folder, and sends all output to
  // run.log so a failure can show it.
  const std::string cmd = "env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=" + kyptest::ShellQuote(dir / "cfg") +
                          " XDG_DATA_HOME=" + kyptest::ShellQuote(dir / "xdg") + " " + kyptest::ShellQuote(program) +
                          " " + kyptest::ShellQuote(project) + " /B /O " + kyptest::ShellQuote(out) + " >" +
                          kyptest::ShellQuote(dir / "run.log") + " 2>&1";
  const int status = std::system(cmd.c_str());
  // std::system returns a wait status, so the build passes only on a normal exit with code 0.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << kyptest::ReadFile(dir / "run.log");
}

TEST_F(EndToEndTest, ExampleProjectKeepsTheNewLayoutIntoTheInstaller) {
  // Filled inside the dialog callback and compared after the project is reopened from disk.
  RECT moved{}, resized{};
  {
    CKSBDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // The modal runner calls this in place of running the dialog, so the callback must show the
    // dialog itself before driving it.
    answer = [&](QDialog& d) {
      auto& dlg = static_cast<CPageOptDlg&>(d);
      Show(dlg);
      CWizMainPane* main = dlg.Preview()->MainPane();
      const RECT r0 = main->Objects().objects[0].rect;
      // The click selects object 0 first, so the drag moves it instead of starting a selection.
      QTest::mouseClick(main, Qt::LeftButton, Qt::NoModifier, Centre(r0));
      Drag(main, Centre(r0), Centre(r0) + QPoint(13, 5));
      moved = main->Objects().objects[0].rect;
      const RECT r1 = main->Objects().objects[1].rect;
      QTest::mouseClick(main, Qt::LeftButton, Qt::NoModifier, Centre(r1));
      // Starts 3 pixels past the bottom-right corner, on the resize handle, and pulls it 17 left
      // and 9 down.
      Drag(main, QPoint(r1.right + 3, r1.bottom + 3), QPoint(r1.right - 17, r1.bottom + 9));
      resized = main->Objects().objects[1].rect;
      dlg.Page(1)->ColorButton(IDC_PAGEOPT_COLOR1)->Choose(0x00C0FF);
      // Button 1 accepts the dialog, and its result is what RunPageOptions returns.
      dlg.Click(1);
      return d.result();
    };
    ASSERT_TRUE(RunPageOptions(doc.project, &doc.project.versions[0], 0, nullptr));
    ASSERT_TRUE(doc.OnSaveDocument(path));
  }
  // Guards against the callback never having run, which would leave moved empty and the later
  // checks trivially true.
  EXPECT_NE(moved.left, 0);
  {
    CKSBDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    const CPageLayout& p = doc.project.wizTemplate.pages[0];
    EXPECT_EQ(p.controls[0].rect, moved);
    EXPECT_EQ(p.controls[1].rect, resized);
    EXPECT_EQ(p.bkColor, 0x00C0FFu);
  }
  useProfile.reset();

  // The program builds it unattended; the readers check the installer and its page records.
  const std::string out = dir / "setup.exe";
  // The helper's ASSERT returns only from the helper, so this stops the test when the build
  // failed.
  ASSERT_NO_FATAL_FAILURE(BuildUnattended(dir, path, out));
  std::string listing;
  EXPECT_EQ(kyptest::RunReader("installer.py", {"--quiet", out}, &listing), 0) << listing;
  std::string blocks;
  ASSERT_EQ(kyptest::RunReader("installer_blocks.py", {out}, &blocks), 0) << blocks;
  // Only the first 2000 characters of the blocks are printed, to keep failure output short.
  EXPECT_NE(blocks.find(RectJson(moved)), std::string::npos) << RectJson(moved) << "\n" << blocks.substr(0, 2000);
  EXPECT_NE(blocks.find(RectJson(resized)), std::string::npos) << RectJson(resized);
  // The colour is searched in decimal, as the JSON prints it.
  EXPECT_NE(blocks.find("\"background_color\": " + std::to_string(0x00C0FF)), std::string::npos);
}

// Clicks a row of the page list as a person does (with Ctrl to add or drop it).
void ClickRow(QListWidget* list, int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  const QRect r = list->visualRect(list->model()->index(row, 0));
  // Clicks go to the viewport, the widget that receives the list's mouse events.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, r.center());
}

// The page records of an installer's global block, by page kind.
QJsonObject PageRecords(const std::string& blocks) {
  // Each output line is parsed as JSON; lines that fail to parse give an empty object with no id
  // and are skipped, and an empty result is checked by the caller.
  for (const QByteArray& line : QByteArray::fromStdString(blocks).split('\n')) {
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    if (o.value("id").toInt() == 0x1435) return o.value("pages").toObject();
  }
  return {};
}

// Builds the same [left, top, right, bottom] arrays as the overload below, so the template and the
// installer records can be compared directly.
QJsonArray Rects(const CCtrlDescArray& list) {
  QJsonArray out;
  for (const CCtrlDesc& c : list) out.append(QJsonArray{c.rect.left, c.rect.top, c.rect.right, c.rect.bottom});
  return out;
}

QJsonArray Rects(const QJsonArray& records) {
  QJsonArray out;
  for (const QJsonValue& c : records) out.append(c.toObject().value("rect"));
  return out;
}

TEST_F(EndToEndTest, TheTopBandOfSeveralPagesLeavesTheUnselectedPagesInTheInstaller) {
  CWizTemplate before;
  // Starts at -1 so that a callback that never ran fails the check.
  int shownAfterSelection = -1;
  uint32_t previewColour = 0;
  {
    CKSBDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    before = doc.project.wizTemplate;
    answer = [&](QDialog& d) {
      auto& dlg = static_cast<CPageOptDlg&>(d);
      Show(dlg);
      // Page 0 shown; pages 1 and 2 added with Ctrl, then page 0 dropped.
      QListWidget* list = dlg.PageList();
      // Ctrl adds pages 1 and 2, then takes away page 0, so the dialog moves to page 1, as checked
      // after it closes.
      ClickRow(list, 1, Qt::ControlModifier);
      ClickRow(list, 2, Qt::ControlModifier);
      ClickRow(list, 0, Qt::ControlModifier);
      shownAfterSelection = dlg.CurrentKind();
      // Drags down 40 pixels from near the main pane's top edge, raising the top height of every
      // selected page by 40.
      Drag(dlg.Preview()->MainPane(), QPoint(100, 2), QPoint(100, 2 + 40));
      dlg.ActivatePage(3);
      dlg.Page(3)->ColorButton(IDC_PAGEOPT_COLOR1)->Choose(0x3060C0);
      // Read from the preview's top pane, to show that the colour chosen on the options page
      // reaches the preview.
      previewColour = dlg.Preview()->TopPane()->BkColorRef();
      dlg.Click(1);
      return d.result();
    };
    ASSERT_TRUE(RunPageOptions(doc.project, &doc.project.versions[0], 0, nullptr));
    for (int kind : {1, 2}) {
      // Both selected kinds are compared against page 1's old height, so this expects pages 1 and
      // 2 to end up with the same new height.
      EXPECT_EQ(doc.project.wizTemplate.pages[kind].topHeight, before.pages[1].topHeight + 40);
      EXPECT_EQ(doc.project.wizTemplate.pages[kind].topBkColor, 0x3060C0u);
    }
    ASSERT_TRUE(doc.OnSaveDocument(path));
  }
  EXPECT_EQ(shownAfterSelection, 1);
  EXPECT_EQ(previewColour, 0x3060C0u);
  useProfile.reset();

  const std::string out = dir / "setup.exe";
  ASSERT_NO_FATAL_FAILURE(BuildUnattended(dir, path, out));
  std::string listing;
  EXPECT_EQ(kyptest::RunReader("installer.py", {"--quiet", "--pages", out}, &listing), 0) << listing;
  std::string blocks;
  ASSERT_EQ(kyptest::RunReader("installer_blocks.py", {out}, &blocks), 0) << blocks;
  const QJsonObject pages = PageRecords(blocks);
  ASSERT_FALSE(pages.isEmpty()) << blocks.substr(0, 2000);
  // The pages left out of the selection keep their layout (the version page's record also
  // carries a button per further version).
  for (int kind : {0, 3, 4, 5, 6, 10}) {
    SCOPED_TRACE(kind);
    const QJsonObject page = pages.value(QString::number(kind)).toObject();
    EXPECT_EQ(page.value("top_height").toInt(), before.pages[kind].topHeight);
    const QJsonArray expected = Rects(before.pages[kind].controls);
    QJsonArray shown = Rects(page.value("controls").toArray());
    while (shown.size() > expected.size()) shown.removeLast();
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(page.value("top_background_color").toInteger(), static_cast<qint64>(before.pages[kind].topBkColor));
  }
}

}  // namespace
