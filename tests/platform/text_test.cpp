#include "platform/text.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <map>
#include <set>

#include "platform/exceptions.h"
#include "platform/host.h"
#include "testutil.h"

using namespace kyp;

TEST(Text, Cp936RoundTripAndRefusal) {
  const std::string text = "安装程序 #Title 欢迎！ABC";
  const std::string bytes = ToCp936(text);
  EXPECT_EQ(bytes.substr(0, 2), "\xB0\xB2");  // 安
  EXPECT_EQ(FromCp936(bytes), text);
  EXPECT_TRUE(IsCp936Representable(text));
  EXPECT_FALSE(IsCp936Representable("한국어"));
  EXPECT_THROW(ToCp936("日本語のテキスト ✓ 😀", "文件名"), cCustomException);
  // Invalid UTF-8 is refused on writing; bad bytes become U+FFFD on reading.
  EXPECT_THROW(ToCp936("\xC3"), cCustomException);
  EXPECT_EQ(FromCp936("a\x81"), "a\xEF\xBF\xBD");
}

TEST(Text, StoredTextsDecodeExactlyOrAreRefusedNamingTheFile) {
  EXPECT_EQ(FromCp936Exact(ToCp936("安装 ABC"), "p.kpj"), "安装 ABC");
  EXPECT_EQ(FromCp936Exact("\x80", "p.kpj"), "€");
  // A NUL inside a text is damage too, ASCII or not.
  using namespace std::string_literals;
  for (const std::string& bad :
       {"\x81"s, "a\x81"s, "\x81\x20"s, "\xFF\xA1"s, "\xA1\x7F"s, "/src\0/x"s, "\0"s, "\xB0\xB2\0"s}) {
    const std::string message = kyptest::ErrorMessage([&] { FromCp936Exact(bad, "/x/p.kpj"); });
    EXPECT_NE(message.find("/x/p.kpj"), std::string::npos) << testing::PrintToString(bad) << message;
  }
}

TEST(Text, CaseInsensitiveOnText) {
  EXPECT_EQ(CompareNoCase("Setup.EXE", "setup.exe"), 0);
  EXPECT_LT(CompareNoCase("a", "B"), 0);
  EXPECT_EQ(CompareNoCase("ÄÖÜ Straße", "äöü straße"), 0);
  // A code page 936 trail byte of 0x5C or a letter must not matter: compared as text.
  EXPECT_NE(CompareNoCase("表", "衰"), 0);
  EXPECT_EQ(FindNoCase("C:\\Program Files\\表\\SETUP.exe", "setup"), std::string("C:\\Program Files\\表\\").size());
  EXPECT_TRUE(StartsWithNoCase("#INSTALLDIR#\\a", "#InstallDir#"));
  EXPECT_TRUE(EndsWithNoCase("LIB.OCX", ".ocx"));
  EXPECT_TRUE(EndsWithNoCase("lib.ocx", ".OCX"));
  EXPECT_TRUE(EndsWithNoCase("表.dll", ".DLL"));
  EXPECT_FALSE(EndsWithNoCase("ocx", ".ocx"));
  EXPECT_FALSE(EndsWithNoCase("a.ocy", ".ocx"));
  EXPECT_FALSE(EndsWithNoCase("a.\xEF\xBD\x84ll", ".dll"));  // a full-width d
  EXPECT_TRUE(EndsWithNoCase("x.\xC3\x84", ".\xC3\xA4"));
  EXPECT_FALSE(EndsWithNoCase("\xC3\xA4", "a\xC3\xA4"));
  // Letters fold to lower case; order and length by characters, ASCII or not, valid or not.
  struct Row {
    const char* a;
    const char* b;
    int sign;
  } rows[] = {
      {"a_", "aB", -1},
      {"ab", "A", 1},
      {"", "\xC3\xA9", -1},
      {"abc", "abc\xC3\xA9", -1},
      {"abc\xC3\x89", "ABC\xC3\xA9", 0},
      {"Z", "\xC3\xA4", -1},
      {"x\x81", "X\x81", 0},
      {"a\x81", "a", 1},
      {"a\xE8\xA1\xA8", "A\xE8\xA1\xB0", -1},
  };
  for (const auto& row : rows) {
    const int c = CompareNoCase(row.a, row.b);
    EXPECT_EQ((c > 0) - (c < 0), row.sign) << testing::PrintToString(row.a) << " " << testing::PrintToString(row.b);
    EXPECT_EQ(CompareNoCase(row.b, row.a), -c);
  }
  EXPECT_EQ(ToLowerText("Sub\\SETUP.Exe"), "sub\\setup.exe");
  EXPECT_EQ(ToLowerText("\xC3\x84"
                        "B"),
            "\xC3\xA4"
            "b");
  // Bytes that are not UTF-8 stay as they are: two such names stay two keys.
  EXPECT_EQ(ToLowerText("BAD\xFF"
                        "\xC3\x84"
                        "\xE8\xA1"),
            "bad\xFF"
            "\xC3\xA4"
            "\xE8\xA1");
  EXPECT_NE(ToLowerText("a\xFE"), ToLowerText("a\xFF"));
}

