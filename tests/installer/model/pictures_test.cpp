/*
 * Tests how a list of background pictures is stored in a project archive, and how it is written
 * into the setup as block records. MakeBmp builds 24-bit bitmap files with a chosen header size
 * and row direction. WrittenBlocks runs WriteToSetup into memory and parses the blocks back. The
 * tests cover defaults, the archive layout with relative paths, rejection of unknown schema words,
 * the header check IsUsableBitmapFile, and the rule that the resolution table and the picture
 * blocks skip the same files.
 */
#include "installer/model/pictures.h"

#include <gtest/gtest.h>

#include "bytebuilder.h"
#include "common/blockwriter.h"
#include "recordcheck.h"
#include "testutil.h"

using namespace kyp;
using kyptest::ByteBuilder;

namespace {

// A small 24-bit bitmap file (info header of `infoSize` bytes; 12 = the old core header).
std::string MakeBmp(int32_t w, int32_t h, uint32_t infoSize = 40) {
  // Each pixel row is padded to a multiple of four bytes: width 2 gives 6+3=9, masked to 8; width
  // 5 gives 15+3=18, masked to 16.
  const uint32_t rowBytes = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
  // A negative height marks a top-down bitmap, so the pixel size uses its absolute value.
  const uint32_t pixels = rowBytes * static_cast<uint32_t>(h < 0 ? -h : h);
  ByteBuilder b;
  // File header: the two signature bytes, the total file size, a zero reserved word, and the
  // offset of the pixels, which follow both headers. For MakeBmp(2, 2) this is 14+40+16=70 bytes,
  // with pixels at offset 54.
  b.raw({'B', 'M'}).u32(14 + infoSize + pixels).u32(0).u32(14 + infoSize);
  if (infoSize == 12) {
    // The 12-byte core header holds width and height as 16-bit fields, so it cannot be built
    // through the 40-byte layout below.
    b.u32(12).u16(static_cast<uint16_t>(w)).u16(static_cast<uint16_t>(h)).u16(1).u16(24);
  } else {
    // Info header: its size, signed width and height, one plane, 24 bits per pixel, no
    // compression, the pixel byte count, two resolution fields and two zero colour counts.
    b.u32(infoSize).s32(w).s32(h).u16(1).u16(24).u32(0).u32(pixels).s32(2835).s32(2835).u32(0).u32(0);
  }
  // The pixel bytes are not all equal, so a block body that is copied wrongly does not compare
  // equal by chance; i*7 wraps modulo 256.
  for (uint32_t i = 0; i < pixels; ++i) b.u8(static_cast<uint8_t>(i * 7));
  return b.string();
}

// Stores the pictures through a block writer into a memory file, then splits the bytes back into
// id and body pairs for comparison.
std::vector<kyptest::Block> WrittenBlocks(const CBkdBitmapArray& pics) {
  CMemFile out;
  CBlockWriter writer(out);
  pics.WriteToSetup(writer);
  return kyptest::ReadBlocks(out.data());
}

}  // namespace

