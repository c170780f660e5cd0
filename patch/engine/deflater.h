// The patch builder's own compressor: LZ77 with lazy matching and Huffman coding in the
// deflate manner, written as a bit stream with 4-bit block headers (5 fixed, 6 dynamic,
// 7 stored; +8 on the last block), stored blocks with a bare u16 length, and the code-length
// code lengths sent in the order 18, 17, 16, 0, 1, ..., 15.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/file.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

// A 4,096-byte output buffer written to a file whenever it fills and when it is closed.
class COutBuffer {
 public:
  static constexpr size_t kSize = 4096;

  COutBuffer() = default;
  ~COutBuffer();
  COutBuffer(const COutBuffer&) = delete;
  COutBuffer& operator=(const COutBuffer&) = delete;

  // Allocates and zero-fills the buffer; false when it cannot be allocated.
  bool Open(CFile* out);
  void Write(const uint8_t* data, size_t n);
  void WriteByte(uint8_t b) {
    if (used_ == kSize) Flush();
    buf_[used_++] = b;
  }
  void Flush();
  // Flushes and frees the buffer.
  void Close();

  // Test seam: the next `count` calls of Open fail as if memory ran out.
  static void FailNextOpens(int count);

 private:
  CFile* out_ = nullptr;
  std::unique_ptr<uint8_t[]> buf_;
  size_t used_ = 0;
};

class CDeflater {
 public:
  // Receives the number of input bytes read so far since compression began. It may raise
  // CUserException to cancel; the compressor frees its tables and lets it pass.
  using ProgressFn = std::function<void(uint64_t bytesRead)>;

  CDeflater();
  ~CDeflater();
  CDeflater(const CDeflater&) = delete;
  CDeflater& operator=(const CDeflater&) = delete;

  void SetProgress(ProgressFn fn) { progress_ = std::move(fn); }

  // Compresses the bytes into `out` at its current position. Returns the stream's length in
  // bits. Every failure raises: file errors as CFileException, a cancel as CUserException, and
  // a compressor that cannot complete its stream (no memory) as cCustomException(1160).
  uint64_t Compress(CFile& out, const void* data, size_t length);
  // Compresses `in` from its current position to its end.
  uint64_t Compress(CFile& out, CFile& in);

 private:
  struct State;
  uint64_t Run(CFile& out, CFile& in);

  ProgressFn progress_;
};

}  // namespace kyp::fennick
