/*
 * Tests the path-variable table: command ids map to "#…#" tokens and labels, with gaps where no
 * variable exists. It also tests the popups built from the table, appending a token to a field's
 * text, and CPathVarButtons, which ties each ">" button to its edit and popup kind.
 * ScriptedPrompts answers every menu from its queued popupCommands in order and records each call.
 * An id in a gap, or one outside the target's popup, leaves the text unchanged.
 */
#include "installer/app/pathvarmenu.h"

#include <gtest/gtest.h>

#include <QMenu>

#include "dialogs_testutil.h"
#include "platform/ui/dialogmanager.h"
#include "resources/kyp/resource.h"

namespace kyp {
namespace {

// Collects the command ids in popup order; separators show up as 0.
std::vector<int> Ids(const std::vector<ui::PopupItem>& items) {
  std::vector<int> ids;
  for (const auto& i : items) ids.push_back(i.command);
  return ids;
}

// 5008 and 5028 share one label although their tokens differ (#Date# and #Day#). Each gap id
// yields an empty, false result.
TEST(PathVariables, TableAndGaps) {
  dialogtest::App();
  EXPECT_EQ(GetPathVariable(5003), "#InstallDir#");
  EXPECT_EQ(GetPathVariable(5002), "#Program Files#");
  EXPECT_EQ(GetPathVariable(5028), "#Day#");
  EXPECT_EQ(GetPathVariable(5008), "#Date#");
  EXPECT_EQ(PathVariableLabel(5008), PathVariableLabel(5028));
  const std::pair<int, const char*> labels[] = {{5000, "Windows 目录(&W)"},
                                                {5001, "System 目录(&S)"},
                                                {5002, "Programs Files 目录(&P)"},
                                                {5003, "安装目录(&I)"},
                                                {5004, "原始目录(&R)"},
                                                {5008, "当前日期(&D)"},
                                                {5009, "开始菜单根部(&R)"},
                                                {5010, "开始菜单(&S)"},
                                                {5014, "Common Files 目录(&C)"},
                                                {5015, "My Documents 目录(&Y)"},
                                                {5016, "Application Data 目录(A)"},
                                                {5017, "临时目录(&T)"},
                                                {5018, "Local Settings / Application Data 目录(&L)"},
                                                {5019, "All Users / Application Data 目录(&A)"},
                                                {5020, "当前用户目录(&C)"},
                                                {5021, "所有用户目录(&A)"},
                                                {5022, "快速启动栏(&Q)"},
                                                {5023, "All Users / Documents 目录(&A)"},
                                                {5024, "Desktop 目录(&D)"},
                                                {5025, "All Users / Desktop 目录(&A)"},
                                                {5026, "当前年份(&Y)"},
                                                {5027, "当前月份(&M)"},
                                                {5028, "当前日期(&D)"}};
  for (const auto& [id, label] : labels) EXPECT_EQ(PathVariableLabel(id), label) << id;
  // A popup shows each item with the table's label.
  for (int popup = kPopupFolders; popup <= kPopupPaths; ++popup)
    for (const ui::PopupItem& item : PathVariablePopup(popup))
      if (item.command) {
        EXPECT_EQ(item.text, PathVariableLabel(item.command)) << popup << " " << item.command;
      }
  for (int gap : {4999, 5005, 5006, 5007, 5011, 5012, 5013, 5029}) EXPECT_FALSE(GetPathVariable(gap)) << gap;
}

TEST(PathVariables, PopupContents) {
  dialogtest::App();
  // The folder order is not numeric. Popup 11 is 5003 and a separator followed by exactly this
  // folder list, and popup 6 has no items.
  const std::vector<int> folders = {5000, 5001, 5002, 5014, 5015, 5024, 5016, 5017, 5018, 5019, 5023, 5025, 5020, 5021};
  EXPECT_EQ(Ids(PathVariablePopup(7)), folders);
  EXPECT_EQ(Ids(PathVariablePopup(8)), (std::vector<int>{5000, 5001, 5002, 0, 5003, 5004, 0, 5008, 5026, 5027, 5028}));
  EXPECT_EQ(Ids(PathVariablePopup(9)), (std::vector<int>{5009, 5010, 5022}));
  EXPECT_EQ(Ids(PathVariablePopup(10)), (std::vector<int>{5003, 5004}));
  std::vector<int> paths = {5003, 0};
  paths.insert(paths.end(), folders.begin(), folders.end());
  EXPECT_EQ(Ids(PathVariablePopup(11)), paths);
  EXPECT_TRUE(PathVariablePopup(6).empty());
  auto texts = PathVariablePopup(8);
  EXPECT_EQ(texts[4].text, "安装目录(&I)");
  EXPECT_TRUE(texts[3].text.empty());

  // The longest popup as the user sees it.
  dialogtest::App();
  QMenu menu;
  for (const ui::PopupItem& item : PathVariablePopup(kPopupPaths)) {
    // Command 0 becomes a separator, matching the 0 entries in the id lists above.
    if (item.command == 0) menu.addSeparator();
    else menu.addAction(QString::fromStdString(item.text));
  }
  menu.adjustSize();
  dialogtest::SaveScreen(menu, "pathvar_popup11");
}

TEST(PathVariables, AppendingAndTracking) {
  // The token is appended directly, with no separator, so "C:\\Apps" plus 5003 gives
  // "C:\\Apps#InstallDir#", and two appends to "" give "#InstallDir##Year#". The gap id 5005
  // leaves "keep" unchanged.
  EXPECT_EQ(AppendPathVariable("C:\\Apps", 5003), "C:\\Apps#InstallDir#");
  EXPECT_EQ(AppendPathVariable(AppendPathVariable("", 5003), 5026), "#InstallDir##Year#");
  EXPECT_EQ(AppendPathVariable("", 5000), "#Windows#");
  EXPECT_EQ(AppendPathVariable("keep", 5005), "keep");

  dialogtest::App();
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts usePrompts(&prompts);
  // The queued 5010 is returned as the chosen command, and the single recorded call is a popup.
  prompts.popupCommands = {5010};
  EXPECT_EQ(TrackPathVariableMenu(nullptr, 9), 5010);
  EXPECT_EQ(prompts.calls.size(), 1u);
  EXPECT_EQ(prompts.calls[0].kind, "popup");
}

// A dialog with the Options page's two path fields and their ">" buttons, counting the fields'
// change notifications.
class TwoFields : public ui::TemplateDialog {
 public:
  // Builds two rows, each an edit 150 units wide and a ">" button 14 wide beside it.
  static DialogTemplate Make() {
    DialogTemplate t;
    t.style = ws::POPUP | ws::CAPTION;
    t.cx = 200;
    t.cy = 60;
    auto add = [&t](uint16_t cls, uint32_t id, int16_t x, int16_t y, const char* text) {
      DialogItem item;
      item.style = ws::CHILD | ws::VISIBLE | ws::TABSTOP;
      item.windowClass.isOrdinal = true;
      item.windowClass.ordinal = cls;
      item.title = NameOrOrdinal::Name(text);
      item.id = id;
      item.x = x;
      item.y = y;
      item.cx = cls == dlgclass::Edit ? 150 : 14;
      item.cy = 14;
      t.items.push_back(item);
    };
    add(dlgclass::Edit, IDC_OPTIONS_INSTALL_DIR, 7, 7, "");
    add(dlgclass::Button, IDC_OPTIONS_DIR_VARS, 160, 7, ">");
    add(dlgclass::Edit, IDC_OPTIONS_REQUIRED_FILE, 7, 27, "");
    add(dlgclass::Button, IDC_OPTIONS_REQUIRED_VARS, 160, 27, ">");
    return t;
  }
  // Each ">" button is registered with the edit it writes to and the popup kind it shows.
  TwoFields() : ui::TemplateDialog(Make()) {
    buttons.Add(IDC_OPTIONS_DIR_VARS, IDC_OPTIONS_INSTALL_DIR, kPopupFolders);
    buttons.Add(IDC_OPTIONS_REQUIRED_VARS, IDC_OPTIONS_REQUIRED_FILE, kPopupPaths);
  }
  // Counts Changed notifications per control, and hands clicks to the button helper so it can show
  // the menu and insert the choice.
  void OnCommand(int id, ui::Notify code) override {
    if (code == ui::Notify::Changed) ++changes[id];
    else if (code == ui::Notify::Clicked) buttons.OnButton(this, Controls(), id);
  }
  CPathVarButtons buttons;
  std::map<int, int> changes;
};

TEST(PathVariables, ButtonsAppendToTheirOwnField) {
  dialogtest::App();
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts usePrompts(&prompts);
  TwoFields dlg;
  dlg.Initialize();
  // Cleared after the initial text so that only menu insertions are counted.
  dlg.Controls().SetText(IDC_OPTIONS_INSTALL_DIR, "C:\\Apps");
  dlg.changes.clear();

  // One answer is consumed per click, in order; the final 0 plays a menu closed without a choice.
  prompts.popupCommands = {ID_PATHVAR_WINDOWS, ID_PATHVAR_DESKTOP, ID_PATHVAR_INSTALL_DIR, 0};
  dlg.Click(IDC_OPTIONS_DIR_VARS);  // popup 7 on the folder field
  EXPECT_EQ(dlg.Controls().GetText(IDC_OPTIONS_INSTALL_DIR), "C:\\Apps#Windows#");
  dlg.Click(IDC_OPTIONS_DIR_VARS);
  EXPECT_EQ(dlg.Controls().GetText(IDC_OPTIONS_INSTALL_DIR), "C:\\Apps#Windows##Desktop#");
  EXPECT_EQ(dlg.changes[IDC_OPTIONS_INSTALL_DIR], 2);  // the editor's change processing ran for each
  dlg.Click(IDC_OPTIONS_REQUIRED_VARS);                // the other button now targets its own field
  EXPECT_EQ(dlg.Controls().GetText(IDC_OPTIONS_REQUIRED_FILE), "#InstallDir#");
  // After the required-file button is clicked, Target reports 1, the second registered pair.
  EXPECT_EQ(dlg.buttons.Target(), 1);
  dlg.Click(IDC_OPTIONS_REQUIRED_VARS);  // the menu closed without a choice: nothing changes
  EXPECT_EQ(dlg.Controls().GetText(IDC_OPTIONS_REQUIRED_FILE), "#InstallDir#");
  ASSERT_EQ(prompts.calls.size(), 4u);
  EXPECT_EQ(prompts.calls[0].kind, "popup");

  // A variable that is not in the target's popup leaves the text as it was.
  EXPECT_EQ(dlg.buttons.Insert(dlg.Controls(), ID_PATHVAR_START_MENU), "#InstallDir#");
  EXPECT_EQ(dlg.buttons.Insert(dlg.Controls(), ID_PATHVAR_ALL_USERS_DIR), "#InstallDir##AllUsersDir#");
}

}  // namespace
}  // namespace kyp
