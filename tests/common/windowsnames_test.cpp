#include "common/windowsnames.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "resources/registration.h"

using namespace kyp;

namespace {
constexpr NameProblem kCase = NameProblem::kCaseTwin, kFileFolder = NameProblem::kFileFolderTwin,
                      kCp936 = NameProblem::kOutsideCp936, kChar = NameProblem::kForbiddenCharacter,
                      kDevice = NameProblem::kReservedName, kTrailing = NameProblem::kTrailingDotOrSpace;
}  // namespace

// One entry name as Windows takes it: forbidden characters, device names with any extension,
// a trailing dot or blank, code page 936; and the names beside them that Windows takes.
TEST(WindowsNames, EntryNames) {
  const struct {
    const char* name;
    std::optional<NameProblem> problem;
  } cases[] = {
      {"a\\b.txt", kChar},
      {"a:b", kChar},
      {"what?", kChar},
      {"*.txt", kChar},
      {"say \"hi\"", kChar},
      {"<a>", kChar},
      {"a|b", kChar},
      {"tab\there", kChar},
      {"\x01", kChar},
      {"bell\x1F", kChar},
      {"CON", kDevice},
      {"con.txt", kDevice},
      {"aux.c", kDevice},
      {"nul.tar.gz", kDevice},
      {"COM1.log", kDevice},
      {"LPT1", kDevice},
      {"Prn", kDevice},
      {"com9", kDevice},
      {"lpt9.x", kDevice},
      {"CON .txt", kDevice},
      {"a.txt.", kTrailing},
      {"a.txt ", kTrailing},
      {"name.", kTrailing},
      {"ไทย.txt", kCp936},
      {"emoji\xF0\x9F\x98\x80.txt", kCp936},
      {"bad\xFF.bin", kCp936},
      {"\xC3", kCp936},
      // Fine on Windows.
      {"con1.txt", std::nullopt},
      {"aux_", std::nullopt},
      {"a.b", std::nullopt},
      {"COM0", std::nullopt},
      {"LPT0.txt", std::nullopt},
      {"COM10", std::nullopt},
      {"console", std::nullopt},
      {"nul_", std::nullopt},
      {"xcon", std::nullopt},
      {".profile", std::nullopt},
      {"a b.txt", std::nullopt},
      {"说明.txt", std::nullopt},
      {"Résumé.txt", std::nullopt},
      {"a~1.txt", std::nullopt},
      {"del\x7F", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EntryNameProblem(c.name), c.problem);
  }
}

