/*
 * Checks that PropsFromStyles turns a control kind, style and extended style into the property
 * dialog's boxes and alignment choices, and that ApplyProps writes edited boxes back into both
 * style words. The two calls work as a pair: a test reads props, changes some fields, then applies
 * them to a style that may hold extra bits. Only the bits that belong to a changed property may
 * differ afterwards. Whatever else the style holds must come back unchanged.
 */
#include "installer/designer/core/props.h"

#include <gtest/gtest.h>

#include "installer/designer/core/objects.h"
#include "resources/kyp/resource.h"

using namespace kyp;
using namespace kyp::designer;

namespace {

// Style bits that the tests read back as the visible, disabled and border boxes.
constexpr uint32_t kVis = 0x10000000, kDis = 0x08000000, kBorder = 0x00800000;

TEST(Props, CommonBoxesInAndOut) {
  // By the expectations below, extended 0x200 reads as the client edge and 0x2000 as
  // right-to-left, while style 0x1 gives alignment 1 and 0x4 gives multiline.
  const ObjectProps p = PropsFromStyles(objtype::kEdit, kVis | kBorder | 0x4 | 0x1, 0x200 | 0x2000);
  EXPECT_TRUE(p.visible);
  EXPECT_FALSE(p.disabled);
  EXPECT_TRUE(p.border);
  EXPECT_TRUE(p.clientEdge);
  EXPECT_FALSE(p.staticEdge);
  EXPECT_TRUE(p.rightToLeft);
  EXPECT_EQ(p.alignment, 1);
  EXPECT_TRUE(p.multiline);
  ObjectProps q = p;
  q.visible = false;  // unticking "visible" clears the bit
  q.disabled = true;
  q.clientEdge = false;
  q.staticEdge = true;
  q.alignment = 2;
  q.multiline = false;
  // Bits 0x40 in the style and 0x4 in the extended style belong to no property, so they must pass
  // through ApplyProps untouched.
  uint32_t style = kVis | kBorder | 0x4 | 0x1 | 0x40, ex = 0x200 | 0x2000 | 0x4;
  ApplyProps(objtype::kEdit, q, style, ex);
  // Visible is swapped for disabled, multiline 0x4 is cleared, and alignment 1 (0x1) becomes
  // alignment 2 (0x2).
  EXPECT_EQ(style, kDis | kBorder | 0x2 | 0x40);
  // The client edge 0x200 gives way to the static edge 0x20000, and right-to-left stays because it
  // was not changed.
  EXPECT_EQ(ex, 0x20000u | 0x2000 | 0x4);
}

TEST(Props, PerKindTable) {
  struct Case {
    const char* name;
    int type;
    uint32_t style;
    size_t choices;  // alignment entries offered (0: none)
    int alignment;   // shown
    int newAlignment;
    bool multiline, leftText, smooth, vertical;  // new box states
    uint32_t expected;
  };
  // Radio worked through: 0x2329 shows alignment 3 (0x300). Choosing 0 clears it, and with
  // multiline and left text unticked 0x2000 and 0x20 go too, leaving the kind bits 0x9.
  const std::vector<Case> cases = {
      {"left text", objtype::kStatic, 0x0, 3, 0, 1, false, false, false, false, 0x1},
      {"right text to left", objtype::kStatic, 0x2, 3, 2, 0, false, false, false, false, 0x0},
      {"etched line keeps its kind", objtype::kStatic, 0x10, 0, 0, 2, false, false, false, false, 0x10},
      {"icon keeps its kind", objtype::kStatic, 0x3, 0, 0, 1, false, false, false, false, 0x3},
      {"frame keeps its kind", objtype::kStatic, 0x7, 0, 0, 1, false, false, false, false, 0x7},
      {"no-wrap text keeps its kind", objtype::kStatic, 0xC, 0, 0, 2, false, false, false, false, 0xC},
      {"rich edit", objtype::kRichEdit, 0x804, 3, 0, 2, false, false, false, false, 0x806},
      {"default button loses default", objtype::kPushButton, 0x1, 4, 0, 3, true, false, false, false, 0x2300},
      {"check box", objtype::kCheckBox, 0x203, 4, 2, 1, false, true, false, false, 0x123},
      {"radio", objtype::kRadio, 0x2329, 4, 3, 0, false, false, false, false, 0x9},
      {"group box", objtype::kGroupBox, 0x7, 4, 0, 2, true, true, false, false, 0x207},
      {"progress", objtype::kProgress, 0x1, 0, 0, 0, false, false, false, true, 0x4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectProps p = PropsFromStyles(c.type, c.style, 0);
    EXPECT_EQ(p.alignChoices.size(), c.choices);
    // Kinds offering no alignment never get newAlignment, so their expected style shows the kind
    // bits kept whole.
    if (c.choices) {
      EXPECT_EQ(p.alignment, c.alignment);
      p.alignment = c.newAlignment;
    }
    p.multiline = c.multiline;
    p.leftText = c.leftText;
    p.smooth = c.smooth;
    p.vertical = c.vertical;
    // The extended style starts at zero and is not checked here; only the main style is compared.
    uint32_t style = c.style, ex = 0;
    ApplyProps(c.type, p, style, ex);
    // Printed in hex on failure so the bit masks can be read.
    EXPECT_EQ(style, c.expected) << std::hex << style;
  }
}

TEST(Props, ButtonChoicesAreDefaultLeftRightCentre) {
  // Style 0x300 is the fourth entry of the button list, centre, so the alignment is 3.
  const ObjectProps p = PropsFromStyles(objtype::kPushButton, 0x300, 0);
  EXPECT_EQ(p.alignChoices,
            (std::vector<uint32_t>{IDS_TEMPLATE_DEFAULT, IDS_ALIGN_LEFT, IDS_ALIGN_RIGHT, IDS_ALIGN_CENTRE}));
  EXPECT_EQ(p.alignment, 3);
  EXPECT_TRUE(p.hasMultiline);
  EXPECT_FALSE(p.hasLeftText);
  // Statics list centre before right, unlike buttons, so the same index means different bits per
  // kind.
  EXPECT_EQ(PropsFromStyles(objtype::kStatic, 1, 0).alignChoices,
            (std::vector<uint32_t>{IDS_ALIGN_LEFT, IDS_ALIGN_CENTRE, IDS_ALIGN_RIGHT}));
  EXPECT_TRUE(PropsFromStyles(objtype::kProgress, 0, 0).hasProgress);
}

}  // namespace
