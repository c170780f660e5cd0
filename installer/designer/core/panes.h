// What the preview's panes show: the texts per control, the bitmap and separator rectangles,
// the border colours, and where the preview and the page-options dialog are placed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/archive.h"

namespace kyp::designer {

// A text for one control of a pane; `markup` texts go through the markup renderer.
struct PaneText {
  int id = 0;
  std::string text;
  bool markup = false;
  bool operator==(const PaneText&) const = default;
};

// Empty or white-space-only texts read `emptyText`.
std::string PreparedText(const std::string& text, const std::string& emptyText);
// Title (bold unless it starts with a tag) and subtitle of the top row; `group` the page's texts.
std::vector<PaneText> TopPaneTexts(const std::vector<std::string>& group, const std::string& emptyText);
// The main area of page kind `kind`.
std::vector<PaneText> MainPaneTexts(int kind, const std::vector<std::string>& group,
                                    const std::vector<std::string>& versionNames, const std::string& emptyText);
// The button bar from the button-caption group; on page kind 1 text 3 replaces the Next caption.
std::vector<PaneText> ButtonPaneTexts(int kind, const std::vector<std::string>& captions);

// Rectangles in a pane's client area (w x h the bitmap, W x H the pane).
RECT LeftBitmapRect(int W, int H, int w, int h, bool centred);
RECT TopBitmapRect(int W, int H, int w, int h, bool centred, bool rightAligned);
enum class PaneKind { Left, Top, Main, Buttons };
// The two-pixel separator: the rightmost columns of the left pane, the bottom rows of the top row,
// the top rows of the button bar; empty for the main pane.
RECT SeparatorRect(PaneKind kind, int W, int H);

// Border colours (COLORREF) of a pane with that background; -1 is the system colour, for which the
// caller uses the system's own shadow and highlight.
uint32_t ShadowColor(uint32_t background);
constexpr uint32_t kHighlightColor = 0xFFFFFF;

// Places the preview (size pw x ph) above the dialog (dw x dh) with a gap of 8, the block centred
// on the screen area (sx, sy, sw, sh). Gives both top-left corners.
void PlaceBlock(int sx, int sy, int sw, int sh, int pw, int ph, int dw, int dh, int& px, int& py, int& dx, int& dy);

}  // namespace kyp::designer
