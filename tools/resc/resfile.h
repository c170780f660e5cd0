// Reading compiled resource files (.res) and turning one program's resources into C++ tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/resbytes.h"

namespace kyp::resc {

// One entry of a .res file (RESOURCEHEADER and its data).
struct ResEntry {
  NameOrOrdinal type;
  NameOrOrdinal name;
  uint16_t language = 0;
  uint16_t memoryFlags = 0;
  std::vector<uint8_t> data;
};

// Parses a .res file: the 32-byte empty entry first, then DWORD-aligned entries. The empty
// entry is skipped. Raises cCustomException on damaged input.
std::vector<ResEntry> ParseResFile(const uint8_t* data, size_t size, const std::string& sourceName);
std::vector<ResEntry> ReadResFile(const std::string& path);

// The 16 strings of a string-table bundle (resource id = string id / 16 + 1) by string id;
// zero-length entries are absent.
std::map<uint32_t, std::string> DecodeStringBundle(uint32_t bundleId, const std::vector<uint8_t>& data);

// One program's merged resources.
struct ProgramResources {
  std::map<uint32_t, std::string> strings;                              // string id -> UTF-8
  std::map<std::pair<uint16_t, uint32_t>, std::vector<uint8_t>> blobs;  // (type, id) -> bytes
};

struct ResFileInput {
  std::string source;  // file name for messages
  std::vector<ResEntry> entries;
};

// Merges the .res files of one program. String tables are split into single strings; icon and
// cursor images are renumbered 1.. in file order and their groups updated, so several scripts may
// hold icons. A string id, or a (type, id) of any other resource, given twice raises
// cCustomException naming both places; so does a resource named by text.
ProgramResources MergeResources(const std::vector<ResFileInput>& files);

// C++ source that registers the resources for kyp::Program::<programEnum> in a function
// `void <functionName>()` of the global namespace.
std::string EmitCpp(const ProgramResources& res, const std::string& programEnum, const std::string& functionName);

}  // namespace kyp::resc
