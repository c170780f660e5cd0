// One version's file table while the installer is built (block 0x143A).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/compressahead.h"
#include "installer/model/setupbytes.h"
#include "platform/file.h"

namespace kyp {

// One version's file table while it is built: a u32 entry count (a placeholder until the end of
// the build), then the entries in the order they were appended. While the files are stored the
// table may be compressed as it grows (StartAhead), with the final count in the placeholder's
// place; every entry goes through Append, which feeds both.
class CFileTable {
 public:
  // An empty table: the placeholder only.
  void Start();
  // Appends one entry's bytes; returns its index.
  uint32_t Append(const std::vector<uint8_t>& entry);
  // Compresses the table on threads of its own from now on, assuming `finalCount` entries in the
  // end. False (nothing changes) when no thread can be started.
  bool StartAhead(uint32_t finalCount);
  // Writes the table as block 0x143A with its count; the compression made ahead serves when the
  // count and the bytes are the ones it assumed.
  void WriteBlock(CFile& output, const std::string& outputPath);

  uint32_t count() const { return count_; }
  const std::vector<uint8_t>& bytes() const { return data_.Bytes(); }

 private:
  SetupBytes data_;
  uint32_t count_ = 0;
  std::unique_ptr<CCompressAhead> ahead_;
  uint32_t aheadCount_ = 0;
};

}  // namespace kyp
