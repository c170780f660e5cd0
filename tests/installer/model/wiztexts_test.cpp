#include "installer/model/wiztexts.h"

#include <gtest/gtest.h>

#include "bytebuilder.h"
#include "platform/exceptions.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "recordcheck.h"
#include "testutil.h"

using namespace kyp;
using kyptest::ByteBuilder;

namespace {

// Texts shaped like the defaults (13 groups, the default counts), every entry "gG.eE".
CWizTextArray Sample() {
  CWizTextArray t;
  for (int g = 0; g < kWizTextGroups; ++g) {
    for (size_t e = 0; e < DefaultTextIds(g).size(); ++e)
      t[g].push_back("g" + std::to_string(g) + "." + std::to_string(e));
  }
  return t;
}

void Import(CWizTextArray& t, const std::string& content) { ImportTextsFromBytes(t, ToCp936(content)); }

}  // namespace

TEST(WizTexts, TableShape) {
  const size_t counts[kWizTextGroups] = {6, 4, 6, 9, 6, 6, 10, 36, 7, 16, 4, 0, 0};
  for (int g = 0; g < kWizTextGroups; ++g) {
    EXPECT_EQ(DefaultTextIds(g).size(), counts[g]) << g;
    EXPECT_EQ(DefaultDescriptionIds(g).size(), counts[g]) << g;
  }
  EXPECT_TRUE(DefaultTextIds(13).empty());
  EXPECT_TRUE(DefaultTextIds(-1).empty());
  EXPECT_EQ(GetDefaultText(13, 0), "");
  EXPECT_EQ(GetDefaultText(0, 6), "");
}

TEST(WizTexts, DefaultsComeFromTheStringTable) {
  CWizTextArray texts, descs;
  texts[12].push_back("old");
  LoadDefaultTexts(texts, descs, "");
  ASSERT_EQ(texts.size(), 13u);
  ASSERT_EQ(descs.size(), 13u);
  for (int g = 0; g < kWizTextGroups; ++g) {
    ASSERT_EQ(texts[g].size(), DefaultTextIds(g).size());
    ASSERT_EQ(descs[g].size(), DefaultDescriptionIds(g).size());
    for (size_t e = 0; e < texts[g].size(); ++e) {
      const uint32_t id = DefaultTextIds(g)[e];
      const bool emptied = (g == 6 && (e == 3 || e == 4)) || (g == 7 && e == 29);
      EXPECT_EQ(texts[g][e], emptied ? "" : ResString(id)) << g << "." << e;
      EXPECT_EQ(GetDefaultText(g, static_cast<int>(e)), ResString(id));
      // Every text but the deliberately empty 1021 exists in the string table, and so does
      // every description.
      if (id != 1021) {
        EXPECT_NE(ResString(id), "") << id;
      }
      EXPECT_NE(descs[g][e], "") << DefaultDescriptionIds(g)[e];
    }
  }
  EXPECT_EQ(texts[0][0], "欢迎");
  EXPECT_EQ(texts[0][2], "<b><fontsize=12>欢迎使用 #title 安装程序</font></b>。");
  EXPECT_EQ(texts[3][8], "%d Mb");
  EXPECT_EQ(texts[8][1], "下一步(&N) >");
  EXPECT_EQ(texts[1][2], "");
  EXPECT_EQ(texts[2][3], "");
  EXPECT_NE(GetDefaultText(6, 3), "");
}

