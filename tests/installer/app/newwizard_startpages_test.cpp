// The new-project wizard's first pages: Welcome, Source folder, Title and language, Version name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QComboBox>

#include "newwizard_testutil.h"
#include "platform/resources.h"
#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"

namespace kyp {
namespace {

using wiztest::Wizard;
namespace wp = wizpage;

// Reads the working directory fresh on each call, so the source-folder test can compare it before
// and after every typed path and show that resolving a relative name never moves the process
// elsewhere.
std::string CurrentDirectory() { return std::filesystem::current_path().string(); }

// The Stop box flips the sheet between offering Next and offering Finish, and applyAnswers follows
// the opposite way: Finish clears it and Next sets it again. The third click leaves Finish
// showing, and pressing it accepts the dialog with applyAnswers still false.
TEST(NewWizardWelcome, TheBoxSwitchesBetweenNextAndFinishAndTheApplyFlagFollows) {
  Wizard w;
  EXPECT_EQ(w.sheet.WizardButtons(), wizbtn::kNext);
  w.Click(IDC_NEWWIZ_STOP);
  EXPECT_EQ(w.sheet.WizardButtons(), wizbtn::kFinish);
  EXPECT_FALSE(w.sheet.applyAnswers);
  w.Click(IDC_NEWWIZ_STOP);
  EXPECT_EQ(w.sheet.WizardButtons(), wizbtn::kNext);
  EXPECT_TRUE(w.sheet.applyAnswers);
  w.Click(IDC_NEWWIZ_STOP);
  w.sheet.PressFinish();
  EXPECT_EQ(w.sheet.result(), int(QDialog::Accepted));
  EXPECT_FALSE(w.sheet.applyAnswers);
}

// The cases run in order through the same edit. Every typed path is stored as an absolute path
// with exactly one trailing slash, whether or not it exists; for example root+"/app/sub/.."
// becomes root+"/app/". Next is offered only when the path names an existing folder. A missing
// path or a plain file is still stored, but only Back is offered.
TEST(NewWizardSource, WhatIsTypedIsStoredAbsoluteAndNextOnlyForAFolder) {
  Wizard w;
  w.sheet.PressNext();
  ASSERT_EQ(w.Index(), wp::kSourceDir);
  // A new version has no folder yet: Back only.
  EXPECT_EQ(w.sheet.WizardButtons(), wizbtn::kBack);

  const std::string root = w.dir.path().string();
  std::filesystem::create_directories(root + "/app/sub");
  kyptest::WriteFile(root + "/file.txt", "x");
  const std::string cwd = CurrentDirectory();
  // Relative names are taken from the current directory, which the check never changes.
  const std::string relative = std::filesystem::relative(root + "/app", cwd).string();
  const struct {
    std::string typed;
    int buttons;
    std::string stored;
  } cases[] = {
      {root + "/app", wizbtn::kBack | wizbtn::kNext, root + "/app/"},
      {root + "/app/", wizbtn::kBack | wizbtn::kNext, root + "/app/"},
      {root + "/app/sub/..", wizbtn::kBack | wizbtn::kNext, root + "/app/"},
      {relative, wizbtn::kBack | wizbtn::kNext, root + "/app/"},
      {root + "/missing", wizbtn::kBack, root + "/missing/"},
      {root + "/file.txt", wizbtn::kBack, root + "/file.txt/"},
      // Clearing the edit withdraws Next and keeps the folder stored last.
      {"", wizbtn::kBack, root + "/file.txt/"},
  };
  // fileGroups must stay at one entry whatever is typed, so retyping the folder replaces the group
  // instead of adding one.
  for (const auto& c : cases) {
    w.Type(IDC_NEWWIZ_SOURCE, c.typed);
    EXPECT_EQ(w.sheet.WizardButtons(), c.buttons) << c.typed;
    EXPECT_EQ(w.Version(0).sourceFolders, std::vector<std::string>{c.stored}) << c.typed;
    ASSERT_EQ(w.Version(0).fileGroups.size(), 1u);
    EXPECT_EQ(CurrentDirectory(), cwd) << c.typed;
  }
}

// A folder with no permissions exists but cannot be listed, so Next must stay withheld for it just
// as for a missing path.
TEST(NewWizardSource, AFolderThatCannotBeListedOffersNoNext) {
  Wizard w;
  w.sheet.PressNext();
  const std::string closed = (w.dir.path() / "closed").string();
  std::filesystem::create_directories(closed);
  std::filesystem::permissions(closed, std::filesystem::perms::none);
  // Typed as an unprivileged user because a privileged process could list the folder despite
  // perms::none.
  kyptest::AsUnprivilegedUser({}, [&] { w.Type(IDC_NEWWIZ_SOURCE, closed); });
  EXPECT_EQ(w.sheet.WizardButtons(), wizbtn::kBack);
  // Restores the owner's rights so the scratch folder can be deleted afterwards.
  std::filesystem::permissions(closed, std::filesystem::perms::owner_all);
}

// The scripted prompts return queued answers in order. The picked path goes into the edit exactly
// as returned, with no slash, while the stored folder gains the trailing slash. A nullopt answer
// plays a cancelled picker.
TEST(NewWizardSource, BrowseAndSubfolders) {
  Wizard w;
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts installed(&prompts);
  w.sheet.PressNext();
  prompts.paths.push_back(w.dir.str() + "picked");
  std::filesystem::create_directories(w.dir / "picked");
  w.Click(IDC_NEWWIZ_SOURCE_BROWSE);
  EXPECT_EQ(w.Active().Controls().GetText(IDC_NEWWIZ_SOURCE), w.dir.str() + "picked");
  EXPECT_EQ(w.Version(0).sourceFolders, std::vector<std::string>{w.dir.str() + "picked/"});
  EXPECT_EQ(w.sheet.WizardButtons(), wizbtn::kBack | wizbtn::kNext);
  // A cancelled picker changes nothing.
  prompts.paths.push_back(std::nullopt);
  w.Click(IDC_NEWWIZ_SOURCE_BROWSE);
  EXPECT_EQ(w.Version(0).sourceFolders, std::vector<std::string>{w.dir.str() + "picked/"});

  // The include-subfolders box starts checked, and each click flips includeSubfolders between 1
  // and 0.
  EXPECT_EQ(w.Active().Controls().GetCheck(IDC_NEWWIZ_SUBFOLDERS), 1);
  w.Click(IDC_NEWWIZ_SUBFOLDERS);
  EXPECT_EQ(w.Version(0).includeSubfolders, 0);
  w.Click(IDC_NEWWIZ_SUBFOLDERS);
  EXPECT_EQ(w.Version(0).includeSubfolders, 1);
}

// A language file of the templates folder with the welcome page's title.
void WriteLanguage(Wizard& w, const std::string& title, const std::string& welcome) {
  // The file name before ".txt" is what the language list shows, and the welcome text is what the
  // test later reads back as texts.Text(0, 0).
  kyptest::WriteFile(w.dir / ("Templ/" + title + ".txt"), "#04#\r\n*0000*\r\n" + welcome + "\r\n\r\n");
}

// Only .txt files directly in Templ become entries. notes.doc and a directory named folder.txt are
// left out, and the built-in 简体中文 entry is added and selected. The entries are sorted before
// comparing because their order is not part of the check.
TEST(NewWizardTitle, LanguagesOfTheTemplatesFolder) {
  Wizard w;
  WriteLanguage(w, "English", "Welcome to #title");
  WriteLanguage(w, "Deutsch", "Willkommen bei #title");
  kyptest::WriteFile(w.dir / "Templ/notes.doc", "x");
  std::filesystem::create_directories(w.dir / "Templ/folder.txt");
  w.sheet.PressNext();
  // A real folder must be typed first, because the Source page offers Next only for an existing
  // folder.
  w.Type(IDC_NEWWIZ_SOURCE, w.dir.str());
  w.sheet.PressNext();
  ASSERT_EQ(w.Index(), wp::kTitle);
  auto* list = w.Active().Controls().ItemAs<QComboBox>(IDC_NEWWIZ_LANGUAGE);
  ASSERT_NE(list, nullptr);
  std::vector<std::string> entries;
  for (int i = 0; i < list->count(); ++i) entries.push_back(ui::S(list->itemText(i)));
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"Deutsch", "English", "简体中文"}));
  EXPECT_EQ(ui::S(list->currentText()), "简体中文");

  // Captured before any language is chosen, so the last case and the missing-file case can check
  // that the defaults come back.
  const std::string defaultWelcome = w.Version(0).texts.Text(0, 0);
  const struct {
    std::string language, welcome, languageFile;
  } cases[] = {
      {"English", "Welcome to #title", w.dir.str() + "Templ/English.txt"},
      {"Deutsch", "Willkommen bei #title", w.dir.str() + "Templ/Deutsch.txt"},
      // Back to the default language: no file is read, and none is named any longer.
      {"简体中文", defaultWelcome, ""},
  };
  // The cases run in order, so the default case switches away from a file language instead of
  // staying on the initial selection.
  for (const auto& c : cases) {
    list->setCurrentIndex(list->findText(ui::Q(c.language)));
    w.Active().OnCommand(IDC_NEWWIZ_LANGUAGE, ui::Notify::SelChange);
    EXPECT_EQ(w.Version(0).texts.Text(0, 0), c.welcome) << c.language;
    EXPECT_EQ(w.Version(0).answers.languageFile, c.languageFile) << c.language;
  }
  // A file gone since the list was filled: defaults, no file named.
  list->setCurrentIndex(list->findText("English"));
  w.Active().OnCommand(IDC_NEWWIZ_LANGUAGE, ui::Notify::SelChange);
  // Removed after the list was filled, so Deutsch is still an entry but its file can no longer be
  // read.
  std::filesystem::remove(w.dir / "Templ/Deutsch.txt");
  list->setCurrentIndex(list->findText("Deutsch"));
  w.Active().OnCommand(IDC_NEWWIZ_LANGUAGE, ui::Notify::SelChange);
  EXPECT_EQ(w.Version(0).texts.Text(0, 0), defaultWelcome);
  EXPECT_EQ(w.Version(0).answers.languageFile, "");
}

