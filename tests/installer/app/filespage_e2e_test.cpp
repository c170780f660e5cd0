// A new project: a source folder added on the Files page, options set on the option pages, saved,
// opened again and built; the installer's file table read back by the independent reader.
#include <gtest/gtest.h>

#include <QComboBox>
#include <map>
#include <sstream>

#include "filespage_testutil.h"
#include "installer/app/buildpage.h"

namespace kyp {
namespace {

using filestest::FilesPageTest;

// The reader's entry rows: name -> field -> value.
std::map<std::string, std::map<std::string, std::string>> Entries(const std::string& listing) {
  std::map<std::string, std::map<std::string, std::string>> out;
  std::istringstream in(listing);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("entry|", 0) != 0) continue;
    std::map<std::string, std::string> fields;
    std::istringstream parts(line.substr(6));
    std::string part;
    while (std::getline(parts, part, '|')) {
      const size_t eq = part.find('=');
      if (eq != std::string::npos) fields[part.substr(0, eq)] = part.substr(eq + 1);
    }
    out[fields["name"]] = fields;
  }
  return out;
}

// The option bits of a table entry's flags: bits 1 to 3 say which file data the entry carries.
uint32_t OptionBits(const std::string& hex) { return uint32_t(std::stoul(hex, nullptr, 16)) & ~0xEu; }
uint32_t OptionBits(uint32_t flags) { return flags & ~0xEu; }

TEST_F(FilesPageTest, NewProjectOptionsSurviveSaveOpenAndBuild) {
  Write("src/readme.txt", "read me\n");
  Write("src/bin/tool.exe", std::string(3000, 'x'));
  Write("src/lib.dll", "library");
  Write("src/icons/app.ico", "icon");

  // File > New, then the source folder typed into the folder list.
  Folders().NewEntry();
  Folders().CommitEditor(dir / "src");
  ASSERT_EQ(Rows(), (std::vector<std::string>{"lib.dll", "readme.txt", "bin\\tool.exe", "icons\\app.ico"}));

  // readme.txt: a start-menu icon with an icon file, a desktop shortcut, viewed at the end.
  COptPage* icon = Page(IDD_FILEOPT_ICON);
  Select({"readme.txt"});
  icon->Controls().SetText(IDC_FOPT_ICON_FOLDER, "Acme");
  icon->Controls().SetText(IDC_FOPT_ICON_NAME, "Read me");
  prompts.paths = {dir.str() + "src/icons/app.ico"};
  icon->Click(IDC_FOPT_BROWSE);
  COptPage* shortcut = Page(IDD_FILEOPT_SHORTCUT);
  shortcut->Controls().SetText(IDC_FOPT_SC_NAME, "Readme");
  Choose(shortcut, IDC_FOPT_SHOW, 2);
  COptPage* run = Page(IDD_FILEOPT_RUN);
  Choose(run, IDC_FOPT_VIEW, 4);

  // tool.exe: run at the end page with options, into a folder of its own.
  Select({"bin\\tool.exe"});
  Choose(run, IDC_FOPT_RUN, 3);
  run->Controls().SetText(IDC_FOPT_RUN_ARGS, "/quiet");
  run->Click(IDC_FOPT_RUN_WAIT);
  COptPage* windows = Page(IDD_FILEOPT_WINDOWS);
  Choose(windows, IDC_FOPT_DEST, windows->Controls().ItemAs<QComboBox>(IDC_FOPT_DEST)->count() - 1);
  windows->Controls().SetText(IDC_FOPT_DEST_PATH, "#InstallDir#\\bin");

  // lib.dll: the System folder, left behind by the uninstaller.
  Select({"lib.dll"});
  Choose(windows, IDC_FOPT_DEST, 2);
  COptPage* misc = Page(IDD_FILEOPT_MISC);
  Select({"lib.dll"});
  misc->Click(IDC_FOPT_NO_UNINSTALL);

  const CFileGroup expected = Data().fileGroups[0];
  const CFileItem& readme = *expected.Find("readme.txt");
  const CFileItem& tool = *expected.Find("bin\\tool.exe");
  const CFileItem& lib = *expected.Find("lib.dll");
  EXPECT_EQ(readme.iconFile, "icons\\app.ico");
  EXPECT_EQ(readme.flags & 0xF000000, 0xC000000u);
  EXPECT_EQ(tool.flags & 0xF000000, 0x3000000u);
  EXPECT_EQ(lib.destKind, destkind::kSystem);
  EXPECT_TRUE(doc.IsModified());

  // Save, open again: the same settings.
  const std::string project = dir / "p.kpj";
  ASSERT_TRUE(doc.OnSaveDocument(project));
  CKSBDoc reopened;
  ASSERT_TRUE(reopened.OnOpenDocument(project));
  ASSERT_EQ(reopened.project.versions[0].fileGroups.size(), 1u);
  EXPECT_TRUE(reopened.project.versions[0].fileGroups[0] == expected);

  // Build from the opened project; the file table carries the options.
  ASSERT_TRUE(doc.OnOpenDocument(project));
  EXPECT_EQ(Rows().size(), 4u);
  doc.project.outputPath = dir / "setup.exe";
  doc.project.automaticBuild = true;
  view->Sheet()->StartBuild();
  ASSERT_TRUE(view->Sheet()->BuildPage()->LastBuildSucceeded());
  std::string listing;
  ASSERT_EQ(kyptest::RunReader("installer.py", {dir / "setup.exe", "--source", "0=" + dir.str() + "src/"}, &listing), 0)
      << listing;
  auto entries = Entries(listing);
  ASSERT_TRUE(entries.count("readme.txt")) << listing;
  EXPECT_EQ(OptionBits(entries["readme.txt"]["flags"]), OptionBits(readme.flags));
  EXPECT_EQ(std::stoul(entries["readme.txt"]["flags2"], nullptr, 16), readme.flags2);
  EXPECT_EQ(entries["readme.txt"]["menu_folder"], "Acme");
  EXPECT_EQ(entries["readme.txt"]["menu_name"], "Read me.lnk");
  EXPECT_EQ(entries["readme.txt"]["icon_file"], "icons\\app.ico");
  EXPECT_EQ(entries["readme.txt"]["shortcut_name"], "Readme.lnk");
  ASSERT_TRUE(entries.count("bin\\tool.exe")) << listing;
  EXPECT_EQ(OptionBits(entries["bin\\tool.exe"]["flags"]), OptionBits(tool.flags));
  EXPECT_EQ(entries["bin\\tool.exe"]["command_line"], "/quiet");
  EXPECT_EQ(entries["bin\\tool.exe"]["dest"], "8");
  EXPECT_EQ(entries["bin\\tool.exe"]["custom_dest"], "#InstallDir#\\bin");
  ASSERT_TRUE(entries.count("lib.dll")) << listing;
  EXPECT_EQ(entries["lib.dll"]["dest"], "2");
  EXPECT_EQ(OptionBits(entries["lib.dll"]["flags"]), OptionBits(lib.flags));
}

}  // namespace
}  // namespace kyp
