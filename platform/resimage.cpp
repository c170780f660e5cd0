/*
 * Turns resource bytes back into file formats. A bitmap gets a 14-byte file header whose pixel
 * offset is worked out from the info header. An icon group becomes an .ico file: each image is
 * fetched from the registry by its id, and the 16-bit ids are replaced by 32-bit file offsets.
 */
#include "platform/resimage.h"

#include "platform/exceptions.h"
#include "platform/resbytes.h"

namespace kyp {

std::vector<uint8_t> BitmapFileFromResource(const std::vector<uint8_t>& res) {
  ResBytesReader r(res.data(), res.size(), "bitmap resource");
  const uint32_t headerSize = r.ReadU32();
  uint64_t colours = 0;
  uint32_t masks = 0;
  if (headerSize == 12) {  // BITMAPCOREHEADER: 3-byte colour entries
    r.Skip(6);
    const uint16_t bits = r.ReadU16();
    // For example, a 12-byte header with 8 bits per pixel gives 256 three-byte entries, 768 bytes;
    // more than 8 bits gives no table.
    colours = bits <= 8 ? (uint64_t{1} << bits) * 3 : 0;
  } else if (headerSize >= 40) {
    r.Skip(10);
    const uint16_t bits = r.ReadU16();
    const uint32_t compression = r.ReadU32();
    r.Skip(12);
    const uint32_t used = r.ReadU32();
    uint64_t count = used;
    // A used count of zero means the full table for 8 bits or fewer: 4 bits gives 16 four-byte
    // entries, 64 bytes.
    if (count == 0 && bits <= 8) count = uint64_t{1} << bits;
    colours = count * 4;
    // Compression 3 adds three 4-byte masks and 6 adds four, but only behind a 40-byte header,
    // since larger headers hold the masks themselves.
    if (headerSize == 40 && (compression == 3 || compression == 6)) masks = compression == 3 ? 12 : 16;
  } else {
    r.Fail("unknown bitmap header size " + std::to_string(headerSize));
  }
  // For example, a 40-byte header, 8 bits, used 0: 14 + 40 + 0 + 1024 = 1078.
  const uint64_t offBits = 14 + uint64_t{headerSize} + masks + colours;
  if (offBits > res.size() + 14) r.Fail("colour table beyond the end");
  ByteWriter out;
  out.WriteBytes("BM");
  out.WriteU32(static_cast<uint32_t>(res.size() + 14));
  out.WriteU32(0);
  out.WriteU32(static_cast<uint32_t>(offBits));
  out.WriteBytes(res);
  return out.Take();
}

std::vector<uint8_t> IconFileFromGroup(Program program, const std::vector<uint8_t>& group) {
  ResBytesReader r(group.data(), group.size(), "icon group");
  const uint16_t reserved = r.ReadU16();
  const uint16_t type = r.ReadU16();
  const uint16_t count = r.ReadU16();
  if (reserved != 0 || type != 1) r.Fail("not an icon group");
  struct Entry {
    std::vector<uint8_t> head;  // width .. bit count (12 bytes)
    const std::vector<uint8_t>* image;
  };
  std::vector<Entry> entries;
  for (uint16_t i = 0; i < count; ++i) {
    Entry e;
    e.head = r.ReadBytes(8);
    // A group entry is 14 bytes: 8 copied as they are, the 4-byte size skipped here, and the
    // 2-byte image id.
    r.ReadU32();  // size in the group; the image's own size is used
    const uint16_t id = r.ReadU16();
    e.image = ResourceRegistry::Instance().Find(program, rt::Icon, id);
    if (!e.image) r.Fail("icon image " + std::to_string(id) + " is missing");
    entries.push_back(std::move(e));
  }
  ByteWriter out;
  out.WriteU16(0);
  out.WriteU16(1);
  out.WriteU16(count);
  // The images start after the 6-byte directory and 16 bytes per entry, so with 2 images the first
  // lies at 38.
  uint32_t offset = 6 + 16u * count;
  for (const auto& e : entries) {
    out.WriteBytes(e.head);
    out.WriteU32(static_cast<uint32_t>(e.image->size()));
    out.WriteU32(offset);
    offset += static_cast<uint32_t>(e.image->size());
  }
  for (const auto& e : entries) out.WriteBytes(*e.image);
  return out.Take();
}

std::vector<uint8_t> LoadIconFile(Program program, uint32_t groupId) {
  const auto* bytes = ResourceRegistry::Instance().Find(program, rt::GroupIcon, groupId);
  // A missing group gives an empty result, while a missing image inside a group raises.
  return bytes ? IconFileFromGroup(program, *bytes) : std::vector<uint8_t>{};
}

}  // namespace kyp