TEST(BkdBitmap, DefaultsAndRoundTripWithRelativePath) {
  CBkdBitmap def;
  // A default picture has no path and a 640x480 resolution.
  EXPECT_EQ(def.path, "");
  EXPECT_EQ(def.width, 640);
  EXPECT_EQ(def.height, 480);

  kyptest::ScratchDir dir;
  CBkdBitmapArray pics;
  pics.emplace_back(dir / "pics/a.bmp", 1024, 768);
  pics.emplace_back("/elsewhere/b.bmp", 800, 600);
  const std::string file = dir / "p.bin";
  {
    CFile f(file, CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&f, CArchive::store);
    pics.Serialize(ar);
    ar.Close();
  }
  const std::string bytes = kyptest::ReadFile(file);
  // The array is a count followed by one record per picture: schema word 0x6001, path, width,
  // height. The path under the scratch folder is stored relative to the archive's folder with
  // backslashes, and the one outside it is stored unchanged.
  EXPECT_EQ(bytes, ByteBuilder()
                       .count(2)
                       .u32(0x6001)
                       .str(".\\pics\\a.bmp")
                       .u32(1024)
                       .u32(768)
                       .u32(0x6001)
                       .str("/elsewhere/b.bmp")
                       .u32(800)
                       .u32(600)
                       .string());
  CBkdBitmapArray back;
  {
    CFile f(file, CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    back.Serialize(ar);
  }
  // Loading resolves the relative path against the archive's folder again, so the loaded array
  // equals the one that was stored.
  EXPECT_EQ(back, pics);
  kyptest::ExpectRoundTrip(pics);
  // Every shortened copy of the stored bytes must fail to load into a fresh array.
  kyptest::ExpectTruncationFails(kyptest::Store(pics), [] { return CBkdBitmapArray(); });
}

TEST(BkdBitmap, UnsupportedSchema) {
  // Schema words on either side of 0x6001 are both refused.
  for (uint32_t schema : {0x6000u, 0x6002u}) {
    kyptest::HeadlessScope h;
    CBkdBitmap b;
    CMemFile mem(ByteBuilder().u32(schema).str("x").u32(1).u32(2).bytes());
    CArchive ar(&mem, CArchive::load);
    // A refused schema shows one OK message box through the recording host, then throws
    // CUserException.
    EXPECT_THROW(b.Serialize(ar), CUserException);
    ASSERT_EQ(h.host.messages.size(), 1u);
    EXPECT_EQ(h.host.messages[0].text, "Incorrect version");
    EXPECT_EQ(h.host.messages[0].flags, mb::OK);
  }
}

TEST(BkdBitmap, UsableHeader) {
  const std::string good = MakeBmp(2, 2);
  const auto usable = [](const std::string& s, size_t n) {
    return IsUsableBitmapFile(reinterpret_cast<const uint8_t*>(s.data()), n);
  };
  EXPECT_TRUE(usable(good, good.size()));
  // 54 bytes is the 14-byte file header plus the 40-byte info header, which is enough even with no
  // pixel bytes.
  EXPECT_TRUE(usable(good, 54));   // both headers, no pixels
  EXPECT_FALSE(usable(good, 53));  // the info header cut short
  // 26 bytes covers only the file header and 12 bytes of the info header.
  EXPECT_FALSE(usable(good, 26));
  // A top-down bitmap (negative height) is refused even though its headers are complete.
  EXPECT_FALSE(usable(MakeBmp(2, -2), 54));
  // A bitmap with the 12-byte core header is refused as well.
  EXPECT_FALSE(usable(MakeBmp(2, 2, 12), 54));
}

// The picture table and the picture blocks use one test, so a file whose info header is cut
// short is in neither and every later picture keeps its own table entry.
TEST(BkdBitmap, CutHeadersLeaveTableAndBlocksInStep) {
  kyptest::ScratchDir dir;
  const std::string a = MakeBmp(3, 2), b = MakeBmp(5, 1);
  kyptest::WriteFile(dir / "b.bmp", b);
  const struct {
    size_t length;
    bool usable;
  } rows[] = {{40, false}, {41, false}, {53, false}, {54, true}};
  for (const auto& row : rows) {
    const std::string cut = a.substr(0, row.length);
    kyptest::WriteFile(dir / "cut.bmp", cut);
    CBkdBitmapArray pics;
    pics.emplace_back(dir / "cut.bmp", 800, 600);
    pics.emplace_back(dir / "b.bmp", 1024, 768);
    const auto blocks = WrittenBlocks(pics);
    ByteBuilder table;
    std::vector<std::string> files;
    if (row.usable) {
      // The table body is the number of usable pictures, followed by one width and height pair for
      // each.
      table.u32(2).u32(800).u32(600);
      files.push_back(cut);
    } else {
      table.u32(1);
    }
    table.u32(1024).u32(768);
    files.push_back(b);
    // One table block, then one picture block for each usable file, so a skipped file must be
    // missing from both.
    ASSERT_EQ(blocks.size(), 1 + files.size()) << row.length;
    EXPECT_EQ(blocks[0].id, 0x1444);
    EXPECT_EQ(blocks[0].body, table.bytes()) << row.length;
    for (size_t i = 0; i < files.size(); ++i) {
      // Each picture block holds the file's bytes unchanged.
      EXPECT_EQ(blocks[1 + i].id, 0x1437);
      EXPECT_EQ(std::string(blocks[1 + i].body.begin(), blocks[1 + i].body.end()), files[i]) << row.length;
    }
  }
}

TEST(BkdBitmap, WriteToSetup) {
  kyptest::ScratchDir dir;
  const std::string a = MakeBmp(3, 2), b = MakeBmp(5, 1);
  kyptest::WriteFile(dir / "a.bmp", a);
  kyptest::WriteFile(dir / "b.bmp", b);
  kyptest::WriteFile(dir / "topdown.bmp", MakeBmp(3, -2));
  kyptest::WriteFile(dir / "core.bmp", MakeBmp(3, 2, 12));
  kyptest::WriteFile(dir / "short.bmp", a.substr(0, 40));
  kyptest::WriteFile(dir / "text.bmp", std::string(100, 'x'));

  // Nothing usable: no block at all.
  {
    CBkdBitmapArray pics;
    pics.emplace_back(dir / "topdown.bmp", 640, 480);
    pics.emplace_back(dir / "core.bmp", 640, 480);
    pics.emplace_back(dir / "short.bmp", 640, 480);
    pics.emplace_back(dir / "text.bmp", 640, 480);
    pics.emplace_back(dir / "missing.bmp", 640, 480);
    // An empty path and a folder path are skipped just like unreadable files.
    pics.emplace_back("", 640, 480);
    pics.emplace_back(dir.str(), 640, 480);  // a folder
    CMemFile out;
    CBlockWriter writer(out);
    pics.WriteToSetup(writer);
    // An empty array also writes nothing, so the memory file stays empty after both calls.
    CBkdBitmapArray().WriteToSetup(writer);
    EXPECT_TRUE(out.data().empty());
  }

  // The usable ones in array order, with the resolutions the user entered; the same resolution
  // twice is kept twice.
  CBkdBitmapArray pics;
  // Only a.bmp and b.bmp qualify: the missing file and the top-down file are dropped from both the
  // table and the blocks, and the table keeps the 1024x768 pair twice.
  pics.emplace_back(dir / "missing.bmp", 1, 1);
  pics.emplace_back(dir / "a.bmp", 1024, 768);
  pics.emplace_back(dir / "topdown.bmp", 2, 2);
  pics.emplace_back(dir / "b.bmp", 1024, 768);
  const auto blocks = WrittenBlocks(pics);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].id, 0x1444);
  EXPECT_EQ(blocks[0].body, ByteBuilder().u32(2).u32(1024).u32(768).u32(1024).u32(768).bytes());
  EXPECT_EQ(blocks[1].id, 0x1437);
  EXPECT_EQ(std::string(blocks[1].body.begin(), blocks[1].body.end()), a);
  EXPECT_EQ(blocks[2].id, 0x1437);
  EXPECT_EQ(std::string(blocks[2].body.begin(), blocks[2].body.end()), b);
}
