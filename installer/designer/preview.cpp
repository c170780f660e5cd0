/*
 * Builds the live wizard preview that floats above the page-options dialog: four panes (left
 * column, top row, main area, button bar) that show the shown page's colours, bitmaps, font and
 * texts, and let the author move controls and drag the main area's splitter bands. CWizPreviewDlg
 * owns the panes and reads everything through its owner CPageOptDlg, so Initialize must run once
 * the owner's session holds a template; later edits come back through LoadPanes or
 * ReloadPagePanes. Pane edits go back into the owner's template through harvesting: Relayout on
 * resize and HarvestTemplates for all panes. LoadPaneBitmap and RenderMarkupText are free helpers
 * the panes use to fill pictures and texts.
 */
#include "installer/designer/preview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>
#include <filesystem>
#include <fstream>

#include "common/ui/dibpicture.h"
#include "installer/designer/colorbutton.h"
#include "installer/designer/core/markup.h"
#include "installer/designer/pageoptdlg.h"
#include "installer/model/project.h"
#include "platform/dlgtemplate.h"
#include "platform/exceptions.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"

namespace kyp::designer {

namespace {

// A stored colour equal to this means the automatic colour: Or and the shadow and highlight
// getters then take a system palette colour instead of converting it.
constexpr uint32_t kAuto = 0xFFFFFFFF;
// 64 MiB; larger files are refused before any byte is read into memory.
constexpr uint64_t kMaxBitmapFile = 64u << 20;

QColor System(QPalette::ColorRole role) { return QApplication::palette().color(role); }
QColor Or(uint32_t c, QPalette::ColorRole role) { return c == kAuto ? System(role) : FromColorRef(c); }
// Reads a little-endian 32-bit value; bytes 40,0,0,0 give 40. The caller must have checked that
// at+3 is inside d.
uint32_t U32At(const std::vector<uint8_t>& d, size_t at) {
  return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
}

}  // namespace

// Returns true only with a decoded image. False with an empty error means there is nothing to
// report (no such file yet); false with a message means the file exists but cannot be shown. Both
// outputs are cleared first, so a failed load never leaves an earlier picture behind.
bool LoadPaneBitmap(const std::string& path, QImage& image, std::string& error) {
  image = QImage();
  error.clear();
  // A folder, a missing file or a path still being typed names no picture: nothing to report.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  in.seekg(0);
  // tellg gives -1 on failure, so an unmeasurable file gets the same message as an oversized one.
  if (length < 0 || uint64_t(length) > kMaxBitmapFile) {
    error = ResString(IDS_DESIGNER_BMP_TOOBIG);
    return false;
  }
  std::vector<uint8_t> data(static_cast<size_t>(length));
  if (!in.read(reinterpret_cast<char*>(data.data()), length)) {
    error = ResString(IDS_DESIGNER_BMP_UNREADABLE);
    return false;
  }
  // A BMP file starts with a 14-byte file header whose first two bytes are 'B' and 'M'.
  if (data.size() < 14 || data[0] != 'B' || data[1] != 'M') {
    error = ResString(IDS_DESIGNER_BMP_NOTBITMAP);
    return false;
  }
  // The info header follows at offset 14 and begins with its own size; only the 40-byte form is
  // accepted, so a file of at least 54 bytes is needed to get this far.
  if (data.size() < 14 + 40 || U32At(data, 14) != 40) {
    error = ResString(IDS_DESIGNER_BMP_HEADER);
    return false;
  }
  try {
    image = DecodeDib(data);
  } catch (const CException& e) {
    // The decoder's own message wins; the generic "damaged" text is used only when it gives none.
    if (!e.GetErrorMessage(error) || error.empty()) error = ResString(IDS_DESIGNER_BMP_DAMAGED);
    image = QImage();
    return false;
  }
  return true;
}

// Sets the text the way each widget type shows it; a null or any other widget is left as it is,
// since qobject_cast of null yields null.
void SetControlText(QWidget* w, const QString& s) {
  if (auto* l = qobject_cast<QLabel*>(w)) l->setText(s);
  else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(s);
  else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(s);
  else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(s);
  else if (auto* r = qobject_cast<QTextEdit*>(w)) r->setPlainText(s);
  else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setPlainText(s);
}

// Only a QTextEdit gets the parsed formatting; any other control receives the markup's plain text,
// with the tags already stripped.
void RenderMarkupText(CDlgObjEditor& pane, int id, const std::string& text, const QColor& textColor) {
  QWidget* w = pane.WindowById(id);
  if (!w) return;
  const ParsedMarkup parsed = ParseMarkup(std::string_view(text));
  const QString plain = QString::fromStdU16String(parsed.plain);
  if (auto* rich = qobject_cast<QTextEdit*>(w)) {
    rich->setPlainText(plain);
    // The pane's text colour goes over the whole document first, so the colour and link runs
    // merged below override it; the palette alone would not recolour text that carries its own
    // format.
    QTextCursor all(rich->document());
    all.select(QTextCursor::Document);
    QTextCharFormat base;
    base.setForeground(textColor);
    all.mergeCharFormat(base);
    const int length = static_cast<int>(plain.size());
    for (const MarkupRun& run : parsed.runs) {
      QTextCursor c(rich->document());
      // Run bounds are clamped to the plain text's length, so a run past the end only reaches the
      // last character instead of moving the cursor out of range.
      c.setPosition(std::min(run.start, length));
      c.setPosition(std::min(run.end, length), QTextCursor::KeepAnchor);
      QTextCharFormat f;
      const MarkupTag& tag = MarkupTags()[run.tag];
      switch (tag.mask) {
        case markup::kBold: f.setFontWeight(QFont::Bold); break;
        case markup::kItalic: f.setFontItalic(true); break;
        case markup::kUnderline: f.setFontUnderline(true); break;
        case markup::kStrikeOut: f.setFontStrikeOut(true); break;
        case markup::kLink:
          f.setAnchor(true);
          f.setFontUnderline(true);
          f.setForeground(System(QPalette::Link));
          break;
        case markup::kColor: f.setForeground(FromColorRef(tag.color)); break;
        case markup::kSize:
          // Sizes are capped at 200 points: a value of 300 draws at 200.
          if (run.value > 0) f.setFontPointSize(std::min(run.value, 200));  // no size of 0 or less
          break;
      }
      c.mergeCharFormat(f);
    }
    return;
  }
  SetControlText(w, plain);
}

// ---- CWizPreviewPane

CWizPreviewPane::CWizPreviewPane(PaneKind kind, CWizPreviewDlg* preview)
    : CDlgObjEditor(preview), preview_(preview), kind_(kind) {
  setObjectName(kind == PaneKind::Left   ? "leftPane"
                : kind == PaneKind::Top  ? "topPane"
                : kind == PaneKind::Main ? "mainPane"
                                         : "buttonPane");
}

// Null when the preview has no owner; the callers below check before use, except Relayout, which
// is only reached after resizeEvent has checked.
CPageOptDlg* CWizPreviewPane::Owner() const { return preview_->Owner(); }

void CWizPreviewPane::SetBkColor(uint32_t c) {
  bk_ = c;
  Recolour();
  update();
}

void CWizPreviewPane::SetEditBkColor(uint32_t c) {
  edit_ = c;
  Recolour();
  update();
}

// RefreshTexts is needed as well as Recolour because rich texts carry the colour in their
// character formats.
void CWizPreviewPane::SetTextColor(uint32_t c) {
  text_ = c;
  Recolour();
  RefreshTexts();
  update();
}

// Restyles every object that has a window; objects without one are skipped.
void CWizPreviewPane::Recolour() {
  for (size_t i = 0; i < Objects().objects.size(); ++i)
    if (QWidget* w = Window(static_cast<int>(i))) StyleWindow(static_cast<int>(i), w);
}

void CWizPreviewPane::StyleWindow(int index, QWidget* w) {
  const DlgObj& o = Objects().objects[index];
  QPalette pal = w->palette();
  const QColor text = GetTextColor();
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) pal.setColor(role, text);
  // An editable rich edit counts as an edit box and gets the edit colour; a read-only one takes
  // the pane background and loses its frame, so it reads as a label.
  const bool editBox = o.type == objtype::kEdit || (o.type == objtype::kRichEdit && !o.IsReadOnlyText());
  if (o.type == objtype::kRichEdit && o.IsReadOnlyText()) {
    pal.setColor(QPalette::Base, GetBkColor());
  } else if (editBox) {
    pal.setColor(QPalette::Base, GetEditBkColor());
  }
  // Window is always the pane background, whatever the control type.
  pal.setColor(QPalette::Window, GetBkColor());
  w->setPalette(pal);
  if (auto* t = qobject_cast<QTextEdit*>(w); t && o.IsReadOnlyText()) t->setFrameShape(QFrame::NoFrame);
}

