// Paths on this machine. Its file system tells letter case apart, so two host paths name the same
// file only when they are the same text: every field that holds one compares with Same. Names on
// the Windows side (destinations, file-table names, registry keys) keep their comparison without
// regard to case (EqualsNoCase in platform/text.h).
#pragma once

#include <string_view>

namespace kyp::hostpath {

inline bool Same(std::string_view a, std::string_view b) { return a == b; }

}  // namespace kyp::hostpath
