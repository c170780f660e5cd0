/*
 * Shows each object of a DlgObjList as a real control window made passive, and edits the list
 * through the mouse and the keyboard. windows_ runs parallel to objs_.objects, index for index,
 * with null where no control class matches, and every method here that adds, removes or recreates
 * an object keeps the two the same length. A press starts one of three gestures (move, handle
 * resize, rubber band), moves only update the outlines, and the release commits the gesture to the
 * list and then resyncs the windows. A transparent EditorOverlay child, raised again after each
 * change, paints edges, frames and outlines through PaintOverlay.
 */
#include "installer/designer/dlgobjeditor.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextOption>

#include "installer/designer/core/props.h"
#include "installer/designer/propsdlg.h"
#include "platform/dlgtemplate.h"
#include "platform/menutemplate.h"
#include "platform/ui/dialogmanager.h"
#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"

namespace kyp::designer {

namespace {

// ORed into the style of every object window that CreateObjectWindow builds.
constexpr uint32_t kClipSiblings = 0x04000000;

// RECT keeps an exclusive right and bottom, so {10,20,110,45} becomes QRect(10,20,100,25).
QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// Both colours come from the application palette, so the frames follow the desktop theme rather
// than the page's colours.
QColor Highlight() { return QApplication::palette().color(QPalette::Highlight); }
QColor WindowColor() { return QApplication::palette().color(QPalette::Base); }

}  // namespace

// Paints the selection frames and the drag rectangles above the control windows.
class EditorOverlay : public QWidget {
 public:
  // It covers the whole editor (resizeEvent keeps its geometry equal to rect()), lets mouse events
  // fall through to the editor beneath and never takes the focus, so it only paints.
  explicit EditorOverlay(CDlgObjEditor* editor) : QWidget(editor), editor_(editor) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  // All drawing is delegated to the editor, which holds the selection and gesture state.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    editor_->PaintOverlay(p);
  }

 private:
  CDlgObjEditor* editor_;
};

// Children are made passive too, because a compound control such as a text edit takes events
// through inner widgets; without this they would swallow clicks meant for the editor.
void MakePassive(QWidget* w) {
  w->setAttribute(Qt::WA_TransparentForMouseEvents);
  w->setFocusPolicy(Qt::NoFocus);
  for (QWidget* child : w->findChildren<QWidget*>()) {
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
    child->setFocusPolicy(Qt::NoFocus);
  }
}

// Mouse tracking lets mouseMoveEvent set sizing cursors with no button held; strong focus lets the
// editor take the arrow keys for nudging.
CDlgObjEditor::CDlgObjEditor(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  overlay_ = new EditorOverlay(this);
  overlay_->setGeometry(rect());
}

CDlgObjEditor::~CDlgObjEditor() = default;

void CDlgObjEditor::resizeEvent(QResizeEvent* e) {
  overlay_->setGeometry(rect());
  QWidget::resizeEvent(e);
}

// Rebuilds from scratch: the old windows and objects go first, then one window is made per loaded
// object at the same index, then the overlay goes back above the new windows.
void CDlgObjEditor::LoadTemplate(const CCtrlDescArray& list) {
  DeleteAllObjects();
  objs_.Load(list);
  for (size_t i = 0; i < objs_.objects.size(); ++i) windows_.push_back(CreateObjectWindow(static_cast<int>(i)));
  overlay_->raise();
  UpdateOverlay();
}

// The gesture flags are cleared as well, so a release arriving after the objects are gone finishes
// nothing against stale indices.
void CDlgObjEditor::DeleteAllObjects() {
  moving_ = dragging_ = banding_ = resizing_ = false;
  for (QWidget* w : windows_) delete w;
  windows_.clear();
  objs_.objects.clear();
  UpdateOverlay();
}

void CDlgObjEditor::AddObject(const DlgObj& o) {
  objs_.objects.push_back(o);
  windows_.push_back(CreateObjectWindow(static_cast<int>(objs_.objects.size() - 1)));
  overlay_->raise();
}

// Pops only from the end while the last object is marked extra; an extra object followed by a
// normal one stays. Window and object are popped together to keep the indices parallel.
void CDlgObjEditor::RemoveExtraObjects() {
  while (!objs_.objects.empty() && objs_.objects.back().extra) {
    delete windows_.back();
    windows_.pop_back();
    objs_.objects.pop_back();
  }
  UpdateOverlay();
}

