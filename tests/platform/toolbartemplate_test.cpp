// Toolbar resources in both forms, and damaged ones refused.
#include "platform/toolbartemplate.h"

#include <gtest/gtest.h>

#include "platform/bytes.h"
#include "platform/exceptions.h"

using namespace kyp;

namespace {

TEST(ToolbarTemplate, BothFormsAreReadAndDamagedOnesRefused) {
  ByteWriter wide;  // as the resource compiler writes it
  for (uint32_t v : {53u, 31u, 4u, 57600u, 0u, 32798u, 57670u}) wide.WriteU32(v);
  ByteWriter narrow;  // version 1, 16-bit fields
  for (uint16_t v : {1, 16, 15, 3, 57600, 0, 32797}) narrow.WriteU16(v);

  const ToolbarTemplate a = ParseToolbarTemplate(wide.Bytes());
  EXPECT_EQ(a.width, 53u);
  EXPECT_EQ(a.height, 31u);
  EXPECT_EQ(a.ids, (std::vector<uint32_t>{57600, 0, 32798, 57670}));
  const ToolbarTemplate b = ParseToolbarTemplate(narrow.Bytes());
  EXPECT_EQ(b.width, 16u);
  EXPECT_EQ(b.height, 15u);
  EXPECT_EQ(b.ids, (std::vector<uint32_t>{57600, 0, 32797}));

  // Cut anywhere inside the header or the ids, or a count beyond the data.
  std::vector<std::vector<uint8_t>> damaged;
  for (size_t n : {0, 4, 11, 15, 27}) damaged.emplace_back(wide.Bytes().begin(), wide.Bytes().begin() + n);
  ByteWriter huge;
  for (uint32_t v : {16u, 15u, 0x40000001u, 1u}) huge.WriteU32(v);
  damaged.push_back(huge.Bytes());
  for (const auto& d : damaged) EXPECT_THROW(ParseToolbarTemplate(d), CException) << d.size() << " bytes";
}

// The installer builder's default buttons come from its toolbar resource.
TEST(ToolbarTemplate, TheInstallerBuildersToolbar) {
  ToolbarTemplate bar;
  ASSERT_TRUE(LoadToolbarTemplate(Program::Kyp, 128, bar));
  EXPECT_EQ(bar.ids, (std::vector<uint32_t>{57600, 57601, 57603, 0, 32797, 32798, 0, 57670}));
}

}  // namespace
