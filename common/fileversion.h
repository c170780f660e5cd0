// What a build records of a file besides its bytes: the fixed version information of its version
// resource and its times.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/resources.h"

namespace kyp {

// Results of GetFileVersionData.
constexpr uint32_t kVersionHasFixed = 0x2, kVersionHasTranslation = 0x4;

// The file's fixed version information and first translation (20 bytes: file version most and
// least significant, product version most and least, translation), read through the
// bounds-checked PE reader from a mapping of the file. Returns kVersionHasFixed when the fixed
// information was found, | kVersionHasTranslation with a translation, 0 without a version
// resource (also for a file that is not a PE image or cannot be read).
uint32_t GetFileVersionData(const std::string& path, std::array<uint8_t, 20>& out);
// The same from the bytes of a whole file.
uint32_t GetImageVersionData(std::span<const uint8_t> file, std::array<uint8_t, 20>& out);
// The same from the bytes of a file as they are read, from its start and in order, keeping only
// what the record needs: the headers and the file data of the section that holds the resources.
class CVersionRecorder {
 public:
  void Add(const uint8_t* data, size_t n);
  // The record of the `length` bytes added, as GetImageVersionData gives it for them; none when the
  // resources reach data outside what was kept (the record then needs the whole file).
  std::optional<uint32_t> Finish(uint64_t length, std::array<uint8_t, 20>& out) const;

 private:
  // Sets headEnd_ to the bytes the headers need once head_ holds its former value; marks the end
  // of the headers when they are whole.
  void NeedMore();

  uint64_t seen_ = 0;
  std::vector<uint8_t> head_;
  uint64_t headEnd_ = 64;
  bool headWhole_ = false;
  bool notImage_ = false;
  bool tooLarge_ = false;
  // The section that holds the resource directory, and its file data kept.
  int section_ = -1;
  uint64_t keepFrom_ = 0, keepTo_ = 0;
  std::vector<uint8_t> kept_;
};
// The same from the bytes of a version resource (VS_VERSIONINFO); a node that runs past its
// parent is cut at the parent's end, and the walk stops at the first node without a whole header.
// `out` is written only where found.
uint32_t ParseVersionResource(std::span<const uint8_t> resource, std::array<uint8_t, 20>& out);
// The file's creation, last-access and last-write times as Windows FILETIMEs (creation: the birth
// time where the file system keeps it, else the status-change time). False (zeros) when the file
// cannot be read.
bool GetFileTimes(const std::string& path, std::array<uint8_t, 24>& out);
// The same for an open file (a descriptor): the times of the file that was opened, whatever its
// path names now.
bool GetOpenFileTimes(int fd, std::array<uint8_t, 24>& out);
// The file version of a program's own version resource (id 1): most and least significant double
// words. False (zeros) when the program has none.
bool ProgramFileVersion(Program program, uint32_t& most, uint32_t& least);

}  // namespace kyp
