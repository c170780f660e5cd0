/*
 * Builds the about box. The credits string is split into lines, and a 50 ms timer lowers the
 * scroll offset by one pixel per tick and repaints only the credits control's area. Each paint
 * composes a fresh copy of the decoded bitmap with the lines drawn from the offset downwards: a
 * white shadow under black text, kept below the top band. Once the last line has risen past the
 * top, the offset returns to the picture's height. The link button's caption, tooltip and target
 * all come from AboutPageUrl.
 */
#include "installer/app/aboutdlg.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "common/ui/dibpicture.h"
#include "platform/exceptions.h"
#include "platform/launcher.h"
#include "platform/resimage.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/help.h"
#include "platform/ui/modal.h"
#include "resources/kyp/resource.h"

namespace kyp {

// For example "a|<B>b|" gives three lines: "a", a bold "b", and an empty last line. Empty input
// gives no lines. Empty lines are kept and still take a line's height when drawn.
std::vector<CreditLine> ParseCredits(const std::string& credits) {
  std::vector<CreditLine> lines;
  if (credits.empty()) return lines;
  size_t start = 0;
  while (true) {
    size_t bar = credits.find('|', start);
    std::string line = credits.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    CreditLine cl;
    if (line.size() >= 3 && EqualsNoCase(line.substr(0, 3), "<b>")) {
      cl.bold = true;
      line.erase(0, 3);
    }
    cl.text = line;
    lines.push_back(cl);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return lines;
}

QUrl AboutPageUrl() {
  const QString text = QString::fromStdString(ResString(IDS_HELP_PAGE)).trimmed();
  const QUrl url(text);
  // A one-letter scheme is what a drive letter such as "C:" parses as, so such text falls through
  // to the path beside the program instead.
  if (!url.scheme().isEmpty() && url.scheme().size() > 1) return url;
  return QUrl::fromLocalFile(QString::fromStdString(hostpath::Folder(ProgramPath())) + text);
}

void RunAboutBox(QWidget* parent) {
  CAboutDlg dlg(parent);
  RunModal(dlg);
}

CAboutDlg::CAboutDlg(QWidget* parent) : ui::TemplateDialog(Program::Kyp, IDD_ABOUT, parent) {}

void CAboutDlg::OnInitDialog() {
  setWindowTitle(QString::fromStdString(ReplaceFirstPercentS(Template().caption, ResString(IDS_APP_TITLE))));
  Controls().SetText(IDC_ABOUT_LINK, LinkCaption());
  if (QWidget* link = Controls().Item(IDC_ABOUT_LINK)) link->setToolTip(AboutPageUrl().toDisplayString());
  // The icon statics show the program icon and take its size, as Windows sizes them.
  const QIcon icon = ProgramIcon();
  for (QLabel* label : findChildren<QLabel*>())
    if ((label->property("ctlStyle").toUInt() & ui::ss::TYPEMASK) == ui::ss::ICON && !icon.isNull()) {
      label->setPixmap(icon.pixmap(32, 32));
      label->resize(32, 32);
    }
  if (const auto* data = ResourceRegistry::Instance().Find(Program::Kyp, rt::Bitmap, IDB_ABOUT)) {
    try {
      // A damaged bitmap leaves the picture null. RenderFrame then returns nothing, so no credits
      // are drawn at all.
      picture_ = DecodeDib(*data);
    } catch (const CException&) {
      picture_ = QImage();
    }
  }
  lines_ = ParseCredits(LoadCredits());
  // The credits start at the picture's bottom edge and rise into view.
  scroll_ = picture_.height();
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, &CAboutDlg::Tick);
  // One pixel every 50 ms is about 20 pixels a second.
  timer_->start(50);
}

void CAboutDlg::Tick() {
  --scroll_;
  if (QWidget* frame = Controls().Item(IDC_ABOUT_CREDITS))
    update(QRect(frame->mapTo(this, QPoint(0, 0)), frame->size()));
}

std::string CAboutDlg::LinkCaption() {
  const QUrl url = AboutPageUrl();
  return url.isLocalFile() ? ResString(IDS_ABOUT_LINK_CAPTION) : url.toDisplayString().toStdString();
}

QFont CAboutDlg::Font(bool bold) const {
  QFont f("Arial");
  f.setPixelSize(kLineHeight);
  f.setBold(bold);
  return f;
}

int CAboutDlg::LineHeight() const {
  // For example, a bold face 19 pixels tall gives 19. The loop and LineRect both use this one
  // value, so rows neither overlap nor leave gaps.
  return std::max({kLineHeight, QFontMetrics(Font(false)).height(), QFontMetrics(Font(true)).height()});
}

QRect CAboutDlg::LineRect(int y) const { return QRect(0, y, picture_.isNull() ? 0 : picture_.width(), LineHeight()); }

QImage CAboutDlg::RenderFrame() {
  if (picture_.isNull()) return {};
  // A new copy is made for each frame, so text drawn earlier never builds up on picture_.
  QImage frame = picture_.convertToFormat(QImage::Format_RGB32);
  const int w = frame.width(), h = frame.height();
  QPainter p(&frame);
  const QFont normal = Font(false), bold = Font(true);
  const int lineHeight = LineHeight();
  int y = scroll_;
  for (const CreditLine& line : lines_) {
    // Lines below the frame end the loop. Lines above it are skipped but still advance y, so y
    // ends at the last line's bottom.
    if (y >= h) break;
    if (!line.text.empty() && y + lineHeight >= 0) {
      p.setFont(line.bold ? bold : normal);
      const QString text = QString::fromStdString(line.text);
      // The shadow's clip starts one pixel to the right, so its offset copy never shows at the
      // left edge. Both clips keep text out of the top kTopBand rows.
      p.setClipRect(QRect(1, kTopBand, w, h - kTopBand));
      p.setPen(Qt::white);
      p.drawText(LineRect(y).translated(1, 1), Qt::AlignHCenter | Qt::AlignTop, text);
      p.setClipRect(QRect(0, kTopBand, w, h - kTopBand));
      p.setPen(Qt::black);
      p.drawText(LineRect(y), Qt::AlignHCenter | Qt::AlignTop, text);
    }
    y += lineHeight;
  }
  // For example, with 10 lines of 16 pixels and scroll_ at -181, y ends at -21, so the next frame
  // starts again at the bottom. An early break leaves y below h and never resets.
  if (y < -20) scroll_ = h;
  return frame;
}

void CAboutDlg::paintEvent(QPaintEvent* e) {
  ui::TemplateDialog::paintEvent(e);
  QWidget* area = Controls().Item(IDC_ABOUT_CREDITS);
  QImage frame = RenderFrame();
  // The frame is composed before this test, so the restart in RenderFrame still happens when there
  // is no area to draw into.
  if (!area || frame.isNull()) return;
  QPainter p(this);
  p.drawImage(area->mapTo(this, QPoint(0, 0)), frame);
}

void CAboutDlg::OnCommand(int id, ui::Notify code) {
  if (id == IDC_ABOUT_LINK && code == ui::Notify::Clicked) ui::OpenInBrowser(AboutPageUrl());
}

}  // namespace kyp
