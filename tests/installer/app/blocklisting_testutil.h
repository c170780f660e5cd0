// Reading the block listing of tests/readers/installer_blocks.py: one JSON object a line.
#pragma once

#include <string>
#include <vector>

namespace kyp::dialogtest {

// The JSON lines of every block `id` in the listing, in order.
inline std::vector<std::string> BlockLines(const std::string& listing, int id) {
  std::vector<std::string> out;
  const std::string key = "\"id\": " + std::to_string(id) + ",";
  for (size_t at = listing.find(key); at != std::string::npos; at = listing.find(key, at + 1)) {
    const size_t start = listing.rfind('\n', at) + 1;
    out.push_back(listing.substr(start, listing.find('\n', at) - start));
  }
  return out;
}

// The JSON line of the first block `id` ("" when missing).
inline std::string BlockLine(const std::string& listing, int id) {
  const std::vector<std::string> lines = BlockLines(listing, id);
  return lines.empty() ? std::string() : lines.front();
}

}  // namespace kyp::dialogtest
