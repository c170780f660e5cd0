// Both programs carry a version resource (id 1): the fixed information with the file version and
// the strings a Windows file-properties page shows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/resources.h"
#include "resources/registration.h"

using namespace kyp;

namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// The UTF-16 text of a string value named `key` (ASCII only), "" when absent.
std::string StringValue(const std::vector<uint8_t>& res, const std::string& key) {
  std::string pattern;
  for (char c : key) pattern += std::string{c, '\0'};
  pattern += std::string(2, '\0');
  const std::string bytes(res.begin(), res.end());
  size_t at = bytes.find(pattern);
  if (at == std::string::npos) return {};
  at += pattern.size();
  at = (at + 3) & ~size_t{3};  // the value starts on a 32-bit boundary
  std::string value;
  for (; at + 1 < bytes.size() && (bytes[at] || bytes[at + 1]); at += 2) value += bytes[at];
  return value;
}

}  // namespace

TEST(VersionResource, BothProgramsCarryTheirVersion) {
  RegisterKypResources();
  RegisterFennickResources();
  for (Program program : {Program::Kyp, Program::Fennick}) {
    const auto* res = ResourceRegistry::Instance().Find(program, rt::Version, 1);
    ASSERT_NE(res, nullptr);
    // VS_VERSIONINFO: length, value length 52, type 0, "VS_VERSION_INFO", padding, fixed info.
    ASSERT_GE(res->size(), 40u + 52u);
    EXPECT_EQ(Le32(res->data()) & 0xFFFF, res->size());
    const uint8_t* fixed = res->data() + 40;
    EXPECT_EQ(Le32(fixed), 0xFEEF04BDu);
    EXPECT_EQ(Le32(fixed + 8), 0x00010000u);   // file version 1.0
    EXPECT_EQ(Le32(fixed + 12), 0x00010000u);  // .1.0: the builder version saved projects carry
    EXPECT_EQ(StringValue(*res, "FileVersion"), "1.0.1.0");
    EXPECT_EQ(StringValue(*res, "CompanyName"), "Marbelund");
  }
}
