// Moving and stretching the controls of a resizable dialog or page by a table of anchor flags,
// always from the rectangles captured when the table was attached.
#pragma once

#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

namespace kyp::ui {

enum LayoutFlags : uint32_t {
  kMoveX = 0x1,
  kMoveY = 0x2,
  kSizeX = 0x10,
  kSizeY = 0x20,
  kMoveXHalf = 0x100,
  kMoveYHalf = 0x200,
  kSizeXHalf = 0x1000,
  kSizeYHalf = 0x2000,
};

struct LAYOUTITEM {
  LAYOUTITEM(int id, uint32_t flags) : controlId(id), flags(flags) {}
  int controlId;
  uint32_t flags;
  QRect rect;  // captured in the owner's client coordinates
};

class CDlgLayout {
 public:
  // Finds a control of the owner by id (the dialog manager's lookup).
  using Finder = std::function<QWidget*(int id)>;

  // Keeps owner and table, captures the controls' rectangles and the owner's client size.
  // `halfSteps` false gives the older table that knows only the whole-step flags.
  void Init(QWidget* owner, std::vector<LAYOUTITEM>* table, Finder finder, bool halfSteps = true);
  void CaptureRects();
  // The owner's new client size.
  void OnSize(int cx, int cy);

  // The rectangle a table entry gets for a size change (dx, dy).
  static QRect Apply(const QRect& r, uint32_t flags, int dx, int dy, bool halfSteps = true);

 private:
  QWidget* owner_ = nullptr;
  std::vector<LAYOUTITEM>* table_ = nullptr;
  Finder finder_;
  QSize initial_;
  bool halfSteps_ = true;
};

// Asks for a folder; the start folder is pre-selected when it exists.
class CDirPicker {
 public:
  CDirPicker(const std::string& initialFolder, QWidget* owner);
  // 1 (OK: Path() holds the chosen folder) or 2 (cancelled).
  int DoModal(const std::string& title = {});
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  QWidget* owner_;
};

}  // namespace kyp::ui