// The placeholders each default text needs: the texts formatted by the setup stub or the build
// take exactly one %d or %s.
TEST(WizTexts, DefaultTextPlaceholders) {
  auto count = [](const std::string& s, const char* p) {
    size_t n = 0;
    for (size_t at = s.find(p); at != std::string::npos; at = s.find(p, at + 2)) ++n;
    return n;
  };
  const struct {
    int group, entry;
    const char* placeholder;
  } formatted[] = {{3, 8, "%d"}, {6, 5, "%s"}, {6, 6, "%s"}, {7, 28, "%d"}, {7, 33, "%s"}, {7, 34, "%s"}};
  for (const auto& f : formatted) {
    const std::string t = GetDefaultText(f.group, f.entry);
    EXPECT_EQ(count(t, f.placeholder), 1u) << f.group << "." << f.entry << " " << t;
  }
  // No other conversion anywhere: a stray % would be taken as a format by the stub.
  for (int g = 0; g < kWizTextGroups; ++g) {
    for (size_t e = 0; e < DefaultTextIds(g).size(); ++e) {
      const std::string t = GetDefaultText(g, static_cast<int>(e));
      EXPECT_EQ(count(t, "%"), count(t, "%s") + count(t, "%d")) << g << "." << e << " " << t;
      EXPECT_LE(count(t, "%s") + count(t, "%d"), 1u) << g << "." << e << " " << t;
    }
  }
}

TEST(WizTexts, DefaultTextFileOfTheTemplatesFolder) {
  kyptest::ScratchDir dir;
  kyptest::WriteFile(dir / "默认.txt", ToCp936("#04#\r\n*0000*\r\n你好\r\n"));
  CWizTextArray texts, descs;
  LoadDefaultTexts(texts, descs, dir.str());
  EXPECT_EQ(texts[0][0], "你好");
}

TEST(WizTexts, ExpandTitleMacro) {
  const struct {
    const char* text;
    const char* title;
    const char* out;
  } cases[] = {
      {"欢迎使用 #title 安装程序", "Acme", "欢迎使用 Acme 安装程序"},
      {"#Title 尚未完全安装 #title", "acme", "Acme 尚未完全安装 acme"},
      {"#Title", "产品", "产品"},
      {"#title#title", "x", "xx"},
      {"#TITLE #tItle", "x", "#TITLE #tItle"},
      {"#title", "my #title", "#title"},  // a macro in the title: nothing replaced
      {"#Title #title", "a#Title", "#Title #title"},
      {"#titl#title", "e", "e"},  // searched again from the start: "#titl" + "e" matches too
      {"#Title", "", ""},
  };
  for (const auto& c : cases) {
    std::string t = c.text;
    ExpandTitleMacro(t, c.title);
    EXPECT_EQ(t, c.out) << c.text << " / " << c.title;
  }
}

TEST(WizTexts, NewlineHelpers) {
  std::string t = "a\r\nb\r\r\nc\n";
  CrLfToLf(t);
  EXPECT_EQ(t, "a\nb\r\nc\n");
  EXPECT_EQ(EscapeNewlines("a\r\nb\nc"), "a\\nb\\nc");
  EXPECT_EQ(UnescapeNewlines("a\\nb\\tc\\"), "a\nb\\tc\\");
}

TEST(WizTexts, SerializeRoundTrip) {
  CWizTextArray t = Sample();
  t[3][1] = "多行\n文本";
  kyptest::ExpectRoundTrip(t);
  EXPECT_EQ(kyptest::Store(t).size(), kyptest::Store(t).size());
  CWizTextArray small;
  small.resize(2);
  small[1] = {"a", ""};
  EXPECT_EQ(kyptest::Store(small), ByteBuilder().count(2).count(0).count(2).str("a").str("").bytes());
  kyptest::ExpectTruncationFails(kyptest::Store(t), [] { return CWizTextArray(); });
}

