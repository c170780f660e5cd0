/*
 * Builds the window page's child sheet from two pages. The colour page edits the full-screen
 * window's background colours, text and font. The pictures page lists background bitmaps with
 * their screen resolution and placement. Both pages read and write the project held by the child
 * sheet and enable their controls by whether the window kind is full screen. A picture is accepted
 * only after its file's header checks out and a resolution is confirmed in CResolutionDlg, while
 * the placement helpers turn the stretch, tile and alignment controls into window flag bits.
 */
#include "installer/app/windowopts.h"

#include <qdrawutil.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QTreeWidget>
#include <charconv>

#include "installer/app/windowpage.h"
#include "installer/designer/colorbutton.h"
#include "installer/model/pictures.h"
#include "installer/model/project.h"
#include "platform/bytes.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/host.h"
#include "platform/text.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"

namespace kyp {

bool ChooseColorCustom(QWidget* owner, uint32_t& color) { return ui::Prompts().ChooseColor(owner, color); }

namespace {

// Paints a colour swatch over a push button. It takes each paint event of the button, draws the
// button face and frame itself, and fills an inner rectangle with the colour the callback gives at
// that moment, so a repaint alone shows a new colour.
class SwatchPainter : public QObject {
 public:
  SwatchPainter(QAbstractButton* button, std::function<uint32_t()> color)
      : QObject(button), button_(button), color_(std::move(color)) {}

  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != button_ || e->type() != QEvent::Paint) return false;
    QPainter painter(button_);
    const QPalette& palette = button_->palette();
    const QRect item = button_->rect();
    const bool pressed = button_->isDown();
    painter.fillRect(item, palette.color(QPalette::Button));
    // The swatch is inset 4 pixels from the edge and shifts one pixel down and right while the
    // button is pressed.
    QRect inner = item.adjusted(4, 4, -4, -4);
    if (pressed) inner.translate(1, 1);
    qDrawWinButton(&painter, item, palette, pressed);
    // A disabled button shows the palette's dark colour instead of its colour.
    painter.fillRect(inner, button_->isEnabled() ? designer::FromColorRef(color_()) : palette.color(QPalette::Dark));
    // Returning true keeps the button's own painting from running over the swatch.
    return true;
  }

 private:
  QAbstractButton* button_;
  std::function<uint32_t()> color_;
};

}  // namespace

void AttachColorSwatch(QAbstractButton* button, std::function<uint32_t()> color) {
  if (button) button->installEventFilter(new SwatchPainter(button, std::move(color)));
}

// Reads up to kBitmapHeadersSize bytes, looping because a read may return fewer bytes than asked,
// and stops at end of file.
std::optional<PictureSize> ReadPictureSize(const std::string& path) {
  CFile file(path, CFile::modeRead | CFile::shareDenyNone);
  uint8_t head[kBitmapHeadersSize];
  size_t got = 0;
  while (got < sizeof head) {
    const size_t n = file.Read(head + got, sizeof head - got);
    if (n == 0) break;
    got += n;
  }
  // The whole header must be there: a shorter file is refused, never read past its end.
  if (!IsUsableBitmapFile(head, got)) return std::nullopt;
  // The width and height are the signed 32-bit values at offsets 18 and 22 of the header, read
  // with GetS32.
  return PictureSize{GetS32(head + 18), GetS32(head + 22)};
}

// Returns the picture's size, or nothing after a message box. With `unopenableIsInvalid`, a file
// that cannot be opened is reported as a bad picture without being read. A CException thrown while
// reading shows its own message, or the bad-picture text when it has none, as an error.
std::optional<PictureSize> CheckChosenPicture(QWidget* parent, const std::string& path, bool unopenableIsInvalid) {
  std::optional<PictureSize> size;
  CFile probe;
  if (!unopenableIsInvalid || probe.Open(path, CFile::modeRead | CFile::shareDenyNone)) {
    probe.Close();
    try {
      size = ReadPictureSize(path);
    } catch (const CException& e) {
      std::string message;
      if (!e.GetErrorMessage(message)) message = ResString(IDS_BAD_PICTURE_FILE);
      ui::Prompts().MessageBox(parent, message, mb::OK | mb::ICONERROR);
      return std::nullopt;
    }
  }
  if (!size) ui::Prompts().MessageBox(parent, ResString(IDS_BAD_PICTURE_FILE), mb::OK | mb::ICONINFORMATION);
  return size;
}

