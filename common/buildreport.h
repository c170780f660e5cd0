// The build report: the rows a build sends to the Build page (or to a batch log).
#pragma once

#include <cstdint>
#include <string>

namespace kyp {

class IBuildReport {
 public:
  virtual ~IBuildReport() = default;
  // Appends a row with a text.
  virtual void AddLine(const std::string& text) = 0;
  // Fills the last row's action (a string id, e.g. IDS_ACTION_ADD), uncompressed and stored sizes.
  virtual void SetLineSizes(uint32_t actionId, uint64_t uncompressed, uint64_t stored) = 0;
  // Appends a row that says why the build failed when no message said it; a report that nobody
  // watches says it where the failures are said as well.
  virtual void AddFailureLine(const std::string& text) { AddLine(text); }
};

// Ends a build's report on an error that is not one of the program's own (out of memory, for
// one): an empty row, then `text` (the program's "内部错误。").
inline void AddInternalErrorRows(IBuildReport* report, const std::string& text) {
  if (!report) return;
  report->AddLine("");
  report->AddFailureLine(text);
}

}  // namespace kyp