TEST(WizTexts, CopyStoredTextsOfOlderLayouts) {
  // Stored groups: 0..10 as they were in the file.
  std::vector<std::vector<std::string>> stored(12);
  for (size_t i = 0; i < stored.size(); ++i)
    for (int j = 0; j < 40; ++j) stored[i].push_back("s" + std::to_string(i) + "." + std::to_string(j));

  CWizTextArray cur = Sample();
  cur.CopyStoredTexts(stored, false, false, false);
  EXPECT_EQ(cur[2][5], "s2.5");
  EXPECT_EQ(cur[7][35], "s7.35");
  EXPECT_EQ(cur[7].size(), 36u);
  EXPECT_EQ(cur[11].size(), 0u);

  CWizTextArray old = Sample();
  old.CopyStoredTexts(stored, true, true, true);
  EXPECT_EQ(old[1][0], "s1.0");
  EXPECT_EQ(old[1][1], "g1.1");  // nothing lands on entry 1 of a page group
  EXPECT_EQ(old[1][2], "s1.1");
  EXPECT_EQ(old[2][1], "g2.1");  // group 2 is the licence group, new in later layouts
  EXPECT_EQ(old[3][2], "s2.1");
  EXPECT_EQ(old[3][8], "s2.7");
  EXPECT_EQ(old[8][0], "s7.0");  // groups 7..9 of the file are 8..10 here; 8 keeps entries
  EXPECT_EQ(old[7][0], "s6.0");
  EXPECT_EQ(old[7][1], "s6.1");  // group 7 entries do not move for the page shift
  EXPECT_EQ(old[7][31], "s6.31");
  EXPECT_EQ(old[7][32], "g7.32");  // entry 32 of messages moved to 33
  EXPECT_EQ(old[7][33], "s6.32");
  EXPECT_EQ(old[7][35], "s6.34");
  EXPECT_EQ(old[10][0], "s9.0");
  EXPECT_EQ(old[10][1], "g10.1");
  EXPECT_EQ(old[10][2], "s9.1");
  EXPECT_TRUE(old[11].empty());

  // Fewer stored texts than the group holds: the rest keep their values.
  CWizTextArray few = Sample();
  few.CopyStoredTexts({{"only"}}, false, false, false);
  EXPECT_EQ(few[0][0], "only");
  EXPECT_EQ(few[0][1], "g0.1");
}

TEST(WizTexts, ExportWritesTheMarkedFormat) {
  CWizTextArray t;
  t.resize(2);
  t[0] = {"中文", "a\nb", ""};
  t[1] = {"c\r\nd"};
  EXPECT_EQ(TextFileContent(t), ToCp936("#04#\r\n*0000*\r\n中文\r\n\r\n*0001*\r\na\r\nb\r\n\r\n*0002*\r\n\r\n\r\n"
                                        "*0100*\r\nc\r\nd\r\n\r\n"));
  kyptest::ScratchDir dir;
  ExportTexts(t, dir / "t.txt");
  EXPECT_EQ(kyptest::ReadFile(dir / "t.txt"), TextFileContent(t));

  // A text that code page 936 cannot hold fails before anything is written.
  t[1][0] = "\xF0\x9F\x98\x80";
  EXPECT_THROW(ExportTexts(t, dir / "u.txt"), cCustomException);
  EXPECT_FALSE(std::filesystem::exists(dir / "u.txt"));
}

TEST(WizTexts, ExportImportRoundTrip) {
  CWizTextArray t = Sample();
  t[0][2] = "第一行\n第二行\n\n第四行";
  t[7][28] = "请插入磁盘号 %d。";
  kyptest::ScratchDir dir;
  ExportTexts(t, dir / "t.txt");
  CWizTextArray back = Sample();
  for (auto& g : back)
    for (auto& s : g) s = "x";
  ASSERT_TRUE(ImportTexts(back, dir / "t.txt"));
  t[0][2] = "第一行\n第二行\n第四行";  // the empty line is lost on the way
  EXPECT_EQ(back, t);
}

