// The example project through the designer: move and resize controls, change a colour, OK, save,
// reopen, and build an installer whose wizard layout records carry the new layout.
#include <sys/wait.h>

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

using EndToEndTest = DesignerTest;

std::string RectJson(const RECT& r) {
  return "\"rect\": [" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
         ", " + std::to_string(r.bottom) + "]";
}

TEST_F(EndToEndTest, ExampleProjectKeepsTheNewLayoutIntoTheInstaller) {
  namespace fs = std::filesystem;
  fs::copy(fs::path(KYP_SOURCE_DIR) / "examples/sample", dir / "sample", fs::copy_options::recursive);
  const std::string path = dir / "sample/sample.kpj";
  ui::QtHost host;
  ScopedHost scopedHost(&host);
  Profile profile(dir / "cfg.ini");
  std::optional<ScopedAppProfile> useProfile(std::in_place, &profile);

  RECT moved{}, resized{};
  {
    CKSBDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    answer = [&](QDialog& d) {
      auto& dlg = static_cast<CPageOptDlg&>(d);
      dlg.show();
      CWizMainPane* main = dlg.Preview()->MainPane();
      const RECT r0 = main->Objects().objects[0].rect;
      QTest::mouseClick(main, Qt::LeftButton, Qt::NoModifier, Centre(r0));
      Drag(main, Centre(r0), Centre(r0) + QPoint(13, 5));
      moved = main->Objects().objects[0].rect;
      const RECT r1 = main->Objects().objects[1].rect;
      QTest::mouseClick(main, Qt::LeftButton, Qt::NoModifier, Centre(r1));
      Drag(main, QPoint(r1.right + 3, r1.bottom + 3), QPoint(r1.right - 17, r1.bottom + 9));
      resized = main->Objects().objects[1].rect;
      dlg.Page(1)->ColorButton(IDC_PAGEOPT_COLOR1)->Choose(0x00C0FF);
      dlg.Click(1);
      return d.result();
    };
    ASSERT_TRUE(RunPageOptions(doc.project, &doc.project.versions[0], 0, nullptr));
    ASSERT_TRUE(doc.OnSaveDocument(path));
  }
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
  const std::string program = std::string(KYP_BINARY_DIR) + "/bin/kyp";
  const std::string out = dir / "setup.exe";
  const std::string cmd = "env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=" + kyptest::ShellQuote(dir / "cfg") +
                          " XDG_DATA_HOME=" + kyptest::ShellQuote(dir / "xdg") + " " + kyptest::ShellQuote(program) +
                          " " + kyptest::ShellQuote(path) + " /B /O " + kyptest::ShellQuote(out) + " >" +
                          kyptest::ShellQuote(dir / "run.log") + " 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << kyptest::ReadFile(dir / "run.log");
  std::string listing;
  EXPECT_EQ(kyptest::RunReader("installer.py", {"--quiet", out}, &listing), 0) << listing;
  std::string blocks;
  ASSERT_EQ(kyptest::RunReader("installer_blocks.py", {out}, &blocks), 0) << blocks;
  EXPECT_NE(blocks.find(RectJson(moved)), std::string::npos) << RectJson(moved) << "\n" << blocks.substr(0, 2000);
  EXPECT_NE(blocks.find(RectJson(resized)), std::string::npos) << RectJson(resized);
  EXPECT_NE(blocks.find("\"background_color\": " + std::to_string(0x00C0FF)), std::string::npos);
}

}  // namespace
