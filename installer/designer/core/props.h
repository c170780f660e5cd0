// The properties of an object as the properties dialog shows them, and the style bits its OK
// writes back, per kind.
#pragma once

#include <cstdint>
#include <vector>

namespace kyp::designer {

constexpr uint32_t kBorder = 0x00800000;                                              // style
constexpr uint32_t kClientEdge = 0x200, kStaticEdge = 0x20000, kRtlReading = 0x2000;  // extended style

struct ObjectProps {
  // Common boxes.
  bool visible = false, disabled = false, border = false, clientEdge = false, staticEdge = false, rightToLeft = false;
  // Horizontal alignment: the string ids of the choices (empty: not offered) and the choice.
  std::vector<uint32_t> alignChoices;
  int alignment = 0;
  // Kind-specific boxes; `has*` tells whether the kind offers them.
  bool hasMultiline = false, multiline = false;
  bool hasLeftText = false, leftText = false;
  bool hasProgress = false, smooth = false, vertical = false;
};

// What the dialog shows for an object of that type and styles.
ObjectProps PropsFromStyles(int type, uint32_t style, uint32_t exStyle);
// The styles after OK with the dialog's state.
void ApplyProps(int type, const ObjectProps& props, uint32_t& style, uint32_t& exStyle);

// A static control shows text (left, centred or right); its low style bits then are its
// alignment. Other statics (frames, lines, icons, pictures) keep their kind bits.
bool IsTextStatic(uint32_t style);

// The one-pixel rings that a control's border and edge styles draw around its client area, from
// the outside in: the window-frame colour all round, or a sunken ring (its top and left in the
// shadow or dark-shadow colour, its bottom and right in the highlight or light colour).
enum class EdgeRing { Frame, Shadow, DarkShadow };
std::vector<EdgeRing> ObjectEdges(uint32_t style, uint32_t exStyle);

}  // namespace kyp::designer
