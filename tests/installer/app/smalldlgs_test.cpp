#include "installer/app/smalldlgs.h"

#include <QLabel>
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

// Folders that were not read stand in a note above the lists, never among the removed files: the
// note shows its lines whole (up to a height limit, past which its tooltip holds them all), the
// lists and buttons keep their sizes below it, and the dialog grows by as much.
TEST(SmallDialogs, FileChangesShowsFoldersNotReadAsANote) {
  App();
  CFileChangesDlg plain({"new.txt"}, {"gone.txt"});
  plain.Initialize();
  QWidget* plainNote = plain.Controls().Item(IDC_FC_NOTE);
  QWidget* plainList = plain.Controls().Item(IDC_FC_REMOVED);
  QWidget* plainClose = plain.Controls().Item(IDCANCEL);
  ASSERT_TRUE(plainNote && plainList && plainClose);
  EXPECT_TRUE(plainNote->isHidden());
  EXPECT_LT(plainClose->geometry().bottom(), plain.height());

  std::string deep = "/home/作者";
  for (int i = 0; i < 12; ++i) deep += "/第" + std::to_string(i) + "层子目录";
  deep += "/";
  std::vector<std::string> many;
  for (int i = 0; i < 3 * CFileChangesDlg::kMaxNoteLines; ++i) many.push_back("/src/" + std::to_string(i) + "/（无法读取）");
  struct Case {
    const char* what;
    std::vector<std::string> notRead;
    bool cut;
  };
  const Case cases[] = {
      {"one line", {"/src/（重新扫描已取消：方案中这个目录的文件保持原样）"}, false},
      {"a line that wraps", {deep + "（重新扫描已取消：方案中这个目录的文件保持原样）"}, false},
      {"two folders", {"/a/（无法读取）", "/b/（重新扫描已取消）"}, false},
      {"more lines than the limit", many, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CFileChangesDlg dlg({"new.txt"}, {"gone.txt"});
    dlg.notRead = c.notRead;
    dlg.Initialize();
    auto* note = dlg.Controls().ItemAs<QLabel>(IDC_FC_NOTE);
    auto* removed = dlg.Controls().ItemAs<QTreeWidget>(IDC_FC_REMOVED);
    QWidget* added = dlg.Controls().Item(IDC_FC_ADDED);
    QWidget* close = dlg.Controls().Item(IDCANCEL);
    ASSERT_TRUE(note && removed && added && close);
    ASSERT_EQ(removed->topLevelItemCount(), 1);
    EXPECT_EQ(removed->topLevelItem(0)->text(0).toStdString(), "gone.txt");

    EXPECT_FALSE(note->isHidden());
    std::string text;
    for (const std::string& line : c.notRead) text += (text.empty() ? "" : "\n") + line;
    EXPECT_EQ(dlg.Controls().GetText(IDC_FC_NOTE), text);
    if (c.cut) {
      EXPECT_LE(note->height(), CFileChangesDlg::kMaxNoteLines * note->fontMetrics().lineSpacing());
      EXPECT_EQ(note->toolTip().toStdString(), text);
    } else {
      EXPECT_GE(note->height(), note->heightForWidth(note->width())) << "the note is cut";
    }
    // Where the lists stood without a note, the note begins; the lists follow it.
    EXPECT_EQ(note->y(), plainList->y());
    EXPECT_LT(note->geometry().bottom(), added->y());
    EXPECT_EQ(added->y(), removed->y());
    EXPECT_EQ(removed->size(), plainList->size());
    EXPECT_EQ(close->size(), plainClose->size());
    EXPECT_EQ(dlg.height() - close->y(), plain.height() - plainClose->y());
    EXPECT_EQ(dlg.height() - plain.height(), removed->y() - plainList->y());
    EXPECT_EQ(dlg.width(), plain.width());
  }
  CFileChangesDlg shown({"new.txt"}, {"gone.txt"});
  shown.notRead = {"/home/作者/源文件/（重新扫描已取消：方案中这个目录的文件保持原样）"};
  shown.Initialize();
  dialogtest::SaveScreen(shown, "filechanges_437_note");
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
