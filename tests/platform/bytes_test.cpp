/*
 * Tests the little-endian ByteWriter and ByteReader and the file-level field helpers. The writer
 * appends fields and later patches earlier ones in place. The reader reads forward from a position
 * and also reads at absolute offsets without moving it. Every access outside the data raises an
 * error and leaves the data and position as they were.
 */
#include "platform/bytes.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/exceptions.h"
#include "platform/file.h"

namespace kyp {
namespace {

// The layout is U8 at 0, U16 at 1-2, U32 at 3-6, S32 at 7-10, U64 at 11-18, "ab" at 19-20 and
// zeros at 21-22, 23 bytes in all. The two puts overwrite 02 03 with AA BB, and overwrite the FE
// FF FF FF of -2 with 11 22 33 44.
TEST(Bytes, WriterLaysFieldsOutLittleEndianAndFillsThemInLater) {
  ByteWriter w;
  w.WriteU8(0x01);
  w.WriteU16(0x0302);
  w.WriteU32(0x07060504);
  w.WriteS32(-2);
  w.WriteU64(0x0F0E0D0C0B0A0908ull);
  w.WriteBytes("ab");
  w.WriteZeros(2);
  w.PutU16At(1, 0xBBAA);
  w.PutU32At(7, 0x44332211);
  const std::vector<uint8_t> want = {0x01, 0xAA, 0xBB, 0x04, 0x05, 0x06, 0x07, 0x11, 0x22, 0x33, 0x44, 0x08,
                                     0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 'a',  'b',  0,    0};
  EXPECT_EQ(w.Bytes(), want);
  // A field that is not all inside what was written is refused, and nothing changes.
  EXPECT_THROW(w.PutU32At(20, 1), std::out_of_range);
  // A two-byte field at 23 starts exactly at the end of the 23 bytes.
  EXPECT_THROW(w.PutU16At(23, 1), std::out_of_range);
  // SIZE_MAX - 1 plus a four-byte width wraps around, and it must still be refused.
  EXPECT_THROW(w.PutU32At(SIZE_MAX - 1, 1), std::out_of_range);
  // Take returns the unchanged bytes, so the refused puts wrote nothing.
  EXPECT_EQ(w.Take(), want);
}

TEST(Bytes, ReaderReadsInOrderAndRefusesToReadPastTheEnd) {
  // The reads below consume 0xFF, 34 12, 78 56 34 12 and FE FF FF FF (-2), leaving only 'x' at
  // offset 11.
  const uint8_t data[] = {0xFF, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 'x'};
  ByteReader r(data, sizeof data, "sample");
  EXPECT_EQ(r.ReadU8(), 0xFF);
  EXPECT_EQ(r.ReadU16(), 0x1234);
  EXPECT_EQ(r.ReadU32(), 0x12345678u);
  EXPECT_EQ(r.ReadS32(), -2);
  EXPECT_EQ(r.Remaining(), 1u);
  EXPECT_EQ(r.GetU32At(3), 0x12345678u);
  // Bytes 10 and 11 are 0xFF and 'x' (0x78), read low byte first.
  EXPECT_EQ(r.GetU16At(10), 0x78FF);
  EXPECT_EQ(r.Pos(), 11u);  // random access does not move

  struct Case {
    const char* name;
    void (*read)(ByteReader&);
  };
  const Case cases[] = {
      {"u16 with one byte left", [](ByteReader& x) { x.ReadU16(); }},
      {"u32 with one byte left", [](ByteReader& x) { x.ReadU32(); }},
      {"two bytes", [](ByteReader& x) { x.ReadBytes(2); }},
      {"skip two", [](ByteReader& x) { x.Skip(2); }},
      {"seek past the end", [](ByteReader& x) { x.Seek(13); }},
      {"u16 at the last byte", [](ByteReader& x) { x.GetU16At(11); }},
      {"u32 far out", [](ByteReader& x) { x.GetU32At(SIZE_MAX - 2); }},
  };
  // Each case gets a fresh reader seeked to 11, with one byte of twelve left. Every failure must
  // name the reader's label "sample" and leave the position at 11.
  for (const Case& c : cases) {
    ByteReader x(data, sizeof data, "sample");
    x.Seek(11);
    try {
      c.read(x);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const cCustomException& e) {
      std::string message;
      e.GetErrorMessage(message);
      EXPECT_NE(message.find("sample"), std::string::npos) << c.name << ": " << message;
    }
    EXPECT_EQ(x.Pos(), 11u) << c.name;
  }
}

TEST(Bytes, ReaderChecksRangesWithoutRaisingAndReadsU64) {
  const uint8_t data[] = {0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10};
  ByteReader r(data, sizeof data, "sample");
  struct Range {
    uint64_t at, n;
    bool inside;
  } ranges[] = {{0, 9, true},  {9, 0, true},           {8, 1, true},           {8, 2, false},         {10, 0, false},
                {1, 9, false}, {1, UINT64_MAX, false}, {UINT64_MAX, 1, false}, {UINT64_MAX, 0, false}};
  // A range counts as inside only when all of [at, at+n) lies within the 9 bytes. {9,0} is empty
  // at the end and passes, while {10,0} starts past the end. The UINT64_MAX rows need a check that
  // does not wrap at+n.
  for (const Range& x : ranges) EXPECT_EQ(r.Has(x.at, x.n), x.inside) << x.at << " " << x.n;
  // Bytes 1 through 8 are 09..10, so the high byte is 0x10.
  EXPECT_EQ(r.GetU64At(1), 0x100F0E0D0C0B0A09ull);
  EXPECT_EQ(r.ReadU64(), 0x0F0E0D0C0B0A0908ull);
  EXPECT_EQ(r.Pos(), 8u);
  // At position 8 only one byte remains, too few for eight, and position stays at 8.
  EXPECT_THROW(r.ReadU64(), cCustomException);
  EXPECT_THROW(r.GetU64At(2), cCustomException);
  EXPECT_EQ(r.Pos(), 8u);
}

TEST(Bytes, FieldsOfAFileAreFilledInWithoutMovingItsPosition) {
  CMemFile f;
  WriteU32(f, 0);
  WriteU16(f, 0xBEEF);
  // Patching offset 0 does not move the file position, so the next write still lands at 6, after
  // EF BE.
  PutU32At(f, 0, 0xCAFEF00D);
  WriteU16(f, 0x0102);
  EXPECT_EQ(f.data(), (std::vector<uint8_t>{0x0D, 0xF0, 0xFE, 0xCA, 0xEF, 0xBE, 0x02, 0x01}));
}

}  // namespace
}  // namespace kyp
