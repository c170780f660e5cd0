/*
 * Implements three look pages of the new-project wizard, each reading and writing the project
 * (Project()) directly. The window page fills its controls from the window kind, flags, colours
 * and text, writes each edit back, and repaints a sketch of the result built from a bitmap
 * resource and the chosen colours. The bitmap page edits only the first entry of the project's
 * picture list, and the browse path sizes a new picture to a fixed resolution slot. The template
 * page lists template files, loads the one matching the standard title, and edits the left and top
 * bitmaps shared across the template's page layouts. Every page sets filling_ around its own
 * SetText and SetCheck calls so that the Changed notifications these raise are not written back
 * into the project.
 */
#include "installer/app/newwizard/lookpages.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPaintEvent>
#include <QPainter>

#include "common/fileutil.h"
#include "common/ui/dibpicture.h"
#include "installer/app/childsheet.h"
#include "installer/app/windowopts.h"
#include "installer/app/windowpage.h"
#include "installer/designer/colorbutton.h"
#include "installer/model/project.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/host.h"
#include "platform/hostpath.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"

namespace kyp {

namespace {
// The desktop of the sketch of a small window (the classic desktop colour).
const QColor kDesktop(0x3A, 0x6E, 0xA5);
}  // namespace

// ---- window ----

CWizWindowPage::CWizWindowPage(CWizSheet* owner) : CWizPage(owner, IDD_NEWWIZ_WINDOW) {}

// Whether the page appears is decided by WizPageShownFor for this page's index and the project.
bool CWizWindowPage::IsPageShown() const { return WizPageShownFor(wizpage::kWindow, *Project()); }

void CWizWindowPage::OnInitDialog() {
  CWizPage::OnInitDialog();
  // When the bitmap resource is absent or does not decode, window_ stays null and
  // PaintWindowPicture draws only the sunken frame.
  if (const std::vector<uint8_t>* dib =
          ResourceRegistry::Instance().Find(Program::Kyp, rt::Bitmap, IDB_NEWWIZ_WINDOW)) {
    try {
      window_ = DecodeDib(*dib);
    } catch (const CException&) {
      window_ = QImage();  // no picture of the window; the rest of the sketch stays
    }
  }
  // Each swatch reads its colour through a lambda when it needs it, so colours changed later by
  // ChooseColorCustom show without reattaching.
  for (int id : {IDC_NEWWIZ_COLOR1, IDC_NEWWIZ_COLOR2})
    AttachColorSwatch(Controls().ItemAs<QAbstractButton>(id), [this, id] {
      return id == IDC_NEWWIZ_COLOR1 ? Project()->backgroundColor : Project()->backgroundColor2;
    });
  const CDataArray& p = *Project();
  ui::ControlMap& c = Controls();
  // Guarded so the Changed notification from SetText below does not copy the text back (OnCommand
  // checks filling_).
  filling_ = true;
  // The radio id is the kind's offset from IDC_NEWWIZ_KIND_SMALL, the mapping OnCommand reverses.
  // A kind outside 0..2 leaves no radio checked.
  if (p.windowKind >= 0 && p.windowKind <= 2) c.SetCheck(IDC_NEWWIZ_KIND_SMALL + p.windowKind, 1);
  c.SetText(IDC_NEWWIZ_BKGND_TEXT, p.backgroundText);
  c.SetCheck(IDC_NEWWIZ_GRADIENT, (p.windowFlags & winflag::kGradient) ? 1 : 0);
  filling_ = false;
  // Called after filling so that the enables follow the stored kind, not the order in which the
  // controls were set.
  UpdateEnables();
}

bool CWizWindowPage::OnSetActive() {
  SetWizardButtons(wizbtn::kBack | wizbtn::kNext);
  return true;
}

// The text, first colour and gradient box are enabled only for the full-screen kind. The second
// colour and its label also need the gradient flag. Preview is enabled for every kind except none.
void CWizWindowPage::UpdateEnables() {
  const CDataArray& p = *Project();
  const bool full = p.windowKind == windowkind::kFullScreen;
  const bool gradient = full && (p.windowFlags & winflag::kGradient);
  ui::ControlMap& c = Controls();
  for (int id : {IDC_NEWWIZ_BKGND_TEXT, IDC_NEWWIZ_COLOR1, IDC_NEWWIZ_GRADIENT}) c.Enable(id, full);
  c.Enable(IDC_NEWWIZ_COLOR2, gradient);
  c.Enable(IDC_NEWWIZ_COLOR_TO, gradient);
  c.Enable(IDC_NEWWIZ_PREVIEW, p.windowKind != windowkind::kNone);
}

void CWizWindowPage::OnCommand(int id, ui::Notify code) {
  CDataArray& p = *Project();
  // Text edits are handled before the click filter because they arrive as Changed notifications.
  if (id == IDC_NEWWIZ_BKGND_TEXT && code == ui::Notify::Changed) {
    if (!filling_) p.backgroundText = Controls().GetText(id);
    return;
  }
  if (code != ui::Notify::Clicked) return;
  switch (id) {
    case IDC_NEWWIZ_KIND_SMALL:
    case IDC_NEWWIZ_KIND_FULL:
    case IDC_NEWWIZ_KIND_NONE:
      // The kind is the radio's offset, e.g. the second radio gives 1. update() repaints the
      // sketch.
      p.windowKind = id - IDC_NEWWIZ_KIND_SMALL;
      UpdateEnables();
      update();
      break;
    case IDC_NEWWIZ_GRADIENT:
      // Only a check state of 1 sets the flag; any other state clears it.
      if (Controls().GetCheck(id) == 1) p.windowFlags |= winflag::kGradient;
      else p.windowFlags &= ~winflag::kGradient;
      UpdateEnables();
      update();
      break;
    case IDC_NEWWIZ_COLOR1:
    case IDC_NEWWIZ_COLOR2:
      // Both swatches share one handler; the sketch repaints only when the colour dialog returns
      // true.
      if (ChooseColorCustom(this, id == IDC_NEWWIZ_COLOR1 ? p.backgroundColor : p.backgroundColor2)) update();
      break;
    case IDC_NEWWIZ_PREVIEW: Owner()->Preview(0); break;
    default: break;
  }
}

// The sketch is drawn over the IDC_NEWWIZ_SKETCH control's geometry. A missing control gives an
// empty rect, which intersects nothing, so no sketch is painted.
QRect CWizWindowPage::SketchRect() const {
  QWidget* frame = Controls().Item(IDC_NEWWIZ_SKETCH);
  return frame ? frame->geometry() : QRect();
}

void CWizWindowPage::paintEvent(QPaintEvent* e) {
  QPainter painter(this);
  const QRect r = SketchRect();
  // The sketch is redrawn only when the damaged area touches it; the header is painted on every
  // event.
  if (r.intersects(e->rect())) PaintSketch(painter, r);
  PaintHeader(painter, e->rect());
}

// Kinds other than small and full-screen paint nothing here, so the page background shows through
// the sketch area.
void CWizWindowPage::PaintSketch(QPainter& painter, const QRect& r) {
  const CDataArray& p = *Project();
  const QPalette& pal = palette();
  const int w = r.width(), h = r.height();
  if (p.windowKind == windowkind::kSmall) {
    painter.fillRect(r, kDesktop);
    // A task bar along the bottom.
    painter.fillRect(r.left(), r.top() + h - 6, w, 6, pal.color(QPalette::Button));
    painter.fillRect(r.left(), r.top() + h - 6, w, 2, pal.color(QPalette::Light));
    PaintWindowPicture(painter, r);
  } else if (p.windowKind == windowkind::kFullScreen) {
    const uint32_t c1 = p.backgroundColor, c2 = p.backgroundColor2;
    if (p.windowFlags & winflag::kGradient) {
      // Each row blends the three low bytes separately as a + (b - a) * i / h. For example, a = 0,
      // b = 255 and h = 100 give 127 at row 50 and 252 at the last row, so the end colour is never
      // fully reached. The top byte stays 0.
      for (int i = 0; i < h; ++i) {
        uint32_t row = 0;
        for (int shift : {0, 8, 16}) {
          const int a = int((c1 >> shift) & 0xFF), b = int((c2 >> shift) & 0xFF);
          row |= uint32_t(a + (b - a) * i / h) << shift;
        }
        painter.fillRect(r.left(), r.top() + i, w, 1, designer::FromColorRef(row));
      }
    } else {
      painter.fillRect(r, designer::FromColorRef(c1));
    }
    // Two small light marks near the top left of the full-screen sketch.
    painter.fillRect(r.left() + 6, r.top() + 4, 4, 2, pal.color(QPalette::Light));
    painter.fillRect(r.left() + 16, r.top() + 4, 4, 2, pal.color(QPalette::Light));
    PaintWindowPicture(painter, r);
  }
}

// The picture is centred and clipped to r so a larger bitmap cannot spill outside. save/restore
// limit the clip to the picture. The frame below is drawn even without a picture.
void CWizWindowPage::PaintWindowPicture(QPainter& painter, const QRect& r) {
  if (!window_.isNull()) {
    painter.save();
    painter.setClipRect(r);
    painter.drawImage(
        QPoint(r.left() + (r.width() - window_.width()) / 2, r.top() + (r.height() - window_.height()) / 2), window_);
    painter.restore();
  }
  // A one-pixel sunken frame on the area's outermost pixels.
  const int x0 = r.left(), y0 = r.top(), x1 = r.left() + r.width() - 1, y1 = r.top() + r.height() - 1;
  const QColor shadow = palette().color(QPalette::Dark), light = palette().color(QPalette::Light);
  painter.fillRect(x0, y0 + 1, 1, y1 - y0, shadow);  // left, bottom-left corner included
  painter.fillRect(x0, y0, x1 - x0, 1, shadow);      // top
  painter.fillRect(x1, y0, 1, y1 - y0, light);       // right, top-right corner included
  painter.fillRect(x0 + 1, y1, x1 - x0, 1, light);   // bottom
}

// ---- background picture ----

PictureSize WizardPictureSlot(int32_t width, int32_t height) {
  // The first slot that is at least as wide and as tall wins. For example, 900x500 skips 640x480
  // and 800x600 and gets 1024x768. Anything larger than 1400x1050 gets 1600x1200, even when it
  // exceeds that too.
  static const PictureSize fits[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1400, 1050}};
  for (const PictureSize& s : fits)
    if (width <= s.width && height <= s.height) return s;
  return {1600, 1200};
}