// Out-of-range indices, including the -1 that IndexOfId gives for an unknown id, yield null.
QWidget* CDlgObjEditor::Window(int index) const {
  return index >= 0 && index < static_cast<int>(windows_.size()) ? windows_[index] : nullptr;
}

int CDlgObjEditor::IndexOfId(int id) const {
  for (size_t i = 0; i < objs_.objects.size(); ++i)
    if (objs_.objects[i].id == id) return static_cast<int>(i);
  return -1;
}

QWidget* CDlgObjEditor::WindowById(int id) const { return Window(IndexOfId(id)); }

// Types with no matching control class get no window (null), which callers and PaintOverlay skip.
QWidget* CDlgObjEditor::CreateObjectWindow(int index) {
  const DlgObj& o = objs_.objects[index];
  DialogItem item;
  // The disabled bit is stripped for building and applied again with setEnabled below; visibility
  // is forced on whatever the template says.
  item.style = (o.style & ~ws::DISABLED) | ws::VISIBLE | kClipSiblings;
  item.exStyle = o.exStyle;
  // Only the low 16 bits go into the item id: an id of 0x12345 becomes 0x2345. The full id still
  // goes into the ctlId property and the object name.
  item.id = static_cast<uint32_t>(o.id) & 0xFFFF;
  switch (o.type) {
    case objtype::kStatic: item.windowClass = NameOrOrdinal::Ordinal(dlgclass::Static); break;
    case objtype::kEdit: item.windowClass = NameOrOrdinal::Ordinal(dlgclass::Edit); break;
    case objtype::kPushButton:
    case objtype::kCheckBox:
    case objtype::kRadio:
    case objtype::kGroupBox: item.windowClass = NameOrOrdinal::Ordinal(dlgclass::Button); break;
    case objtype::kProgress: item.windowClass = NameOrOrdinal::Name("msctls_progress32"); break;
    case objtype::kRichEdit: item.windowClass = NameOrOrdinal::Name("RICHEDIT"); break;
    default: return nullptr;
  }
  QWidget* w = ui::TemplateBuilder::CreateControl(item, this);
  if (!w) return nullptr;
  w->setProperty("ctlId", o.id);
  w->setObjectName(QString("ctl%1").arg(o.id));
  if (auto* t = qobject_cast<QTextEdit*>(w)) {
    // A rich-edit control aligns by its edit style bits and scrolls only where its style says.
    t->setReadOnly(true);
    QTextOption option = t->document()->defaultTextOption();
    // The low two style bits pick the alignment: 1 centres, 2 aligns right, 0 and 3 align left.
    const uint32_t align = o.style & 3;
    option.setAlignment(align == 1 ? Qt::AlignHCenter : align == 2 ? Qt::AlignRight : Qt::AlignLeft);
    t->document()->setDefaultTextOption(option);
    t->setVerticalScrollBarPolicy((o.style & ws::VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    t->setHorizontalScrollBarPolicy((o.style & ws::HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  }
  // The border and edges are painted by the overlay over the window's outer pixels (Windows
  // draws them outside the client area); the content moves in by their width.
  const int edge = static_cast<int>(ObjectEdges(o.style, o.exStyle).size());
  // Native frames are switched off so the overlay's rings are the only border; edge, the number of
  // rings, becomes the inset of the content, set on a line edit's text margins and on the contents
  // margins of any other window.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) area->setFrameShape(QFrame::NoFrame);
  if (auto* line = qobject_cast<QLineEdit*>(w)) {
    line->setFrame(false);
    line->setTextMargins(edge, edge, edge, edge);
  } else if (edge) {
    w->setContentsMargins(edge, edge, edge, edge);
  }
  // SetEditorFont later updates the font of windows already built.
  w->setFont(font_);
  w->setGeometry(ToQRect(o.rect));
  // Drawn as the template describes it, but always shown.
  w->setEnabled(!(o.style & ws::DISABLED));
  // Made passive before StyleWindow and show, so a subclass's styling still yields a window that
  // takes no mouse or focus.
  MakePassive(w);
  StyleWindow(index, w);
  w->show();
  return w;
}

// The base version leaves the window as built; subclasses colour it.
void CDlgObjEditor::StyleWindow(int, QWidget*) {}

// The new window is created last, so it starts above its siblings; stacking it under the next
// existing window later in the list restores list order, where later objects lie above earlier
// ones. A null result leaves the slot null.
void CDlgObjEditor::RecreateWindow(int index) {
  delete windows_[index];
  QWidget* w = CreateObjectWindow(index);
  windows_[index] = w;
  // Back to its place in the stacking order.
  if (w) {
    for (size_t j = index + 1; j < windows_.size(); ++j)
      if (windows_[j]) {
        w->stackUnder(windows_[j]);
        break;
      }
  }
  overlay_->raise();
}

void CDlgObjEditor::SetEditorFont(const QFont& f) {
  font_ = f;
  for (QWidget* w : windows_)
    if (w) w->setFont(f);
}

// Used after moves and nudges that change many rectangles in the list at once; the windows follow
// the list, never the reverse.
void CDlgObjEditor::SyncWindows() {
  for (size_t i = 0; i < windows_.size(); ++i)
    if (windows_[i]) windows_[i]->setGeometry(ToQRect(objs_.objects[i].rect));
  UpdateOverlay();
}

void CDlgObjEditor::SetObjectRect(int index, const RECT& r) {
  objs_.objects[index].rect = r;
  if (QWidget* w = Window(index)) w->setGeometry(ToQRect(r));
  UpdateOverlay();
}

void CDlgObjEditor::UpdateOverlay() {
  overlay_->raise();
  overlay_->update();
}

void CDlgObjEditor::DeselectAll() {
  objs_.DeselectAll();
  UpdateOverlay();
}

QColor CDlgObjEditor::GetBkColor() const { return QApplication::palette().color(QPalette::Button); }
QColor CDlgObjEditor::GetTextColor() const { return QApplication::palette().color(QPalette::ButtonText); }

// Align returns the indices of the objects it moved, and only those windows are repositioned; the
// editor's size is passed as the bounds.
void CDlgObjEditor::AlignSelection(int k) {
  for (int i : objs_.Align(k, width(), height()))
    if (QWidget* w = Window(i)) w->setGeometry(ToQRect(objs_.objects[i].rect));
  UpdateOverlay();
}

// The dialog edits the object in place; on acceptance the window is rebuilt so style and type
// changes take effect. An index out of range or a cancelled dialog gives false.
bool CDlgObjEditor::ShowProperties(int index) {
  if (index < 0 || index >= static_cast<int>(objs_.objects.size())) return false;
  DlgObj& o = objs_.objects[index];
  if (!CDlgObjPropsDlg::Run(o, this)) return false;
  RecreateWindow(index);
  RefreshTexts();
  update();
  UpdateOverlay();
  return true;
}

void CDlgObjEditor::OnContextMenu(QPoint globalPos) {
  MenuTemplate menu;
  // The popup comes from the children of the first top-level item of the menu template; a missing
  // or empty template shows nothing.
  if (!LoadMenuTemplate(Program::Kyp, IDR_DLGOBJ_MENU, menu) || menu.items.empty()) return;
  // Declared as std::function so the lambda can call itself for submenus. Separators become
  // default PopupItems; Properties is enabled only with exactly one object selected, and every
  // other leaf when the list can apply that alignment, counted from kFirstCommand.
  std::function<std::vector<ui::PopupItem>(const std::vector<MenuItem>&)> convert =
      [&](const std::vector<MenuItem>& items) {
        std::vector<ui::PopupItem> out;
        for (const MenuItem& m : items) {
          ui::PopupItem p;
          if (m.separator) {
            out.push_back(p);
            continue;
          }
          p.text = m.text;
          p.command = static_cast<int>(m.id);
          if (m.popup) p.children = convert(m.children);
          else if (p.command == align::kProperties) p.enabled = objs_.SelectedCount() == 1;
          else p.enabled = objs_.CanAlign(p.command - align::kFirstCommand);
          out.push_back(p);
        }
        return out;
      };
  const int chosen = ui::Prompts().PopupMenu(this, convert(menu.items[0].children), globalPos);
  // Alignment commands go to AlignSelection by their offset; Properties acts on the reference
  // object, with editing locked while the dialog runs so events cannot change the list under it.
  if (chosen >= align::kFirstCommand && chosen <= align::kLastCommand) {
    AlignSelection(chosen - align::kFirstCommand);
  } else if (chosen == align::kProperties && objs_.SelectedCount() == 1) {
    EnableEditing(false);
    ShowProperties(objs_.Reference());
    EnableEditing(true);
  }
}

void CDlgObjEditor::FocusRule(int) {
  // The object windows never take the focus: the editor receives the keys for them.
  setFocus(Qt::MouseFocusReason);
}

// Only left and right presses count; NotifyActivated runs even when the editor is locked.
void CDlgObjEditor::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton) return;
  NotifyActivated();
  if (locked_) return;
  const QPoint pt = e->position().toPoint();
  const bool left = e->button() == Qt::LeftButton;
  const Modifiers mods{(e->modifiers() & Qt::ShiftModifier) != 0, (e->modifiers() & Qt::ControlModifier) != 0};
  // FindAt may report a handle near an object as well as its area; hit is true only when the point
  // is on the object's own body by HitTest.
  const DlgObjList::Hit h = objs_.FindAt(pt.x(), pt.y());
  const bool hit = h.index >= 0 && objs_.objects[h.index].HitTest(pt.x(), pt.y());
  // Handles act only when exactly one object is selected; with more selected, a press on a handle
  // falls into the later branches.
  if (left && h.index >= 0 && h.handle >= 0 && objs_.SelectedCount() == 1) {
    // Resize by handle: the pointer snaps to the handle's point.
    resizeIndex_ = h.index;
    resizeHandle_ = h.handle;
    resizeRect_ = objs_.objects[h.index].rect;
    int hx, hy;
    // resizeRect_ starts as the object's rectangle and is only drawn until the release commits a
    // rectangle.
    HandlePoint(resizeRect_, h.handle, hx, hy);
    QCursor::setPos(mapToGlobal(QPoint(hx, hy)));
    resizing_ = true;
    grabMouse();
    UpdateOverlay();
  } else if (hit) {
    // ClickObject applies the Shift and Ctrl rules; a move starts only if the clicked object ends
    // up selected, so a Ctrl-click that deselects starts nothing.
    objs_.ClickObject(h.index, mods);
    if (left && objs_.objects[h.index].selected) {
      moving_ = true;
      dragging_ = false;
      start_ = last_ = pt;
      grabMouse();
    }
    UpdateOverlay();
  } else {
    // A subclass may claim a press on empty background (h.index < 0); otherwise a press without
    // Shift or Ctrl clears the selection, and a left press starts a rubber band from this point.
    if (!hit && h.index < 0 && OnBackgroundPress(e)) return;
    if (!mods.shift && !mods.ctrl) objs_.DeselectAll();
    if (left) {
      banding_ = true;
      bandAnchor_ = bandCurrent_ = pt;
      grabMouse();
    }
    UpdateOverlay();
  }
  FocusRule(hit ? h.index : -1);
}

void CDlgObjEditor::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  // Subclass drags get the event first, even when the editor is locked.
  if (OnDragMove(e)) return;
  if (locked_) return;
  if (moving_) {
    // A move becomes a drag only once the pointer leaves a 3-pixel square around the press: from
    // (10,10), (12,11) does nothing and (13,10) starts the drag.
    if (!dragging_ && std::abs(pt.x() - start_.x()) < 3 && std::abs(pt.y() - start_.y()) < 3) return;
    dragging_ = true;
    last_ = pt;
    UpdateOverlay();
    return;
  }
  if (resizing_) {
    // Recomputed from the stored rectangle on each move rather than accumulated, so the outline
    // equals what a release at this point would commit.
    resizeRect_ = objs_.objects[resizeIndex_].rect;
    DragHandle(resizeRect_, resizeHandle_, pt.x(), pt.y());
    UpdateOverlay();
    return;
  }
  if (banding_) {
    bandCurrent_ = pt;
    UpdateOverlay();
    return;
  }
  // With no gesture running, the cursor shows what a press would do; CursorAt lets a subclass set
  // it first.
  if (CursorAt(pt)) return;
  const DlgObjList::Hit h = objs_.FindAt(pt.x(), pt.y());
  Qt::CursorShape shape = Qt::ArrowCursor;
  if (h.index >= 0 && h.handle >= 0 && objs_.SelectedCount() == 1) {
    // Indexed by handle number 0 to 7; the table is symmetric, handles 0 and 7 sharing one
    // diagonal shape, as do 1 and 6, 2 and 5, 3 and 4.
    static constexpr Qt::CursorShape shapes[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor,  Qt::SizeBDiagCursor,
                                                  Qt::SizeHorCursor,   Qt::SizeHorCursor,  Qt::SizeBDiagCursor,
                                                  Qt::SizeVerCursor,   Qt::SizeFDiagCursor};
    shape = shapes[h.handle];
  } else if (h.index >= 0 && objs_.objects[h.index].selected && objs_.objects[h.index].HitTest(pt.x(), pt.y())) {
    shape = Qt::SizeAllCursor;
  }
  setCursor(shape);
}

// A press and release that never crossed the threshold leaves the selection in place; otherwise it
// moves by the release point minus the press point, so from (10,10) to (30,5) it moves by (20,-5).
void CDlgObjEditor::FinishMove(QPoint pt) {
  if (dragging_) {
    objs_.MoveSelection(pt.x() - start_.x(), pt.y() - start_.y());
    SyncWindows();
  }
  dragging_ = false;
  moving_ = false;
}

// The handle drag is applied to the stored rectangle with the release point, matching the last
// outline mouseMoveEvent drew, then committed through SetObjectRect.
void CDlgObjEditor::FinishResize(QPoint pt) {
  RECT r = objs_.objects[resizeIndex_].rect;
  DragHandle(r, resizeHandle_, pt.x(), pt.y());
  resizing_ = false;
  SetObjectRect(resizeIndex_, r);
}

// The rectangle is normalised, so dragging up or left from the anchor selects the same area as
// dragging down or right.
void CDlgObjEditor::FinishBand(QPoint pt) {
  banding_ = false;
  objs_.BandSelect(NormalRect(bandAnchor_.x(), bandAnchor_.y(), pt.x(), pt.y()));
}

void CDlgObjEditor::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  if (OnDragRelease(e)) return;
  // Captured before the Finish methods clear the flags, so a left release that ended a gesture
  // does not also count as idle. The grab is released and every flag cleared even when locked.
  const bool wasBusy = banding_ || moving_ || resizing_;
  if (QWidget::mouseGrabber() == this) releaseMouse();
  if (!locked_) {
    if (banding_) FinishBand(pt);
    else if (moving_) FinishMove(pt);
    else if (resizing_) FinishResize(pt);
  }
  banding_ = moving_ = dragging_ = resizing_ = false;
  UpdateOverlay();
  // The context menu opens on release and only over an object's body; the right press has already
  // passed that object to ClickObject.
  if (e->button() == Qt::RightButton && !locked_) {
    const DlgObjList::Hit h = objs_.FindAt(pt.x(), pt.y());
    if (h.index >= 0 && objs_.objects[h.index].HitTest(pt.x(), pt.y())) OnContextMenu(mapToGlobal(pt));
  } else if (e->button() == Qt::LeftButton && !wasBusy) {
    OnIdleRelease();
  }
}

