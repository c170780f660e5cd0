// A new project's wizard pages and texts edited on the Wizard texts page, saved, reopened and
// built: the independent reader finds the page order, the hidden pages and the texts in the
// installer's version header.
#include <gtest/gtest.h>

#include <QToolButton>
#include <QTreeWidget>

#include "answers_testutil.h"
#include "blocklisting_testutil.h"
#include "dialogs_testutil.h"
#include "installer/app/buildengine.h"
#include "installer/app/document.h"
#include "installer/app/textspage.h"
#include "installer/model/project.h"
#include "platform/host.h"
#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"

namespace kyp {
namespace {

TEST(TextsPageEndToEnd, EditedPagesAndTextsReachTheInstaller) {
  dialogtest::AppReady ready;
  kyptest::ScratchDir dir;
  kyptest::WriteFile(dir / "src/readme.txt", "read me\r\n");
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts usePrompts{&prompts};
  dialogtest::DialogAnswers answers;
  const std::string path = dir / "p.kpj";
  {
    CKSBDoc doc;
    doc.OnNewDocument();
    doc.project.versions[0].RescanFolders({dir.str() + "src/"}, {});
    doc.project.outputPath = dir / "setup.exe";
    CKSBSheet sheet;
    sheet.CreatePages(&doc);
    auto* page = dynamic_cast<CWizardPagesPage*>(sheet.Page(IDD_PAGE_TEXTS));
    ASSERT_NE(page, nullptr);
    sheet.setCurrentWidget(page);
    page->EnsureCreated();
    QTreeWidget* texts = page->TextList();

    // The licence before the information page.
    page->SelectPage(3);
    page->PageList()->ButtonOf(ui::EditListBox::kUp)->click();
    page->PageList()->ButtonOf(ui::EditListBox::kUp)->click();
    // The licence text in the editor.
    answers.Add([](ui::TemplateDialog& d) {
      d.Controls().SetText(IDC_ET_TEXT, "许可协议\n第二段");
      d.Click(1);
      return d.result();
    });
    texts->topLevelItem(3)->setSelected(true);
    page->OnCommand(ID_TEXTS_EDIT, ui::Notify::Clicked);
    // The information page with its text, the confirmation page hidden, titles shown.
    page->SelectPage(2);
    ASSERT_EQ(page->GetSelectedPageType(), 1);
    answers.Add([](ui::TemplateDialog& d) {
      d.Controls().SetText(IDC_ET_TEXT, "请先阅读");
      d.Click(1);
      return d.result();
    });
    texts->topLevelItem(2)->setSelected(true);
    page->OnCommand(ID_TEXTS_EDIT, ui::Notify::Clicked);
    EXPECT_TRUE(answers.Empty());
    page->SelectPage(5);
    ASSERT_EQ(page->GetSelectedPageType(), 4);
    page->Click(IDC_TEXTS_HIDE);
    page->Click(IDC_TEXTS_TITLES);
    // A welcome line typed in place, and the product title.
    page->SelectPage(0);
    page->OnEndLabelEdit(1, std::string("欢迎使用 #title\\n安装程序"));
    page->Controls().SetText(IDC_TEXTS_TITLE, "Kestrel");
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(doc.OnSaveDocument(path));
  }

  CKSBDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path));
  EXPECT_EQ(doc.project.pageOrder, (std::vector<uint8_t>{0, 2, 1, 10}));
  HeadlessHost host;
  ScopedHost useHost{&host};
  auto engine = CreateBuildEngine();
  engine->Build(doc.project, nullptr);
  ASSERT_TRUE(engine->Succeeded());
  std::string listing;
  ASSERT_EQ(
      kyptest::RunReader("installer.py",
                         {"--quiet", "--pages", dir / "setup.exe", "--source", "0=" + dir.str() + "src"}, &listing),
      0)
      << listing;
  ASSERT_EQ(kyptest::RunReader("installer_blocks.py", {dir / "setup.exe"}, &listing), 0) << listing;
  const std::string header = dialogtest::BlockLine(listing, 0x143E);
  // One version: no version choice; the confirmation page (4) hidden.
  for (const char* want :
       {R"("page_sequence": [0, 2, 1, 3, 5, 6])", R"("page_hide_mask": 536870928)", R"("title": "Kestrel")",
        R"("欢迎使用 Kestrel\n安装程序")", R"("请先阅读")", R"("许可协议\n第二段")"})
    EXPECT_NE(header.find(want), std::string::npos) << want << "\n" << header;
}

}  // namespace
}  // namespace kyp
