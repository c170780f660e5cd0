// A write-only file with a 64 KB write buffer, used for the delta encoder's scratch streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/file.h"

namespace kyp {

class CBufferedFile : public CFile {
 public:
  static constexpr size_t kBufferSize = 65536;

  CBufferedFile();
  // The buffer is freed without being written: call Flush before Close.
  ~CBufferedFile() override;

  // Buffers the bytes; every full buffer is written through to the file.
  void Write(const void* buffer, size_t n) override;
  // Writes the buffered bytes through and empties the buffer.
  void Flush() override;

  // Bytes waiting in the buffer.
  size_t Buffered() const { return fill_; }

 private:
  std::unique_ptr<uint8_t[]> buffer_;
  size_t fill_ = 0;
};

}  // namespace kyp
