// Compression of a block while its bytes are still being produced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/file.h"

namespace kyp {

// CompressBestFromMemory for a block whose bytes are still being produced: both methods run on
// threads of their own as the bytes are appended, so that little is left to do once the last
// ones are known. Finish writes the very bytes CompressBestFromMemory writes for everything
// appended. Destroying it unfinished stops both threads. Making one raises std::system_error
// when no thread can be started.
class CCompressAhead {
 public:
  CCompressAhead();
  ~CCompressAhead();
  CCompressAhead(const CCompressAhead&) = delete;
  CCompressAhead& operator=(const CCompressAhead&) = delete;

  void Append(const void* data, size_t length);
  // Bytes appended so far.
  uint64_t Length() const { return length_; }
  // Ends the input and writes the tagged stream; only once.
  int Finish(CFile& output);

  // What the two threads share; defined in compressahead.cpp, public for the pass they run there.
  struct Shared;

 private:
  void Publish();
  void Stop();

  std::unique_ptr<Shared> shared_;
  std::vector<uint8_t> pending_;  // appended, not yet handed to the threads
  uint64_t length_ = 0;
};

}  // namespace kyp
