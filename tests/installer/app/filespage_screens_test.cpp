// Screens of the Files page with the example project: one and several files selected on each tab
// of the file options sheet (build/screens/files_*.png).
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "filespage_testutil.h"

namespace kyp {
namespace {

using filestest::FilesPageTest;

TEST_F(FilesPageTest, ScreenshotsWithTheExampleProject) {
  ASSERT_TRUE(doc.OnOpenDocument(std::string(KYP_SOURCE_DIR) + "/examples/sample/sample.kpj"));
  view->resize(820, 520);
  view->show();
  files->UpdateFromData();
  ASSERT_GE(FileList()->topLevelItemCount(), 2);
  const std::string first = ui::S(FileList()->topLevelItem(0)->text(0));
  const std::string second = ui::S(FileList()->topLevelItem(1)->text(0));
  const char* tabs[] = {"startmenu", "shortcut", "viewrun", "windows", "misc"};
  for (int t = 0; t < 5; ++t) {
    Page(COptSheet::kPageIds[t]);
    Select({first});
    dialogtest::SaveScreen(*view, QString("files_%1_one").arg(tabs[t]));
    Select({first, second});
    dialogtest::SaveScreen(*view, QString("files_%1_several").arg(tabs[t]));
  }
  SUCCEED();
}

}  // namespace
}  // namespace kyp