CWizBitmapPage::CWizBitmapPage(CWizSheet* owner) : CWizPage(owner, IDD_NEWWIZ_BITMAP) {}

bool CWizBitmapPage::IsPageShown() const { return WizPageShownFor(wizpage::kBitmap, *Project()); }

void CWizBitmapPage::OnInitDialog() {
  CWizPage::OnInitDialog();
  placement::Init(Controls());
}

bool CWizBitmapPage::OnSetActive() {
  const CDataArray& p = *Project();
  filling_ = true;
  // Only the first picture's path is shown. Any further entries are neither shown nor edited by
  // this page.
  Controls().SetText(IDC_NEWWIZ_PICTURE, p.pictures.empty() ? std::string() : p.pictures.front().path);
  filling_ = false;
  placement::Show(Controls(), p.windowFlags, true);
  SetWizardButtons(wizbtn::kBack | wizbtn::kNext);
  return true;
}

void CWizBitmapPage::OnCommand(int id, ui::Notify code) {
  CDataArray& p = *Project();
  if (id == IDC_NEWWIZ_PICTURE && code == ui::Notify::Changed) {
    if (filling_) return;
    const std::string text = Controls().GetText(id);
    // Typing into an empty list creates an entry with the 640x480 slot. Clearing the text removes
    // every picture, not just the first. The path is replaced only when hostpath::Same reports a
    // different file, so another spelling of the same file keeps the stored one.
    if (p.pictures.empty()) {
      if (!text.empty()) p.pictures.emplace_back(text, 640, 480);
    } else if (text.empty()) {
      p.pictures.clear();
    } else if (!hostpath::Same(text, p.pictures.front().path)) {
      p.pictures.front().path = text;
    }
  } else if (id == IDC_NEWWIZ_PICTURE_BROWSE && code == ui::Notify::Clicked) {
    OnBrowse();
  } else if (id == IDC_NEWWIZ_PREVIEW && code == ui::Notify::Clicked) {
    Owner()->Preview(0);
  } else {
    // Every other command goes to the placement controls, which edit windowFlags.
    placement::OnCommand(Controls(), p.windowFlags, id, code, true);
  }
}

