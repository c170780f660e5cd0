// A new user's whole path: the new-settings wizard over an old and a new version folder with its
// build, a second old version on the Files page, edits on the options page, save, the program's
// own batch build, and the independent reader applying the patch to both old versions.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QThread>
#include <filesystem>

#include "fennick_testutil.h"
#include "patch/app/app.h"
#include "patch/app/buildpage.h"
#include "patch/app/document.h"
#include "patch/app/filespage.h"
#include "patch/app/mainframe.h"
#include "patch/app/newwizard.h"
#include "patch/app/optionspage.h"
#include "patch/app/sheet.h"
#include "patch/app/view.h"
#include "platform/ui/docview.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "resources/fennick/resource.h"
#include "scopedenv.h"

namespace kyp::fennick {
namespace {

namespace fs = std::filesystem;
using W = CWizSheet;

// Version 1, version 1.1 and version 2 of a small product.
void MakeProduct(const std::string& root) {
  std::string manual, code;
  for (int i = 0; i < 300; ++i) manual += "第 " + std::to_string(i) + " 行: how to use the product\r\n";
  for (int i = 0; i < 20000; ++i) code.push_back(char((i * 7919) >> 3));
  for (const char* d : {"v1/lib", "v1.1/lib", "v2/lib", "v2/docs"}) fs::create_directories(root + d);
  kyptest::WriteFile(root + "v1/readme.txt", manual);
  kyptest::WriteFile(root + "v1.1/readme.txt", manual + "1.1: fixes\r\n");
  kyptest::WriteFile(root + "v2/readme.txt", manual + "1.1: fixes\r\n2.0: new features\r\n");
  kyptest::WriteFile(root + "v1/lib/core.dll", code);
  std::string code11 = code;
  code11.replace(5000, 16, "version 1.1 here");
  kyptest::WriteFile(root + "v1.1/lib/core.dll", code11);
  std::string code2 = code11;
  code2.replace(12000, 14, "version 2 here");
  code2 += "appended in version 2";
  kyptest::WriteFile(root + "v2/lib/core.dll", code2);
  for (const char* d : {"v1", "v1.1", "v2"}) kyptest::WriteFile(root + d + "/data.bin", std::string(3000, '\x5A'));
  for (const char* d : {"v1", "v1.1"}) kyptest::WriteFile(root + d + "/obsolete.txt", "gone in version 2\r\n");
  kyptest::WriteFile(root + "v2/docs/新功能.txt", "version 2 only\r\n");
}

class NewUserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::App();
    root = dir.str();
  }
  kyptest::ScratchDir dir;
  kyptest::ScopedEnv xdgData{"XDG_DATA_HOME", dir / "xdg"};
  std::string root;
  test::ScratchProfile profile;
};

