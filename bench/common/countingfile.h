// An output file that only counts the bytes written to it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file.h"

namespace kypbench {

class CountingFile : public kyp::CFile {
 public:
  bool IsOpen() const override { return true; }
  void Close() override {}
  void Abort() override {}
  void Write(const void*, size_t n) override { size_ += n; }
  uint64_t GetPosition() const override { return size_; }
  uint64_t GetLength() const override { return size_; }
  void Flush() override {}
  uint64_t size() const { return size_; }

 private:
  uint64_t size_ = 0;
};

}  // namespace kypbench
