/*
 * Writes the typed blocks of the installer stream. Each block gets an 8-byte header, and EndBlock
 * may later rewrite the header's length once the body's real size is known. WriteBlock either
 * writes a whole body at once (stored, XORed or compressed) or, with null data, leaves the block
 * open for the caller. The open block's header and body start stay in the members until Clear
 * resets them.
 */
#include "common/blockwriter.h"

#include <limits>

#include "common/compress.h"
#include "common/compressahead.h"
#include "platform/bytes.h"
#include "platform/exceptions.h"
#include "platform/resources.h"
#include "resources/shared_ids.h"

namespace kyp {

void CBlockWriter::WriteHeader(uint16_t id, uint32_t length, uint16_t flags) {
  uint8_t header[kBlockHeaderSize];
  PutU16(header, id);
  PutU16(header + 2, flags);
  PutU32(header + 4, length);
  file_.Write(header, sizeof header);
  id_ = id;
  flags_ = flags;
  length_ = length;
  // The body start lets EndBlock measure the body and find the u32 length field 4 bytes before it.
  bodyStart_ = file_.GetPosition();
  open_ = true;
}

void CBlockWriter::Clear() {
  id_ = 0;
  flags_ = 0;
  length_ = 0;
  open_ = false;
}

uint64_t CBlockWriter::BeginBlock(uint16_t id, uint32_t length, uint16_t flags) {
  WriteHeader(id, length, flags);
  return bodyStart_;
}

void CBlockWriter::WriteBlock(uint16_t id, void* data, uint32_t length, unsigned options, CCompressAhead* ahead) {
  // options & 3 forces the compressed flag even below 8 bytes. For example, a 5-byte
  // kBlockPrecompressed body gets flag 1 and is then written as is.
  const bool compress = (length >= kBlockCompressThreshold || (options & 3)) && !(options & kBlockNeverCompress);
  WriteHeader(id, length, compress ? 1 : 0);
  if (!data) return;  // the caller writes the body and calls EndBlock
  if (length == 0) {
    Clear();
    return;
  }
  auto* bytes = static_cast<uint8_t*>(data);
  if (options & kBlockXor) {
    for (uint32_t i = 0; i < length; ++i) bytes[i] ^= static_cast<uint8_t>(id + i);
  }
  if (!compress || (options & kBlockPrecompressed)) {
    file_.Write(bytes, length);
    Clear();
    return;
  }
  CMemFile packed;
  // With kBlockXor the bytes no longer match what ahead was given, so ahead is used only without
  // XOR and at equal length.
  const bool aheadServes = ahead && !(options & kBlockXor) && ahead->Length() == length;
  if ((aheadServes ? ahead->Finish(packed) : CompressBestFromMemory(packed, bytes, length)) != kCompressOk)
    throw cCustomException(IDS_COMPRESSION_FAILED);
  uint8_t size[4];
  PutU32(size, length);
  file_.Write(size, sizeof size);
  file_.Write(packed.data().data(), packed.data().size());
  // The body is now 4 + packed size rather than length, so EndBlock rewrites the header's length.
  EndBlock();
}

void CBlockWriter::EndBlock() {
  if (!open_) return;
  const uint64_t end = file_.GetPosition();
  const uint64_t measured = end - bodyStart_;
  if (measured > std::numeric_limits<uint32_t>::max()) throw cCustomException(ResString(IDS_BLOCK_OVER_4GB));
  if (measured != length_) {
    PutU32At(file_, bodyStart_ - 4, static_cast<uint32_t>(measured));
  }
  Clear();
}

}  // namespace kyp
