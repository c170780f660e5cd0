// The designer rendered for each page kind with a selection, for a person to look at.
#include <QPainter>

#include "designer_testutil.h"
#include "installer/designer/propsdlg.h"

using namespace kyp;
using namespace kyp::designer;
using namespace kyp::designertest;

namespace {

using ScreensTest = DesignerTest;

// Renders the designer's preview for each listed page kind, with the first object selected and the
// second added with Shift, and saves each picture; for kind 0 it also saves the page-options
// dialog and its tabs 2 and 3, and a second test saves the properties dialog for a check box.
void SaveScreen(QWidget& w, const QString& name) { dialogtest::SaveScreen(w, name); }

TEST_F(ScreensTest, ScreenshotsOfEachPageKindWithASelection) {
  // Every page gets a left column and a top row, so those bands show in each picture.
  for (auto& p : project.wizTemplate.pages) {
    p.leftWidth = 120;
    p.topHeight = 56;
    p.leftColor = 0x804000;
    p.topBkColor = 0xFFFFFF;
  }
  project.versions.push_back(project.versions[0]);
  project.versions[1].name = "专业版";
  for (const ListedPage& lp : ListedPages()) {
    auto dlg = Open(lp.kind);
    CWizMainPane* main = dlg->Preview()->MainPane();
    ASSERT_FALSE(main->Objects().objects.empty()) << lp.kind;
    // Select the first object and the second as a secondary one.
    QTest::mouseClick(main, Qt::LeftButton, Qt::NoModifier, Centre(main->Objects().objects[0].rect));
    // A page with a single object shows only the first selection.
    if (main->Objects().objects.size() > 1)
      QTest::mouseClick(main, Qt::LeftButton, Qt::ShiftModifier, Centre(main->Objects().objects[1].rect));
    SaveScreen(*dlg->Preview(), QString("designer_preview_kind%1").arg(lp.kind));
    // Tabs 2 and 3 are the left-column and top-row option pages.
    if (lp.kind == 0) {
      SaveScreen(*dlg, "designer_pageoptions");
      for (int tab : {2, 3}) {
        dlg->ActivatePage(tab);
        SaveScreen(*dlg, QString("designer_pageoptions_tab%1").arg(tab));
      }
    }
  }
}

TEST_F(ScreensTest, ScreenshotsOfThePropertiesDialog) {
  DlgObj button;
  button.type = objtype::kCheckBox;
  button.style = 0x50012003;
  CDlgObjPropsDlg dlg(button, nullptr);
  dlg.Initialize();
  SaveScreen(dlg, "designer_properties");
}

}  // namespace
