// A new project given its window on the Window page (kind, icon, colours, text, pictures, the
// wizard pages' left bitmap), saved, reopened and built: the independent readers find in the
// installer what was entered.
#include <gtest/gtest.h>

#include "answers_testutil.h"
#include "bitmap_testutil.h"
#include "blocklisting_testutil.h"
#include "dialogs_testutil.h"
#include "installer/app/buildengine.h"
#include "installer/app/document.h"
#include "installer/app/windowopts.h"
#include "installer/app/windowpage.h"
#include "installer/model/project.h"
#include "platform/host.h"
#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"
#include "tests/installer/build/stubtest.h"

namespace kyp {
namespace {

using dialogtest::BmpFile;

using dialogtest::BlockLine;
using dialogtest::BlockLines;

// Answers one resolution dialog: it fills width and height, presses OK and returns the dialog's
// result, the value a DialogAnswers entry hands back.
int AnswerResolution(ui::TemplateDialog& d, const char* w, const char* h) {
  d.Controls().SetText(IDC_RES_WIDTH, w);
  d.Controls().SetText(IDC_RES_HEIGHT, h);
  d.Click(IDOK);
  return d.result();
}

TEST(WindowPageEndToEnd, TheWindowReachesTheInstaller) {
  dialogtest::AppReady ready;
  // The pictures are written at their own sizes, which differ from the resolutions chosen later,
  // so the reader output can tell the two apart. left.bmp is 164 wide, matching the left columns
  // set below.
  kyptest::ScratchDir dir;
  kyptest::WriteFile(dir / "src/app.exe", "MZ program");
  kyptest::WriteFile(dir / "pics/bg1024.bmp", BmpFile(1024, 4));
  kyptest::WriteFile(dir / "pics/bg800.bmp", BmpFile(700, 3));
  kyptest::WriteFile(dir / "pics/left.bmp", BmpFile(164, 20));
  kyptest::WriteFile(dir / "setup.ico", stubtest::IconFileBytes(stubtest::RequiredSizes(0x70)));
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts usePrompts{&prompts};
  dialogtest::DialogAnswers answers;
  // Declared outside the block so the font chosen inside it can be compared after reopening.
  LOGFONT font;
  const std::string path = dir / "p.kpj";
  {
    // The editing session's document and sheet end with this block, so the checks after it see
    // only what was saved to path.
    CKSBDoc doc;
    doc.OnNewDocument();
    doc.project.versions[0].RescanFolders({dir.str() + "src/"}, {});
    doc.project.outputPath = dir / "setup.exe";
    // The designer gave two page kinds a left column.
    doc.project.wizTemplate.pages[0].leftWidth = 164;
    // Two layouts with a 164-wide column make the page's shared left-bitmap field editable, and
    // text set there is written to both.
    doc.project.wizTemplate.pages[6].leftWidth = 164;
    CKSBSheet sheet;
    sheet.CreatePages(&doc);
    auto* page = dynamic_cast<CWinPage*>(sheet.Page(IDD_PAGE_WINDOW));
    ASSERT_NE(page, nullptr);
    page->EnsureCreated();
    sheet.setCurrentWidget(page);
    // Full screen, then the caption option. Maximised is left at its default, which the global
    // header check expects to be true.
    page->Click(IDC_WINDOW_FULL_SCREEN);
    page->Click(IDC_WINDOW_CAPTION);
    prompts.paths.push_back(dir / "setup.ico");
    // The browse button takes the next queued path.
    page->Click(IDC_WINDOW_ICON_BROWSE);
    page->Controls().SetText(IDC_WINDOW_LEFT_BMP, dir / "pics/left.bmp");

    page->OptionSheet()->setCurrentIndex(0);
    CWinOptColor* colors = page->OptionSheet()->ColorPage();
    colors->EnsureCreated();
    // One colour per button, in click order: background, second background, text and shadow.
    prompts.colors = {0x804020, 0x102030, 0x00FFFF, 0x404040};
    for (int id : {IDC_WINOPT_COLOR1, IDC_WINOPT_COLOR2, IDC_WINOPT_TEXT_COLOR, IDC_WINOPT_SHADOW_COLOR})
      colors->Click(id);
    // The field holds a backslash followed by n, which is stored as a newline.
    colors->Controls().SetText(IDC_WINOPT_TEXT, "Kestrel\\n安装程序");
    font = doc.project.backgroundFont;
    font.SetFaceName("Tahoma");
    font.lfHeight = -36;
    font.lfWeight = 700;
    // The font dialog is answered with a copy of the document's font set to Tahoma, height -36 and
    // weight 700.
    prompts.fonts.push_back(font);
    colors->Click(IDC_WINOPT_FONT_BROWSE);
    colors->Click(IDC_WINOPT_TEXT_RIGHT);

    page->OptionSheet()->setCurrentIndex(1);
    CWinOptBitmap* pictures = page->OptionSheet()->BitmapPage();
    pictures->EnsureCreated();
    prompts.paths.push_back(dir / "pics/bg1024.bmp");
    // Each Add takes the next queued path and opens a resolution dialog, answered by the next
    // queued answer: 1024 x 768 for the first picture, 800 x 600 for the second.
    answers.Add([](ui::TemplateDialog& d) { return AnswerResolution(d, "1024", "768"); });
    pictures->Click(IDC_WINOPT_ADD);
    prompts.paths.push_back(dir / "pics/bg800.bmp");
    answers.Add([](ui::TemplateDialog& d) { return AnswerResolution(d, "800", "600"); });
    pictures->Click(IDC_WINOPT_ADD);
    pictures->Click(IDC_WINOPT_STRETCH);
    // Both answers used up means both resolution dialogs were opened.
    EXPECT_TRUE(answers.Empty());
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(doc.OnSaveDocument(path));
  }

  CKSBDoc doc;
  // Reopened from the saved file only.
  ASSERT_TRUE(doc.OnOpenDocument(path));
  const CDataArray& p = doc.project;
  EXPECT_EQ(p.windowKind, windowkind::kFullScreen);
  EXPECT_EQ(p.installerIcon, dir / "setup.ico");
  EXPECT_EQ(p.backgroundText, "Kestrel\n安装程序");
  EXPECT_EQ(p.backgroundFont, font);
  EXPECT_EQ(p.wizTemplate.pages[0].leftBitmap, dir / "pics/left.bmp");
  EXPECT_EQ(p.wizTemplate.pages[6].leftBitmap, dir / "pics/left.bmp");
  // Each picture keeps its file and the resolution chosen for it, not the file's own size.
  EXPECT_EQ(p.pictures, (CBkdBitmapArray{CBkdBitmap(dir / "pics/bg1024.bmp", 1024, 768),
                                         CBkdBitmap(dir / "pics/bg800.bmp", 800, 600)}));

  // The build runs with a headless host installed for this scope.
  HeadlessHost host;
  ScopedHost useHost{&host};
  auto engine = CreateBuildEngine();
  engine->Build(doc.project, nullptr);
  ASSERT_TRUE(engine->Succeeded());
  const std::string setup = dir / "setup.exe";
  std::string listing;
  // installer.py reads the built setup with source folder 0 mapped to the src directory. A nonzero
  // exit fails the test and prints the reader's output.
  ASSERT_EQ(kyptest::RunReader("installer.py", {"--quiet", setup, "--source", "0=" + dir.str() + "src"}, &listing), 0)
      << listing;
  // The block listing overwrites listing, replacing the first reader's output.
  ASSERT_EQ(kyptest::RunReader("installer_blocks.py", {setup}, &listing), 0) << listing;

  // Global header: full screen, maximised (default) with a caption, gradient, stretched.
  const std::string global = BlockLine(listing, 0x1435);
  // Colours are listed in decimal: 0x804020 is 8405024 and 0x102030 is 1056816.
  for (const char* want : {R"("window_kind": 1)", R"("full_screen": true)", R"("maximised": true)",
                           R"("caption": true)", R"("gradient": true)", R"("stretch": true)", R"("tile": false)",
                           R"("silent": false)", R"("background_color": 8405024)", R"("background_color2": 1056816)"})
    EXPECT_NE(global.find(want), std::string::npos) << want << "\n" << global;
  // The stored newline appears as a JSON escape in the listing.
  EXPECT_NE(BlockLine(listing, 0x1438).find(R"("text": "Kestrel\n安装程序")"), std::string::npos)
      << BlockLine(listing, 0x1438);
  const std::string style = BlockLine(listing, 0x143D);
  // The shadow colour 0x404040 is 4210752 and the text colour 0x00FFFF is 65535.
  for (const char* want : {R"("shadow_color": 4210752)", R"("text_color": 65535)", R"("right_aligned": 1)",
                           R"("height": -36)", R"("weight": 700)", R"("Tahoma")"})
    EXPECT_NE(style.find(want), std::string::npos) << want << "\n" << style;
  // The chosen resolutions appear in the order the pictures were added.
  EXPECT_NE(BlockLine(listing, 0x1444).find(R"("sizes": [[1024, 768], [800, 600]])"), std::string::npos)
      << BlockLine(listing, 0x1444);
  const std::vector<std::string> pictures = BlockLines(listing, 0x1437);
  ASSERT_EQ(pictures.size(), 2u) << listing;
  // These blocks carry the files' own sizes, 1024 x 4 and 700 x 3, not the chosen resolutions.
  EXPECT_NE(pictures[0].find(R"("width": 1024, "height": 4)"), std::string::npos) << pictures[0];
  EXPECT_NE(pictures[1].find(R"("width": 700, "height": 3)"), std::string::npos) << pictures[1];
  const std::string left = BlockLine(listing, 0x1436);
  // Two layouts naming the same left bitmap give a count of one, at the file's 164 x 20.
  EXPECT_NE(left.find(R"("count": 1)"), std::string::npos) << left;
  EXPECT_NE(left.find(R"("width": 164, "height": 20)"), std::string::npos) << left;
  EXPECT_EQ(BlockLines(listing, 0x143E).size(), 1u) << "one version header";

  // The installer carries the chosen icon.
  std::string ico;
  ASSERT_EQ(kyptest::RunReader("stub_resources.py", {"--ico", dir / "setup.ico"}, &ico), 0) << ico;
  std::string exe;
  ASSERT_EQ(kyptest::RunReader("stub_resources.py", {setup}, &exe), 0) << exe;
  // Image lines from the .ico listing are paired by position with the resource entries listed for
  // the built setup.
  const auto images = stubtest::WithPrefix(stubtest::Lines(ico), "image ");
  const auto entries = stubtest::WithPrefix(stubtest::Lines(exe), "entry #800 ");
  ASSERT_EQ(entries.size(), images.size()) << exe;
  for (size_t i = 0; i < images.size(); ++i) {
    const std::string& im = images[i];
    // dims is the text from " w=" up to " size=", so each entry must show the same dimensions as
    // the icon image at its position.
    const std::string dims = im.substr(im.find(" w="), im.find(" size=") - im.find(" w="));
    EXPECT_NE(entries[i].find(dims), std::string::npos) << entries[i] << " / " << im;
  }
}

}  // namespace
}  // namespace kyp