void CWizBitmapPage::OnBrowse() {
  CDataArray& p = *Project();
  std::string path = p.pictures.empty() ? std::string() : p.pictures.front().path;
  // The dialog starts from the current path. Cancelling leaves the project untouched.
  if (!ChooseFile(this, IDS_BITMAP_FILTER, "bmp", true, path)) return;
  // When no size comes back, the choice is dropped and nothing is stored.
  const std::optional<PictureSize> size = CheckChosenPicture(this, path, true);
  if (!size) return;
  // The entry gets the slot's size, not the picture's own size; e.g. 1000x700 is stored as
  // 1024x768.
  const PictureSize slot = WizardPictureSlot(size->width, size->height);
  if (p.pictures.empty()) p.pictures.emplace_back(path, slot.width, slot.height);
  else p.pictures.front() = CBkdBitmap(path, slot.width, slot.height);
  // Guarded so the edit's Changed notification does not route the path through the typed-text
  // branch.
  filling_ = true;
  Controls().SetText(IDC_NEWWIZ_PICTURE, path);
  filling_ = false;
}

// ---- wizard template ----

CWizTemplatePage::CWizTemplatePage(CWizSheet* owner) : CWizPage(owner, IDD_NEWWIZ_TEMPLATE) {}

bool CWizTemplatePage::IsPageShown() const { return WizPageShownFor(wizpage::kTemplate, *Project()); }