// A double-click on the body of an object opens its properties when it is the only selection; any
// other double-click is handled as a plain press, so the second click still selects or starts a
// gesture.
void CDlgObjEditor::mouseDoubleClickEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  if (e->button() == Qt::LeftButton && !locked_) {
    const DlgObjList::Hit h = objs_.FindAt(pt.x(), pt.y());
    if (h.index >= 0 && objs_.objects[h.index].HitTest(pt.x(), pt.y()) && objs_.SelectedCount() == 1) {
      NotifyActivated();
      EnableEditing(false);
      ShowProperties(h.index);
      EnableEditing(true);
      return;
    }
  }
  mousePressEvent(e);
}

void CDlgObjEditor::keyPressEvent(QKeyEvent* e) {
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  int dx = 0, dy = 0;
  switch (e->key()) {
    // Arrow keys nudge by one step in one direction; Nudge receives Shift and reports whether
    // anything changed, and only then are the windows resynced.
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    // Ctrl+A selects all unless locked; a plain A is swallowed like any other key.
    case Qt::Key_A:
      if (e->modifiers() & Qt::ControlModifier) {
        if (!locked_) objs_.SelectAll();
        UpdateOverlay();
      }
      e->accept();
      return;
    default:
      // Enter and Esc do nothing here (they never close the page-options dialog from the preview).
      e->accept();
      return;
  }
  if (!locked_ && objs_.Nudge(dx, dy, shift)) SyncWindows();
  e->accept();
}

