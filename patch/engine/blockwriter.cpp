/*
 * Writes patch blocks, each an 8-byte header followed by its body. Any length that does not fit in
 * 32 bits throws. A compressed block is first written with a zero length. Once the deflated
 * stream's size is known, the length at header + 4 is patched. BeginBlock and EndBlock do the same
 * for bodies the caller writes itself. openHeader_ holds a single position, so only one block can
 * be open at a time.
 */
#include "patch/engine/blockwriter.h"

#include "patch/engine/deflater.h"
#include "platform/bytes.h"
#include "platform/exceptions.h"
#include "platform/resources.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

namespace {

uint32_t CheckedLength(uint64_t length) {
  // The header stores lengths as u32. 0xFFFFFFFF is the largest allowed, and anything beyond
  // throws with a message.
  if (length > 0xFFFFFFFFu) throw cCustomException(ResString(IDS_BLOCK_OVER_4GB_WRITE));
  return static_cast<uint32_t>(length);
}

}  // namespace

void CBlockWriter::WriteHeader(uint16_t id, uint16_t flags, uint64_t length) {
  const uint32_t n = CheckedLength(length);
  uint8_t h[8];
  PutU16(h, id);
  PutU16(h + 2, flags);
  PutU32(h + 4, n);
  out_.Write(h, sizeof h);
}

void CBlockWriter::PatchLength(uint64_t headerPos, uint64_t length) {
  PutU32At(out_, headerPos + 4, CheckedLength(length));
}

void CBlockWriter::WriteBlock(uint16_t id, const void* data, uint64_t length, unsigned options) {
  if (!data) {
    WriteHeader(id, 0, length);
    return;
  }
  if (options & kPrecompressed) {
    WriteHeader(id, 1, length);
    out_.Write(data, static_cast<size_t>(length));
    return;
  }
  // Bodies under 8 bytes stay raw. For example, 5 bytes give an 8-byte header plus 5 bytes,
  // whereas a compressed body would also need its 4-byte length prefix.
  if (length < 8) {
    WriteHeader(id, 0, length);
    out_.Write(data, static_cast<size_t>(length));
    return;
  }
  // Checked before the header, so an oversize length throws before anything is written.
  const uint32_t n = CheckedLength(length);
  const uint64_t header = out_.GetPosition();
  WriteHeader(id, 1, 0);
  WriteU32(out_, n);
  CDeflater deflater;
  deflater.Compress(out_, data, static_cast<size_t>(length));
  // The patched length covers everything after the 8-byte header: the u32 uncompressed size plus
  // the compressed stream.
  PatchLength(header, out_.GetPosition() - header - 8);
}

void CBlockWriter::BeginBlock(uint16_t id, uint64_t length, uint16_t flags) {
  openHeader_ = out_.GetPosition();
  openLength_ = length;
  WriteHeader(id, flags, length);
}

void CBlockWriter::EndBlock() {
  const uint64_t written = out_.GetPosition() - openHeader_ - 8;
  // The header is rewritten only when the bytes actually written differ from the announced length.
  if (written != openLength_) PatchLength(openHeader_, written);
}

}  // namespace kyp::fennick
