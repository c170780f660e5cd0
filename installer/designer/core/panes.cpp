/*
 * Builds the per-control texts each preview pane shows from a page's text group and the button
 * captions, and computes bitmap, separator, colour and placement geometry. Top and main texts go
 * through PreparedText and are marked for markup; fixed samples and raw captions are not.
 */
#include "installer/designer/core/panes.h"

#include <algorithm>

#include "platform/text.h"
#include "resources/kyp/resource.h"

namespace kyp::designer {

namespace {
// Empty strings count as blank too, since all_of over an empty range is true.
bool IsBlank(const std::string& s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; });
}
// Strips only space, tab, CR and LF, a narrower set than IsBlank accepts.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return s.substr(b, e - b);
}
// An index past the end gives an empty string, which PreparedText then turns into emptyText.
std::string At(const std::vector<std::string>& g, size_t i) { return i < g.size() ? g[i] : std::string(); }
}  // namespace

std::string PreparedText(const std::string& text, const std::string& emptyText) {
  return IsBlank(text) ? emptyText : text;
}

std::vector<PaneText> TopPaneTexts(const std::vector<std::string>& group, const std::string& emptyText) {
  std::string title = PreparedText(At(group, 0), emptyText);
  // A text starting with a tag keeps its own markup; anything else is bolded, e.g. Setup becomes
  // <b>Setup</b>, and an empty title becomes <b></b>.
  if (title.empty() || title[0] != '<') title = "<b>" + title + "</b>";
  return {{IDC_WP_TITLE, title, true}, {IDC_WP_SUBTITLE, PreparedText(At(group, 1), emptyText), true}};
}

std::vector<PaneText> MainPaneTexts(int kind, const std::vector<std::string>& group,
                                    const std::vector<std::string>& versionNames, const std::string& emptyText) {
  std::vector<PaneText> out;
  auto prepared = [&](int id, size_t i) { out.push_back({id, PreparedText(At(group, i), emptyText), true}); };
  // Texts 2 to 5 go to IDC_WP_TEXT0 + 0..3; a shorter group just gets fewer entries, unlike the
  // fixed indexes below, which read emptyText when missing.
  for (size_t i = 2; i <= 5 && i < group.size(); ++i) prepared(static_cast<int>(IDC_WP_TEXT0 + i - 2), i);
  switch (kind) {
    case 3:
      out.push_back({IDC_WP_DIR_BROWSE, "...", false});
      prepared(IDC_WP_SPACE_NEEDED_LBL, 6);
      prepared(IDC_WP_SPACE_NEEDED, 8);
      prepared(IDC_WP_SPACE_FREE_LBL, 7);
      prepared(IDC_WP_SPACE_FREE, 8);
      break;
    case 5:
      out.push_back({IDC_WP_PROGRESS_FILE, "c:\\Program Files\\Company\\MyProduct.exe", false});
      out.push_back({IDC_WP_PROGRESS_PERCENT, "100%", false});
      break;
    // Texts 6 and 7 are shown raw, so a blank caption stays blank.
    case 6:
      prepared(IDC_WP_TEXT1, 3);
      prepared(IDC_WP_TEXT2, 4);
      out.push_back({IDC_WP_FINISH_VIEW, At(group, 6), false});
      out.push_back({IDC_WP_FINISH_RUN, At(group, 7), false});
      out.push_back({IDC_WP_TEXT3, emptyText, false});
      break;
    case 10:
      for (size_t j = 0; j < versionNames.size(); ++j)
        out.push_back({static_cast<int>(IDC_WP_VERSION + j), versionNames[j], false});
      break;
    default: break;
  }
  return out;
}

std::vector<PaneText> ButtonPaneTexts(int kind, const std::vector<std::string>& captions) {
  std::vector<PaneText> out = {{IDC_WP_BACK, At(captions, 0), false}, {2, At(captions, 2), false}};
  std::string next = At(captions, 1);
  if (kind == 1) {
    const std::string alt = Trim(At(captions, 3));
    // The trimmed text replaces Next unless it is empty or <None> in any case.
    if (!alt.empty() && !EqualsNoCase(alt, "<None>")) next = alt;
  }
  out.push_back({1, next, false});
  return out;
}

RECT LeftBitmapRect(int W, int H, int w, int h, bool centred) {
  if (centred) {
    // A bitmap bigger than the pane gets a negative offset and is not clipped; e.g. a 164x314 pane
    // and 100x300 bitmap give left 32, top 7.
    const int left = (W - w) / 2, top = (H - h) / 2;
    return {left, top, left + w, top + h};
  }
  return {0, 0, std::min(w, W), std::min(h, H)};
}

RECT TopBitmapRect(int W, int H, int w, int h, bool centred, bool rightAligned) {
  int m = 0, top = 0;
  if (centred) {
    top = (H - h) / 2;
    // The side margin equals the vertical centring gap: a 150x50 bitmap in a 500x58 pane gets top
    // 4 and, right-aligned, left 346.
    if (top > 0) m = top;
  }
  const int left = rightAligned ? W - m - w : m;
  return {left, top, left + w, top + h};
}

RECT SeparatorRect(PaneKind kind, int W, int H) {
  switch (kind) {
    case PaneKind::Left: return {W - 2, 0, W, H};
    case PaneKind::Top: return {0, H - 2, W, H};
    case PaneKind::Buttons: return {0, 0, W, 2};
    default: return {};
  }
}

uint32_t ShadowColor(uint32_t bg) {
  // Halves each colour byte and drops the top byte; e.g. 0xC0C0C0 gives 0x606060.
  const uint32_t r = (bg & 0xFF) / 2, g = ((bg >> 8) & 0xFF) / 2, b = ((bg >> 16) & 0xFF) / 2;
  return r | (g << 8) | (b << 16);
}

void PlaceBlock(int sx, int sy, int sw, int sh, int pw, int ph, int dw, int dh, int& px, int& py, int& dx, int& dy) {
  // The block is as wide as the wider of the two; e.g. screen 1024x768 at 0,0, preview 600x400 and
  // dialog 300x200 put the preview at 212,80 and the dialog at 362,488.
  const int B = std::max(pw, dw);
  const int left = sx + (sw - B) / 2, top = sy + (sh - ph - dh - 8) / 2;
  px = left + (B - pw) / 2;
  py = top;
  dx = left + (B - dw) / 2;
  dy = top + ph + 8;
}

}  // namespace kyp::designer
