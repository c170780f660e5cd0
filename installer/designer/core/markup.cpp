/*
 * Parses the wizard-text tag language into plain text plus formatted runs. MarkupTags gives the
 * fixed tag table, whose positions are the tag numbers kept in the runs. ParseMarkup folds CR LF
 * to LF and then walks the text, copying it up to each '<' and matching tags case-insensitively. A
 * recorded start opens a run; the matching close tag or the end of the text finishes it. The UTF-8
 * overload converts its input and parses the UTF-16 result.
 */
#include "installer/designer/core/markup.h"

#include "platform/text.h"

namespace kyp::designer {

const std::array<MarkupTag, markup::kTagCount>& MarkupTags() {
  using namespace markup;
  // Positions matter: kLinkTag (4) and kSizeTag (5) must index the link and font-size entries, and
  // every tag string must be lower case, since MatchesAt lowers only the text.
  static const std::array<MarkupTag, kTagCount> tags = {{
      {u"<b>", u"</b>", kBold, 0},
      {u"<i>", u"</i>", kItalic, 0},
      {u"<u>", u"</u>", kUnderline, 0},
      {u"<s>", u"</s>", kStrikeOut, 0},
      {u"<link=", u"</link>", kLink, 0},
      {u"<fontsize=", u"</font>", kSize, 0},
      {u"<black>", u"</black>", kColor, 0x000000},
      {u"<white>", u"</white>", kColor, 0xFFFFFF},
      {u"<red>", u"</red>", kColor, 0x0000FF},
      {u"<green>", u"</green>", kColor, 0x00FF00},
      {u"<blue>", u"</blue>", kColor, 0xFF0000},
  }};
  return tags;
}

namespace {

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

bool MatchesAt(std::u16string_view text, size_t at, std::u16string_view tag) {
  // A tag that would run past the end of the text never matches.
  if (text.size() - at < tag.size()) return false;
  for (size_t i = 0; i < tag.size(); ++i)
    if (LowerAscii(text[at + i]) != tag[i]) return false;
  return true;
}

}  // namespace

ParsedMarkup ParseMarkup(std::u16string_view source) {
  // CR LF as LF.
  std::u16string text;
  text.reserve(source.size());
  for (size_t i = 0; i < source.size(); ++i)
    if (!(source[i] == u'\r' && i + 1 < source.size() && source[i + 1] == u'\n')) text += source[i];

  ParsedMarkup out;
  out.plain.reserve(text.size());
  std::array<int, markup::kTagCount> starts;
  starts.fill(-1);
  int size = 0;
  const auto& tags = MarkupTags();
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t lt = text.find(u'<', pos);
    if (lt == std::u16string::npos) {
      out.plain.append(text, pos);
      break;
    }
    out.plain.append(text, pos, lt - pos);
    pos = lt;
    bool consumed = false, ordinary = false;
    for (int i = 0; i < markup::kTagCount && !consumed && !ordinary; ++i) {
      const MarkupTag& tag = tags[i];
      const int here = static_cast<int>(out.plain.size());
      if (MatchesAt(text, pos, tag.open)) {
        // A repeated open tag keeps the first start, so "<b>a<b>b</b>" gives one bold run over
        // "ab".
        if (starts[i] == -1) starts[i] = here;
        pos += tag.open.size();
        if (i == markup::kLinkTag || i == markup::kSizeTag) {
          if (i == markup::kSizeTag) size = 0;
          // Link and size tags skip their parameter up to '>'. Only the size tag reads digits, so
          // "<fontsize=12>" sets size to 12.
          while (pos < text.size() && text[pos] != u'>') {
            if (i == markup::kSizeTag && text[pos] >= u'0' && text[pos] <= u'9') {
              const int digit = text[pos] - u'0';
              // Absurd sizes saturate instead of overflowing.
              size = size > 100000 ? size : size * 10 + digit;
            }
            ++pos;
          }
          if (pos < text.size()) ++pos;  // the '>'
        }
        consumed = true;
      } else if (MatchesAt(text, pos, tag.close)) {
        if (starts[i] == -1) {
          ordinary = true;  // a close tag without its open tag stays as typed
        } else {
          // For example, "<b>ab</b>c" yields plain "abc" and the run {0, 0, 2, 0}. The size stored
          // is the one in effect now, shared by all tags.
          out.runs.push_back({i, starts[i], here, size});
          starts[i] = -1;
          pos += tag.close.size();
          consumed = true;
        }
      }
    }
    // A '<' that begins no recognised tag is copied as typed and the scan goes on after it.
    if (!consumed) {
      out.plain += u'<';
      ++pos;
    }
  }
  const int end = static_cast<int>(out.plain.size());
  for (int i = 0; i < markup::kTagCount; ++i)
    if (starts[i] != -1) out.runs.push_back({i, starts[i], end, size});
  return out;
}

ParsedMarkup ParseMarkup(std::string_view utf8) { return ParseMarkup(std::u16string_view(Utf8ToUtf16(utf8))); }

}  // namespace kyp::designer
