#include "common/fileversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes.h"
#include "testutil.h"

using namespace kyp;

namespace {

// One node of a VS_VERSIONINFO tree: u16 length, u16 value length, u16 type, the UTF-16 key with
// its zero, padding to 4, the value, padding to 4, the children.
std::vector<uint8_t> Node(std::string_view key, uint16_t valueLength, const std::vector<uint8_t>& value,
                          const std::vector<uint8_t>& children = {}) {
  ByteWriter w;
  w.WriteZeros(6);
  for (char c : key) w.WriteU16(static_cast<uint8_t>(c));
  w.WriteU16(0);
  w.WriteZeros((4 - w.Size() % 4) % 4);
  w.WriteBytes(value);
  w.WriteZeros((4 - w.Size() % 4) % 4);
  w.WriteBytes(children);
  w.PutU16At(0, static_cast<uint16_t>(w.Size()));
  w.PutU16At(2, valueLength);
  return w.Take();
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// VS_FIXEDFILEINFO: signature, structure version, file version 1.2.3.4, product version 5.6.7.8,
// then seven more double words.
std::vector<uint8_t> Fixed(uint32_t signature = 0xFEEF04BD) {
  ByteWriter w;
  for (uint32_t v : {signature, 0x00010000u, 0x00010002u, 0x00030004u, 0x00050006u, 0x00070008u}) w.WriteU32(v);
  w.WriteZeros(7 * 4);
  return w.Take();
}

const std::vector<uint8_t> kVersions = {2, 0, 1, 0, 4, 0, 3, 0, 6, 0, 5, 0, 8, 0, 7, 0};
const std::vector<uint8_t> kTranslation = {0x04, 0x08, 0xA8, 0x03};  // 0x0804, code page 936

std::vector<uint8_t> Resource(const std::vector<uint8_t>& fixed, const std::vector<uint8_t>& strings,
                              uint16_t translationLength = 4) {
  const auto vars = Node("VarFileInfo", 0, {}, Node("Translation", translationLength, kTranslation));
  return Node("VS_VERSION_INFO", static_cast<uint16_t>(fixed.size()), fixed, Join({strings, vars}));
}

}  // namespace

// Offsets in the full resource: the fixed information at 40..92, an empty StringFileInfo at
// 92..128, VarFileInfo at 128 with its Translation node at 160 (value at 192..196).
TEST(VersionResource, FixedInformationAndTranslationUpToEachCut) {
  const auto strings = Node("StringFileInfo", 0, {});
  const auto full = Resource(Fixed(), strings);
  ASSERT_EQ(full.size(), 196u);
  auto cut = [&](size_t n) { return std::vector<uint8_t>(full.begin(), full.begin() + n); };
  auto withU16 = [&](size_t at, uint16_t v) {
    auto d = full;
    PutU16(d.data() + at, v);
    return d;
  };
  struct Row {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t result;
  } rows[] = {
      {"whole", full, kVersionHasFixed | kVersionHasTranslation},
      {"empty", {}, 0},
      {"node header cut", cut(5), 0},
      {"fixed information cut", cut(91), 0},
      {"up to the children", cut(92), kVersionHasFixed},
      {"VarFileInfo header cut", cut(128 + 5), kVersionHasFixed},
      {"Translation key cut", cut(160 + 20), kVersionHasFixed},
      {"translation value cut", cut(195), kVersionHasFixed},
      {"root shorter than its children", withU16(0, 195), kVersionHasFixed},
      {"root shorter than its header", withU16(0, 5), 0},
      {"StringFileInfo past the root's end", withU16(92, 0xFFF0), kVersionHasFixed},
      {"VarFileInfo shorter than its header", withU16(128, 4), kVersionHasFixed},
      {"translation value too short", Resource(Fixed(), strings, 2), kVersionHasFixed},
      {"fixed value too short", withU16(2, 51), kVersionHasTranslation},
      {"wrong signature", Resource(Fixed(0xFEEF04BC), strings), kVersionHasTranslation},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    std::array<uint8_t, 20> out{};
    out.fill(0xEE);
    EXPECT_EQ(ParseVersionResource(r.bytes, out), r.result);
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(out[i], (r.result & kVersionHasFixed) ? kVersions[i] : 0xEE) << i;
    for (size_t i = 0; i < 4; ++i)
      EXPECT_EQ(out[16 + i], (r.result & kVersionHasTranslation) ? kTranslation[i] : 0xEE) << i;
  }
}

namespace {

std::vector<uint8_t> FixtureBytes(const std::string& name) {
  const std::string s = kyptest::ReadFile(std::string(KYP_PE_FIXTURES) + "/" + name);
  return {s.begin(), s.end()};
}

// The record the recorder takes from `bytes` given in pieces of `piece` bytes.
std::optional<uint32_t> Recorded(const std::vector<uint8_t>& bytes, size_t piece, std::array<uint8_t, 20>& out) {
  CVersionRecorder record;
  for (size_t at = 0; at < bytes.size(); at += piece) record.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
  return record.Finish(bytes.size(), out);
}

}  // namespace

// The record taken from a file's bytes as they stream past is the one the whole file gives, however
// the bytes arrive: images with their resources in the middle or last, 64-bit, with a large tail
// after the sections, cut short, damaged, or no image at all.
TEST(VersionRecorder, GivesTheWholeFilesRecordFromItsBytesInPieces) {
  const std::vector<uint8_t> app = FixtureBytes("app.exe");
  const std::vector<uint8_t> last = FixtureBytes("app_rsrc_last.exe");
  ASSERT_GT(app.size(), 1024u);
  auto with = [](std::vector<uint8_t> bytes, const std::function<void(std::vector<uint8_t>&)>& change) {
    change(bytes);
    return bytes;
  };
  // The section table of an image and its first entry's file data pointer.
  auto sectionPointer = [](std::vector<uint8_t>& b) {
    const size_t nt = GetU32(b.data() + 60);
    return b.data() + nt + 24 + GetU16(b.data() + nt + 20) + 20;
  };
  // A damaged tree may ask for the whole file (none): its record is then taken from that.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool mayAskWhole = false;
  } cases[] = {
      {"app", app},
      {"resources last", last},
      {"with symbols", FixtureBytes("app_symbols.exe")},
      {"library", FixtureBytes("plain.dll")},
      {"64-bit", FixtureBytes("selfreg64.dll")},
      {"a long tail", with(app, [](auto& b) { b.resize(b.size() + (size_t{3} << 20), 0x5A); })},
      {"cut in the resources", std::vector<uint8_t>(last.begin(), last.end() - 40)},
      {"cut in the headers", std::vector<uint8_t>(app.begin(), app.begin() + 200)},
      {"section data past the end", with(app, [&](auto& b) { PutU32(sectionPointer(b), 0x7FFFFFF0); })},
      {"resource directory damaged", with(last, [](auto& b) { std::fill(b.end() - 2048, b.end(), 0xFF); }), true},
      {"not an image", with(app, [](auto& b) { b[0] = 'N'; })},
      {"two bytes", {'M', 'Z'}},
      {"empty", {}},
  };
  for (const auto& c : cases) {
    std::array<uint8_t, 20> whole{};
    const uint32_t expected = GetImageVersionData(c.bytes, whole);
    for (const size_t piece : {size_t{1}, size_t{333}, size_t{65536}, c.bytes.size() + 1}) {
      SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
      std::array<uint8_t, 20> found{};
      const std::optional<uint32_t> result = Recorded(c.bytes, piece, found);
      if (!result && c.mayAskWhole) continue;
      ASSERT_TRUE(result.has_value());
      EXPECT_EQ(*result, expected);
      EXPECT_EQ(found, whole);
    }
  }
  // The fixture's version resource says file and product version 1.2.3.4.
  std::array<uint8_t, 20> found{};
  ASSERT_EQ(Recorded(app, 4096, found), std::optional<uint32_t>(kVersionHasFixed | kVersionHasTranslation));
  EXPECT_EQ(std::vector<uint8_t>(found.begin(), found.begin() + 16),
            (std::vector<uint8_t>{2, 0, 1, 0, 4, 0, 3, 0, 2, 0, 1, 0, 4, 0, 3, 0}));
}
