// The editing state of the page designer: a working copy of the project's wizard template, the
// page kind shown, the page kinds selected in the page list, and the setters that write a value
// into every selected page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "installer/model/wiztemplate.h"

namespace kyp::designer {

// The page kinds of the page list, in list order, with the string ids of their names.
struct ListedPage {
  int kind;
  uint32_t nameId;
};
const std::vector<ListedPage>& ListedPages();
std::vector<int> ListedKinds();

class DesignSession {
 public:
  explicit DesignSession(const CWizTemplate& original, int startKind);

  CWizTemplate& Template() { return copy_; }
  const CWizTemplate& Template() const { return copy_; }
  int CurrentKind() const { return current_; }
  void SetCurrentKind(int kind) { current_ = kind; }
  // The selected kinds (at most 13 are read).
  const std::vector<int>& Selected() const { return selected_; }
  void SetSelected(std::vector<int> kinds);
  bool IsMultiSelection() const { return selected_.size() > 1; }
  CPageLayout& Current() { return copy_.pages[current_]; }
  const CPageLayout& Current() const { return copy_.pages[current_]; }

  // Per-page setters (every selected page).
  void SetTopHeight(int h);
  void SetLeftWidth(int w);
  void SetTopBkColor(uint32_t c) {
    ForSelected([&](CPageLayout& p) { p.topBkColor = c; });
  }
  void SetTopTextColor(uint32_t c) {
    ForSelected([&](CPageLayout& p) { p.topTextColor = c; });
  }
  void SetLeftColor(uint32_t c) {
    ForSelected([&](CPageLayout& p) { p.leftColor = c; });
  }
  void SetMainBkColor(uint32_t c) {
    ForSelected([&](CPageLayout& p) { p.bkColor = c; });
  }
  void SetMainTextColor(uint32_t c) {
    ForSelected([&](CPageLayout& p) { p.textColor = c; });
  }
  void SetMainEditColor(uint32_t c) {
    ForSelected([&](CPageLayout& p) { p.editColor = c; });
  }
  void SetPageFlag(uint32_t mask, bool on);
  bool TestPageFlag(uint32_t mask) const { return (Current().flags & mask) != 0; }
  // A non-empty path goes to the selected pages that have a left column (top row); an empty one
  // clears the bitmap when typed, or on pages without the column (row).
  void SetLeftBitmap(const std::string& path, bool typed);
  void SetTopBitmap(const std::string& path, bool typed);

  // Template setters.
  void SetBarColor(uint32_t c) { copy_.buttonBarColor = c; }
  void SetTemplateFlag(uint32_t mask, bool on);
  bool TestTemplateFlag(uint32_t mask) const { return (copy_.flags & mask) != 0; }
  void SetFont(const LOGFONT& f) { copy_.font = f; }

 private:
  template <typename F>
  void ForSelected(F f) {
    for (int k : selected_)
      if (k >= 0 && k < static_cast<int>(copy_.pages.size())) f(copy_.pages[k]);
  }

  void SetBitmap(std::string CPageLayout::*bitmap, int32_t CPageLayout::*size, const std::string& path, bool typed);

  CWizTemplate copy_;
  int current_ = 0;
  std::vector<int> selected_;
};

}  // namespace kyp::designer
