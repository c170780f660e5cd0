// The new-project wizard in the program: File > New and start-up post it while the preference
// asks for it; Cancel, Finish and "stop using this wizard"; the whole path of a new user from
// File > New over two real folders to a built installer, read back by the installer reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <set>
#include <sstream>

#include "installer/app/app.h"
#include "installer/app/buildpage.h"
#include "installer/app/mainframe.h"
#include "installer/app/prefsdlg.h"
#include "installer/app/sheet.h"
#include "installer/app/view.h"
#include "newwizard_testutil.h"
#include "platform/profile.h"
#include "platform/ui/commands.h"
#include "platform/ui/modal.h"
#include "platform/ui/qthost.h"
#include "resources/kyp/resource.h"
#include "scopedenv.h"

namespace kyp {
namespace {

namespace wp = wizpage;

class NewWizardDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    TheApp() = AppFlags{};
    std::filesystem::create_directories(dir / "prog/Templ");
  }
  void TearDown() override { TheApp() = AppFlags{}; }

  // The wizard the next modal run shows, driven by `drive` (its result is the dialog's).
  void OnWizard(std::function<void(CWizSheet&)> drive) { drive_ = std::move(drive); }
  bool FileNew(CKSBApp& app) { return app.Frame()->Commands().Execute(ID_FILE_NEW); }
  // Types into an edit of the wizard's active page.
  static void Type(CWizSheet& w, int id, const std::string& text) { w.ActivePage()->Controls().SetText(id, text); }

  dialogtest::AppReady ready;
  kyptest::ScratchDir dir;
  kyptest::ScopedEnv xdgData{"XDG_DATA_HOME", dir / "xdg"};
  dialogtest::ScratchProfile profile;
  ScopedProgramDirForTemplates templates{dir / "prog/"};
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts usePrompts{&prompts};
  ui::QtHost host;
  ScopedHost useHost{&host};
  ScopedNoRescan rescan{false};
  std::vector<std::string> modalSeen;
  std::function<void(CWizSheet&)> drive_;
  ScopedModalRunner modal{[this](QDialog& d) {
    modalSeen.push_back(d.metaObject()->className());
    auto* w = qobject_cast<CWizSheet*>(&d);
    if (!w || !drive_) return int(QDialog::Rejected);
    drive_(*w);
    return d.result();
  }};
};

TEST_F(NewWizardDocument, FileNewPostsTheWizardWhileThePreferenceIsOn) {
  CKSBApp app;
  ASSERT_TRUE(app.InitInstance({}));
  // The first project is made before the window shows; File > New follows from the event loop.
  EXPECT_TRUE(modalSeen.empty());
  QApplication::processEvents();
  EXPECT_EQ(modalSeen, std::vector<std::string>{"kyp::CWizSheet"});

  // Cancel: the default project, the preference unchanged.
  OnWizard([](CWizSheet& w) {
    w.PressNext();
    Type(w, IDC_NEWWIZ_SOURCE, "/");
    w.PressCancel();
  });
  ASSERT_TRUE(FileNew(app));
  EXPECT_EQ(modalSeen.size(), 2u);
  const CDataArray& p = app.Doc()->project;
  ASSERT_EQ(p.versions.size(), 1u);
  EXPECT_EQ(p.versions[0].sourceFolders, std::vector<std::string>{""});
  EXPECT_FALSE(app.Doc()->IsModified());
  EXPECT_EQ(GeneralSettings().GetInt(kPrefWizard), 1);

  // The preference off: no wizard.
  GeneralSettings().SetInt(kPrefWizard, 0);
  ASSERT_TRUE(FileNew(app));
  EXPECT_EQ(modalSeen.size(), 2u);
  app.ExitInstance(0);
}

TEST_F(NewWizardDocument, NoWizardAtStartUpWithAProjectOrThePreferenceOff) {
  CKSBDoc doc;
  doc.OnNewDocument();
  ASSERT_TRUE(doc.OnSaveDocument(dir / "p.kpj"));
  {
    CKSBApp app;
    ASSERT_TRUE(app.InitInstance({dir / "p.kpj"}));
    QApplication::processEvents();
    app.ExitInstance(0);
  }
  GeneralSettings().SetInt(kPrefWizard, 0);
  {
    CKSBApp app;
    ASSERT_TRUE(app.InitInstance({}));
    QApplication::processEvents();
    app.ExitInstance(0);
  }
  EXPECT_TRUE(modalSeen.empty());
}

TEST_F(NewWizardDocument, StopUsingTheWizardTurnsThePreferenceOffAndKeepsTheDefaultProject) {
  CKSBApp app;
  ASSERT_TRUE(app.InitInstance({}));
  OnWizard([](CWizSheet& w) {
    w.ActivePage()->Click(IDC_NEWWIZ_STOP);
    w.PressFinish();
  });
  QApplication::processEvents();
  ASSERT_EQ(modalSeen.size(), 1u);
  EXPECT_EQ(GeneralSettings().GetInt(kPrefWizard), 0);
  const CDataArray& p = app.Doc()->project;
  ASSERT_EQ(p.versions.size(), 1u);
  EXPECT_EQ(p.versions[0].productTitle, ResString(IDS_DEFAULT_PRODUCT));
  EXPECT_FALSE(app.Doc()->IsModified());
  app.ExitInstance(0);
}

