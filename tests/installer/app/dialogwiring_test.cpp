// The dialogs reached from the running program: File > Preferences, the version bar's Edit
// button and Help > About, each run through the frame's commands or a click.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QTreeWidget>
#include <functional>

#include "dialogs_testutil.h"
#include "installer/app/aboutdlg.h"
#include "installer/app/app.h"
#include "installer/app/buildpage.h"
#include "installer/app/document.h"
#include "installer/app/mainframe.h"
#include "installer/app/prefsdlg.h"
#include "installer/app/sheet.h"
#include "installer/app/versionsdlg.h"
#include "installer/app/view.h"
#include "platform/host.h"
#include "platform/ui/modal.h"
#include "platform/ui/qthost.h"
#include "resources/kyp/resource.h"
#include "scopedenv.h"

namespace kyp {
namespace {

class DialogWiring : public ::testing::Test {
 protected:
  void SetUp() override {
    ResourceRegistry::Instance().SetCurrentProgram(Program::Kyp);
    // Reset the global application flags so no test sees flags left by another; TearDown resets
    // them again after ExitInstance.
    TheApp() = AppFlags{};
    // The new-project wizard stays off: these tests answer template dialogs only.
    profile.Get().WriteInt("General", "wizard", 0);
    // ASSERT in SetUp stops the test before any step runs on an application that failed to start.
    ASSERT_TRUE(app.InitInstance({}));
    // Start clean so each IsModified check reflects only what the answered dialog did.
    app.Doc()->SetModifiedFlag(false);
  }
  void TearDown() override {
    app.ExitInstance(0);
    TheApp() = AppFlags{};
  }
  // Returns what the frame's command table reports for the command; the tests expect true for
  // every command they run.
  bool Run(int command) { return app.Frame()->Commands().Execute(command); }
  // Answers the next template dialogs through `answer`.
  void AnswerDialogs(std::function<int(ui::TemplateDialog&)> answer) { answer_ = std::move(answer); }