// Typing alone leaves productTitle unchanged. It is stored only on KillFocus or when the page is
// left. Leaving by Back also derives installDir as "#Program Files#\\" plus the title, so "Bar"
// gives "#Program Files#\\Bar".
TEST(NewWizardTitle, TheTitleIsStoredWhenTheEditLosesTheFocusOrThePageIsLeft) {
  Wizard w;
  w.sheet.PressNext();
  w.Type(IDC_NEWWIZ_SOURCE, w.dir.str());
  w.sheet.PressNext();
  EXPECT_EQ(w.Active().Controls().GetText(IDC_NEWWIZ_TITLE), ResString(IDS_DEFAULT_PRODUCT));
  w.Type(IDC_NEWWIZ_TITLE, "Foo");
  EXPECT_EQ(w.Version(0).productTitle, ResString(IDS_DEFAULT_PRODUCT));  // not while typing
  w.Active().OnCommand(IDC_NEWWIZ_TITLE, ui::Notify::KillFocus);
  EXPECT_EQ(w.Version(0).productTitle, "Foo");
  w.Type(IDC_NEWWIZ_TITLE, "Bar");
  w.sheet.PressBack();
  EXPECT_EQ(w.Version(0).productTitle, "Bar");
  EXPECT_EQ(w.Version(0).installDir, "#Program Files#\\Bar");
}

