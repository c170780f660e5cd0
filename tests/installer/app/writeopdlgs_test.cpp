/*
 * Tests the editors of the three write operations: free functions that validate a position text,
 * search a file for a byte pattern and map paths into and out of the source folders, then the
 * file-string, ini and registry dialogs. The dialog tests drive each dialog through its control
 * map after Initialize and read the outcome back from dlg.info and the OK button's state. The
 * fixture installs scripted prompts, so message boxes are recorded in prompts.calls and file
 * pickers return the paths queued in prompts.paths.
 */
#include "installer/app/writeopdlgs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <algorithm>
#include <random>

#include "dialogs_testutil.h"
#include "installer/app/filespage.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/ui/prompts.h"

namespace kyp {
namespace {

// Kind 0 is a plain offset: decimal or 0x/0X hex with surrounding spaces, and nothing signed,
// empty, full-width or trailed by letters. Kind 1 is a pattern: a comma list of numbers and
// straight-quoted strings. Full-width commas, curly quotes, empty items and an empty string are
// rejected.
TEST(WriteOpEditors, PositionValidity) {
  struct Row {
    const char* text;
    int kind;
    bool valid;
  } rows[] = {
      {"0", 0, true},
      {"0x", 0, false},
      {" 0x1f ", 0, true},
      {"0X8000", 0, true},
      {"32768", 0, true},
      {"", 0, false},
      {"   ", 0, false},
      {"12a", 0, false},
      {"-5", 0, false},
      {"0x1g", 0, false},
      {"１２", 0, false},
      {"0x41,\"BCD\"", 0, false},
      {"0x41,\"BCD\",69,'FGH'", 1, true},
      {" 0x41 ", 1, true},
      {"0x41，“BCD”", 1, false},
      {"“BCD”", 1, false},
      {"", 1, false},
      {"0x41,,0x42", 1, false},
      {"\"\"", 1, false},
      {"256", 1, true} /* bytes wrap, as the build writes them */,
      {"\"中文\"", 1, true},
  };
  // The text and kind go into the failure message so the failing row can be told apart.
  for (const Row& r : rows) EXPECT_EQ(IsValidPosition(r.text, r.kind), r.valid) << r.text << " kind " << r.kind;
}

// The search gives the first occurrence as a plain search of the whole file does, for patterns
// across every 64 KB boundary, at the last byte, and longer than 64 KB.
TEST(WriteOpEditors, PatternSearchMatchesAWholeFileSearch) {
  kyptest::ScratchDir dir;
  // A fixed seed keeps the random file contents, and so any failure, reproducible.
  std::mt19937 rng(7);
  // 0 is an empty file and 10 fits in one window. 131072 and 196608 end exactly on a 64 KB
  // boundary, 131073 is one byte past one, and 300000 ends mid-window.
  for (size_t size : {size_t(0), size_t(10), size_t(131072), size_t(131073), size_t(196608), size_t(300000)}) {
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes) b = uint8_t(rng());
    const std::string path = dir / ("f" + std::to_string(size));
    kyptest::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    std::vector<std::pair<size_t, size_t>> cuts;  // (offset, length) taken from the file
    // Each cut starts two bytes before a boundary inside the file, so it straddles that boundary.
    // For size 131073, b=65536 gives (65534, 5), and b=131072 gives (131070, 3) because only three
    // bytes remain.
    for (size_t b = 65536; b < size; b += 65536) cuts.push_back({b - 2, std::min<size_t>(5, size - (b - 2))});
    if (size) cuts.push_back({size - 1, 1});
    if (size > 3) cuts.push_back({size - 4, 4});
    // Cut 70000 bytes from 70000 bytes before the end, so the match ends on the last byte.
    if (size > 100000) cuts.push_back({size - 70000, 70000});  // longer than a window step
    // Cut 131073 bytes starting at offset 1, so the pattern spans more than two windows.
    if (size > 140000) cuts.push_back({1, 131073});
    for (auto [at, len] : cuts) {
      const std::vector<uint8_t> pattern(bytes.begin() + ptrdiff_t(at), bytes.begin() + ptrdiff_t(at + len));
      // The expected offset is the first occurrence, which may lie before `at` if the random bytes
      // repeat earlier, so it is not simply `at`.
      const auto plain = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
      const std::optional<uint64_t> found = FindPatternInFile(path, pattern);
      // The pattern was cut from the file itself, so a match must exist.
      ASSERT_TRUE(found.has_value()) << size << " at " << at << " len " << len;
      EXPECT_EQ(*found, uint64_t(plain - bytes.begin())) << size << " at " << at << " len " << len;
    }
    // A pattern longer than the file, and one that is not there.
    EXPECT_FALSE(FindPatternInFile(path, std::vector<uint8_t>(size + 1, 0)).has_value());
    if (size >= 10) {
      // The probe is the last five bytes, then the first byte plus one, then the first four bytes.
      // Random data could still contain it, so the expectation comes from std::search rather than
      // being assumed false.
      std::vector<uint8_t> absent(bytes.end() - 5, bytes.end());
      absent.push_back(uint8_t(bytes.front() + 1));
      absent.insert(absent.end(), bytes.begin(), bytes.begin() + 4);
      const auto plain = std::search(bytes.begin(), bytes.end(), absent.begin(), absent.end());
      EXPECT_EQ(FindPatternInFile(path, absent).has_value(), plain != bytes.end());
    }
  }
  EXPECT_FALSE(FindPatternInFile(dir / "missing", {1}).has_value());
  // An empty pattern yields no result even though the file exists.
  EXPECT_FALSE(FindPatternInFile(dir / "f10", {}).has_value());
}

TEST(WriteOpEditors, StoredNamesInsideSourceFolders) {
  const std::vector<std::string> folders = {"/data/Src", "/data/Src2/"};
  // "/data/Src" is also a string prefix of "/data/Src2/a.txt". The folder match must end at a
  // separator, with or without a trailing slash on the folder.
  EXPECT_EQ(NameInSourceFolders(folders, "/data/Src2/a.txt"), "a.txt");  // not "2\a.txt" under /data/Src
  // Stored names use backslashes between the parts below the folder.
  EXPECT_EQ(NameInSourceFolders(folders, "/data/Src/sub/a.txt"), "sub\\a.txt");
  EXPECT_EQ(NameInSourceFolders(folders, "/data/Other/a.txt"), std::nullopt);
  EXPECT_EQ(PathInSourceFolder("sub\\a.txt", "/data/Src"), "/data/Src/sub/a.txt");
  // A drive path or a UNC path is returned unchanged instead of being joined to the folder.
  EXPECT_EQ(PathInSourceFolder("C:\\x.txt", "/data/Src"), "C:\\x.txt");
  EXPECT_EQ(PathInSourceFolder("\\\\server\\x.txt", "/data/Src"), "\\\\server\\x.txt");
}

class WriteOpDialogs : public ::testing::Test {
 protected:
  dialogtest::AppReady ready;
  ui::ScriptedPrompts prompts;
  // Members initialize in declaration order, so prompts exists before usePrompts takes its
  // address.
  ui::ScopedPrompts usePrompts{&prompts};
  kyptest::ScratchDir dir;
};

TEST_F(WriteOpDialogs, FileStringDialogEnablesOkOnlyWhenComplete) {
  CFileInfo op;
  CFileInfoDlg dlg(op, {dir.str() + "src/"});
  dlg.Initialize();
  ui::ControlMap& c = dlg.Controls();
  EXPECT_FALSE(c.Item(IDOK)->isEnabled());
  c.SetText(IDC_FILEINFO_POSITION, "0x8000");
  c.SetText(IDC_FILEINFO_TEXT, "text");
  // With the position valid, the validity label reads valid, but OK also needs a file name.
  EXPECT_EQ(c.GetText(IDC_FILEINFO_VALIDITY), "有效");
  EXPECT_FALSE(c.Item(IDOK)->isEnabled()) << "no file name yet";
  c.SetText(IDC_FILEINFO_FILE, "a.txt");
  EXPECT_TRUE(c.Item(IDOK)->isEnabled());
  // Switching kinds keeps the text; a pattern is then usually no number.
  dlg.Click(IDC_FILEINFO_PATTERN);
  EXPECT_EQ(c.GetText(IDC_FILEINFO_POSITION), "0x8000");
  EXPECT_EQ(dlg.info.positionKind, 1);
  c.SetText(IDC_FILEINFO_POSITION, "\"BCD\"");
  EXPECT_TRUE(c.Item(IDOK)->isEnabled());
  EXPECT_TRUE(c.Item(IDC_FILEINFO_CHECK)->isEnabled());
  dlg.Click(IDC_FILEINFO_NUMBER);
  EXPECT_EQ(c.GetText(IDC_FILEINFO_POSITION), "\"BCD\"");
  EXPECT_FALSE(c.Item(IDC_FILEINFO_CHECK)->isEnabled());
  // A quoted string is not a number, so in number kind OK goes off again.
  EXPECT_FALSE(c.Item(IDOK)->isEnabled());
  EXPECT_EQ(c.GetText(IDC_FILEINFO_VALIDITY), "无效");
  // Append mode: complete without a text; the position is off and shows "无效".
  c.SetText(IDC_FILEINFO_TEXT, "");
  // Append mode needs no text and no position. It turns off the position, check and insert
  // controls, keeps newline on, and sets kAppend in flags.
  dlg.Click(IDC_FILEINFO_APPEND);
  EXPECT_TRUE(c.Item(IDOK)->isEnabled());
  EXPECT_FALSE(c.Item(IDC_FILEINFO_POSITION)->isEnabled());
  EXPECT_FALSE(c.Item(IDC_FILEINFO_CHECK)->isEnabled());
  EXPECT_TRUE(c.Item(IDC_FILEINFO_NEWLINE)->isEnabled());
  EXPECT_FALSE(c.Item(IDC_FILEINFO_INSERT)->isEnabled());
  EXPECT_EQ(c.GetText(IDC_FILEINFO_VALIDITY), "无效");
  EXPECT_EQ(dlg.info.flags & CFileInfo::kAppend, CFileInfo::kAppend);
  // The file name stays required in every mode.
  c.SetText(IDC_FILEINFO_FILE, "");
  EXPECT_FALSE(c.Item(IDOK)->isEnabled());
}

TEST_F(WriteOpDialogs, FileStringDialogChecksAndBrowses) {
  std::string bytes(70000, 'x');
  // "BCD" occupies offsets 65535 to 65537, across the first 64 KB boundary.
  bytes.replace(65535, 3, "BCD");
  kyptest::WriteFile(dir / "src2/sub/a.bin", bytes);
  std::filesystem::create_directories(dir / "src");
  CFileInfo op;
  op.file = "sub\\a.bin";
  op.positionKind = 1;
  // The check below reports offset 65535, so this mixed list of a char, a hex and a decimal item
  // matches the same bytes as "BCD".
  op.positionText = "'B',0x43,68";
  // The first folder exists but lacks the file, so the check must go on to the second folder.
  CFileInfoDlg dlg(op, {dir.str() + "src", dir.str() + "src2/"});
  dlg.Initialize();
  dlg.Click(IDC_FILEINFO_CHECK);
  ASSERT_EQ(prompts.calls.size(), 1u);
  EXPECT_EQ(prompts.calls[0].text, "字串找到，偏移 65535。");
  dlg.Controls().SetText(IDC_FILEINFO_POSITION, "\"BCE\"");
  dlg.Click(IDC_FILEINFO_CHECK);
  EXPECT_EQ(prompts.calls.back().text, "在这个文件中未找到字串。");
  // A name found in neither folder is reported as file not found.
  dlg.Controls().SetText(IDC_FILEINFO_FILE, "none.bin");
  dlg.Controls().SetText(IDC_FILEINFO_POSITION, "\"B\"");
  dlg.Click(IDC_FILEINFO_CHECK);
  EXPECT_EQ(prompts.calls.back().text, "文件未找到。");

  // A file of the second folder gets its name there, not a wrong one under the first.
  prompts.paths.push_back(dir.str() + "src2/sub/a.bin");
  // Browse takes the queued path and stores it relative to the folder that contains it.
  dlg.Click(IDC_FILEINFO_BROWSE);
  EXPECT_EQ(dlg.info.file, "sub\\a.bin");
  EXPECT_EQ(dlg.Controls().GetText(IDC_FILEINFO_FILE), "sub\\a.bin");
  const size_t before = prompts.calls.size();
  prompts.paths.push_back(dir.str() + "elsewhere/a.bin");
  // A path outside every folder raises an error prompt and clears info.file.
  dlg.Click(IDC_FILEINFO_BROWSE);
  EXPECT_EQ(prompts.calls.back().text, "此文件必须在源目录中!");
  EXPECT_GT(prompts.calls.size(), before);
  EXPECT_EQ(dlg.info.file, "");
}

TEST_F(WriteOpDialogs, FileStringDialogHintsAndEnter) {
  CFileInfo op;
  op.file = "a.txt";
  op.text = "t";
  // The empty folder list is enough here, since the hint and Enter paths never touch the file.
  CFileInfoDlg dlg(op, {});
  dlg.Initialize();
  // Focusing the position field shows the hint for the current kind, and losing focus clears it.
  dlg.OnCommand(IDC_FILEINFO_POSITION, ui::Notify::SetFocus);
  EXPECT_EQ(dlg.Controls().GetText(IDC_FILEINFO_HINT), "例如: 32768，或 0x8000");
  dlg.OnCommand(IDC_FILEINFO_POSITION, ui::Notify::KillFocus);
  EXPECT_EQ(dlg.Controls().GetText(IDC_FILEINFO_HINT), "");
  dlg.Click(IDC_FILEINFO_PATTERN);
  dlg.OnCommand(IDC_FILEINFO_POSITION, ui::Notify::SetFocus);
  EXPECT_EQ(dlg.Controls().GetText(IDC_FILEINFO_HINT), "例如: 0x41，“BCD”，69，“FGH”");
  dlg.Controls().SetText(IDC_FILEINFO_POSITION, "0x41");
  // OnOK accepts a complete dialog and copies the field text into positionText.
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.info.positionText, "0x41");
}

