#include "installer/app/smalldlgs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTreeWidget>
#include <filesystem>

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

// Folders that were not read and names Windows cannot take stand in a note above the lists,
// never among the removed files: every line of the note can be read whole (long paths wrap at
// their '/', nothing is clipped at the right edge, a note longer than its area scrolls and has no
// tooltip), the lists and buttons keep their sizes below it, and the dialog grows by as much.
TEST(SmallDialogs, FileChangesShowsNotesWholeAboveTheLists) {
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
  // Ordinary folders of about 100 characters, each with the reason the report gives.
  const auto folders = [](int n) {
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i)
      lines.push_back("/home/builder/projects/installer-sources/ThirdPartyComponents/Redistributables/x64/Release_" +
                      std::to_string(i) + "/（无法读取：方案中这个目录的文件保持原样，构建时可能找不到）");
    return lines;
  };
  const std::string unbroken = "/srv/" + std::string(150, 'n') + "/（无法读取）";
  const std::string twin = "DATA：与 data 只有大小写不同，Windows 不能把同名的文件和目录放在一起。";
  struct Case {
    const char* what;
    std::vector<std::string> notRead, badNames;
    bool scrolls;
  };
  const Case cases[] = {
      {"one line", {"/src/（重新扫描已取消：方案中这个目录的文件保持原样）"}, {}, false},
      {"a line that wraps", {deep + "（重新扫描已取消：方案中这个目录的文件保持原样）"}, {}, false},
      {"three long folders", folders(3), {}, false},
      {"eleven long folders", folders(11), {}, true},
      {"a folder name longer than a line", {unbroken}, {}, false},
      {"names Windows cannot take", {"/a/（无法读取）"}, {twin, "CON.txt：设备名"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CFileChangesDlg dlg({"new.txt"}, {"gone.txt"});
    dlg.notRead = c.notRead;
    dlg.badNames = c.badNames;
    dlg.Initialize();
    auto* note = dlg.Controls().ItemAs<QPlainTextEdit>(IDC_FC_NOTE);
    auto* removed = dlg.Controls().ItemAs<QTreeWidget>(IDC_FC_REMOVED);
    QWidget* added = dlg.Controls().Item(IDC_FC_ADDED);
    QWidget* close = dlg.Controls().Item(IDCANCEL);
    ASSERT_TRUE(note && removed && added && close);
    ASSERT_EQ(removed->topLevelItemCount(), 1);
    EXPECT_EQ(removed->topLevelItem(0)->text(0).toStdString(), "gone.txt");

    EXPECT_FALSE(note->isHidden());
    std::vector<std::string> lines = c.notRead;
    lines.insert(lines.end(), c.badNames.begin(), c.badNames.end());
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    EXPECT_EQ(dlg.Controls().GetText(IDC_FC_NOTE), text);
    EXPECT_TRUE(note->toolTip().isEmpty());
    // Where the lists stood without a note, the note begins; the lists follow it.
    EXPECT_EQ(note->y(), plainList->y());
    EXPECT_LT(note->geometry().bottom(), added->y());
    EXPECT_EQ(added->y(), removed->y());
    EXPECT_EQ(removed->size(), plainList->size());
    EXPECT_EQ(close->size(), plainClose->size());
    EXPECT_EQ(dlg.height() - close->y(), plain.height() - plainClose->y());
    EXPECT_EQ(dlg.height() - plain.height(), removed->y() - plainList->y());
    EXPECT_EQ(dlg.width(), plain.width());

    // As shown: each line laid out within the note's width, a path broken only after a '/'
    // (or inside a name longer than a line), and all of it in view unless the note scrolls.
    dlg.show();
    QApplication::processEvents();
    const int room = note->viewport()->width();
    auto* layout = qobject_cast<QPlainTextDocumentLayout*>(note->document()->documentLayout());
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(note->document()->blockCount(), int(lines.size()));
    for (QTextBlock block = note->document()->begin(); block.isValid(); block = block.next()) {
      layout->blockBoundingRect(block);  // lays the block out
      const QString line = block.text();
      const int pathEnd = line.indexOf(QStringLiteral("/（"));
      const QTextLayout* wrapped = block.layout();
      for (int i = 0; i < wrapped->lineCount(); ++i) {
        const QTextLine l = wrapped->lineAt(i);
        EXPECT_LE(l.naturalTextWidth(), room) << line.toStdString();
        if (i == 0 || l.textStart() > pathEnd) continue;
        // Between Latin letters a line ends after a '/', unless the line before is one name
        // without any (Chinese text may break between any two characters).
        const QChar before = line.at(l.textStart() - 1), after = line.at(l.textStart());
        if (before.unicode() >= 0x2E80 || after.unicode() >= 0x2E80) continue;
        const QTextLine previous = wrapped->lineAt(i - 1);
        const bool oneName = !line.mid(previous.textStart(), previous.textLength()).contains('/');
        EXPECT_TRUE(before == '/' || oneName)
            << line.toStdString() << " breaks after " << QString(before).toStdString();
      }
    }
    QScrollBar* bar = note->verticalScrollBar();
    EXPECT_EQ(bar->value(), 0) << "the note opens at its first line";
    if (c.scrolls) {
      EXPECT_LT(note->height(), (CFileChangesDlg::kMaxNoteLines + 3) * note->fontMetrics().lineSpacing());
      ASSERT_GT(bar->maximum(), 0);
      bar->setValue(bar->maximum());
      QApplication::processEvents();
      const QPoint lastRow(5, note->viewport()->height() - 3);
      EXPECT_EQ(note->cursorForPosition(lastRow).block().blockNumber(), int(lines.size()) - 1);
    } else {
      EXPECT_EQ(bar->maximum(), 0) << "a note that fits is shown whole";
    }
    EXPECT_EQ(note->horizontalScrollBar()->maximum(), 0);
    dlg.hide();
  }
  for (int n : {3, 11}) {
    CFileChangesDlg shown({"new.txt"}, {"gone.txt"});
    shown.notRead = folders(n);
    shown.badNames = {twin};
    shown.Initialize();
    dialogtest::SaveScreen(shown, QString("filechanges_437_note_%1").arg(n));
  }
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
