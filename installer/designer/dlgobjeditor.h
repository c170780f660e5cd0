// A surface that shows the controls of a page as passive windows and lets the author select,
// move, resize, align and restyle them with the mouse, the keyboard and a context menu. The
// decisions are the object list's; this class draws the selection frames above the controls and
// routes events.
#pragma once

#include <QFont>
#include <QPoint>
#include <QWidget>
#include <vector>

#include "installer/designer/core/objects.h"

namespace kyp::designer {

class CDlgObjEditor : public QWidget {
  Q_OBJECT
 public:
  explicit CDlgObjEditor(QWidget* parent = nullptr);
  ~CDlgObjEditor() override;

  // Objects from descriptors, with their windows.
  virtual void LoadTemplate(const CCtrlDescArray& list);
  void DeleteAllObjects();
  DlgObjList& Objects() { return objs_; }
  const DlgObjList& Objects() const { return objs_; }
  // Appends an object (with its window).
  void AddObject(const DlgObj& o);
  // Removes the objects marked extra at the end of the list.
  void RemoveExtraObjects();
  // The window of an object (null when it has none).
  QWidget* Window(int index) const;
  QWidget* WindowById(int id) const;
  int IndexOfId(int id) const;

  void SetEditorFont(const QFont& f);

  // Places every object's window at its rectangle and repaints the frames.
  void SyncWindows();
  // Moves an object to a rectangle (window and frame follow).
  void SetObjectRect(int index, const RECT& r);
  void AlignSelection(int k);
  // The properties dialog of one object; true when it was changed.
  bool ShowProperties(int index);
  void DeselectAll();

  virtual void RefreshTexts() {}
  // Colours that -1 stands for in this editor.
  virtual QColor GetBkColor() const;
  virtual QColor GetTextColor() const;
  virtual void OnContextMenu(QPoint globalPos);
  virtual void NotifyActivated() {}
  virtual void EnableEditing(bool on) { locked_ = !on; }
  bool IsLocked() const { return locked_; }

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  // The main pane's splitter bands take presses on its background first.
  virtual bool OnBackgroundPress(QMouseEvent*) { return false; }
  virtual bool OnDragMove(QMouseEvent*) { return false; }
  virtual bool OnDragRelease(QMouseEvent*) { return false; }
  virtual bool CursorAt(QPoint) { return false; }
  // A left release with no drag in progress.
  virtual void OnIdleRelease() {}
  // Colours the windows of the objects (the pane gives them its colours).
  virtual void StyleWindow(int index, QWidget* w);
  // Drawn by the overlay above the controls (the drag bar of the bands).
  virtual void PaintOverlayExtras(class QPainter&) {}
  void UpdateOverlay();

 private:
  friend class EditorOverlay;
  QWidget* CreateObjectWindow(int index);
  void RecreateWindow(int index);
  void PaintOverlay(class QPainter& p);
  void FinishMove(QPoint p);
  void FinishResize(QPoint p);
  void FinishBand(QPoint p);
  void FocusRule(int clicked);

  DlgObjList objs_;
  std::vector<QWidget*> windows_;
  QWidget* overlay_ = nullptr;
  QFont font_;
  bool locked_ = false;
  bool moving_ = false, dragging_ = false;
  QPoint start_, last_;
  bool banding_ = false;
  QPoint bandAnchor_, bandCurrent_;
  bool resizing_ = false;
  int resizeIndex_ = -1, resizeHandle_ = -1;
  RECT resizeRect_{};
};

// Makes a control window passive: no mouse, no focus, for it and its children.
void MakePassive(QWidget* w);

}  // namespace kyp::designer