const std::vector<CResolutionDlg::Preset>& CResolutionDlg::Presets() {
  static const std::vector<Preset> presets = {{640, 480},   {800, 600},   {1024, 768}, {1152, 864},
                                              {1280, 1024}, {1400, 1050}, {1600, 1200}};
  return presets;
}

// Picks the smallest preset at least as wide as `width`, or the largest preset when none is. Width
// 1000 passes 640 and 800 and stops at 1024 x 768; 2000 gives 1600 x 1200; 0 gives 640 x 480. The
// loop relies on the presets rising in width.
PictureSize ResolutionForWidth(int32_t width) {
  const auto& presets = CResolutionDlg::Presets();
  PictureSize size{presets[0].width, presets[0].height};
  for (size_t i = 1; i < presets.size(); ++i)
    if (width > presets[i - 1].width) size = {presets[i].width, presets[i].height};
  return size;
}

namespace placement {
// The new-project wizard's picture page has the same placement controls.
static_assert(IDC_NEWWIZ_STRETCH == IDC_WINOPT_STRETCH && IDC_NEWWIZ_TILE == IDC_WINOPT_TILE &&
              IDC_NEWWIZ_HALIGN == IDC_WINOPT_HALIGN && IDC_NEWWIZ_VALIGN == IDC_WINOPT_VALIGN);

namespace {
void EnableLists(ui::ControlMap& c, uint32_t flags, bool enabled) {
  // The alignment lists are enabled only when neither stretch nor tile is set.
  const bool aligned = enabled && !(flags & (winflag::kStretch | winflag::kTile));
  c.Enable(IDC_WINOPT_HALIGN, aligned);
  c.Enable(IDC_WINOPT_VALIGN, aligned);
}
}  // namespace

void Init(ui::ControlMap& c) {
  // The entry index is the value stored in the flag field, as Show and OnCommand use it: 0 is left
  // or top, 1 centre, 2 right or bottom.
  const uint32_t ids[2][3] = {{IDS_ALIGN_LEFT, IDS_ALIGN_CENTRE, IDS_ALIGN_RIGHT},
                              {IDS_ALIGN_TOP, IDS_ALIGN_CENTRE, IDS_ALIGN_BOTTOM}};
  for (int vertical = 0; vertical < 2; ++vertical) {
    auto* list = c.ItemAs<QComboBox>(vertical ? IDC_WINOPT_VALIGN : IDC_WINOPT_HALIGN);
    if (!list) continue;
    list->clear();
    for (uint32_t id : ids[vertical]) list->addItem(ui::Q(ResString(id)));
  }
}

void Show(ui::ControlMap& c, uint32_t flags, bool enabled) {
  c.SetCheck(IDC_WINOPT_STRETCH, (flags & winflag::kStretch) ? 1 : 0);
  c.SetCheck(IDC_WINOPT_TILE, (flags & winflag::kTile) ? 1 : 0);
  if (auto* h = c.ItemAs<QComboBox>(IDC_WINOPT_HALIGN)) {
    const int i = int((flags & winflag::kHAlignMask) >> winflag::kHAlignShift);
    // A field value past the list's entries leaves the list with no selection instead of a wrong
    // one.
    h->setCurrentIndex(i < h->count() ? i : -1);
  }
  if (auto* v = c.ItemAs<QComboBox>(IDC_WINOPT_VALIGN)) {
    const int i = int((flags & winflag::kVAlignMask) >> winflag::kVAlignShift);
    v->setCurrentIndex(i < v->count() ? i : -1);
  }
  EnableLists(c, flags, enabled);
}

// Returns true when the control was a placement control and `flags` was updated; the pictures page
// then marks its data modified.
bool OnCommand(ui::ControlMap& c, uint32_t& flags, int id, ui::Notify code, bool enabled) {
  if ((id == IDC_WINOPT_HALIGN || id == IDC_WINOPT_VALIGN) && code == ui::Notify::SelChange) {
    auto* list = c.ItemAs<QComboBox>(id);
    const int i = list ? list->currentIndex() : -1;
    if (i < 0) return false;
    const uint32_t mask = id == IDC_WINOPT_HALIGN ? winflag::kHAlignMask : winflag::kVAlignMask;
    const int shift = id == IDC_WINOPT_HALIGN ? winflag::kHAlignShift : winflag::kVAlignShift;
    // The list index goes straight into its bit field: centre, index 1, on the vertical list sets
    // the vertical field to 1 and leaves every other bit as it was.
    flags = (flags & ~mask) | (uint32_t(i) << shift);
    return true;
  }
  if ((id != IDC_WINOPT_STRETCH && id != IDC_WINOPT_TILE) || code != ui::Notify::Clicked) return false;
  const bool on = c.GetCheck(id) == 1;
  const uint32_t bit = id == IDC_WINOPT_STRETCH ? winflag::kStretch : winflag::kTile;
  flags = on ? flags | bit : flags & ~bit;
  if (on) {  // stretch and tile exclude each other
    flags &= ~(id == IDC_WINOPT_STRETCH ? winflag::kTile : winflag::kStretch);
    c.SetCheck(id == IDC_WINOPT_STRETCH ? IDC_WINOPT_TILE : IDC_WINOPT_STRETCH, 0);
  }
  EnableLists(c, flags, enabled);
  return true;
}

}  // namespace placement