TEST_F(WriteOpDialogs, IniDialog) {
  CIniInfo op;
  CIniInfoDlg dlg(op);
  dlg.Initialize();
  ui::ControlMap& c = dlg.Controls();
  EXPECT_FALSE(c.Item(IDOK)->isEnabled());
  c.SetText(IDC_INIINFO_FILE, "setup");
  c.SetText(IDC_INIINFO_SECTION, "Main");
  c.SetText(IDC_INIINFO_ENTRY, "Dir");
  // OK needs the file, section and entry, but not the string.
  EXPECT_TRUE(c.Item(IDOK)->isEnabled()) << "the string may stay empty";
  EXPECT_EQ(dlg.info.file, "") << "the file is taken when the field loses the focus";
  // On losing focus, ".ini" is appended to a name with no extension. Below, "cfg.v2" already has
  // one and is kept.
  dlg.OnCommand(IDC_INIINFO_FILE, ui::Notify::KillFocus);
  EXPECT_EQ(c.GetText(IDC_INIINFO_FILE), "setup.ini");
  EXPECT_EQ(dlg.info.file, "setup.ini");
  c.SetText(IDC_INIINFO_FILE, "cfg.v2");
  dlg.OnCommand(IDC_INIINFO_FILE, ui::Notify::KillFocus);
  EXPECT_EQ(dlg.info.file, "cfg.v2");
  c.SetText(IDC_INIINFO_FILE, "other");
  dlg.Click(IDC_INIINFO_KEEP);
  // OK still applies the extension, so a name typed just before Enter is completed too.
  dlg.OnOK();  // Enter, the focus still in the file field
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.info.file, "other.ini");
  EXPECT_EQ(dlg.info.section, "Main");
  EXPECT_EQ(dlg.info.entry, "Dir");
}

