/*
 * Checks the preferences dialog against a fresh scratch profile. With nothing stored, the settings
 * and the dialog's check boxes show the defaults. Clicking boxes and then OK writes every value to
 * the profile file, where a separate reader finds them. Escape leaves both sections of the file
 * without keys. RunPreferences opens the dialog and hands it to a callback that drives it; the
 * callback's return value, the dialog result, becomes RunPreferences' result.
 */
#include "installer/app/prefsdlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "dialogs_testutil.h"
#include "platform/ui/help.h"
#include "realinput.h"
#include "resources/kyp/resource.h"

namespace kyp {
namespace {

using dialogtest::App;
using dialogtest::ScratchProfile;

// Initialize fills the check boxes before the window is shown and activated, so the real clicks
// that follow land on live controls. A failed ASSERT_TRUE here only returns from this helper, not
// from the calling test.
void ShowActive(CPrefsDlg& dlg) {
  dlg.Initialize();
  ASSERT_TRUE(kyptest::ShowActive(&dlg));
}
void ClickCheck(CPrefsDlg& dlg, int id) { kyptest::Click(dlg.Controls().Item(id)); }

TEST(Preferences, DefaultsComeFromTheStringTable) {
  App();
  ScratchProfile profile;
  EXPECT_EQ(GeneralSettings().GetDefaultText(kPrefWizard), "1");
  EXPECT_EQ(GeneralSettings().GetInt(kPrefWizard), 1);
  EXPECT_EQ(OutputSettings().GetInt(kPrefOutputRatio), 1);
  EXPECT_EQ(OutputSettings().GetInt(kPrefOutputPackedSize), 1);
  EXPECT_EQ(OutputSettings().GetInt(kPrefOutputOriginalSize), 0);
  CPrefsDlg dlg;
  dlg.Initialize();
  EXPECT_EQ(dlg.Controls().GetCheck(IDC_PREF_WIZARD), 1);
  EXPECT_EQ(dlg.Controls().GetCheck(IDC_PREF_RATIO), 1);
  EXPECT_EQ(dlg.Controls().GetCheck(IDC_PREF_PACKED_SIZE), 1);
  EXPECT_EQ(dlg.Controls().GetCheck(IDC_PREF_SIZE), 0);
  dialogtest::SaveScreen(dlg, "prefs_421");
}

TEST(Preferences, OkWritesEveryValueAndTheyReadBack) {
  App();
  ScratchProfile profile;
  // A stored 0 makes the wizard box open cleared. OK writes that 0 back, untouched, alongside the
  // values the clicks flip.
  profile.Get().WriteInt("General", "wizard", 0);  // the wizard was switched off
  bool ok = RunPreferences(nullptr, [](CPrefsDlg& dlg) {
    ShowActive(dlg);
    EXPECT_EQ(dlg.Controls().GetCheck(IDC_PREF_WIZARD), 0);
    ClickCheck(dlg, IDC_PREF_RATIO);
    ClickCheck(dlg, IDC_PREF_SIZE);
    kyptest::Click(dlg.Controls().Item(1));
    return dlg.result();
  });
  EXPECT_TRUE(ok);
  // A new Profile on the same path reads what reached the file, not what the settings objects hold
  // in memory. Ratio was 1 and clicked, so it is 0; packed size was not clicked and stays 1;
  // original size was 0 and clicked, so it is 1.
  Profile reread(profile.Path());
  EXPECT_EQ(reread.GetString("General", "wizard"), "0");
  EXPECT_EQ(reread.GetString("Output", "output_ratio"), "0");
  EXPECT_EQ(reread.GetString("Output", "output_packedsize"), "1");
  EXPECT_EQ(reread.GetString("Output", "output_originalsize"), "1");
  EXPECT_EQ(OutputSettings().GetInt(kPrefOutputOriginalSize), 1);
}

TEST(Preferences, CancelWritesNothing) {
  App();
  ScratchProfile profile;
  bool ok = RunPreferences(nullptr, [](CPrefsDlg& dlg) {
    ShowActive(dlg);
    ClickCheck(dlg, IDC_PREF_WIZARD);
    EXPECT_EQ(dlg.Controls().GetCheck(IDC_PREF_WIZARD), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    return dlg.result();
  });
  EXPECT_FALSE(ok);
  // Empty key lists show that cancelling writes not even the unchanged values.
  EXPECT_TRUE(Profile(profile.Path()).Keys("General").empty());
  EXPECT_TRUE(Profile(profile.Path()).Keys("Output").empty());
}

}  // namespace
}  // namespace kyp