// The files of a scan, in its order: what is taken and what is found. Case twins (a file and a
// folder of one name included) leave the later name out; a '\' in an entry leaves the file out
// (it would read as another path); the other problems keep it, each folder found once.
TEST(WindowsNames, ScanOfFiles) {
  const struct {
    const char* what;
    std::vector<std::string> paths;
    std::vector<bool> taken;
    std::vector<NameFinding> findings;
  } cases[] = {
      {"distinct names", {"a.txt", "b.txt", "说明.txt", "Résumé.txt", "sub/a.txt"}, {1, 1, 1, 1, 1}, {}},
      {"a pair in one folder", {"README.txt", "readme.TXT", "x.dll"}, {1, 0, 1}, {{kCase, "readme.TXT", "README.txt"}}},
      {"one file, its folder spelt two ways",
       {"Lib/App.DLL", "lib/app.dll"},
       {1, 0},
       {{kCase, "lib/app.dll", "Lib/App.DLL"}}},
      {"two files of a folder spelt two ways are one folder", {"Lib/a.dll", "lib/b.dll"}, {1, 1}, {}},
      {"full-width letters fold too", {"ＡＢ.txt", "ａｂ.txt"}, {1, 0}, {{kCase, "ａｂ.txt", "ＡＢ.txt"}}},
      {"small and capital Roman numerals fold too",
       {"Ⅹ/Ⅰ.txt", "ⅹ/ⅰ.txt", "ⅱ"},
       {1, 0, 1},
       {{kCase, "ⅹ/ⅰ.txt", "Ⅹ/Ⅰ.txt"}}},
      {"a folder, then a file of its name",
       {"DATA/x.txt", "DATA/y.txt", "data"},
       {1, 1, 0},
       {{kFileFolder, "data", "DATA"}}},
      {"a file, then a folder of its name: named once",
       {"data", "DATA/x.txt", "DATA/y.txt"},
       {1, 0, 0},
       {{kFileFolder, "DATA", "data"}}},
      {"not UTF-8: outside code page 936, not twins",
       {"bad\xFF", "bad\xFE"},
       {1, 1},
       {{kCp936, "bad\xFF", ""}, {kCp936, "bad\xFE", ""}}},
      {"a backslash in a name is not a folder", {"a/b.txt", "a\\b.txt"}, {1, 0}, {{kChar, "a\\b.txt", ""}}},
      {"a device name, a trailing dot",
       {"CON.txt", "a.txt", "a.txt."},
       {1, 1, 1},
       {{kDevice, "CON.txt", ""}, {kTrailing, "a.txt.", ""}}},
      {"a folder's problem is named once",
       {"aux/1.txt", "aux/2.txt", "bin./x"},
       {1, 1, 1},
       {{kDevice, "aux", ""}, {kTrailing, "bin.", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WindowsNameCheck check;
    EXPECT_EQ(check.Check(c.paths), c.taken);
    EXPECT_EQ(check.findings, c.findings);
  }
}

// The list's own names: a kept item takes its name from a twin found on disk; a preferred
// spelling keeps its name wherever the scan meets it, and only when the scan meets it.
TEST(WindowsNames, KeptAndPreferredSpellings) {
  WindowsNameCheck kept;
  kept.Keep("Sub/A.txt");
  EXPECT_EQ(kept.Check({"Sub/A.txt", "sub/a.TXT", "SUB", "b.txt"}), (std::vector<bool>{0, 0, 0, 1}));
  EXPECT_EQ(kept.findings, (std::vector<NameFinding>{{kCase, "sub/a.TXT", "Sub/A.txt"}, {kFileFolder, "SUB", "Sub"}}));

  WindowsNameCheck preferred;
  preferred.Prefer("readme.txt");
  preferred.Prefer("gone.txt");
  EXPECT_EQ(preferred.Check({"GONE.TXT", "README.TXT", "readme.txt"}), (std::vector<bool>{1, 0, 1}));
  EXPECT_EQ(preferred.findings, (std::vector<NameFinding>{{kCase, "README.TXT", "readme.txt"}}));
}

TEST(WindowsNames, ReportLinesNameTheFiles) {
  RegisterKypResources();
  const std::string clash = NameFindingLine({kCase, "readme.TXT", "README.txt"});
  EXPECT_LT(clash.find("readme.TXT"), clash.find("README.txt"));
  EXPECT_NE(clash.find("大小写"), std::string::npos);
  const std::string folder = NameFindingLine({kFileFolder, "data", "DATA"});
  EXPECT_LT(folder.find("data"), folder.find("DATA"));
  EXPECT_NE(folder.find("文件夹"), std::string::npos);
  const std::pair<NameProblem, const char*> single[] = {
      {kCp936, "936"}, {kChar, "不允许的字符"}, {kDevice, "设备名"}, {kTrailing, "句点或空格结尾"}};
  for (const auto& [problem, words] : single) {
    const std::string line = NameFindingLine({problem, "名字", ""});
    EXPECT_EQ(line.rfind("名字：", 0), 0u) << line;
    EXPECT_NE(line.find(words), std::string::npos) << line;
  }
  // One message: the first twenty lines, then "...".
  std::vector<NameFinding> many;
  for (int i = 0; i < 21; ++i) many.push_back({kDevice, "CON" + std::to_string(i), ""});
  const std::string message = NameFindingsMessage(many);
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 20);
  EXPECT_NE(message.find("CON19"), std::string::npos);
  EXPECT_EQ(message.find("CON20"), std::string::npos);
  EXPECT_EQ(message.substr(message.size() - 4), "\n...");
  EXPECT_EQ(NameFindingsMessage({}), "");
}

// What a build stops on: every finding but a case twin of two files and a name only an old
// version holds.
TEST(WindowsNames, WhatStopsABuild) {
  const struct {
    NameFinding finding;
    bool stops;
  } cases[] = {
      {{kCase, "a.TXT", "a.txt"}, false},
      {{kFileFolder, "data", "DATA"}, true},
      {{kCp936, "ไทย", ""}, true},
      {{kChar, "a?", ""}, true},
      {{kDevice, "CON", ""}, true},
      {{kTrailing, "a.", ""}, true},
      {{kChar, "a?", "", "/old/", true}, false},
      {{kCp936, "ไทย", "", "/old/", false}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.finding.name);
    EXPECT_EQ(c.finding.StopsBuild(), c.stops);
  }
  EXPECT_EQ(FindingsStoppingBuild({cases[0].finding, cases[1].finding, cases[6].finding}),
            std::vector<NameFinding>{cases[1].finding});
}

// Scans of several roots, one of them twice: each finding once, in the order found, naming its root.
TEST(WindowsNames, ScanNotesHoldEachFindingOnce) {
  ScanNotes notes;
  for (const char* root : {"/a/", "/b/", "/a/"}) {
    WindowsNameCheck check(root);
    check.Check({"CON.txt", "README", "readme"});
    notes.Add(check.findings);
  }
  EXPECT_EQ(notes.findings, (std::vector<NameFinding>{{kDevice, "CON.txt", "", "/a/"},
                                                      {kCase, "readme", "README", "/a/"},
                                                      {kDevice, "CON.txt", "", "/b/"},
                                                      {kCase, "readme", "README", "/b/"}}));
}

// Findings as a person can find them, on a terminal or in a window: relative to their folder,
// which comes first whenever it changes; '\\' between folder levels; bytes that are not UTF-8,
// control characters and a '\\' inside an entry as escapes, so two such names never look alike.
TEST(WindowsNames, FindingsAreShownReadably) {
  RegisterKypResources();
  const struct {
    const char* name;
    const char* shown;
  } names[] = {
      {"x\xff.txt", "x\\xff.txt"},
      {"x\xfe.txt", "x\\xfe.txt"},
      {"tab\there", "tab\\x09here"},
      {"bell\x07\x1b[2J", "bell\\x07\\x1b[2J"},
      {"del\x7f", "del\\x7f"},
      {"c1\xc2\x85", "c1\\xc2\\x85"},
      {"overlong\xc0\xaf", "overlong\\xc0\\xaf"},
      {"cut\xe8\xa1", "cut\\xe8\\xa1"},
      {"a\\b.txt", "a\\x5cb.txt"},
      {"sub/a\\b.txt", "sub\\a\\x5cb.txt"},
      {"说明/Résumé.txt", "说明\\Résumé.txt"},
      {"a/b/c", "a\\b\\c"},
  };
  for (const auto& n : names) {
    SCOPED_TRACE(n.name);
    EXPECT_EQ(ShownName(n.name), n.shown);
    EXPECT_EQ(NameFindingLine({kChar, n.name, ""}).rfind(std::string(n.shown) + "：", 0), 0u);
  }
  const std::string twin = NameFindingLine({kFileFolder, "sub/Data\xff", "sub/DATA\xff"});
  EXPECT_EQ(twin.rfind("sub\\Data\\xff：与 sub\\DATA\\xff 只有大小写不同", 0), 0u) << twin;

  // Findings of two folders, as one message and as lines: each folder's line before its own.
  const std::vector<NameFinding> findings = {{kDevice, "CON.txt", "", "/p/new/"},
                                             {kTrailing, "sub/a.", "", "/p/new/"},
                                             {kChar, "gone?.txt", "", "/p/v\x01/", true}};
  const std::vector<std::string> lines = {"/p/new/ 中：", NameFindingLine(findings[0]), NameFindingLine(findings[1]),
                                          "/p/v\\x01/ 中：", NameFindingLine(findings[2])};
  EXPECT_EQ(NameFindingLines(findings), lines);
  EXPECT_EQ(NameFindingsMessage(findings),
            lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3] + "\n" + lines[4]);
  EXPECT_EQ(NameFindingLine(findings[1]).rfind("sub\\a.：", 0), 0u);
  // A name only an old version holds is a note, not the words of a build that cannot store it.
  EXPECT_EQ(NameFindingLine(findings[2]).find("构建时不能保存"), std::string::npos);
  EXPECT_NE(NameFindingLine(findings[2]).find("只在旧版本中"), std::string::npos);
}