TEST_F(WriteOpDialogs, RegistryDialog) {
  CRegInfo op;
  op.root = 2;
  op.valueName = "v";
  CRegInfoDlg dlg(op);
  dlg.Initialize();
  ui::ControlMap& c = dlg.Controls();
  // Root and value name come over from the operation passed in.
  EXPECT_EQ(dlg.info.valueName, "v");
  c.SetText(IDC_REGINFO_DATA, "data");
  EXPECT_FALSE(c.Item(IDOK)->isEnabled());
  c.SetText(IDC_REGINFO_KEY, "Software\\Kestrel");
  EXPECT_TRUE(c.Item(IDOK)->isEnabled());
  // DWORD is then the only flag set.
  dlg.Click(IDC_REGINFO_DWORD);  // a user's click ticks the box
  c.SetText(IDC_REGINFO_KEY, "");
  EXPECT_FALSE(c.Item(IDOK)->isEnabled());
  // With the key emptied, OK does not accept, yet info still holds the typed data and flags.
  dlg.OnOK();
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.info.data, "data");
  EXPECT_EQ(dlg.info.flags, CRegInfo::kDword);
  EXPECT_EQ(dlg.info.root, 2);
}

TEST_F(WriteOpDialogs, Screenshots) {
  // Each dialog is built on a default operation and saved as an image under the given name.
  CFileInfoDlg f(CFileInfo{}, {});
  f.Initialize();
  dialogtest::SaveScreen(f, "dlg_455_file_string");
  CIniInfoDlg i(CIniInfo{});
  i.Initialize();
  dialogtest::SaveScreen(i, "dlg_453_ini_entry");
  CRegInfoDlg r(CRegInfo{});
  r.Initialize();
  dialogtest::SaveScreen(r, "dlg_454_registry_value");
}

}  // namespace
}  // namespace kyp
