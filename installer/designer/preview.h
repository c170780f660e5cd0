// The preview of one wizard page while the page-options dialog is open: the left column, the top
// row, the main area and the button bar, each an object editor over the template's controls, in
// the template's colours, bitmaps and font, with the version's wizard texts.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <string>

#include "installer/designer/core/panes.h"
#include "installer/designer/core/relayout.h"
#include "installer/designer/dlgobjeditor.h"

namespace kyp::designer {

class CPageOptDlg;
class CWizPreviewDlg;

// Reads a .bmp for a pane. Every header field, the colour table and the pixel rows are checked
// against the file's length; a damaged picture gives false and the reason.
bool LoadPaneBitmap(const std::string& path, QImage& image, std::string& error);

// Sets a text into a control of the pane: the markup removed, and on a rich-edit control the
// formats applied over the pane's text colour.
// A plain text into a control of whatever kind.
void SetControlText(QWidget* w, const QString& text);
void RenderMarkupText(CDlgObjEditor& pane, int id, const std::string& text, const QColor& textColor);

class CWizPreviewPane : public CDlgObjEditor {
  Q_OBJECT
 public:
  CWizPreviewPane(PaneKind kind, CWizPreviewDlg* preview);

  PaneKind Kind() const { return kind_; }
  void SetBkColor(uint32_t c);
  void SetEditBkColor(uint32_t c);
  void SetTextColor(uint32_t c);
  uint32_t BkColorRef() const { return bk_; }
  void SetPaneFont(const QFont& f);
  // An empty path drops the bitmap; a missing or damaged file leaves none (Error() says why when
  // the file was there but damaged).
  void LoadBitmap(const std::string& path);
  QSize GetBitmapSize() const { return image_.size(); }
  const std::string& BitmapError() const { return bitmapError_; }
  const std::string& BitmapPath() const { return bitmapPath_; }

  void RecordClientSize();
  void ForgetClientSize() { sizeKnown_ = false; }

  QColor GetBkColor() const override;
  QColor GetTextColor() const override;
  QColor GetEditBkColor() const;
  void RefreshTexts() override;
  void NotifyActivated() override;
  void EnableEditing(bool on) override;

  bool HasSeparator() const;
  bool HasBorder() const;
  RECT GetBitmapRect() const;
  // The colours of the borders for this background.
  QColor ShadowQColor() const;
  QColor HighlightQColor() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void StyleWindow(int index, QWidget* w) override;
  void OnIdleRelease() override;
  // Harvests, re-lays every page for the size change and pushes the shown page back.
  virtual void Relayout(int dx, int dy, int cx, int cy);
  // Copies the objects into descriptors or moves the objects to them.
  void SyncCtrlDescs(CCtrlDescArray& list, bool harvest);
  CPageOptDlg* Owner() const;
  CWizPreviewDlg* preview_;

 private:
  void Recolour();

  PaneKind kind_;
  uint32_t bk_ = 0xFFFFFFFF, text_ = 0xFFFFFFFF, edit_ = 0xFFFFFFFF;
  bool sizeKnown_ = false;
  QSize ref_;
  QImage image_;
  std::string bitmapPath_;
  std::string bitmapError_;
};

// The main area with its two splitter bands.
class CWizMainPane : public CWizPreviewPane {
  Q_OBJECT
 public:
  explicit CWizMainPane(CWizPreviewDlg* preview) : CWizPreviewPane(PaneKind::Main, preview) {}
  void LoadTemplate(const CCtrlDescArray& list) override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  bool OnBackgroundPress(QMouseEvent* e) override;
  bool OnDragMove(QMouseEvent* e) override;
  bool OnDragRelease(QMouseEvent* e) override;
  bool CursorAt(QPoint p) override;
  void PaintOverlayExtras(QPainter& p) override;
  void Relayout(int dx, int dy, int cx, int cy) override;

 private:
  void AddVersionObjects();
  QRect BarRect() const;
  Band band_ = Band::None;
  int grab_ = 0;
  int barEdge_ = 0;  // in the preview's client coordinates
};

class CWizPreviewDlg : public QWidget {
  Q_OBJECT
 public:
  explicit CWizPreviewDlg(CPageOptDlg* owner);

  CPageOptDlg* Owner() const { return owner_; }
  CWizPreviewPane* LeftPane() const { return left_; }
  CWizPreviewPane* TopPane() const { return top_; }
  CWizMainPane* MainPane() const { return main_; }
  CWizPreviewPane* ButtonPane() const { return buttons_; }

  // Loads the panes' objects from the shown page (the top and main panes stay empty while several
  // pages are selected) and sizes the window to the template.
  void Initialize();
  void LayoutPanes(int W, int H);
  void LoadPanes();
  void HarvestTemplates();
  void OnPaneActivated(CWizPreviewPane* pane);
  // Reloads the top and main panes for the page shown now (empty with several pages selected).
  void ReloadPagePanes();
  // The client size for a template client size (the window is sized to it).
  void ResizeClient(int w, int h);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  CPageOptDlg* owner_;
  CWizPreviewPane* left_;
  CWizPreviewPane* top_;
  CWizMainPane* main_;
  CWizPreviewPane* buttons_;
  bool ready_ = false;
};

}  // namespace kyp::designer