// ---- screen resolution ----

namespace {
// Accepts only a whole decimal number with optional surrounding spaces. " 800 " gives 800, while
// "800px", "" and a value past int32 give nothing. Only spaces are trimmed, so a tab is refused.
std::optional<int32_t> ParseInt(const std::string& text) {
  const size_t a = text.find_first_not_of(' ');
  const size_t b = text.find_last_not_of(' ');
  if (a == std::string::npos) return std::nullopt;
  int32_t value = 0;
  const char* end = text.data() + b + 1;
  auto [at, ec] = std::from_chars(text.data() + a, end, value);
  if (ec != std::errc() || at != end) return std::nullopt;
  return value;
}
}  // namespace

CResolutionDlg::CResolutionDlg(QWidget* parent) : ui::TemplateDialog(Program::Kyp, IDD, parent) {}

// The preset list ends with a custom entry, whose index equals the preset count.
void CResolutionDlg::OnInitDialog() {
  if (auto* list = Controls().ItemAs<QComboBox>(IDC_RES_LIST)) {
    list->clear();
    for (const Preset& p : Presets()) list->addItem(ui::Q(Format("%d x %d", p.width, p.height)));
    list->addItem(ui::Q(ResString(IDS_RESOLUTION_CUSTOM)));
  }
  SelectMatchingPreset();
  // filling_ keeps the edits' change notices from reading the text back while it is being set.
  filling_ = true;
  Controls().SetText(IDC_RES_WIDTH, std::to_string(width));
  Controls().SetText(IDC_RES_HEIGHT, std::to_string(height));
  filling_ = false;
}

void CResolutionDlg::SelectMatchingPreset() {
  auto* list = Controls().ItemAs<QComboBox>(IDC_RES_LIST);
  if (!list) return;
  // Starts at the custom entry and ends on a preset only when both dimensions match, so 800 x 500
  // shows as custom.
  int index = int(Presets().size());  // the custom entry
  for (size_t i = 0; i < Presets().size(); ++i)
    if (Presets()[i].width == width && Presets()[i].height == height) index = int(i);
  list->setCurrentIndex(index);
}