// Every character code page 936 holds, decoded by iconv on its own, folds as Unicode's simple case
// mapping (the C library's towupper) groups it: two characters are one name to Windows exactly when
// they share an upper case.
TEST(Text, FoldCaseMatchesUnicodeOverCodePage936) {
  const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  ASSERT_NE(utf8, nullptr);
  const iconv_t cd = iconv_open("UTF-32LE", "CP936");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::set<char32_t> held;
  auto decode = [&](std::string bytes) {
    char32_t out[4] = {};
    char* in = bytes.data();
    size_t inLeft = bytes.size(), outLeft = sizeof out;
    char* to = reinterpret_cast<char*>(out);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in, &inLeft, &to, &outLeft) != static_cast<size_t>(-1) && inLeft == 0 && outLeft == sizeof out - 4)
      held.insert(out[0]);
  };
  for (int b = 1; b < 0x100; ++b) decode(std::string(1, static_cast<char>(b)));
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x40; trail <= 0xFE; ++trail)
      if (trail != 0x7F) decode({static_cast<char>(lead), static_cast<char>(trail)});
  iconv_close(cd);
  EXPECT_GT(held.size(), 21000u);

  // Each upper case stands for one fold, and each fold for one upper case.
  std::map<char32_t, std::set<char32_t>> foldsOfUpper, uppersOfFold;
  for (const char32_t c : held) {
    const char32_t upper = static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), utf8));
    foldsOfUpper[upper].insert(FoldCase(c));
    uppersOfFold[FoldCase(c)].insert(upper);
  }
  freelocale(utf8);
  for (const auto& [upper, folds] : foldsOfUpper)
    EXPECT_EQ(folds.size(), 1u) << "U+" << std::hex << static_cast<uint32_t>(upper) << " folds several ways";
  for (const auto& [fold, uppers] : uppersOfFold)
    EXPECT_EQ(uppers.size(), 1u) << "U+" << std::hex << static_cast<uint32_t>(fold) << " joins different letters";
  EXPECT_EQ(CompareNoCase("\u2170.txt", "\u2160.TXT"), 0);  // small and capital Roman one
}

