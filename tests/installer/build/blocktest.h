// Helpers of the global- and version-block tests: reading a block stream back (bodies
// decompressed, the XOR of the write-operation blocks undone), little-endian fields, bitmap
// files made in code, and the reader module run over written blocks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "common/blockwriter.h"
#include "common/compress.h"
#include "installer/model/project.h"
#include "installer/model/version.h"
#include "platform/file.h"
#include "platform/host.h"
#include "platform/text.h"
#include "resources/registration.h"
#include "testutil.h"

namespace blocktest {

struct Block {
  uint16_t id = 0;
  uint16_t flag = 0;
  uint32_t length = 0;        // as stored
  std::vector<uint8_t> body;  // decoded
};

inline uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}
inline uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return U16(b, at) | (static_cast<uint32_t>(U16(b, at + 2)) << 16);
}
// The zero-terminated code page 936 text at `at`, as UTF-8.
inline std::string Sz(const std::vector<uint8_t>& b, size_t at) {
  std::string raw;
  for (size_t i = at; b.at(i) != 0; ++i) raw.push_back(static_cast<char>(b[i]));
  return kyp::FromCp936(raw);
}
inline std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The blocks from `offset` up to the end block (included, without body) or the end of the data.
inline std::vector<Block> ReadBlocks(const std::vector<uint8_t>& data, size_t offset = 0) {
  std::vector<Block> blocks;
  size_t p = offset;
  while (p + 8 <= data.size()) {
    Block b;
    b.id = U16(data, p);
    b.flag = U16(data, p + 2);
    b.length = U32(data, p + 4);
    p += 8;
    if (b.id == kyp::blk::kEnd) {
      blocks.push_back(b);
      break;
    }
    EXPECT_LE(p + b.length, data.size());
    std::vector<uint8_t> stored(data.begin() + p, data.begin() + p + b.length);
    p += b.length;
    if (b.flag == 1) {
      kyp::CMemFile in(stored.data() + 4, stored.size() - 4);
      kyp::CMemFile out;
      uint64_t size = 0;
      EXPECT_EQ(kyp::DecompressTagged(&out, in, static_cast<int64_t>(stored.size() - 4), &size), kyp::kCompressOk);
      EXPECT_EQ(out.data().size(), U32(stored, 0));
      b.body = out.data();
    } else {
      b.body = stored;
    }
    if (b.id == kyp::blk::kIniWrites || b.id == kyp::blk::kRegistryWrites || b.id == kyp::blk::kFileStrings)
      for (size_t i = 0; i < b.body.size(); ++i) b.body[i] ^= static_cast<uint8_t>(b.id + i);
    blocks.push_back(std::move(b));
  }
  return blocks;
}

inline std::vector<uint16_t> Ids(const std::vector<Block>& blocks) {
  std::vector<uint16_t> ids;
  for (const Block& b : blocks) ids.push_back(b.id);
  return ids;
}

inline const Block* Find(const std::vector<Block>& blocks, uint16_t id) {
  for (const Block& b : blocks)
    if (b.id == id) return &b;
  return nullptr;
}

// A bitmap file: 14-byte file header, an info header of `infoSize` bytes (40: width, height,
// 1 plane, 24 bits), then 3 bytes per pixel rounded up to 4 bytes per row.
inline std::string Bmp(int32_t width, int32_t height, uint32_t infoSize = 40, uint8_t shade = 0x5A) {
  const uint32_t row = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t pixels = row * static_cast<uint32_t>(height < 0 ? -height : height);
  std::vector<uint8_t> b;
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  b.push_back('B');
  b.push_back('M');
  put(14 + infoSize + pixels, 4);
  put(0, 4);
  put(14 + infoSize, 4);
  put(infoSize, 4);
  if (infoSize == 12) {
    put(static_cast<uint32_t>(width), 2);
    put(static_cast<uint32_t>(height), 2);
    put(1, 2);
    put(24, 2);
  } else {
    put(static_cast<uint32_t>(width), 4);
    put(static_cast<uint32_t>(height), 4);
    put(1, 2);
    put(24, 2);
    for (uint32_t i = 16; i < infoSize; ++i) b.push_back(0);
  }
  for (uint32_t i = 0; i < pixels; ++i) b.push_back(static_cast<uint8_t>(shade + i));
  return std::string(b.begin(), b.end());
}

// One JSON line of the reader's output whose block id is `id` (the n-th such line).
inline std::string JsonOf(const std::string& output, uint16_t id, int n = 0) {
  std::istringstream in(output);
  const std::string key = "{\"id\": " + std::to_string(id) + ",";
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0 && n-- == 0) return line;
  return {};
}

// The compiled resources (string table, page dialogs) in the registry.
inline bool EnsureResources() {
  static const bool registered = [] {
    RegisterKypResources();
    return true;
  }();
  return registered;
}

// A fixture with the compiled resources and a headless host; the project has one version.
class BlockTest : public ::testing::Test {
 protected:
  void SetUp() override { project.versions.emplace_back(); }

  kyp::CData& Version(size_t i = 0) { return project.versions.at(i); }

  // Runs the block module over the blocks written behind the magic; returns the exit status.
  int Read(const std::vector<uint8_t>& blocks, std::string* output) {
    std::vector<uint8_t> file(kyp::kInstallerMagic, kyp::kInstallerMagic + kyp::kInstallerMagicSize);
    file.insert(file.end(), blocks.begin(), blocks.end());
    const uint8_t end[8] = {0x7F, 0x7F, 0, 0, 0, 0, 0, 0};
    file.insert(file.end(), end, end + 8);
    const std::string path = dir / "blocks.bin";
    kyptest::WriteFile(path, std::string(file.begin(), file.end()));
    return kyptest::RunReader("installer_blocks.py", {path}, output);
  }

  bool resources_ = EnsureResources();  // before the project: its template reads the dialogs
  kyptest::ScratchDir dir;
  kyp::HeadlessHost host;
  kyp::CDataArray project;
  kyp::ScopedHost useHost{&host};
};

}  // namespace blocktest
