#include "installer/app/smalldlgs.h"

#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <gtest/gtest.h>

#include "dialogs_testutil.h"
#include "resources/kyp/resource.h"

namespace kyp {
namespace {

using dialogtest::App;

TEST(SmallDialogs, DirNotFoundEnablesOkForExistingFolders) {
  App();
  kyptest::ScratchDir dir;
  std::filesystem::create_directories(dir / "Source");
  const std::string existing = dir / "Source";
  CDirNotFoundDlg dlg(dir / "Gone");
  dlg.Initialize();
  EXPECT_EQ(dlg.okState, 0);
  EXPECT_FALSE(dlg.Controls().Item(1)->isEnabled());
  dlg.Controls().SetText(IDC_FNF_FOLDER, existing);  // typing raises the change notification
  EXPECT_EQ(dlg.okState, 1);
  EXPECT_TRUE(dlg.Controls().Item(1)->isEnabled());
  EXPECT_EQ(dlg.folder, existing + "/");
  dlg.Controls().SetText(IDC_FNF_FOLDER, existing.substr(0, existing.size() - 1));
  EXPECT_FALSE(dlg.Controls().Item(1)->isEnabled());
  dlg.Controls().SetText(IDC_FNF_FOLDER, existing);
  dlg.Controls().SetText(IDC_FNF_FOLDER, "");
  EXPECT_FALSE(dlg.Controls().Item(1)->isEnabled());
  EXPECT_EQ(dlg.folder, existing + "/");  // the last non-empty text
  dialogtest::SaveScreen(dlg, "dirnotfound_432");
}

TEST(SmallDialogs, FileChangesListsBoth) {
  App();
  CFileChangesDlg dlg({}, {"a.txt", "sub\\b.dll", "c.exe"});
  dlg.Initialize();
  auto* added = dlg.Controls().ItemAs<QTreeWidget>(IDC_FC_ADDED);
  auto* removed = dlg.Controls().ItemAs<QTreeWidget>(IDC_FC_REMOVED);
  ASSERT_TRUE(added && removed);
  EXPECT_EQ(added->topLevelItemCount(), 0);
  ASSERT_EQ(removed->topLevelItemCount(), 3);
  EXPECT_EQ(removed->topLevelItem(1)->text(0).toStdString(), "sub\\b.dll");
  EXPECT_EQ(removed->headerItem()->text(0).toStdString(), "已删除文件");
  EXPECT_EQ(added->headerItem()->text(0).toStdString(), "已添加文件");
  dialogtest::SaveScreen(dlg, "filechanges_437");
}

TEST(SmallDialogs, EditTextKeepsLongTexts) {
  App();
  std::string longText(40000, 'x');
  longText += "\n结束";
  CEditTextDlg dlg(longText);
  dlg.Initialize();
  dlg.Click(1);
  EXPECT_EQ(dlg.text, longText);
  CEditTextDlg shown("第一行\n第二行");
  shown.Initialize();
  dialogtest::SaveScreen(shown, "edittext_423");

  // Resizing: the text grows with the dialog, the buttons keep to the right edge.
  QWidget* edit = shown.Controls().Item(IDC_ET_TEXT);
  QWidget* ok = shown.Controls().Item(1);
  const QRect edit0 = edit->geometry(), ok0 = ok->geometry();
  shown.show();  // a hidden widget gets its resize events only when shown
  shown.resize(shown.width() + 101, shown.height() + 40);
  EXPECT_EQ(edit->geometry(), edit0.adjusted(0, 0, 101, 40));
  EXPECT_EQ(ok->geometry(), ok0.translated(101, 0));
  shown.resize(shown.minimumSize());
  EXPECT_EQ(edit->geometry(), edit0);
  shown.hide();
}

}  // namespace
}  // namespace kyp