  // Members are built in declaration order: the QApplication and resources come first, then the
  // scratch folder, the environment, the profile, the prompts and the host, all before the
  // application object.
  dialogtest::AppReady ready;
  kyptest::ScratchDir dir;
  // The program's data folder is redirected inside the scratch folder for the test's lifetime.
  kyptest::ScopedEnv xdgData{"XDG_DATA_HOME", dir / "xdg"};
  dialogtest::ScratchProfile profile;
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts usePrompts{&prompts};
  ui::QtHost host;
  ScopedHost useHost{&host};
  // While this is empty, dialogs run for real through exec(); each test sets an answer before
  // opening a dialog.
  std::function<int(ui::TemplateDialog&)> answer_;
  ScopedModalRunner modal{
      [this](QDialog& d) { return answer_ ? answer_(dynamic_cast<ui::TemplateDialog&>(d)) : d.exec(); }};
  // Declared last, so it is built after every scoped override is installed and destroyed before
  // any of them is removed.
  CKSBApp app;
};

TEST_F(DialogWiring, PreferencesReachThePagesOnOkOnly) {
  CBuildPage* build = app.View()->Sheet()->BuildPage();
  build->EnsureCreated();
  ASSERT_NE(build->Log(), nullptr);
  // Column 3 of the build log holds the ratio; the test needs it visible at the start so that
  // hiding it can be seen.
  ASSERT_FALSE(build->Log()->isColumnHidden(3));  // ratio shown by default
  int runs = 0;
  // Builds an answer that counts its runs, unticks the ratio box and closes the preferences dialog
  // with the given button.
  auto untickRatio = [&runs](int button) {
    return [&runs, button](ui::TemplateDialog& dlg) {
      ++runs;
      EXPECT_NE(dynamic_cast<CPrefsDlg*>(&dlg), nullptr);
      dlg.Initialize();
      dlg.Controls().SetCheck(IDC_PREF_RATIO, 0);
      dlg.Click(button);
      return dlg.result();
    };
  };
  AnswerDialogs(untickRatio(IDCANCEL));
  EXPECT_TRUE(Run(ID_PREFERENCES));
  EXPECT_FALSE(build->Log()->isColumnHidden(3));
  // After Cancel, nothing has been written to the profile's Output section.
  EXPECT_TRUE(profile.Get().Keys("Output").empty());
  AnswerDialogs(untickRatio(IDOK));
  EXPECT_TRUE(Run(ID_PREFERENCES));
  EXPECT_EQ(runs, 2);
  // OK stores the untick as 0 and the build page hides the column at once.
  EXPECT_EQ(OutputSettings().GetInt(kPrefOutputRatio), 0);
  EXPECT_TRUE(build->Log()->isColumnHidden(3));
}

TEST_F(DialogWiring, EditButtonReplacesTheVersionsOnOk) {
  CKSBDoc* doc = app.Doc();
  doc->project.versions[0].name = "Full";
  // Refills the version bar so its combo box shows the renamed version before the dialog runs.
  app.View()->VersionBar().FillVersions(nullptr);
  auto* combo = app.View()->VersionBar().Controls().ItemAs<QComboBox>(IDC_VB_VERSION);
  ASSERT_NE(combo, nullptr);

  // Cancel after changes: the project is as it was and not modified.
  AnswerDialogs([](ui::TemplateDialog& dlg) {
    // A reference cast, so a dialog other than the versions dialog fails the test by throwing.
    auto& versions = dynamic_cast<CVersionsDlg&>(dlg);
    versions.Initialize();
    EXPECT_TRUE(versions.OnAdd(1, "Lite"));
    versions.OnRename(0, "Renamed");
    dlg.Click(IDCANCEL);
    return dlg.result();
  });
  // The bar's Edit button opens the versions dialog through the modal runner.
  app.View()->VersionBar().Click(ID_EDIT_VERSIONS);
  ASSERT_EQ(doc->project.versions.size(), 1u);
  EXPECT_EQ(doc->project.versions[0].name, "Full");
  EXPECT_FALSE(doc->IsModified());

  // OK: the dialog's versions replace the project's, the bar shows them, the document is modified.
  AnswerDialogs([](ui::TemplateDialog& dlg) {
    auto& versions = dynamic_cast<CVersionsDlg&>(dlg);
    versions.Initialize();
    EXPECT_TRUE(versions.OnAdd(1, "Lite"));
    versions.OnMovedUp(0);  // Lite first and current
    dlg.Click(IDOK);
    return dlg.result();
  });
  app.View()->VersionBar().Click(ID_EDIT_VERSIONS);
  ASSERT_EQ(doc->project.versions.size(), 2u);
  EXPECT_EQ(doc->project.versions[0].name, "Lite");
  // The current version follows Lite when it moves to index 0.
  EXPECT_EQ(doc->project.currentVersion, 0);
  EXPECT_TRUE(doc->IsModified());
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(0).toStdString(), "Lite");
  EXPECT_EQ(combo->currentIndex(), 0);

  // OK without a change still marks the document modified.
  doc->SetModifiedFlag(false);
  // This answer changes nothing and works on any template dialog.
  AnswerDialogs([](ui::TemplateDialog& dlg) {
    dlg.Initialize();
    dlg.Click(IDOK);
    return dlg.result();
  });
  app.View()->VersionBar().Click(ID_EDIT_VERSIONS);
  EXPECT_TRUE(doc->IsModified());
}

TEST_F(DialogWiring, AboutBoxAndProgramIcon) {
  EXPECT_FALSE(app.Frame()->windowIcon().isNull());
  bool shown = false;
  AnswerDialogs([&shown](ui::TemplateDialog& dlg) {
    auto* about = dynamic_cast<CAboutDlg*>(&dlg);
    EXPECT_NE(about, nullptr);
    // Returning 0 ends the answer before the null pointer would be used.
    if (!about) return 0;
    about->Initialize();
    shown = true;
    EXPECT_EQ(about->windowTitle().toStdString(), "About Kestrany Pro");
    EXPECT_EQ(about->Picture().size(), QSize(320, 240));
    bool icon = false;
    // Any label with a non-null pixmap counts as the program icon.
    for (QLabel* l : about->findChildren<QLabel*>()) icon = icon || !l->pixmap().isNull();
    EXPECT_TRUE(icon);
    about->Click(IDOK);
    return about->result();
  });
  EXPECT_TRUE(Run(ID_APP_ABOUT));
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace kyp