TEST(Text, WindowsAndHostPaths) {
  struct Row {
    std::string path, name, folder, ext;
  } rows[] = {
      {"#InstallDir#\\sub\\a.txt", "a.txt", "#InstallDir#\\sub\\", ".txt"},
      {"C:\\dir.v2\\readme", "readme", "C:\\dir.v2\\", ""},
      {"plain", "plain", "", ""},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(winpath::FileName(r.path), r.name);
    EXPECT_EQ(winpath::Folder(r.path), r.folder);
    EXPECT_EQ(winpath::Extension(r.path), r.ext);
  }
  EXPECT_EQ(hostpath::Extension("/home/me/v1.2/setup"), "");
  EXPECT_EQ(hostpath::StripExtension("/out/setup.exe"), "/out/setup");
  EXPECT_EQ(hostpath::ChangeExtension("", ".001"), "");
  EXPECT_EQ(hostpath::ChangeExtension("/w/a.kpj", "001"), "/w/a.001");
  EXPECT_EQ(hostpath::ChangeExtension("/w.d/a", ".001"), "/w.d/a.001");
  EXPECT_EQ(winpath::Join("#Windows#\\", "\\a"), "#Windows#\\a");
  EXPECT_EQ(hostpath::WithSlash("/a"), "/a/");
}

TEST(Text, RelativeInsideDecidesPerComponent) {
  struct Row {
    const char *path, *folder;
    std::optional<std::string> rest;
  } rows[] = {
      {"/src/a.txt", "/src", "a.txt"},
      {"/src/a.txt", "/src/", "a.txt"},
      {"/src/sub/a.txt", "/src///", "sub/a.txt"},
      {"/src2/a.txt", "/src", std::nullopt},  // a longer name is another folder
      {"/src2/a.txt", "/src/", std::nullopt},
      {"/Src/a.txt", "/src", std::nullopt},  // host paths compare exactly
      {"/src", "/src", std::nullopt},        // the folder itself
      {"/src/", "/src", std::nullopt},
      {"/a.txt", "/", "a.txt"},
      {"/src/a.txt", "", std::nullopt},
      {"relative/a.txt", "relative", "a.txt"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(hostpath::RelativeInside(r.path, r.folder), r.rest) << r.path << " in " << r.folder;
}

// The one-line forms of wizard texts in both programs' lists: the row shown for a stored text,
// and the text stored for what was typed into a row, with either program's placeholder.
TEST(Text, ShownAndStoredFormsOfListTexts) {
  const struct {
    const char* stored;
    const char* shown;
  } shown[] = {
      {"", "<空>"},           {"   ", "<空>"},    {"\t\r\n", "<空>"}, {"a\r\nb", "a\\nb"},
      {"a\n\nb", "a\\n\\nb"}, {" lead", " lead"}, {"c:\\x", "c:\\x"}, {"欢迎", "欢迎"},
  };
  for (const auto& r : shown) EXPECT_EQ(ShownText(r.stored, "<空>"), r.shown) << r.stored;
  const struct {
    const char* typed;
    const char* placeholder;
    const char* stored;
  } typed[] = {
      {"<空>", "<空>", ""}, {"<无>", "<无>", ""},      {"<EMPTY>", "<empty>", ""},     {"<空>", "<无>", "<空>"},
      {"  ", "<无>", ""},   {"a\\nb", "<无>", "a\nb"}, {"a\\tb\\", "<空>", "a\\tb\\"}, {"x", "<空>", "x"},
  };
  for (const auto& r : typed) EXPECT_EQ(StoredText(r.typed, r.placeholder), r.stored) << r.typed;
  // CR LF and LF round trips end as line feeds.
  EXPECT_EQ(StoredText(ShownText("a\r\nb\nc", "<空>"), "<空>"), "a\nb\nc");
  EXPECT_EQ(LineFeedsOnly("a\r\nb\r\n\r\nc"), "a\nb\n\nc");
}

TEST(Text, NewlineEscapesAndLiteralPercentS) {
  EXPECT_EQ(EscapeNewlines("a\r\nb\nc"), "a\\nb\\nc");
  EXPECT_EQ(UnescapeNewlines("a\\nb\\tc\\"), "a\nb\\tc\\");
  EXPECT_EQ(ReplaceFirstPercentS("查看 %s (%d%%) %s", "说明.txt"), "查看 说明.txt (%d%%) %s");
  EXPECT_EQ(FormatProgress(1234), "12.34 %");
  EXPECT_EQ(FormatProgress(5), "00.05 %");
}