void CWizTemplatePage::OnInitDialog() {
  CWizPage::OnInitDialog();
  const std::string standard = ResString(IDS_TEMPLATE_DEFAULT);
  std::vector<std::string> titles;
  for (const std::string& title : TemplateFileTitles(".ktm")) {
    // A template whose title matches the standard one, ignoring case, is loaded into the project
    // at once and kept out of the list. The standard title is then added once after the loop, even
    // when no such file exists.
    if (EqualsNoCase(title, standard)) Project()->LoadTemplateFile(TitledFilePath(GetTemplatesDir(), title, ".ktm"));
    else titles.push_back(title);
  }
  titles.push_back(standard);
  SortTitles(titles);
  if (auto* list = Controls().ItemAs<QComboBox>(IDC_NEWWIZ_TEMPLATES)) {
    list->clear();
    for (const std::string& title : titles) list->addItem(ui::Q(title));
    // The standard title is selected after sorting by looking up its new index.
    list->setCurrentIndex(list->findText(ui::Q(standard)));
  }
}

bool CWizTemplatePage::OnSetActive() {
  Refresh();
  SetWizardButtons(wizbtn::kBack | wizbtn::kNext);
  return true;
}

void CWizTemplatePage::Refresh() {
  const CPageLayoutArray& pages = Project()->wizTemplate.pages;
  // GetCommonBitmap yields the bitmap shared by the layouts, and its Editable() decides whether
  // the edit, browse and preview controls for that side are enabled.
  const CommonBitmap left = GetCommonBitmap(pages, false), top = GetCommonBitmap(pages, true);
  ui::ControlMap& c = Controls();
  filling_ = true;
  c.SetText(IDC_NEWWIZ_LEFT_BMP, left.bitmap);
  c.SetText(IDC_NEWWIZ_TOP_BMP, top.bitmap);
  filling_ = false;
  for (int id : {IDC_NEWWIZ_LEFT_BMP, IDC_NEWWIZ_LEFT_BROWSE, IDC_NEWWIZ_LEFT_PREVIEW}) c.Enable(id, left.Editable());
  for (int id : {IDC_NEWWIZ_TOP_BMP, IDC_NEWWIZ_TOP_BROWSE, IDC_NEWWIZ_TOP_PREVIEW}) c.Enable(id, top.Editable());
}