void CWizPreviewPane::SetPaneFont(const QFont& f) { SetEditorFont(f); }

// An empty path clears the picture and its error without touching the disk; the last path and
// error are kept so they can be reported later.
void CWizPreviewPane::LoadBitmap(const std::string& path) {
  bitmapPath_ = path;
  bitmapError_.clear();
  image_ = QImage();
  if (!path.empty()) LoadPaneBitmap(path, image_, bitmapError_);
  update();
}

void CWizPreviewPane::RecordClientSize() {
  ref_ = size();
  sizeKnown_ = true;
}

QColor CWizPreviewPane::GetBkColor() const { return Or(bk_, QPalette::Button); }
QColor CWizPreviewPane::GetTextColor() const { return Or(text_, QPalette::ButtonText); }
QColor CWizPreviewPane::GetEditBkColor() const { return Or(edit_, QPalette::Base); }

// Fills the pane's controls with the version's texts for the current page kind. The top and main
// panes stay blank while several pages are selected, because their controls are then deleted; the
// left pane has no texts.
void CWizPreviewPane::RefreshTexts() {
  CPageOptDlg* owner = Owner();
  if (!owner) return;
  const std::string empty = ResString(IDS_EMPTY_TEXT);
  const CData* version = owner->GetVersion();
  const int k = owner->CurrentKind();
  auto group = [&](int g) -> std::vector<std::string> {
    // A missing version or an out-of-range group yields no texts rather than an index error.
    if (!version || g < 0 || g >= static_cast<int>(version->texts.size())) return {};
    return version->texts[g];
  };
  std::vector<PaneText> texts;
  switch (kind_) {
    case PaneKind::Top:
      if (!owner->IsMultiSelection()) texts = TopPaneTexts(group(k), empty);
      break;
    case PaneKind::Main:
      if (!owner->IsMultiSelection()) {
        std::vector<std::string> names;
        if (owner->GetProject())
          for (const CData& v : owner->GetProject()->versions) names.push_back(v.name);
        // The main pane also gets every version's name, in project order.
        texts = MainPaneTexts(k, group(k), names, empty);
      }
      break;
    case PaneKind::Buttons: texts = ButtonPaneTexts(k, group(8)); break;
    default: break;
  }
  // Read-only rich texts take the pane's text colour first.
  const QColor colour = GetTextColor();
  for (const PaneText& t : texts) {
    if (t.markup) RenderMarkupText(*this, t.id, t.text, colour);
    else SetControlText(WindowById(t.id), ui::Q(t.text));  // plain texts keep their '<' characters
  }
}

