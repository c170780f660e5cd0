// The titles both programs list from the templates folder: each once, folders and nameless files
// left out, the built-in language kept apart, sorted letter case aside.
#include "common/ui/templtitles.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/fileutil.h"
#include "testutil.h"

namespace kyp {
namespace {

TEST(TemplateTitles, EachTitleOnceSortedWithTheBuiltInLanguageApart) {
  kyptest::ScratchDir dir;
  ScopedProgramDirForTemplates programDir(dir.str());
  const std::string templ = GetTemplatesDir();
  std::filesystem::create_directories(templ + "Folder.txt");
  for (const char* name : {"English.txt", "deutsch.txt", "Zulu.TXT", "same.txt", "same.TXT", ".txt", "Builtin.txt",
                           "readme.ktm", "notes.doc"})
    kyptest::WriteFile(templ + name, "");

  EXPECT_EQ(TemplateFileTitles(".txt"), (std::vector<std::string>{"Builtin", "deutsch", "English", "same", "Zulu"}));
  EXPECT_EQ(TemplateFileTitles(".KTM"), std::vector<std::string>{"readme"});
  EXPECT_EQ(TemplateLanguages("BUILTIN"), (std::vector<std::string>{"deutsch", "English", "same", "Zulu"}));
  // The built-in language is listed once, whether or not the folder has a file of its name.
  EXPECT_EQ(LanguageChoices("builtin"), (std::vector<std::string>{"builtin", "deutsch", "English", "same", "Zulu"}));
  EXPECT_EQ(LanguageChoices("Klingon"),
            (std::vector<std::string>{"Builtin", "deutsch", "English", "Klingon", "same", "Zulu"}));

  // Every title listed opens its own file, whatever the letter case of its extension.
  for (const std::string& title : TemplateFileTitles(".txt"))
    EXPECT_TRUE(std::filesystem::is_regular_file(TitledFilePath(templ, title, ".txt"))) << title;
  EXPECT_EQ(TitledFilePath(templ, "Zulu", ".txt"), templ + "Zulu.TXT");
  EXPECT_EQ(TitledFilePath(templ, "same", ".txt"), templ + "same.txt");
  EXPECT_EQ(TitledFilePath(templ, "readme", ".ktm"), templ + "readme.ktm");
  // The title's own letter case counts; a folder is not a file; nothing found: the plain name.
  EXPECT_EQ(TitledFilePath(templ, "zulu", ".txt"), templ + "zulu.txt");
  EXPECT_EQ(TitledFilePath(templ, "Folder", ".txt"), templ + "Folder.txt");

  // No templates folder: nothing but the built-in language.
  ScopedProgramDirForTemplates elsewhere(dir.str() + "missing/");
  EXPECT_TRUE(TemplateFileTitles(".txt").empty());
  EXPECT_EQ(LanguageChoices("Builtin"), std::vector<std::string>{"Builtin"});
}

}  // namespace
}  // namespace kyp
