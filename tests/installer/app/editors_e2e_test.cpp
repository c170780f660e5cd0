// A new project edited through the Options, Install information and Uninstaller pages, saved,
// reopened and built: the independent reader finds in the installer exactly what was entered.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "answers_testutil.h"
#include "blocklisting_testutil.h"
#include "dialogs_testutil.h"
#include "installer/app/buildengine.h"
#include "installer/app/document.h"
#include "installer/app/instinfopage.h"
#include "installer/app/optionspage.h"
#include "installer/app/uninstpage.h"
#include "installer/model/project.h"
#include "platform/host.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"

namespace kyp {
namespace {

using dialogtest::BlockLine;

// Answers a dialog as a user would: it clicks each id in `clicks` first, then types every text,
// then clicks control 1 and returns the dialog's result after that click, which the answer handler
// passes back.
int Fill(ui::TemplateDialog& d, std::vector<std::pair<int, std::string>> texts, std::vector<int> clicks = {}) {
  // Clicks come before the texts, so a click that changes a field cannot overwrite a value typed
  // afterwards.
  for (int id : clicks) d.Click(id);
  for (auto& [id, text] : texts) d.Controls().SetText(id, text);
  d.Click(1);
  return d.result();
}

TEST(EditorsEndToEnd, EnteredOperationsReachTheInstaller) {
  dialogtest::AppReady ready;
  kyptest::ScratchDir dir;
  kyptest::WriteFile(dir / "src/readme.txt", "line one\r\n[dir]\r\n");
  kyptest::WriteFile(dir / "src/app.exe", "MZ program");
  ui::ScriptedPrompts prompts;
  // While this scope lives, path prompts are served from `prompts`, whose `paths` queue answers
  // the browse in the file-info dialog.
  ui::ScopedPrompts usePrompts{&prompts};
  // Each handler added to `answers` serves the next dialog that opens, in the order the handlers
  // were added.
  dialogtest::DialogAnswers answers;
  // Declared outside the block so the second document, opened after the first is destroyed, reads
  // the same saved file.
  const std::string path = dir / "p.kpj";
  {
    CKSBDoc doc;
    doc.OnNewDocument();
    CData& v = doc.project.versions[0];
    // The single source folder ends with a slash; scanning it puts readme.txt and app.exe into the
    // version's file group, which the file-info browse later relies on.
    v.RescanFolders({dir.str() + "src/"}, {});
    doc.project.outputPath = dir / "setup.exe";
    CKSBSheet sheet;
    sheet.CreatePages(&doc);

    auto* options = dynamic_cast<CInstDirPage*>(sheet.Page(IDD_PAGE_OPTIONS));
    options->EnsureCreated();
    ui::ControlMap& o = options->Controls();
    // These six values come back unchanged in the header block, except that the INI file typed as
    // "kestrel" is stored and built as "kestrel.ini", as the checks after reopening show.
    o.SetText(IDC_OPTIONS_INSTALL_DIR, "#Program Files#\\Kestrel");
    o.SetText(IDC_OPTIONS_KEY, "Software\\Kestrel");
    o.SetText(IDC_OPTIONS_VALUE, "InstallDir");
    o.SetText(IDC_OPTIONS_INI_FILE, "kestrel");
    o.SetText(IDC_OPTIONS_INI_SECTION, "Setup");
    o.SetText(IDC_OPTIONS_INI_ENTRY, "Dir");

    auto* info = dynamic_cast<CWriteInfoPage*>(sheet.Page(IDD_PAGE_INSTALL_INFO));
    info->EnsureCreated();
    // Queued before the click that opens the INI dialog; the INI block must later list exactly
    // this one item, with flags 0.
    answers.Add([](ui::TemplateDialog& d) {
      return Fill(d, {{IDC_INIINFO_FILE, "#InstallDir#\\kestrel.ini"},
                      {IDC_INIINFO_SECTION, "Main"},
                      {IDC_INIINFO_ENTRY, "Path"},
                      {IDC_INIINFO_STRING, "#InstallDir#"}});
    });
    info->Click(IDC_INSTINFO_INI_ADD);
    answers.Add([](ui::TemplateDialog& d) {
      return Fill(d,
                  {{IDC_REGINFO_KEY, "Software\\Kestrel"}, {IDC_REGINFO_NAME, "Version"}, {IDC_REGINFO_DATA, "1.0"}});
    });
    info->Click(IDC_INSTINFO_REG_ADD);
    // The browse answer lies inside the source folder, so the file operation records it by its
    // relative name, "readme.txt".
    prompts.paths.push_back(dir.str() + "src/readme.txt");
    answers.Add([](ui::TemplateDialog& d) {
      d.Click(IDC_FILEINFO_BROWSE);  // browse: the file inside the source folder
      return Fill(d, {{IDC_FILEINFO_POSITION, "\"[dir]\""}, {IDC_FILEINFO_TEXT, "#InstallDir#"}},
                  {IDC_FILEINFO_PATTERN});
    });
    info->Click(IDC_INSTINFO_FILE_ADD);
    answers.Add([](ui::TemplateDialog& d) {
      return Fill(
          d, {{IDC_ASSOC_EXT, ".kst"}, {IDC_ASSOC_TYPE, "KestrelFile"}, {IDC_ASSOC_PROGRAM, "#InstallDir#\\app.exe"}});
    });
    // The external-registry button opens two dialogs: the association one, then a second one
    // accepted without typed text.
    answers.Add([](ui::TemplateDialog& d) { return Fill(d, {}); });
    info->Click(IDC_INSTINFO_REG_ADD_EXTERNAL);
    // An empty queue proves that the clicks opened every dialog answered above.
    EXPECT_TRUE(answers.Empty());

    auto* uninst = dynamic_cast<CUninstPage*>(sheet.Page(IDD_PAGE_UNINSTALL));
    uninst->EnsureCreated();
    uninst->OptionSheet()->setCurrentIndex(0);
    auto* uo = dynamic_cast<CUnOptOptions*>(uninst->OptionSheet()->widget(0));
    uo->EnsureCreated();
    uo->Controls().SetText(IDC_UNOPT_URL_AFTER, "http://example.invalid/bye");
    uo->Controls().SetText(IDC_UNOPT_OTHER_FILES, "#InstallDir#\\log.txt");
    uo->Controls().SetText(IDC_UNOPT_RUN_BEFORE, "app.exe");
    uninst->OptionSheet()->setCurrentIndex(1);
    auto* ut = dynamic_cast<CUnOptTexts*>(uninst->OptionSheet()->widget(1));
    ut->EnsureCreated();
    // Row 0 of the texts tab is the text read back as `texts.Text(wiztext::kUninstaller, 0)` after
    // reopening.
    ut->OnEndLabelEdit(0, "卸载 Kestrel");
    uninst->OptionSheet()->setCurrentIndex(2);
    auto* uk = dynamic_cast<CUnOptKeys*>(uninst->OptionSheet()->widget(2));
    uk->EnsureCreated();
    // Add appends a row; the last row, count minus one, is then edited to hold the key.
    uk->Click(IDC_UNOPT_KEY_ADD);
    uk->OnEndLabelEdit(uk->List()->topLevelItemCount() - 1, "HKEY_CURRENT_USER\\Software\\Kestrel");
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(doc.OnSaveDocument(path));
  }

  CKSBDoc doc;
  // A fresh document shows that the values come from the saved file and not from memory.
  ASSERT_TRUE(doc.OnOpenDocument(path));
  const CData& v = doc.project.versions[0];
  EXPECT_EQ(v.installDir, "#Program Files#\\Kestrel");
  EXPECT_EQ(v.dirSourceIniFile, "kestrel.ini");
  ASSERT_EQ(v.fileOps.size(), 1u);
  EXPECT_EQ(v.fileOps[0].file, "readme.txt");
  EXPECT_EQ(v.texts.Text(wiztext::kUninstaller, 0), "卸载 Kestrel");

  HeadlessHost host;
  ScopedHost useHost{&host};
  auto engine = CreateBuildEngine();
  engine->Build(doc.project, nullptr);
  ASSERT_TRUE(engine->Succeeded());
  std::string listing;
  // The reader must exit with 0; on failure its output is printed with the assertion.
  ASSERT_EQ(kyptest::RunReader("installer.py", {"--quiet", dir / "setup.exe", "--source", "0=" + dir.str() + "src"},
                               &listing),
            0)
      << listing;
  // This run lists the blocks and overwrites `listing`; BlockLine then picks one block's line by
  // its number.
  ASSERT_EQ(kyptest::RunReader("installer_blocks.py", {dir / "setup.exe"}, &listing), 0) << listing;
  // Expected texts as the reader prints them (JSON, texts in UTF-8).
  const std::string ini = BlockLine(listing, 0x1440);
  EXPECT_NE(
      ini.find(
          R"("items": [{"flags": 0, "file": "#InstallDir#\\kestrel.ini", "section": "Main", "entry": "Path", "value": "#InstallDir#"}])"),
      std::string::npos)
      << ini;
  // One association gives three entries besides the typed "Version" value: the extension naming
  // the type, an open command that quotes the program and adds "%1", and a default icon of the
  // program with ",0".
  const std::string reg = BlockLine(listing, 0x1441);
  for (const char* want :
       {R"({"root": 0, "flags": 0, "key": "Software\\Kestrel", "name": "Version", "data": "1.0"})",
        R"({"root": 0, "flags": 0, "key": ".kst", "name": "", "data": "KestrelFile"})",
        R"("key": "KestrelFile\\shell\\open\\command", "name": "", "data": "\"#InstallDir#\\app.exe\" \"%1\""})",
        R"("key": "KestrelFile\\Defaulticon", "name": "", "data": "\"#InstallDir#\\app.exe\",0"})"})
    EXPECT_NE(reg.find(want), std::string::npos) << want << "\n" << reg;
  const std::string file = BlockLine(listing, 0x1442);
  EXPECT_NE(
      file.find(
          R"("offset": 4294967295, "extra": 512, "flags": 0, "file": "readme.txt", "text": "#InstallDir#", "pattern": "5b6469725d")"),
      std::string::npos)
      << file;
  // The uninstaller block holds the typed run, address and extra file, the two association keys
  // and the typed key, which appears as "Software\\Kestrel" with a number one above that of the
  // association keys.
  const std::string un = BlockLine(listing, 0x1445);
  for (const char* want : {R"("run_before": "app.exe")", R"("url_after": "http://example.invalid/bye")",
                           R"("other_files": ["#InstallDir#\\log.txt"])", R"([2147483648, ".kst"])",
                           R"([2147483648, "KestrelFile"])", R"([2147483649, "Software\\Kestrel"])"})
    EXPECT_NE(un.find(want), std::string::npos) << want << "\n" << un;
  const std::string header = BlockLine(listing, 0x143E);
  for (const char* want : {R"("install_dir": "#Program Files#\\Kestrel")", R"("dir_source_key": "Software\\Kestrel")",
                           R"("dir_source_value": "InstallDir")", R"("dir_source_ini_file": "kestrel.ini")",
                           R"("dir_source_ini_section": "Setup")", R"("dir_source_ini_entry": "Dir")"})
    EXPECT_NE(header.find(want), std::string::npos) << want << "\n" << header;
}

}  // namespace
}  // namespace kyp