void CWizPreviewPane::NotifyActivated() { preview_->OnPaneActivated(this); }

// Same kind-to-tab table as OnPaneActivated, indexed by the pane kind's value; the two must stay
// in step if the sheet's tabs move.
void CWizPreviewPane::OnIdleRelease() {
  if (Owner()) {
    static constexpr int tabs[4] = {2, 3, 1, 0};
    Owner()->ActivatePage(tabs[static_cast<int>(kind_)]);
  }
}

void CWizPreviewPane::EnableEditing(bool on) {
  // The properties dialog is modal, so the page-options dialog waits for it; disabling that
  // window would disable the properties dialog with it.
  CDlgObjEditor::EnableEditing(on);
}

bool CWizPreviewPane::HasSeparator() const {
  CPageOptDlg* o = Owner();
  if (!o) return false;
  switch (kind_) {
    case PaneKind::Left: return o->Session().TestPageFlag(CPageLayout::kLeftSeparator);
    case PaneKind::Top: return o->Session().TestPageFlag(CPageLayout::kTopSeparator);
    case PaneKind::Buttons: return o->Session().TestTemplateFlag(CWizTemplate::kSeparatorAboveButtons);
    default: return false;
  }
}

bool CWizPreviewPane::HasBorder() const {
  CPageOptDlg* o = Owner();
  if (!o) return false;
  if (kind_ == PaneKind::Left) return o->Session().TestPageFlag(CPageLayout::kLeftBorder);
  if (kind_ == PaneKind::Top) return o->Session().TestPageFlag(CPageLayout::kTopBorder);
  return false;
}

