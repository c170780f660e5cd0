/*
 * Collects writes in a 64 KB heap buffer and passes each full buffer to the base CFile::Write.
 * Flush passes the partial remainder, so trailing bytes reach the file only through Flush.
 */
#include "common/bufferedfile.h"

#include <algorithm>
#include <cstring>

namespace kyp {

CBufferedFile::CBufferedFile() : buffer_(new uint8_t[kBufferSize]) {}

CBufferedFile::~CBufferedFile() = default;

void CBufferedFile::Write(const void* buffer, size_t n) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  while (n > 0) {
    const size_t k = std::min(n, kBufferSize - fill_);
    std::memcpy(buffer_.get() + fill_, p, k);
    fill_ += k;
    p += k;
    n -= k;
    if (fill_ == kBufferSize) {
      CFile::Write(buffer_.get(), fill_);
      fill_ = 0;
    }
  }
}

void CBufferedFile::Flush() {
  if (fill_ == 0) return;
  CFile::Write(buffer_.get(), fill_);
  fill_ = 0;
}

}  // namespace kyp
