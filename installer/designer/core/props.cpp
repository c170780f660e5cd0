/*
 * Translates an object's style and extended style into the properties dialog's state and, after
 * OK, back into styles. PropsFromStyles reads the common bits, then per kind the alignment field
 * and extra boxes; ApplyProps writes the same bits through SetBit, keeping every other bit.
 */
#include "installer/designer/core/props.h"

#include "installer/designer/core/objects.h"
#include "resources/kyp/resource.h"

namespace kyp::designer {

namespace {
// The standard WS_VISIBLE and WS_DISABLED window-style bits.
constexpr uint32_t kVisible = 0x10000000, kDisabled = 0x08000000;
// The choice lists are ordered so that the alignment field's value is the choice's index: 0 left,
// 1 centre, 2 right for texts and edits; 0 default, 1 left, 2 right, 3 centre for buttons.
constexpr uint32_t kLeft = IDS_ALIGN_LEFT, kCentre = IDS_ALIGN_CENTRE, kRight = IDS_ALIGN_RIGHT,
                   kDefault = IDS_TEMPLATE_DEFAULT;
}  // namespace

// Low five bits of 0, 1 or 2 are text kinds; e.g. 0x0E gives 14, not a text.
bool IsTextStatic(uint32_t style) { return (style & 0x1F) <= 2; }

std::vector<EdgeRing> ObjectEdges(uint32_t style, uint32_t exStyle) {
  // From the outside in, as Windows draws them around the client area.
  std::vector<EdgeRing> rings;
  if (style & kBorder) rings.push_back(EdgeRing::Frame);
  if (exStyle & kStaticEdge) rings.push_back(EdgeRing::Shadow);
  // A client edge adds two rings, so with a static edge too there are three sunken rings after any
  // frame ring.
  if (exStyle & kClientEdge) {
    rings.push_back(EdgeRing::Shadow);
    rings.push_back(EdgeRing::DarkShadow);
  }
  return rings;
}

ObjectProps PropsFromStyles(int type, uint32_t style, uint32_t exStyle) {
  ObjectProps p;
  p.visible = style & kVisible;
  p.disabled = style & kDisabled;
  p.border = style & kBorder;
  p.clientEdge = exStyle & kClientEdge;
  p.staticEdge = exStyle & kStaticEdge;
  p.rightToLeft = exStyle & kRtlReading;
  using namespace objtype;
  switch (type) {
    case kStatic:
      // A non-text static leaves alignChoices empty, so no alignment is offered.
      if (!IsTextStatic(style)) break;
      [[fallthrough]];
    case kRichEdit:
      p.alignChoices = {kLeft, kCentre, kRight};
      p.alignment = static_cast<int>(style & 3);
      break;
    case kEdit:
      p.alignChoices = {kLeft, kCentre, kRight};
      p.alignment = static_cast<int>(style & 3);
      p.hasMultiline = true;
      p.multiline = style & 0x4;
      break;
    case kPushButton:
    case kCheckBox:
    case kRadio:
    case kGroupBox:
      p.alignChoices = {kDefault, kLeft, kRight, kCentre};
      p.alignment = static_cast<int>((style >> 8) & 3);
      if (type != kGroupBox) {
        p.hasMultiline = true;
        p.multiline = style & 0x2000;
      }
      if (type == kCheckBox || type == kRadio) {
        p.hasLeftText = true;
        p.leftText = style & 0x20;
      }
      break;
    case kProgress:
      p.hasProgress = true;
      p.smooth = style & 0x1;
      p.vertical = style & 0x4;
      break;
    default: break;
  }
  return p;
}

namespace {
void SetBit(uint32_t& v, uint32_t bit, bool on) { v = on ? (v | bit) : (v & ~bit); }
}  // namespace

void ApplyProps(int type, const ObjectProps& p, uint32_t& style, uint32_t& exStyle) {
  SetBit(style, kVisible, p.visible);
  SetBit(style, kDisabled, p.disabled);
  SetBit(style, kBorder, p.border);
  SetBit(exStyle, kClientEdge, p.clientEdge);
  SetBit(exStyle, kStaticEdge, p.staticEdge);
  SetBit(exStyle, kRtlReading, p.rightToLeft);
  const uint32_t a = static_cast<uint32_t>(p.alignment) & 3;
  using namespace objtype;
  switch (type) {
    case kStatic:
      if (!IsTextStatic(style)) break;  // the low bits are the static's kind
      // Value 3 has no choice in the three-entry lists and is written as 0, left.
      style = (style & ~3u) | (a == 3 ? 0 : a);
      break;
    case kRichEdit: style = (style & ~3u) | (a == 3 ? 0 : a); break;
    case kEdit:
      style = (style & ~3u) | (a == 3 ? 0 : a);
      SetBit(style, 0x4, p.multiline);
      break;
    case kPushButton:
      // The choice index goes to bits 8 and 9; e.g. Right (2) gives 0x200.
      style = (style & ~0x300u) | (a << 8);
      SetBit(style, 0x2000, p.multiline);
      style &= ~0x1u;  // never the default button
      break;
    case kCheckBox:
    case kRadio:
      style = (style & ~0x300u) | (a << 8);
      SetBit(style, 0x2000, p.multiline);
      SetBit(style, 0x20, p.leftText);
      break;
    case kGroupBox: style = (style & ~0x300u) | (a << 8); break;
    case kProgress:
      SetBit(style, 0x1, p.smooth);
      SetBit(style, 0x4, p.vertical);
      break;
    default: break;
  }
}

}  // namespace kyp::designer