// Gives an empty rectangle when there is no owner, no picture, or the pane is the main area or
// button bar, which never show bitmaps.
RECT CWizPreviewPane::GetBitmapRect() const {
  CPageOptDlg* o = Owner();
  if (!o || image_.isNull()) return {};
  if (kind_ == PaneKind::Left)
    return LeftBitmapRect(width(), height(), image_.width(), image_.height(),
                          o->Session().TestPageFlag(CPageLayout::kLeftCentred));
  if (kind_ == PaneKind::Top)
    return TopBitmapRect(width(), height(), image_.width(), image_.height(),
                         o->Session().TestPageFlag(CPageLayout::kTopCentred),
                         o->Session().TestPageFlag(CPageLayout::kTopRight));
  return {};
}

QColor CWizPreviewPane::ShadowQColor() const {
  return bk_ == kAuto ? System(QPalette::Dark) : FromColorRef(ShadowColor(bk_));
}
QColor CWizPreviewPane::HighlightQColor() const {
  return bk_ == kAuto ? System(QPalette::Light) : FromColorRef(kHighlightColor);
}

// Background, then picture, then its border, then the separator, so lines are drawn over the
// picture.
void CWizPreviewPane::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), GetBkColor());
  const QColor shadow = ShadowQColor(), light = HighlightQColor();
  if (!image_.isNull()) {
    const RECT r = GetBitmapRect();
    p.drawImage(QPoint(r.left, r.top), image_);
    if (HasBorder()) {
      const int w = r.right - r.left, h = r.bottom - r.top;
      p.fillRect(r.left, r.top, w - 1, 1, shadow);
      p.fillRect(r.left, r.top, 1, h - 1, shadow);
      p.fillRect(r.left, r.top + h - 1, w, 1, light);
      p.fillRect(r.left + w - 1, r.top, 1, h, light);
    }
  }
  // The separator is a 1-pixel shadow line with a light one beside it: vertical for the left
  // column, horizontal for the top row and button bar.
  if (HasSeparator()) {
    const RECT s = SeparatorRect(kind_, width(), height());
    if (kind_ == PaneKind::Left) {
      p.fillRect(s.left, s.top, 1, s.bottom - s.top, shadow);
      p.fillRect(s.left + 1, s.top, 1, s.bottom - s.top, light);
    } else {
      p.fillRect(s.left, s.top, s.right - s.left, 1, shadow);
      p.fillRect(s.left, s.top + 1, s.right - s.left, 1, light);
    }
  }
}

// With harvest set, the pane's objects are written into list; otherwise only the rectangles of the
// listed ids are pushed back into the pane. Extra objects, the repeated version controls, keep
// their own rectangles.
void CWizPreviewPane::SyncCtrlDescs(CCtrlDescArray& list, bool harvest) {
  if (harvest) {
    Objects().Harvest(list);
    return;
  }
  for (const CCtrlDesc& d : list) {
    const int i = IndexOfId(d.id);
    if (i >= 0 && !Objects().objects[i].extra) SetObjectRect(i, d.rect);
  }
}

