// The size texts of a build report row, as both programs' Build pages show them.
#pragma once

#include <cstdint>
#include <string>

namespace kyp {

// A size with thousands separators ("1,000,005"); 0 gives "".
std::string FormatThousands(uint64_t n);

// The three size texts of a report row: packed, original size, ratio. The ratio is 100 minus
// the packed share in whole percent (truncated; 100 shows as 99); without packed data the ratio
// is "-" and the packed text "0" for the actions add, delete and update, else "-".
struct RowSizes {
  std::string packed, size, ratio;
};
RowSizes FormatRowSizes(uint32_t action, uint64_t size, uint64_t packed);

}  // namespace kyp