TEST(WizTexts, ImportRules) {
  // Without #04#: version 1, group 2 of the file goes to 3, page entries from 1 on move up.
  CWizTextArray a = Sample();
  Import(a, "*0201*\r\nDir\r\n*0200*\r\nTitle\r\n*0701*\r\nMsg\r\n*0101*\r\ninfo\r\n");
  EXPECT_EQ(a[3][2], "Dir");
  EXPECT_EQ(a[3][0], "Title");
  EXPECT_EQ(a[8][1], "Msg");  // file group 7 is group 8 (button captions): entries stay
  EXPECT_EQ(a[1][2], "info");
  EXPECT_EQ(a[2][1], "g2.1");

  // Version 3: entry 32 of group 7 lands on 33; version 4 keeps it on 32.
  CWizTextArray b = Sample();
  Import(b, "#03#\n*0732*\nthree\n");
  EXPECT_EQ(b[7][33], "three");
  EXPECT_EQ(b[7][32], "g7.32");
  CWizTextArray c = Sample();
  Import(c, "#04#\n*0732*\nfour\n*0735*\nlast\n*0736*\nnone\n");
  EXPECT_EQ(c[7][32], "four");
  EXPECT_EQ(c[7][35], "last");
  EXPECT_EQ(c[7].size(), 36u);

  // Version 2: groups move, entries do not.
  CWizTextArray d = Sample();
  Import(d, "#02#\n*0201*\nsub\n");
  EXPECT_EQ(d[3][1], "sub");

  // Empty lines vanish; trailing line feeds are cut; an empty entry stays empty; records
  // beyond the groups are skipped with their lines; non-digit headers are text.
  CWizTextArray e = Sample();
  e[2][3] = "";
  Import(e,
         "\n\n#04#\n\n*0002*\nline1\n\nline2\n\n*0203*\nlicence\n*1300*\nbeyond\n*0099*\nfar\n"
         "*0003*\n*00x1*\n#05#\n*0004*\nend\n\n\n");
  EXPECT_EQ(e[0][2], "line1\nline2");
  EXPECT_EQ(e[2][3], "");
  EXPECT_EQ(e[0][3], "*00x1*\n#05#");
  EXPECT_EQ(e[0][4], "end");
  EXPECT_EQ(e[0][5], "g0.5");  // not mentioned: kept
  EXPECT_EQ(e[2][4], "g2.4");

  // A record with no lines empties the text.
  CWizTextArray f = Sample();
  Import(f, "#04#\r\n*0000*\r\n*0001*\r\nx\r\n");
  EXPECT_EQ(f[0][0], "");
  EXPECT_EQ(f[0][1], "x");

  // Lines before any header are ignored.
  CWizTextArray g = Sample();
  Import(g, "#04#\nloose\n*0000*\nT\n");
  EXPECT_EQ(g[0][0], "T");
}

TEST(WizTexts, ImportStopsAtAnOverlongLine) {
  CWizTextArray t = Sample();
  std::string content = "#04#\n*0000*\nA\n*0001*\nB\n" + std::string(32767, 'x') + "\n*0002*\nC\n";
  Import(t, content);
  EXPECT_EQ(t[0][0], "A");
  EXPECT_EQ(t[0][1], "B");
  EXPECT_EQ(t[0][2], "g0.2");
  CWizTextArray u = Sample();
  Import(u, "#04#\n*0000*\n" + std::string(32766, 'y') + "\n");
  EXPECT_EQ(u[0][0], std::string(32766, 'y'));
}

TEST(WizTexts, ImportOfAMissingFileChangesNothing) {
  CWizTextArray t = Sample();
  kyptest::ScratchDir dir;
  EXPECT_FALSE(ImportTexts(t, dir / "none.txt"));
  EXPECT_EQ(t, Sample());
}

TEST(WizTexts, ImportOfADamagedFileIsRefusedNamingItAndChangesNothing) {
  kyptest::ScratchDir dir;
  const std::string path = dir / "damaged.txt";
  kyptest::WriteFile(path, ToCp936("*0000*\n新文字\n*0001*\n") + "\xB0\n");  // a lead byte with no trail
  CWizTextArray t = Sample();
  const std::string message = kyptest::ErrorMessage([&] { ImportTexts(t, path); });
  EXPECT_NE(message.find(path), std::string::npos) << message;
  EXPECT_EQ(t, Sample());
}