// Nothing happens until RecordClientSize has set a reference. A pane recorded at 400x300 and
// resized to 420x300 relays out with dx 20, dy 0, and the new size becomes the reference for the
// next step.
void CWizPreviewPane::resizeEvent(QResizeEvent* e) {
  CDlgObjEditor::resizeEvent(e);
  if (!sizeKnown_ || !Owner()) return;
  const int cx = width(), cy = height();
  const int dx = cx - ref_.width(), dy = cy - ref_.height();
  if (!dx && !dy) return;
  Relayout(dx, dy, cx, cy);
  ref_ = QSize(cx, cy);
}

// Harvest, relayout, push back: the layout rules work on the template's descriptions, so the
// pane's current positions go in first and the moved rectangles come back out. In multi-selection
// the top row has no controls of its own, but the template's rows are still relaid out.
void CWizPreviewPane::Relayout(int dx, int dy, int cx, int cy) {
  CPageOptDlg* o = Owner();
  CWizTemplate& t = o->GetTemplate();
  if (kind_ == PaneKind::Top) {
    if (!o->IsMultiSelection()) SyncCtrlDescs(o->GetCurrentLayout().topControls, true);
    RelayoutTopRows(t, o->CurrentKind(), dx, dy, cx, cy);
    if (!o->IsMultiSelection()) SyncCtrlDescs(o->GetCurrentLayout().topControls, false);
  } else if (kind_ == PaneKind::Buttons) {
    SyncCtrlDescs(t.buttonBar, true);
    RelayoutButtonBar(t, dx, dy, cx, cy);
    SyncCtrlDescs(t.buttonBar, false);
  }
}

// ---- CWizMainPane

void CWizMainPane::LoadTemplate(const CCtrlDescArray& list) {
  CWizPreviewPane::LoadTemplate(list);
  AddVersionObjects();
}

void CWizMainPane::AddVersionObjects() {
  CPageOptDlg* o = Owner();
  // Only page kind 10 of a single page with a project gets the repeated controls.
  if (!o || o->CurrentKind() != 10 || !o->GetProject()) return;
  // Drop the earlier copies, then repeat control 1021 once per further version.
  RemoveExtraObjects();
  DlgObjList extra;
  // The copy lets AddVersionButtons see the existing controls it repeats; only the objects it
  // appends after `before` are added to the pane.
  extra.objects = Objects().objects;
  const size_t before = extra.objects.size();
  AddVersionButtons(extra, static_cast<int>(o->GetProject()->versions.size()));
  for (size_t i = before; i < extra.objects.size(); ++i) AddObject(extra.objects[i]);
}

void CWizMainPane::Relayout(int dx, int dy, int cx, int cy) {
  CPageOptDlg* o = Owner();
  if (!o->IsMultiSelection()) SyncCtrlDescs(o->GetCurrentLayout().controls, true);
  RelayoutMainAreas(o->GetTemplate(), o->CurrentKind(), dx, dy, cx, cy);
  // After a relayout the version copies are rebuilt and the texts refilled, since those were
  // placed from the old rectangles.
  if (!o->IsMultiSelection()) {
    SyncCtrlDescs(o->GetCurrentLayout().controls, false);
    AddVersionObjects();
    RefreshTexts();
  }
}

void CWizMainPane::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), GetBkColor());
  // The splitter bands; the controls paint over them.
  const QBrush hatch(System(QPalette::Highlight), Qt::BDiagPattern);
  // Bands of kBandSize along the top and left edges mark where the author can grab the splitters.
  const QRect top(0, 0, width(), kBandSize), left(0, 0, kBandSize, height());
  for (const QRect& r : {top, left}) {
    p.fillRect(r, System(QPalette::Base));
    p.fillRect(r, hatch);
  }
}

bool CWizMainPane::CursorAt(QPoint pt) {
  // During a drag the dragged band decides the cursor, so it keeps its shape when the pointer
  // leaves the band.
  const Band b = band_ != Band::None ? band_ : BandAt(pt.x(), pt.y());
  if (b == Band::None) return false;
  setCursor(b == Band::Top ? Qt::SplitVCursor : Qt::SplitHCursor);
  return true;
}

