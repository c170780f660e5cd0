#include "installer/app/pathvarmenu.h"

#include <gtest/gtest.h>

#include "dialogs_testutil.h"

namespace kyp {
namespace {

std::vector<int> Ids(const std::vector<ui::PopupItem>& items) {
  std::vector<int> ids;
  for (const auto& i : items) ids.push_back(i.command);
  return ids;
}

TEST(PathVariables, TableAndGaps) {
  EXPECT_EQ(GetPathVariable(5003), "#InstallDir#");
  EXPECT_EQ(GetPathVariable(5002), "#Program Files#");
  EXPECT_EQ(GetPathVariable(5028), "#Day#");
  EXPECT_EQ(GetPathVariable(5008), "#Date#");
  EXPECT_EQ(PathVariableLabel(5008), PathVariableLabel(5028));
  for (int gap : {4999, 5005, 5006, 5007, 5011, 5012, 5013, 5029}) EXPECT_FALSE(GetPathVariable(gap)) << gap;
}

TEST(PathVariables, PopupContents) {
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
}

TEST(PathVariables, AppendingAndTracking) {
  EXPECT_EQ(AppendPathVariable("C:\\Apps", 5003), "C:\\Apps#InstallDir#");
  EXPECT_EQ(AppendPathVariable(AppendPathVariable("", 5003), 5026), "#InstallDir##Year#");
  EXPECT_EQ(AppendPathVariable("", 5000), "#Windows#");
  EXPECT_EQ(AppendPathVariable("keep", 5005), "keep");

  dialogtest::App();
  ui::ScriptedPrompts prompts;
  ui::IPrompts* old = ui::SetPrompts(&prompts);
  prompts.popupCommands = {5010};
  EXPECT_EQ(TrackPathVariableMenu(nullptr, 9), 5010);
  EXPECT_EQ(prompts.calls.size(), 1u);
  EXPECT_EQ(prompts.calls[0].kind, "popup");
  ui::SetPrompts(old);
}

}  // namespace
}  // namespace kyp