// Each edit that parses is stored even when the other does not; the result is true only when both
// parsed.
bool CResolutionDlg::ReadEdits() {
  const std::optional<int32_t> w = ParseInt(Controls().GetText(IDC_RES_WIDTH));
  const std::optional<int32_t> h = ParseInt(Controls().GetText(IDC_RES_HEIGHT));
  if (w) width = *w;
  if (h) height = *h;
  return w && h;
}

void CResolutionDlg::OnCommand(int id, ui::Notify code) {
  if (id == IDC_RES_LIST && code == ui::Notify::SelChange) {
    auto* list = Controls().ItemAs<QComboBox>(IDC_RES_LIST);
    const int i = list ? list->currentIndex() : -1;
    if (i < 0) return;
    const bool preset = size_t(i) < Presets().size();
    // The custom entry puts 0 in both dimensions and both edits.
    width = preset ? Presets()[size_t(i)].width : 0;
    height = preset ? Presets()[size_t(i)].height : 0;
    filling_ = true;
    Controls().SetText(IDC_RES_WIDTH, std::to_string(width));
    Controls().SetText(IDC_RES_HEIGHT, std::to_string(height));
    filling_ = false;
  } else if ((id == IDC_RES_WIDTH || id == IDC_RES_HEIGHT) && code == ui::Notify::Changed && !filling_) {
    ReadEdits();
    SelectMatchingPreset();
  }
}

void CResolutionDlg::OnOK() {
  if (!ReadEdits()) {
    ui::Prompts().MessageBox(this, ResString(IDS_RESOLUTION_NOT_NUMBER), mb::OK | mb::ICONWARNING);
    // Focus goes to the width edit when the width fails to parse, otherwise to the height edit.
    const int bad = ParseInt(Controls().GetText(IDC_RES_WIDTH)) ? IDC_RES_HEIGHT : IDC_RES_WIDTH;
    if (QWidget* edit = Controls().Item(bad)) edit->setFocus();
    return;
  }
  accept();
}

// ---- the sheet and its pages ----

CWinOptSheet::CWinOptSheet(CWinPage* owner) : CChildSheet(owner), owner_(owner) {}

void CWinOptSheet::AddPages(CKSBSheet* mainSheet) {
  color_ = new CWinOptColor(this);
  bitmap_ = new CWinOptBitmap(this);
  AddTabs(mainSheet, {color_, bitmap_});
}

CWinOptPage::CWinOptPage(CWinOptSheet* sheet, uint32_t idd) : CChildSheetPage(sheet, idd) {}

CDataArray* CWinOptPage::Project() const { return childSheet_->GetDataArray(); }

bool CWinOptPage::HasVersion() const { return childSheet_->GetCurrentData() != nullptr; }

// True only with a project whose window kind is full screen; both pages enable their controls by
// it.
bool CWinOptPage::FullScreen() const { return Project() && Project()->windowKind == windowkind::kFullScreen; }

namespace {
void SetBit(uint32_t& flags, uint32_t bit, bool on) {
  if (on) flags |= bit;
  else flags &= ~bit;
}
}  // namespace

// ---- background colours and text ----

CWinOptColor::CWinOptColor(CWinOptSheet* sheet) : CWinOptPage(sheet, IDD_WINOPT_COLOR) {}

// Maps each colour button to the project field it edits; any other id, or a missing project, gives
// null.
uint32_t* CWinOptColor::ColorOf(int id) const {
  CDataArray* p = Project();
  if (!p) return nullptr;
  switch (id) {
    case IDC_WINOPT_COLOR1: return &p->backgroundColor;
    case IDC_WINOPT_COLOR2: return &p->backgroundColor2;
    case IDC_WINOPT_TEXT_COLOR: return &p->textColor;
    case IDC_WINOPT_SHADOW_COLOR: return &p->shadowColor;
    default: return nullptr;
  }
}