bool CWizMainPane::OnBackgroundPress(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return false;
  const QPoint pt = e->position().toPoint();
  const Band b = BandAt(pt.x(), pt.y());
  if (b == Band::None) return false;
  band_ = b;
  // grab_ is the pointer's offset inside the pane, barEdge_ the pane's edge in preview
  // coordinates; OnDragMove subtracts the offset so the edge follows the pointer without jumping.
  grab_ = b == Band::Left ? pt.x() : pt.y();
  barEdge_ = b == Band::Left ? x() : y();
  // The grab keeps move and release events coming here even when the pointer leaves the pane.
  grabMouse();
  UpdateOverlay();
  return true;
}

QRect CWizMainPane::BarRect() const {
  // In this pane's coordinates.
  if (band_ == Band::Left) return QRect(barEdge_ - x(), 0, kBandSize, height());
  // barEdge_ is in preview coordinates, so the pane's own position is subtracted to get pane
  // coordinates.
  return QRect(0, barEdge_ - y(), width(), kBandSize);
}

bool CWizMainPane::OnDragMove(QMouseEvent* e) {
  if (band_ == Band::None) return false;
  const QPoint inPreview = mapTo(preview_, e->position().toPoint());
  const int edge = (band_ == Band::Left ? inPreview.x() : inPreview.y()) - grab_;
  // The edge is limited against the preview size and the button bar height before it is shown.
  barEdge_ = ClampBandEdge(band_, edge, preview_->width(), preview_->height(), Owner()->GetBarHeight());
  UpdateOverlay();
  return true;
}

bool CWizMainPane::OnDragRelease(QMouseEvent* e) {
  if (band_ == Band::None) return false;
  if (QWidget::mouseGrabber() == this) releaseMouse();
  // The final position is taken from the release point, as if it were one last move.
  OnDragMove(e);
  const Band b = band_;
  band_ = Band::None;
  CPageOptDlg* o = Owner();
  const int now = barEdge_;
  const int old = b == Band::Left ? o->GetLeftWidth() : o->GetTopHeight();
  if (b == Band::Left) o->SetLeftWidth(now);
  else o->SetTopHeight(now);
  // With Ctrl the main area keeps its size: moving the left edge from 120 to 150 in a 600-wide
  // preview resizes it to 630 wide.
  if (e->modifiers() & Qt::ControlModifier) {
    // The window grows or shrinks so that the main area keeps its size.
    if (b == Band::Left) preview_->ResizeClient(preview_->width() + now - old, preview_->height());
    else preview_->ResizeClient(preview_->width(), preview_->height() + now - old);
  }
  // LoadPanes relays out all panes from the new width or height and refills their colours and
  // texts.
  preview_->LoadPanes();
  UpdateOverlay();
  return true;
}

void CWizMainPane::PaintOverlayExtras(QPainter& p) {
  if (band_ == Band::None) return;
  QBrush checker(System(QPalette::WindowText), Qt::Dense4Pattern);
  p.fillRect(BarRect(), checker);
}

// ---- CWizPreviewDlg

CWizPreviewDlg::CWizPreviewDlg(CPageOptDlg* owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), owner_(owner) {
  DialogTemplate t;
  if (LoadDialogTemplate(Program::Kyp, IDD_WIZPREVIEW, t)) setWindowTitle(ui::Q(t.caption));
  setMinimumSize(320, 240);
  left_ = new CWizPreviewPane(PaneKind::Left, this);
  top_ = new CWizPreviewPane(PaneKind::Top, this);
  main_ = new CWizMainPane(this);
  buttons_ = new CWizPreviewPane(PaneKind::Buttons, this);
}

// Order matters: ready_ is set before the resize so resizeEvent lays the panes out, and the client
// sizes are recorded only after that layout, so later resizes measure from it.
void CWizPreviewDlg::Initialize() {
  const CWizTemplate& t = owner_->GetTemplate();
  ReloadPagePanes();
  buttons_->LoadTemplate(t.buttonBar);
  ready_ = true;
  ResizeClient(t.width, t.height);
  LayoutPanes(width(), height());
  top_->RecordClientSize();
  buttons_->RecordClientSize();
  main_->RecordClientSize();
  LoadPanes();
}

