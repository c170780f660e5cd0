// The tag language of the wizard texts: bold, italic, underline, strike-out, links, font sizes
// and five colours. Parsing gives the text without tags and the formatted runs over it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kyp::designer {

// Character-format mask bits of the runs.
namespace markup {
constexpr uint32_t kBold = 0x1, kItalic = 0x2, kUnderline = 0x4, kStrikeOut = 0x8, kLink = 0x20, kColor = 0x40000000,
                   kSize = 0x80000000;
constexpr int kTagCount = 11;
constexpr int kLinkTag = 4, kSizeTag = 5;
}  // namespace markup

struct MarkupTag {
  std::u16string_view open;
  std::u16string_view close;
  uint32_t mask;
  uint32_t color;  // COLORREF (0x00BBGGRR) of a colour tag
};
const std::array<MarkupTag, markup::kTagCount>& MarkupTags();

// A formatted stretch of the plain text: [start, end) in UTF-16 units; `value` is the font size
// in effect when the run was closed.
struct MarkupRun {
  int tag = 0;
  int start = 0;
  int end = 0;
  int value = 0;
  bool operator==(const MarkupRun&) const = default;
};

struct ParsedMarkup {
  std::u16string plain;
  std::vector<MarkupRun> runs;
};

// Parses a text (CR LF is read as LF first, so positions match what a text control holds).
ParsedMarkup ParseMarkup(std::u16string_view text);
ParsedMarkup ParseMarkup(std::string_view utf8);

}  // namespace kyp::designer
