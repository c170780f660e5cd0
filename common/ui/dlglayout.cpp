/*
 * Moves and sizes dialog controls from a flag table, and asks the user for a folder. Init captures
 * the control rectangles and the owner size, and every later OnSize measures its delta from those
 * values, so Init must run first.
 */
#include "common/ui/dlglayout.h"

#include "platform/file.h"
#include "platform/resources.h"
#include "platform/ui/prompts.h"
#include "resources/shared_ids.h"

namespace kyp::ui {

void CDlgLayout::Init(QWidget* owner, std::vector<LAYOUTITEM>* table, Finder finder, bool halfSteps) {
  owner_ = owner;
  table_ = table;
  finder_ = std::move(finder);
  halfSteps_ = halfSteps;
  CaptureRects();
  initial_ = owner_ ? owner_->size() : QSize();
}

void CDlgLayout::CaptureRects() {
  if (!owner_ || !table_) return;
  for (auto& item : *table_) {
    // An id of 0 ends the table, and entries after it are ignored.
    if (item.controlId == 0) break;
    if (QWidget* w = finder_ ? finder_(item.controlId) : nullptr) item.rect = w->geometry();
  }
}

// Example: rect (10, 10, 50, 20) with kMoveX | kSizeYHalf, dx 30 and dy 11 gives (40, 10, 50, 25).
// Halves round toward zero, so a dx of -5 moves by -2.
QRect CDlgLayout::Apply(const QRect& r, uint32_t flags, int dx, int dy, bool halfSteps) {
  int left = r.left(), top = r.top(), width = r.width(), height = r.height();
  if (flags & kMoveX) left += dx;
  if (flags & kMoveY) top += dy;
  if (halfSteps) {
    if (flags & kMoveXHalf) left += dx / 2;
    if (flags & kMoveYHalf) top += dy / 2;
  }
  if (flags & kSizeX) width += dx;
  if (flags & kSizeY) height += dy;
  if (halfSteps) {
    if (flags & kSizeXHalf) width += dx / 2;
    if (flags & kSizeYHalf) height += dy / 2;
  }
  return QRect(left, top, std::max(0, width), std::max(0, height));
}

void CDlgLayout::OnSize(int cx, int cy) {
  // A 0 x 0 size is ignored, as is any call made before Init.
  if ((cx == 0 && cy == 0) || initial_.isEmpty() || !table_ || !owner_) return;
  const int dx = cx - initial_.width(), dy = cy - initial_.height();
  for (auto& item : *table_) {
    if (item.controlId == 0) break;
    QWidget* w = finder_ ? finder_(item.controlId) : nullptr;
    if (!w) continue;
    w->setGeometry(Apply(item.rect, item.flags, dx, dy, halfSteps_));
    if (halfSteps_) w->update();
  }
}

CDirPicker::CDirPicker(const std::string& initialFolder, QWidget* owner) : owner_(owner) {
  // The start folder is cut to 260 characters, and "/" alone keeps its separator.
  path_ = initialFolder.substr(0, std::min<size_t>(initialFolder.size(), 260));
  // Trailing separators go, but the root keeps its own.
  while (path_.size() > 1 && (path_.back() == '/' || path_.back() == '\\')) path_.pop_back();
}

int CDirPicker::DoModal(const std::string& title) {
  std::string folder = path_;
  if (!FolderExists(folder)) folder.clear();
  const std::string caption = title.empty() ? ResString(IDS_CHOOSE_FOLDER) : title.substr(0, 300);
  // Cancelling, or choosing a folder that does not exist, returns 2 and keeps the old path.
  if (!Prompts().BrowseFolder(owner_, caption, folder)) return 2;
  if (!FolderExists(folder)) return 2;
  path_ = folder;
  return 1;
}

}  // namespace kyp::ui