bool CWinOptColor::OnInitPage() {
  for (int id : {IDC_WINOPT_COLOR1, IDC_WINOPT_COLOR2, IDC_WINOPT_TEXT_COLOR, IDC_WINOPT_SHADOW_COLOR})
    AttachColorSwatch(Controls().ItemAs<QAbstractButton>(id), [this, id] {
      const uint32_t* c = ColorOf(id);
      return c ? *c : 0u;
    });
  UpdateFromData();
  return true;
}

void CWinOptColor::UpdateFromData() {
  CDataArray* p = Project();
  if (!p) return;
  ui::ControlMap& c = Controls();
  // filling_ stops the text edit's change notice from writing the shown text straight back into
  // the project.
  filling_ = true;
  c.SetCheck(IDC_WINOPT_GRADIENT, (p->windowFlags & winflag::kGradient) ? 1 : 0);
  c.SetCheck(IDC_WINOPT_TEXT_RIGHT, (p->windowFlags & winflag::kTextRight) ? 1 : 0);
  // The text is shown with its newlines escaped, and OnCommand unescapes it before comparing and
  // storing.
  c.SetText(IDC_WINOPT_TEXT, EscapeNewlines(p->backgroundText));
  c.SetText(IDC_WINOPT_FONT_NAME, p->backgroundFont.FaceName());
  filling_ = false;
  UpdateEnables();
  update();
}

void CWinOptColor::UpdateEnables() {
  const bool k = FullScreen();
  ui::ControlMap& c = Controls();
  for (int id : {IDC_WINOPT_COLOR1, IDC_WINOPT_TEXT_COLOR, IDC_WINOPT_SHADOW_COLOR, IDC_WINOPT_FONT_BROWSE,
                 IDC_WINOPT_GRADIENT, IDC_WINOPT_TEXT_RIGHT, IDC_WINOPT_TEXT, IDC_WINOPT_FONT_NAME})
    c.Enable(id, k);
  // The second colour's button is enabled only when the gradient bit is set as well.
  c.Enable(IDC_WINOPT_COLOR2, k && Project() && (Project()->windowFlags & winflag::kGradient));
}

void CWinOptColor::OnCommand(int id, ui::Notify code) {
  CDataArray* p = Project();
  if (!p || !HasWindow()) return;
  // The text is stored without needing a version; the buttons below need one and act only on
  // clicks.
  if (id == IDC_WINOPT_TEXT && code == ui::Notify::Changed) {
    if (filling_) return;
    // Display text: a change of letter case is a change.
    const std::string text = UnescapeNewlines(Controls().GetText(IDC_WINOPT_TEXT));
    if (text == p->backgroundText) return;
    p->backgroundText = text;
    MarkModified();
    return;
  }
  if (!HasVersion() || code != ui::Notify::Clicked) return;
  const bool on = Controls().GetCheck(id) == 1;
  switch (id) {
    case IDC_WINOPT_GRADIENT:
    case IDC_WINOPT_TEXT_RIGHT:
      SetBit(p->windowFlags, id == IDC_WINOPT_GRADIENT ? winflag::kGradient : winflag::kTextRight, on);
      UpdateEnables();
      MarkModified();
      break;
    case IDC_WINOPT_COLOR1:
    case IDC_WINOPT_COLOR2:
    case IDC_WINOPT_TEXT_COLOR:
    case IDC_WINOPT_SHADOW_COLOR:
      // The chooser edits the project's field in place; a false result returns before marking the
      // document modified.
      if (!ChooseColorCustom(this, *ColorOf(id))) return;
      MarkModified();
      update();
      break;
    case IDC_WINOPT_FONT_BROWSE: OnChooseFont(); break;
    default: break;
  }
}