TEST_F(NewUserTest, WizardOptionsSaveBatchBuildAndApply) {
  MakeProduct(root);
  fs::create_directories(root + "out");
  const std::string patch = root + "out/update.exe";
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts scopedPrompts(&prompts);
  CFennickApp app(&profile.Get());
  ASSERT_TRUE(app.InitInstance({}));
  ASSERT_TRUE(app.NewWizardPending());
  app.Frame()->resize(900, 620);
  app.Frame()->show();
  QApplication::processEvents();

  // The wizard: version 1 against version 2, a title, an information text, the install folder.
  {
    ScopedModalRunner runner([&](QDialog& d) {
      auto* w = dynamic_cast<W*>(&d);
      if (!w) return d.result();
      w->PressButton(W::kNext);
      test::TypeInto(w->ActivePage()->Controls(), IDC_WIZ_OLD_DIR, root + "v1");
      test::TypeInto(w->ActivePage()->Controls(), IDC_WIZ_NEW_DIR, root + "v2");
      EXPECT_TRUE(w->PressButton(W::kNext));
      test::TypeInto(w->ActivePage()->Controls(), IDC_WIZ_PRODUCT_TITLE, "示例程序");
      w->PressButton(W::kNext);
      test::TypeInto(w->ActivePage()->Controls(), IDC_WIZ_INFO_TEXT, "版本 2:\n更快");
      w->PressButton(W::kNext);
      w->PressButton(W::kNext);
      w->PressButton(W::kNext);
      test::TypeInto(w->ActivePage()->Controls(), IDC_WIZ_INSTALL_DIR, "#Program Files#\\示例程序");
      w->PressButton(W::kNext);
      EXPECT_TRUE(w->PressButton(W::kFinish));
      return d.result();
    });
    ASSERT_TRUE(app.Frame()->Commands().Execute(ID_FILE_NEW));
  }
  // The build starts by itself from the Files page and asks for the patch's name.
  prompts.paths.push_back(patch);
  CBuildPage* build = app.View()->Sheet()->BuildPage();
  for (int i = 0; i < 300 && !fs::exists(patch); ++i) {
    QApplication::processEvents();
    QThread::msleep(20);
  }
  for (int i = 0; i < 300 && build->IsBuilding(); ++i) QApplication::processEvents();
  ASSERT_TRUE(fs::exists(patch));
  EXPECT_TRUE(build->LastBuildSucceeded());
  CPatchData* data = app.Doc()->Data();
  EXPECT_EQ(data->outputFile, patch);
  EXPECT_EQ(data->productTitle, "示例程序");
  EXPECT_EQ(data->backgroundTitle, "示例程序");

  // Version 1.1 joins on the Files page.
  auto* files = static_cast<CFilesPage*>(app.View()->Sheet()->Page(IDD_FILES_PAGE));
  app.View()->Sheet()->setCurrentWidget(files);
  prompts.paths.push_back(root + "v1.1");
  files->OnFilesCommand(ID_OLDDIRS_ADD);
  EXPECT_EQ(data->oldDirs, (std::vector<std::string>{root + "v1/", root + "v1.1/"}));

  // The options page: the small window, an INI source, the read-only folder.
  auto* options = static_cast<COptionsPage*>(app.View()->Sheet()->Page(IDD_OPTIONS_PAGE));
  app.View()->Sheet()->setCurrentWidget(options);
  QApplication::processEvents();
  EXPECT_EQ(options->Controls().GetText(IDC_OPT_INSTALL_DIR), "#Program Files#\\示例程序");
  options->Click(IDC_OPT_STYLE_SMALL);
  test::TypeInto(options->Controls(), IDC_OPT_INI_FILE, "setup");
  test::TypeInto(options->Controls(), IDC_OPT_INI_SECTION, "Paths");
  test::TypeInto(options->Controls(), IDC_OPT_INI_ENTRY, "Home");
  options->Click(IDC_OPT_DIR_READONLY);

  // Save.
  prompts.paths.push_back(root + "demo.fns");
  ASSERT_TRUE(app.DocManager()->FileSaveAs());
  EXPECT_FALSE(app.Doc()->IsModified());
  app.ExitInstance(0);

  // The settings file holds the answers and the edits.
  CPatchData saved;
  {
    CFile file(root + "demo.fns", CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    saved.Serialize(ar);
  }
  EXPECT_EQ(saved.newDir, root + "v2/");
  EXPECT_EQ(saved.oldDirs, (std::vector<std::string>{root + "v1/", root + "v1.1/"}));
  EXPECT_EQ(saved.texts[CPatchData::kInformation][1], "版本 2:\n更快");
  EXPECT_EQ(saved.windowStyle, 0u);
  EXPECT_EQ(saved.iniFile, "setup.ini");
  EXPECT_EQ(saved.flags & CPatchData::kFlagInstallDirReadOnly, CPatchData::kFlagInstallDirReadOnly);
  EXPECT_EQ(saved.outputFile, patch);

  // The program's own batch build over the saved settings.
  fs::remove(patch);
  const std::string program = std::string(KYP_BINARY_DIR) + "/bin/Fennick";
  const std::string cmd =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME=" + kyptest::ShellQuote(dir / "cfg") +
      " XDG_DATA_HOME=" + kyptest::ShellQuote(dir / "xdg") + " timeout 120 " + kyptest::ShellQuote(program) + " /B " +
      kyptest::ShellQuote(root + "demo.fns") + " </dev/null >" + kyptest::ShellQuote(dir / "out.log") + " 2>" +
      kyptest::ShellQuote(dir / "err.log");
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << kyptest::ReadFile(dir / "err.log");
  ASSERT_TRUE(fs::exists(patch));

  // The reader applies the patch to both old versions and gets version 2.
  for (const char* old : {"v1", "v1.1"}) {
    const std::string target = root + "installed-" + old;
    fs::copy(root + old, target, fs::copy_options::recursive);
    std::string listing;
    EXPECT_EQ(kyptest::RunReader("patch.py", {"apply", patch, target, root + "v2"}, &listing), 0) << old << listing;
  }
  // The wizard's records carry the edits: the INI file and the title among the decoded blocks.
  const std::string check =
      "import sys; sys.path.insert(0, sys.argv[1]); import patch; p = patch.parse(sys.argv[2]); "
      "b = b''.join(d for _, _, d in p['blocks']); "
      "sys.exit(0 if b'setup.ini' in b and '示例程序'.encode('gbk') in b and b'Paths' in b else 3)";
  const std::string py = kyptest::ShellQuote(KYP_PYTHON) + " -c " + kyptest::ShellQuote(check) + " " +
                         kyptest::ShellQuote(std::string(KYP_SOURCE_DIR) + "/tests/readers") + " " +
                         kyptest::ShellQuote(patch);
  EXPECT_EQ(std::system(py.c_str()), 0);
}

}  // namespace
}  // namespace kyp::fennick
