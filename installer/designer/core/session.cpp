/*
 * Keeps the designer's working template with a current page kind and a set of selected kinds, and
 * applies edits to it. Size changes go through the relayout functions with the listed kinds; page
 * flags and bitmaps go to the selected pages through ForSelected.
 */
#include "installer/designer/core/session.h"

#include "installer/designer/core/relayout.h"
#include "resources/kyp/resource.h"

namespace kyp::designer {

const std::vector<ListedPage>& ListedPages() {
  // Kinds 7 to 9 are not listed, so size changes never pre-shift them.
  static const std::vector<ListedPage> pages = {{0, IDS_TEXTS_PAGE_WELCOME}, {1, IDS_TEXTS_PAGE_INFORMATION},
                                                {2, IDS_TEXTS_PAGE_LICENCE}, {3, IDS_TEXTS_PAGE_DIRECTORY},
                                                {4, IDS_TEXTS_PAGE_CONFIRM}, {5, IDS_TEXTS_PAGE_PROGRESS},
                                                {6, IDS_TEXTS_PAGE_END},     {10, IDS_TEXTS_PAGE_VERSIONS}};
  return pages;
}

std::vector<int> ListedKinds() {
  std::vector<int> kinds;
  for (const ListedPage& p : ListedPages()) kinds.push_back(p.kind);
  return kinds;
}

DesignSession::DesignSession(const CWizTemplate& original, int startKind) : copy_(original) {
  copy_.pages.Complete();
  bool listed = false;
  for (const ListedPage& p : ListedPages()) listed = listed || p.kind == startKind;
  // A start kind not in the list falls back to the first listed kind, 0; the selection starts as
  // just that kind.
  current_ = listed ? startKind : ListedPages().front().kind;
  selected_ = {current_};
}

void DesignSession::SetSelected(std::vector<int> kinds) {
  // Kinds past kPageKinds are dropped from the end; duplicates and order are kept.
  if (kinds.size() > static_cast<size_t>(kPageKinds)) kinds.resize(kPageKinds);
  selected_ = std::move(kinds);
}

void DesignSession::SetTopHeight(int h) { designer::SetTopHeight(copy_, current_, ListedKinds(), selected_, h); }

void DesignSession::SetLeftWidth(int w) { designer::SetLeftWidth(copy_, current_, ListedKinds(), selected_, w); }

void DesignSession::SetPageFlag(uint32_t mask, bool on) {
  ForSelected([&](CPageLayout& p) { p.flags = on ? (p.flags | mask) : (p.flags & ~mask); });
}

void DesignSession::SetTemplateFlag(uint32_t mask, bool on) {
  copy_.flags = on ? (copy_.flags | mask) : (copy_.flags & ~mask);
}

void DesignSession::SetBitmap(std::string CPageLayout::*bitmap, int32_t CPageLayout::*size, const std::string& path,
                              bool typed) {
  ForSelected([&](CPageLayout& p) {
    // A path is stored only on pages whose column or row has a size; an empty path clears every
    // page's bitmap when typed, else only those of zero-size pages.
    if (!path.empty()) {
      if (p.*size != 0) p.*bitmap = path;
    } else if (typed || p.*size == 0) {
      (p.*bitmap).clear();
    }
  });
}

void DesignSession::SetLeftBitmap(const std::string& path, bool typed) {
  SetBitmap(&CPageLayout::leftBitmap, &CPageLayout::leftWidth, path, typed);
}

void DesignSession::SetTopBitmap(const std::string& path, bool typed) {
  SetBitmap(&CPageLayout::topBitmap, &CPageLayout::topHeight, path, typed);
}

}  // namespace kyp::designer
