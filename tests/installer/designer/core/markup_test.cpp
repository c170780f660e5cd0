/*
 * Drives ParseMarkup through a table of inputs, comparing the plain text (converted back to UTF-8)
 * and the runs it reports. Further tests pin a few tag table entries and check that no input
 * yields longer plain text or a negative run value. Each run reads as tag index, start, end and
 * value. Offsets count UTF-16 units of the plain text, so the two Chinese characters of the
 * heading span 0 to 2.
 */
#include "installer/designer/core/markup.h"

#include <gtest/gtest.h>

#include "platform/text.h"

using namespace kyp;
using namespace kyp::designer;

namespace {

struct Case {
  const char* name;
  const char* text;
  const char* plain;
  std::vector<MarkupRun> runs;
};

// Indices into MarkupTags(), used as the first field of each expected run.
constexpr int B = 0, I = 1, U = 2, S = 3, LINK = 4, SIZE = 5, RED = 8, BLUE = 10;

// Runs appear in the order they close, so the inner blue run comes before red, and tags still open
// at the end follow in table order. Digits after fontsize= are gathered past letters, so 1a4 gives
// 14.
TEST(Markup, Table) {
  const std::vector<Case> cases = {
      {"bold word then text", "<b>Hello</b> world", "Hello world", {{B, 0, 5, 0}}},
      {"capitals", "<B>Hi</B> <I>x</I>", "Hi x", {{B, 0, 2, 0}, {I, 3, 4, 0}}},
      {"less-than between spaces", "a < b", "a < b", {}},
      {"less-than at the end", "a <", "a <", {}},
      {"close without open", "x</b>y", "x</b>y", {}},
      {"second open does not move the start", "<b>a<b>b</b>c", "abc", {{B, 0, 2, 0}}},
      {"unclosed colour runs to the end", "x<red>abc", "xabc", {{RED, 1, 4, 0}}},
      {"nested colours", "<red>a<blue>b</blue>c</red>", "abc", {{BLUE, 1, 2, 0}, {RED, 0, 3, 0}}},
      {"font size", "<fontsize=14>big</font> n", "big n", {{SIZE, 0, 3, 14}}},
      {"letters between the digits", "<fontsize=1a4>big</font>", "big", {{SIZE, 0, 3, 14}}},
      {"fontsize= without digits", "<fontsize=>x</font>", "x", {{SIZE, 0, 1, 0}}},
      {"fontsize= without '>'", "a<fontsize=12", "a", {{SIZE, 1, 1, 12}}},
      {"link target hidden", "see <link=http://x.org/a>here</link>.", "see here.", {{LINK, 4, 8, 0}}},
      {"unclosed link", "go <link=x>there", "go there", {{LINK, 3, 8, 0}}},
      {"link without '>'", "go <link=x", "go ", {{LINK, 3, 3, 0}}},
      {"empty text", "", "", {}},
      {"all open at the end in table order", "<u><s><i>t", "t", {{I, 0, 1, 0}, {U, 0, 1, 0}, {S, 0, 1, 0}}},
      {"welcome heading", "<b><fontsize=12>欢迎</font></b>\n正文", "欢迎\n正文", {{SIZE, 0, 2, 12}, {B, 0, 2, 12}}},
      {"CR LF counts as one character", "a\r\n<b>b</b>", "a\nb", {{B, 2, 3, 0}}},
      {"lone CR stays", "a\rb", "a\rb", {}},
      {"size of a run is the one in effect when it closes",
       "<fontsize=10><b>x</b><fontsize=20>y</font>",
       "xy",
       {{B, 0, 1, 10}, {SIZE, 0, 2, 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedMarkup p = ParseMarkup(std::string_view(c.text));
    EXPECT_EQ(Utf16ToUtf8(p.plain), c.plain);
    EXPECT_EQ(p.runs, c.runs);
  }
}

TEST(Markup, TagTableMasksAndColours) {
  const auto& t = MarkupTags();
  EXPECT_EQ(t[0].mask, 0x1u);
  EXPECT_EQ(t[4].mask, 0x20u);
  EXPECT_EQ(t[5].mask, 0x80000000u);
  EXPECT_EQ(t[8].color, 0x0000FFu);   // red in the low byte
  EXPECT_EQ(t[10].color, 0xFF0000u);  // blue in the high byte
}

TEST(Markup, PlainTextNeverLongerThanTheSource) {
  // An overlong size must not wrap to a negative value.
  for (const char* s : {"<<<<", "<b", "</b></b>", "<fontsize=99999999999999>x"}) {
    const ParsedMarkup p = ParseMarkup(std::string_view(s));
    EXPECT_LE(p.plain.size(), std::string_view(s).size()) << s;
    for (const MarkupRun& r : p.runs) EXPECT_GE(r.value, 0) << s;
  }
}

}  // namespace