void CWinOptColor::OnChooseFont() {
  CDataArray* p = Project();
  // The font is edited on a copy and stored only when the chooser returns true.
  LOGFONT font = p->backgroundFont;
  if (!ui::Prompts().ChooseFont(this, font)) return;
  p->backgroundFont = font;
  filling_ = true;
  Controls().SetText(IDC_WINOPT_FONT_NAME, font.FaceName());
  filling_ = false;
  MarkModified();
}

// ---- background pictures ----

namespace {
// Builds a row of two columns: the size, centred, such as "1024 x 768", and the path.
QTreeWidgetItem* PictureRow(const CBkdBitmap& pic) {
  auto* row = new QTreeWidgetItem(QStringList{ui::Q(Format("%d x %d", pic.width, pic.height)), ui::Q(pic.path)});
  row->setTextAlignment(0, Qt::AlignCenter);
  return row;
}
}  // namespace

CWinOptBitmap::CWinOptBitmap(CWinOptSheet* sheet) : CWinOptPage(sheet, IDD_WINOPT_BITMAP) {}

QTreeWidget* CWinOptBitmap::List() { return Controls().ItemAs<QTreeWidget>(IDC_WINOPT_PICTURES); }

int CWinOptBitmap::SelectedRow() {
  QTreeWidget* list = List();
  if (!list) return -1;
  const QList<QTreeWidgetItem*> rows = list->selectedItems();
  return rows.isEmpty() ? -1 : list->indexOfTopLevelItem(rows.front());
}

bool CWinOptBitmap::OnInitPage() {
  placement::Init(Controls());
  if (QTreeWidget* list = List()) {
    ui::SetColumnTitles(list, {IDS_COL_RESOLUTION, IDS_COL_BITMAP});
    list->headerItem()->setTextAlignment(0, Qt::AlignCenter);
    list->header()->setStretchLastSection(false);
    // The text width plus the cell's margins, so the widest resolution is not cut.
    const int margin = 2 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 8;
    list->setColumnWidth(0, list->fontMetrics().horizontalAdvance(QStringLiteral("#####x#####")) + margin);
    // The path column is made four times the list's visible width, so long paths stay whole and
    // are reached by scrolling sideways.
    list->setColumnWidth(1, 4 * list->contentsRect().width());
    list->installEventFilter(this);
  }
  UpdateFromData();
  return true;
}

void CWinOptBitmap::UpdateFromData() {
  CDataArray* p = Project();
  QTreeWidget* list = List();
  if (!p || !list) return;
  // Rows are rebuilt in the order of `pictures`, so a row index is also the picture's index. Add,
  // ChangeSelected and DeleteSelected keep the two aligned.
  list->clear();
  for (const CBkdBitmap& pic : p->pictures) list->addTopLevelItem(PictureRow(pic));
  placement::Show(Controls(), p->windowFlags, FullScreen());
  UpdateEnables();
}

void CWinOptBitmap::UpdateEnables() {
  CDataArray* p = Project();
  const bool k = FullScreen();
  const bool selected = SelectedRow() >= 0;
  // With stretch or tile set, the alignment lists stay disabled, as in placement::EnableLists.
  const bool placed = p && (p->windowFlags & (winflag::kStretch | winflag::kTile));
  ui::ControlMap& c = Controls();
  for (int id : {IDC_WINOPT_PICTURES, IDC_WINOPT_ADD, IDC_WINOPT_STRETCH, IDC_WINOPT_TILE}) c.Enable(id, k);
  for (int id : {IDC_WINOPT_CHANGE, IDC_WINOPT_DELETE}) c.Enable(id, k && selected);
  for (int id : {IDC_WINOPT_HALIGN, IDC_WINOPT_VALIGN}) c.Enable(id, k && !placed);
}