// In multi-selection the page panes are emptied, since the selected pages may have different
// controls.
void CWizPreviewDlg::ReloadPagePanes() {
  top_->ForgetClientSize();
  main_->ForgetClientSize();
  if (owner_->IsMultiSelection()) {
    top_->DeleteAllObjects();
    main_->DeleteAllObjects();
  } else {
    top_->LoadTemplate(owner_->GetCurrentLayout().topControls);
    main_->LoadTemplate(owner_->GetCurrentLayout().controls);
  }
}

// Keeps to the same 320x240 minimum as the window: 200x500 becomes 320x500.
void CWizPreviewDlg::ResizeClient(int w, int h) { resize(std::max(w, 320), std::max(h, 240)); }

void CWizPreviewDlg::LayoutPanes(int W, int H) {
  const PaneRects r =
      designer::LayoutPanes(W, H, owner_->GetLeftWidth(), owner_->GetTopHeight(), owner_->GetBarHeight());
  auto place = [](QWidget* w, const PaneRect& pr) {
    // Negative sizes from the layout rules become zero-sized panes.
    w->setGeometry(pr.x, pr.y, std::max(0, pr.width), std::max(0, pr.height));
    w->update();
  };
  place(left_, r.left);
  place(top_, r.top);
  place(main_, r.main);
  place(buttons_, r.buttons);
}

void CWizPreviewDlg::LoadPanes() {
  LayoutPanes(width(), height());
  const CPageLayout& page = owner_->GetCurrentLayout();
  const CWizTemplate& t = owner_->GetTemplate();
  left_->SetBkColor(page.leftColor);
  left_->LoadBitmap(page.leftBitmap);
  top_->SetBkColor(page.topBkColor);
  top_->SetTextColor(page.topTextColor);
  top_->LoadBitmap(page.topBitmap);
  buttons_->SetBkColor(t.buttonBarColor);
  main_->SetBkColor(page.bkColor);
  main_->SetTextColor(page.textColor);
  main_->SetEditBkColor(page.editColor);
  const QFont& f = owner_->GetFontHandle();
  // The font is set before each pane's texts are refilled.
  for (CWizPreviewPane* p : {top_, static_cast<CWizPreviewPane*>(main_), buttons_}) {
    p->SetPaneFont(f);
    p->RefreshTexts();
  }
  for (QWidget* p : {static_cast<QWidget*>(left_), static_cast<QWidget*>(top_), static_cast<QWidget*>(main_),
                     static_cast<QWidget*>(buttons_)}) {
    p->show();
    p->update();
  }
}

// The page panes are harvested only for a single page: in multi-selection they are empty and
// harvesting would wipe the current layout's controls. The button bar belongs to the template and
// is always harvested.
void CWizPreviewDlg::HarvestTemplates() {
  CWizTemplate& t = owner_->GetTemplate();
  if (!owner_->IsMultiSelection()) {
    main_->Objects().Harvest(owner_->GetCurrentLayout().controls);
    top_->Objects().Harvest(owner_->GetCurrentLayout().topControls);
  }
  buttons_->Objects().Harvest(t.buttonBar);
}

void CWizPreviewDlg::OnPaneActivated(CWizPreviewPane* pane) {
  // Only the activated pane keeps a selection.
  for (CWizPreviewPane* p : {left_, top_, static_cast<CWizPreviewPane*>(main_), buttons_})
    if (p != pane) p->DeselectAll();
  static constexpr int tabs[4] = {2, 3, 1, 0};
  owner_->ActivatePage(tabs[static_cast<int>(pane->Kind())]);
}

void CWizPreviewDlg::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Skipped before Initialize and while the window has no area, when the layout would work on
  // sizes of zero.
  if (ready_ && width() && height()) LayoutPanes(width(), height());
}

// Accepting every key keeps Enter and Esc from reaching the dialog behind it.
void CWizPreviewDlg::keyPressEvent(QKeyEvent* e) { e->accept(); }  // Enter and Esc do nothing

void CWizPreviewDlg::closeEvent(QCloseEvent* e) {
  // The preview lives as long as the page-options dialog; it has no close of its own.
  if (owner_ && owner_->isVisible()) e->ignore();
  else QWidget::closeEvent(e);
}

}  // namespace kyp::designer
