/*
 * Builds the size texts of one report row: numbers grouped in thousands, plus a saving percentage,
 * with dashes where there is no packed size.
 */
#include "common/reportrows.h"

#include "platform/text.h"
#include "resources/shared_ids.h"

namespace kyp {

std::string FormatThousands(uint64_t n) {
  if (n == 0) return {};
  std::string out;
  while (n >= 1000) {
    // Each lower group is zero-padded to three digits. For 1000005 the loop adds ",005", then
    // ",000", and the leading "1" makes "1,000,005".
    out = Format(",%3.3d", static_cast<int>(n % 1000)) + out;
    n /= 1000;
  }
  return Format("%llu", static_cast<unsigned long long>(n)) + out;
}

RowSizes FormatRowSizes(uint32_t action, uint64_t size, uint64_t packed) {
  if (packed == 0) {
    const bool stored = action == IDS_ACTION_ADD || action == IDS_ACTION_DELETE || action == IDS_ACTION_UPDATE;
    return {stored ? "0" : "-", FormatThousands(size), "-"};
  }
  RowSizes r{FormatThousands(packed), FormatThousands(size), {}};
  if (size != 0) {
    long long ratio = 100 - static_cast<long long>(static_cast<double>(packed) * 100.0 / static_cast<double>(size));
    if (ratio == 100) ratio = 99;
    r.ratio = Format("%lld%%", ratio);
  }
  return r;
}

}  // namespace kyp