// SetActivePage jumps straight to the Title page without visiting Source. For every window kind,
// Back and Next stay offered, and only kNone disables the preview button.
TEST(NewWizardTitle, NoPreviewForASilentInstallation) {
  Wizard w;
  for (int kind : {windowkind::kSmall, windowkind::kFullScreen, windowkind::kNone}) {
    w.Project().windowKind = kind;
    ASSERT_TRUE(w.sheet.SetActivePage(wp::kTitle));
    EXPECT_EQ(w.Active().Controls().Item(IDC_NEWWIZ_PREVIEW)->isEnabled(), kind != windowkind::kNone) << kind;
    EXPECT_EQ(w.sheet.WizardButtons(), wizbtn::kBack | wizbtn::kNext);
  }
}

// Unlike the title, the version name is stored as it is typed. After DefineAnotherVersion, the
// page shows "版本 2" for the new version, its edits go to Version(1), and Version(0) keeps
// "Standard".
TEST(NewWizardVersionName, ShowsAndStoresTheName) {
  Wizard w;
  ASSERT_TRUE(w.sheet.SetActivePage(wp::kVersionName));
  EXPECT_EQ(w.Active().Controls().GetText(IDC_NEWWIZ_VERSION_NAME), ResString(IDS_TEMPLATE_DEFAULT));
  EXPECT_EQ(w.sheet.WizardButtons(), wizbtn::kBack | wizbtn::kNext);
  w.Type(IDC_NEWWIZ_VERSION_NAME, "Standard");
  EXPECT_EQ(w.Version(0).name, "Standard");
  ASSERT_TRUE(w.sheet.SetActivePage(wp::kNextVersion));
  ASSERT_TRUE(w.sheet.DefineAnotherVersion());
  ASSERT_TRUE(w.sheet.SetActivePage(wp::kVersionName));
  EXPECT_EQ(w.Active().Controls().GetText(IDC_NEWWIZ_VERSION_NAME), "版本 2");
  w.Type(IDC_NEWWIZ_VERSION_NAME, "Pro");
  EXPECT_EQ(w.Version(1).name, "Pro");
  EXPECT_EQ(w.Version(0).name, "Standard");
}

}  // namespace
}  // namespace kyp