void CWizTemplatePage::OnTemplateChosen() {
  CDataArray& p = *Project();
  // Defaults are set first, so a template that cannot be opened leaves default layouts rather than
  // those of the previous choice.
  p.wizTemplate.pages.SetDefaults();
  auto* list = Controls().ItemAs<QComboBox>(IDC_NEWWIZ_TEMPLATES);
  if (list && list->currentIndex() >= 0) {
    const std::string path = TitledFilePath(GetTemplatesDir(), ui::S(list->currentText()), ".ktm");
    // The open is only a probe; LoadTemplateFile runs only when the file can be opened for
    // reading.
    CFile probe;
    if (probe.Open(path, CFile::modeRead | CFile::shareDenyNone)) {
      probe.Close();
      p.LoadTemplateFile(path);
    }
  }
  Refresh();
}

void CWizTemplatePage::OnBrowse(bool top) {
  CPageLayoutArray& pages = Project()->wizTemplate.pages;
  // The old shared path is passed to SetCommonBitmap together with the new one.
  const std::string common = GetCommonBitmap(pages, top).bitmap;
  std::string path = common;
  if (!ChooseFile(this, IDS_BITMAP_FILTER, "bmp", true, path)) return;
  filling_ = true;
  Controls().SetText(top ? IDC_NEWWIZ_TOP_BMP : IDC_NEWWIZ_LEFT_BMP, path);
  filling_ = false;
  SetCommonBitmap(pages, top, common, path);
}

int CWizTemplatePage::PreviewKind(bool top) const {
  // The first layout wins when it has a non-zero top height (or left width) and a non-empty bitmap
  // on that side. When no layout qualifies the result is -1, and the preview click does nothing.
  for (const CPageLayout& page : Project()->wizTemplate.pages)
    if ((top ? page.topHeight : page.leftWidth) != 0 && !(top ? page.topBitmap : page.leftBitmap).empty())
      return page.kind;
  return -1;
}

void CWizTemplatePage::OnCommand(int id, ui::Notify code) {
  if (id == IDC_NEWWIZ_TEMPLATES && code == ui::Notify::SelChange) {
    OnTemplateChosen();
  } else if ((id == IDC_NEWWIZ_LEFT_BMP || id == IDC_NEWWIZ_TOP_BMP) && code == ui::Notify::Changed) {
    if (filling_) return;
    // Typed bitmap paths go through EditCommonBitmap for the chosen side, except while the page
    // itself fills the edits.
    EditCommonBitmap(Project()->wizTemplate.pages, id == IDC_NEWWIZ_TOP_BMP, Controls().GetText(id));
  } else if (code != ui::Notify::Clicked) {
    return;
  } else if (id == IDC_NEWWIZ_LEFT_BROWSE || id == IDC_NEWWIZ_TOP_BROWSE) {
    OnBrowse(id == IDC_NEWWIZ_TOP_BROWSE);
  } else if (id == IDC_NEWWIZ_LEFT_PREVIEW || id == IDC_NEWWIZ_TOP_PREVIEW) {
    const int kind = PreviewKind(id == IDC_NEWWIZ_TOP_PREVIEW);
    if (kind >= 0) Owner()->Preview(kind);
  } else if (id == IDC_NEWWIZ_PREVIEW) {
    Owner()->Preview(0);
  }
}

}  // namespace kyp