void CWinOptBitmap::OnCommand(int id, ui::Notify code) {
  CDataArray* p = Project();
  // Nothing is edited without a project, a version and a window.
  if (!p || !HasVersion() || !HasWindow()) return;
  if (id == IDC_WINOPT_PICTURES && code == ui::Notify::SelChange) {
    UpdateEnables();
  } else if (id == IDC_WINOPT_PICTURES && code == ui::Notify::DblClk) {
    ChangeSelected();
    UpdateEnables();
  } else if (placement::OnCommand(Controls(), p->windowFlags, id, code, FullScreen())) {
    MarkModified();
  } else if (code == ui::Notify::Clicked) {
    if (id == IDC_WINOPT_ADD) Add();
    else if (id == IDC_WINOPT_CHANGE) ChangeSelected();
    else if (id == IDC_WINOPT_DELETE) DeleteSelected();
  }
}

std::optional<std::pair<std::string, PictureSize>> CWinOptBitmap::ChoosePicture(const std::string& start) {
  std::string path = start;
  if (!ChooseFile(this, IDS_BITMAP_FILTER, "bmp", true, path)) return std::nullopt;
  // False means an unopenable file is not refused up front: CheckChosenPicture reads it anyway and
  // reports what fails.
  const std::optional<PictureSize> size = CheckChosenPicture(this, path, false);
  if (!size) return std::nullopt;
  return std::make_pair(path, *size);
}

void CWinOptBitmap::Add() {
  CDataArray* p = Project();
  const auto picture = ChoosePicture(p->pictures.empty() ? std::string() : p->pictures.front().path);
  if (!picture) return;
  // The proposed resolution comes from the bitmap's width; a picture 1000 pixels wide proposes
  // 1024 x 768.
  const PictureSize preset = ResolutionForWidth(picture->second.width);
  CResolutionDlg dlg(this);
  dlg.width = preset.width;
  dlg.height = preset.height;
  if (RunModal(dlg) != QDialog::Accepted) return;
  // Cancelling either the file or the resolution adds nothing. The row is appended rather than the
  // list rebuilt, which keeps row and picture indices equal.
  p->pictures.emplace_back(picture->first, dlg.width, dlg.height);
  if (QTreeWidget* list = List()) list->addTopLevelItem(PictureRow(p->pictures.back()));
  UpdateEnables();
  MarkModified();
}

void CWinOptBitmap::ChangeSelected() {
  CDataArray* p = Project();
  const int row = SelectedRow();
  if (row < 0 || size_t(row) >= p->pictures.size()) return;
  const auto picture = ChoosePicture(p->pictures[size_t(row)].path);
  if (!picture) return;
  CResolutionDlg dlg(this);
  // The dialog starts from the picture's current resolution, not from the new file's width as in
  // Add.
  dlg.width = p->pictures[size_t(row)].width;
  dlg.height = p->pictures[size_t(row)].height;
  if (RunModal(dlg) != QDialog::Accepted) return;
  CBkdBitmap& pic = p->pictures[size_t(row)];
  // The whole entry is replaced, and the row's two columns are rewritten in place.
  pic = CBkdBitmap(picture->first, dlg.width, dlg.height);
  if (QTreeWidgetItem* item = List()->topLevelItem(row)) {
    item->setText(0, ui::Q(Format("%d x %d", pic.width, pic.height)));
    item->setText(1, ui::Q(pic.path));
  }
  MarkModified();
}

void CWinOptBitmap::DeleteSelected() {
  CDataArray* p = Project();
  const int row = SelectedRow();
  if (!p || row < 0 || size_t(row) >= p->pictures.size()) return;
  p->pictures.erase(p->pictures.begin() + row);
  delete List()->takeTopLevelItem(row);
  UpdateEnables();
  MarkModified();
}

bool CWinOptBitmap::eventFilter(QObject* watched, QEvent* e) {
  // The Delete key on the list is always consumed, but it deletes only when a version exists and
  // the window is full screen.
  if (watched == List() && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
    if (HasVersion() && FullScreen()) DeleteSelected();
    return true;
  }
  return CWinOptPage::eventFilter(watched, e);
}

}  // namespace kyp
