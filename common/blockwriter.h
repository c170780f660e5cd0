// Typed data blocks of the installer stream and the writer that produces them.
//
// Block on disk (little-endian, no padding): u16 id, u16 compressed flag (1 compressed,
// 0 stored), u32 body length as stored, body. A compressed body is u32 uncompressed length
// followed by a tagged stream of the compression layer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file.h"

namespace kyp {

class CCompressAhead;

// Installer stream layout: stub, magic, blocks, end block, data section.
constexpr uint8_t kInstallerMagic[6] = {0x77, 0x77, 0x67, 0x54, 0x29, 0x48};  // "wwgT)H"
constexpr size_t kInstallerMagicSize = sizeof kInstallerMagic;
constexpr size_t kBlockHeaderSize = 8;
// WriteBlock compresses data of at least this many bytes.
constexpr uint32_t kBlockCompressThreshold = 8;

// Block ids.
namespace blk {
constexpr uint16_t kGlobal = 0x1435;               // global header, button bar, pages, strings
constexpr uint16_t kPageBitmaps = 0x1436;          // wizard page bitmaps
constexpr uint16_t kBackgroundPicture = 0x1437;    // one background bitmap
constexpr uint16_t kBackgroundText = 0x1438;       // background text (zero-terminated)
constexpr uint16_t kFileTable = 0x143A;            // file table of one version
constexpr uint16_t kTestStart = 0x143B;            // test installer: start page, version
constexpr uint16_t kBackgroundTextStyle = 0x143D;  // background text style (72 bytes)
constexpr uint16_t kVersionHeader = 0x143E;        // version header, strings, wizard texts
constexpr uint16_t kUninstaller = 0x143F;          // the uninstaller program
constexpr uint16_t kIniWrites = 0x1440;            // INI-file writes (kBlockXor)
constexpr uint16_t kRegistryWrites = 0x1441;       // registry writes (kBlockXor)
constexpr uint16_t kFileStrings = 0x1442;          // strings written into files (kBlockXor)
constexpr uint16_t kPictureSizes = 0x1444;         // background picture size table
constexpr uint16_t kUninstallSettings = 0x1445;    // inner blocks 0x123A, 0x1237, 0x1239
constexpr uint16_t kUninstallFlags = 0x123A;       // inside 0x1445
constexpr uint16_t kUninstallRegKeys = 0x1237;     // inside 0x1445
constexpr uint16_t kUninstallFiles = 0x1239;       // inside 0x1445
constexpr uint16_t kUninstallTexts = 0x1234;       // the uninstaller's wizard texts (in the data)
constexpr uint16_t kEnd = 0x7F7F;                  // end of the block stream; length = data size
}  // namespace blk

// WriteBlock options (they combine).
enum BlockOptions : unsigned {
  kBlockPrecompressed = 1,  // the data is already a complete compressed body
  kBlockNeverCompress = 4,  // store as is, whatever the length
  kBlockXor = 8,            // XOR byte i with the low 8 bits of (id + i), in the caller's buffer
};

class CBlockWriter {
 public:
  // Binds to an open, writable file (not owned).
  explicit CBlockWriter(CFile& file) : file_(file) {}
  CBlockWriter(const CBlockWriter&) = delete;
  CBlockWriter& operator=(const CBlockWriter&) = delete;

  // Writes the 8-byte header with exactly these values at the current position and opens the
  // block; returns the position of the body start. The caller writes the body and may call
  // EndBlock.
  uint64_t BeginBlock(uint16_t id, uint32_t length, uint16_t flags);

  // Writes one whole block. Compressed when (length >= 8 or options & 3) and not options & 4.
  // With null data only the header is written and the block stays open for the caller's body
  // and EndBlock. With kBlockXor the caller's buffer is changed in place.
  // A compression failure raises cCustomException(IDS_COMPRESSION_FAILED); file errors raise CFileException.
  // `ahead`, when not null, has been given exactly these bytes and compresses them in place of
  // a compression here (ignored with kBlockXor); it is finished.
  void WriteBlock(uint16_t id, void* data, uint32_t length, unsigned options = 0, CCompressAhead* ahead = nullptr);

  // Closes the open block: when the bytes written since the body start differ from the
  // header's length, the header's length is rewritten. Does nothing when no block is open.
  void EndBlock();

  // Header of the open block (all 0 when none is open).
  uint16_t id() const { return id_; }
  uint16_t flags() const { return flags_; }
  uint32_t length() const { return length_; }

 private:
  void WriteHeader(uint16_t id, uint32_t length, uint16_t flags);
  void Clear();

  CFile& file_;
  uint16_t id_ = 0;
  uint16_t flags_ = 0;
  uint32_t length_ = 0;
  uint64_t bodyStart_ = 0;
  bool open_ = false;
};

}  // namespace kyp
