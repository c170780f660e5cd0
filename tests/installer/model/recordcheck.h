// Checks of persistent records and setup blocks: archive round trips, reading records from bytes,
// truncation at every offset, and the blocks of a block stream decoded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/compress.h"
#include "headlessscope.h"
#include "platform/archive.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/host.h"

namespace kyptest {

// Bytes of one object written through an archive.
template <typename T>
std::vector<uint8_t> Store(T& obj) {
  kyp::CMemFile mem;
  {
    kyp::CArchive ar(&mem, kyp::CArchive::store);
    obj.Serialize(ar);
    ar.Close();
  }
  return mem.data();
}

// Reads one object from bytes; the archive must consume them all.
template <typename T>
void Load(T& obj, const std::vector<uint8_t>& bytes) {
  kyp::CMemFile mem(bytes);
  kyp::CArchive ar(&mem, kyp::CArchive::load);
  obj.Serialize(ar);
  EXPECT_EQ(ar.RemainingBytes(), 0u) << "record not read to its end";
}

// Writes, reads back into a fresh object and writes again: the bytes must be identical.
template <typename T>
void ExpectRoundTrip(T& obj, T fresh = T()) {
  const std::vector<uint8_t> first = Store(obj);
  Load(fresh, first);
  EXPECT_EQ(Store(fresh), first);
}

// Every proper prefix of a valid record must fail with the file layer's end-of-file error,
// never crash or succeed. `make` gives a fresh object for each attempt.
template <typename MakeFn>
void ExpectTruncationFails(const std::vector<uint8_t>& bytes, MakeFn make) {
  for (size_t n = 0; n < bytes.size(); ++n) {
    auto obj = make();
    kyp::CMemFile mem(bytes.data(), n);
    kyp::CArchive ar(&mem, kyp::CArchive::load);
    try {
      obj.Serialize(ar);
      ADD_FAILURE() << "a record cut to " << n << " of " << bytes.size() << " bytes was accepted";
    } catch (const kyp::CFileException& e) {
      EXPECT_EQ(e.cause(), kyp::CFileException::endOfFile) << "at " << n;
    }
  }
}

struct Block {
  uint16_t id;
  uint16_t flag;
  std::vector<uint8_t> body;  // decompressed when the block is compressed
};

inline uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Splits a stream of blocks and decodes compressed bodies.
inline std::vector<Block> ReadBlocks(const std::vector<uint8_t>& s) {
  std::vector<Block> out;
  size_t at = 0;
  while (at < s.size()) {
    if (s.size() - at < 8) {
      ADD_FAILURE() << "partial block header";
      break;
    }
    Block b{Le16(&s[at]), Le16(&s[at + 2]), {}};
    const uint32_t len = Le32(&s[at + 4]);
    at += 8;
    if (s.size() - at < len) {
      ADD_FAILURE() << "block body beyond the stream";
      break;
    }
    std::vector<uint8_t> body(s.begin() + at, s.begin() + at + len);
    at += len;
    if (b.flag == 1) {
      const uint32_t plain = Le32(body.data());
      kyp::CMemFile in(body.data() + 4, body.size() - 4), outMem;
      uint64_t outSize = 0;
      EXPECT_EQ(kyp::DecompressTagged(&outMem, in, 0, &outSize), kyp::kCompressOk);
      EXPECT_EQ(outMem.data().size(), plain);
      b.body = outMem.data();
    } else {
      b.body = std::move(body);
    }
    out.push_back(std::move(b));
  }
  return out;
}

// Undoes the per-byte masking of blocks written with the XOR option.
inline std::vector<uint8_t> Unmask(uint16_t id, std::vector<uint8_t> body) {
  for (size_t i = 0; i < body.size(); ++i) body[i] ^= static_cast<uint8_t>(id + i);
  return body;
}

}  // namespace kyptest
