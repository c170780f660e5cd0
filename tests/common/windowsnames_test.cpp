#include "common/windowsnames.h"

#include <gtest/gtest.h>

#include "resources/registration.h"

using namespace kyp;

// Windows keeps one file for names that differ only in case, and the stored names are code page
// 936: what a scan must name before a build stops on it.
TEST(WindowsNames, CaseClashesAndNamesOutsideCp936) {
  const struct {
    const char* what;
    std::vector<std::string> names;
    std::vector<NameFinding> findings;
  } cases[] = {
      {"distinct names, Chinese and accented letters included", {"a.txt", "b.txt", "说明.txt", "Résumé.txt", "sub\\a.txt"}, {}},
      {"a pair in one folder", {"README.txt", "readme.TXT", "x.dll"}, {{"readme.TXT", "README.txt"}}},
      {"a folder spelt two ways", {"Lib\\App.DLL", "lib\\app.dll"}, {{"lib\\app.dll", "Lib\\App.DLL"}}},
      {"three spellings name the first", {"A", "a", "A"}, {{"a", "A"}, {"A", "A"}}},
      {"full-width letters fold too", {"ＡＢ.txt", "ａｂ.txt"}, {{"ａｂ.txt", "ＡＢ.txt"}}},
      {"outside code page 936", {"ok.txt", "ไทย.txt", "emoji\xF0\x9F\x98\x80.txt", "bad\xFF.bin"},
       {{"ไทย.txt", ""}, {"emoji\xF0\x9F\x98\x80.txt", ""}, {"bad\xFF.bin", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CheckWindowsNames(c.names), c.findings);
  }
}

TEST(WindowsNames, ReportLinesNameTheFiles) {
  RegisterKypResources();
  const std::string clash = NameFindingLine({"readme.TXT", "README.txt"});
  EXPECT_NE(clash.find("readme.TXT"), std::string::npos);
  EXPECT_NE(clash.find("README.txt"), std::string::npos);
  EXPECT_LT(clash.find("readme.TXT"), clash.find("README.txt"));
  EXPECT_NE(clash.find("大小写"), std::string::npos);
  const std::string outside = NameFindingLine({"ไทย.txt", ""});
  EXPECT_EQ(outside.rfind("ไทย.txt", 0), 0u);
  EXPECT_NE(outside.find("936"), std::string::npos);
}