// Paints in layers: the edge rings of each object that has a window, then the selection frames
// (hidden while dragging), then the dotted outlines of the running gesture, with subclass extras
// last.
void CDlgObjEditor::PaintOverlay(QPainter& p) {
  const QColor hi = Highlight(), win = WindowColor();
  const QPalette& pal = QApplication::palette();
  for (size_t i = 0; i < objs_.objects.size(); ++i) {
    const DlgObj& o = objs_.objects[i];
    if (!Window(static_cast<int>(i))) continue;
    QRect r = ToQRect(o.rect);
    for (EdgeRing ring : ObjectEdges(o.style, o.exStyle)) {
      // Rings go from the outside in, each shrinking the rectangle by one pixel per side; drawing
      // stops once fewer than two pixels remain in either direction.
      if (r.width() < 2 || r.height() < 2) break;
      const QColor topLeft = ring == EdgeRing::Frame    ? QColor(Qt::black)
                             : ring == EdgeRing::Shadow ? pal.color(QPalette::Dark)
                                                        : pal.color(QPalette::Shadow);
      const QColor bottomRight = ring == EdgeRing::Frame    ? QColor(Qt::black)
                                 : ring == EdgeRing::Shadow ? pal.color(QPalette::Light)
                                                            : pal.color(QPalette::Midlight);
      // The top and left lines stop one pixel short, so the bottom-right colour owns both far
      // corners.
      p.fillRect(r.left(), r.top(), r.width() - 1, 1, topLeft);
      p.fillRect(r.left(), r.top(), 1, r.height() - 1, topLeft);
      p.fillRect(r.left(), r.bottom(), r.width(), 1, bottomRight);
      p.fillRect(r.right(), r.top(), 1, r.height(), bottomRight);
      r.adjust(1, 1, -1, -1);
    }
  }
  if (!dragging_) {
    for (const DlgObj& o : objs_.objects) {
      if (!o.selected) continue;
      const RECT f = FrameRect(o.rect);
      const QRect fr = ToQRect(f);
      // The hatched ring of width 6.
      QBrush hatch(hi, Qt::BDiagPattern);
      // The four 6-pixel bands overlap at the corners; each is filled with the window colour
      // before the hatch, so the hatch lies on a solid ground rather than on the control beneath.
      const int W = fr.width(), H = fr.height();
      const QRect bands[4] = {QRect(fr.left(), fr.top(), W, 6), QRect(fr.left() + W - 6, fr.top(), 6, H),
                              QRect(fr.left(), fr.top() + H - 6, W, 6), QRect(fr.left(), fr.top(), 6, H)};
      for (const QRect& b : bands) {
        p.fillRect(b, win);
        p.fillRect(b, hatch);
      }
      for (int h = 0; h < 8; ++h) {
        const QRect hr = ToQRect(HandleRect(f, h));
        // The primary object's handles are filled with the highlight colour and other selected
        // objects' handles with the window colour; each gets a highlight outline.
        p.fillRect(hr, o.primary ? hi : win);
        p.setPen(hi);
        p.drawRect(hr.adjusted(0, 0, -1, -1));
      }
    }
  }
  QPen focus(palette().color(QPalette::WindowText), 1, Qt::DotLine);
  p.setPen(focus);
  p.setBrush(Qt::NoBrush);
  if (dragging_) {
    // During a drag the objects have not moved yet, so their outlines are drawn offset by the
    // pointer's travel since the press.
    const QPoint d = last_ - start_;
    for (const DlgObj& o : objs_.objects)
      if (o.selected) p.drawRect(ToQRect(o.rect).translated(d).adjusted(0, 0, -1, -1));
  }
  if (resizing_) p.drawRect(ToQRect(resizeRect_).adjusted(0, 0, -1, -1));
  if (banding_) {
    const RECT b = NormalRect(bandAnchor_.x(), bandAnchor_.y(), bandCurrent_.x(), bandCurrent_.y());
    p.drawRect(ToQRect(b).adjusted(0, 0, -1, -1));
  }
  PaintOverlayExtras(p);
}

}  // namespace kyp::designer