// The reader's entries: version -> names.
std::map<int, std::set<std::string>> EntryNames(const std::string& listing) {
  std::map<int, std::set<std::string>> out;
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("entry|", 0) != 0) continue;
    std::map<std::string, std::string> fields;
    std::istringstream parts(line.substr(6));
    for (std::string part; std::getline(parts, part, '|');) {
      const size_t eq = part.find('=');
      if (eq != std::string::npos) fields[part.substr(0, eq)] = part.substr(eq + 1);
    }
    if (fields["kind"] != "2") out[std::stoi(fields["v"])].insert(fields["name"]);
  }
  return out;
}

TEST_F(NewWizardDocument, ANewUserBuildsATwoVersionInstallerThroughTheWizard) {
  kyptest::WriteFile(dir / "std/readme.txt", "standard edition\n");
  kyptest::WriteFile(dir / "std/bin/app.exe", std::string(5000, 's'));
  kyptest::WriteFile(dir / "pro/readme.txt", "professional edition\n");
  kyptest::WriteFile(dir / "pro/bin/app.exe", std::string(7000, 'p'));
  kyptest::WriteFile(dir / "pro/plugins/extra.dll", "extra");

  CKSBApp app;
  ASSERT_TRUE(app.InitInstance({}));
  std::vector<int> visited;
  OnWizard([&](CWizSheet& w) {
    auto next = [&] {
      w.PressNext();
      visited.push_back(w.ActiveIndex());
    };
    next();
    ASSERT_EQ(w.ActiveIndex(), wp::kSourceDir);
    Type(w, IDC_NEWWIZ_SOURCE, dir / "std");
    next();
    Type(w, IDC_NEWWIZ_TITLE, "Acme Editor");
    next();
    Type(w, IDC_NEWWIZ_VERSION_NAME, "Standard");
    while (w.ActiveIndex() != wp::kNextVersion) next();
    ASSERT_TRUE(w.DefineAnotherVersion());
    ASSERT_EQ(w.ActiveIndex(), wp::kSourceDir);
    Type(w, IDC_NEWWIZ_SOURCE, dir / "pro");
    next();
    next();
    Type(w, IDC_NEWWIZ_VERSION_NAME, "Professional");
    while (w.ActiveIndex() != wp::kEnd) next();
    // Build once the project shows (what the End page answers while its box is unticked).
    w.GetWizardProject()->versions[0].answers.buildAfterWizard = 1;
    w.PressFinish();
  });
  // The Build page asks where to put the installer.
  std::filesystem::create_directories(dir / "out");
  prompts.paths = {dir / "out/setup.exe"};
  QApplication::processEvents();
  ASSERT_EQ(modalSeen, std::vector<std::string>{"kyp::CWizSheet"});
  // Version 1 visits every page of a small window; version 2 leaves out the look pages.
  EXPECT_EQ(visited, (std::vector<int>{1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 2, 3, 7, 8, 9, 10, 11, 12, 13, 14}));

  CKSBDoc* doc = app.Doc();
  const CDataArray& p = doc->project;
  EXPECT_TRUE(doc->IsModified());
  ASSERT_EQ(p.versions.size(), 2u);
  EXPECT_EQ(p.currentVersion, 0);
  EXPECT_EQ(p.versions[0].name, "Standard");
  EXPECT_EQ(p.versions[1].name, "Professional");
  EXPECT_EQ(p.versions[0].productTitle, "Acme Editor");
  EXPECT_EQ(p.versions[1].productTitle, "Acme Editor");
  EXPECT_EQ(p.versions[0].installDir, "#Program Files#\\Acme Editor");
  EXPECT_EQ(p.versions[0].sourceFolders, std::vector<std::string>{dir.str() + "std/"});
  EXPECT_EQ(p.versions[1].sourceFolders, std::vector<std::string>{dir.str() + "pro/"});

  // The build starts by itself once the Files page shows the project.
  CBuildPage* build = app.View()->Sheet()->BuildPage();
  for (int i = 0; i < 3000 && !build->LastBuildSucceeded(); ++i) {
    QApplication::processEvents();
    ::usleep(10000);
  }
  std::string said;
  for (const auto& call : prompts.calls) said += call.kind + ": " + call.text + "\n";
  ASSERT_TRUE(build->LastBuildSucceeded()) << said;
  EXPECT_EQ(p.versions[0].answers.buildAfterWizard, 0);
  std::string listing;
  ASSERT_EQ(kyptest::RunReader(
                "installer.py",
                {dir / "out/setup.exe", "--source", "0=" + dir.str() + "std/", "--source", "1=" + dir.str() + "pro/"},
                &listing),
            0)
      << listing;
  const auto names = EntryNames(listing);
  EXPECT_EQ(names.at(0), (std::set<std::string>{"readme.txt", "bin\\app.exe"})) << listing;
  EXPECT_EQ(names.at(1), (std::set<std::string>{"readme.txt", "bin\\app.exe", "plugins\\extra.dll"})) << listing;
  app.ExitInstance(0);
}

}  // namespace
}  // namespace kyp
