/*
 * Embeds the project's background pictures in the setup data. It first writes a size table block
 * holding a count and then a width and height for each picture whose file passes the header test.
 * It then writes one block per such picture holding the whole file, in the same order. Both passes
 * skip empty paths and unreadable files, and both use IsUsableBitmapFile, so table entries and
 * picture blocks line up.
 */
#include "installer/model/pictures.h"

#include "common/blockwriter.h"
#include "installer/model/setupbytes.h"
#include "platform/bytes.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/host.h"

namespace kyp {

bool IsUsableBitmapFile(const uint8_t* file, size_t size) {
  if (size < kBitmapHeadersSize) return false;
  // The info header follows the 14-byte file header: a u32 holding its own size, then the signed
  // width and height.
  const uint8_t* info = file + 14;
  // For example, size field 40, width 800 and height 600 pass; a size of 12 or a height of 0
  // fails.
  return GetU32(info) == 40 && GetS32(info + 4) > 0 && GetS32(info + 8) > 0;
}

void CBkdBitmap::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteU32(kSchema);
    ar.SerializeRelativePath(path);
    ar.WriteS32(width);
    ar.WriteS32(height);
  } else {
    // On a schema mismatch nothing has been read into the fields yet, so they keep their old
    // values when CUserException aborts the load.
    if (ar.ReadU32() != kSchema) {
      Host().MessageBox("Incorrect version", mb::OK);
      throw CUserException();
    }
    ar.SerializeRelativePath(path);
    width = ar.ReadS32();
    height = ar.ReadS32();
  }
}

void CBkdBitmapArray::WriteToSetup(CBlockWriter& writer) const {
  // Size table of the pictures whose file has a usable header.
  SetupBytes table;
  // Placeholder for the count, patched at offset 0 once the loop knows it.
  table.WriteU32(0);
  uint32_t count = 0;
  for (const CBkdBitmap& pic : *this) {
    if (pic.path.empty()) continue;
    try {
      CFile file(pic.path, CFile::modeRead | CFile::shareDenyNone);
      uint8_t head[kBitmapHeadersSize];
      // Only the headers are read here; a short read or a failed test drops both the size entry
      // and the picture.
      if (file.Read(head, sizeof head) != sizeof head || !IsUsableBitmapFile(head, sizeof head)) continue;
    } catch (const std::exception&) {  // file errors, or no memory for the picture
      continue;
    }
    ++count;
    table.WriteS32(pic.width);
    table.WriteS32(pic.height);
  }
  // With no usable picture, neither the table nor any picture block is written.
  if (count == 0) return;
  table.PutU32At(0, count);
  writer.WriteBlock(kSizeTableBlock, table.Bytes().data(), static_cast<uint32_t>(table.Size()), 0);

  // One block per usable file, in the same order.
  for (const CBkdBitmap& pic : *this) {
    if (pic.path.empty()) continue;
    std::vector<uint8_t> bytes;
    try {
      CFile file(pic.path, CFile::modeRead | CFile::shareDenyNone);
      const uint64_t length = file.GetLength();
      // A file shorter than the headers cannot pass the test, and the upper bound keeps the length
      // castable to the u32 that WriteBlock takes.
      if (length < kBitmapHeadersSize || length > 0xFFFFFFF0u) continue;
      bytes.resize(static_cast<size_t>(length));
      file.ReadExact(bytes.data(), bytes.size());
    } catch (const std::exception&) {  // file errors, or no memory for the picture
      continue;
    }
    if (!IsUsableBitmapFile(bytes.data(), bytes.size())) continue;
    writer.WriteBlock(kBitmapBlock, bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
  }
}

}  // namespace kyp
