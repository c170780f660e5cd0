/*
 * Builds the main window's toolbar from the toolbar template and the toolbar bitmap, and handles
 * the frame's stored placement and locking. CToolBarEx's constructor calls LoadButtons for the
 * command ids and image size, LoadImages to cut the bitmap strip into one image per button, and
 * Embossed for each image's disabled form. It then takes each button's label and tips from the
 * command's string. CMainFrame puts that toolbar at the top, keeps its placement as
 * "x,y,width,height" text, and restores it only when the rectangle fits whole on one screen.
 */
#include "patch/app/mainframe.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

#include "common/ui/dibpicture.h"
#include "platform/exceptions.h"
#include "platform/menutemplate.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/toolbartemplate.h"
#include "platform/ui/help.h"
#include "platform/ui/menus.h"
#include "platform/ui/prompts.h"
#include "platform/ui/qthost.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

using ui::Q;

// ---------------------------------------------------------------------------------------------

std::vector<int> CToolBarEx::LoadButtons(QSize* size) {
  std::vector<int> ids;
  ToolbarTemplate bar;
  try {
    // A missing template or one that fails to load gives an empty list, and `size` is left
    // untouched, so the toolbar is built with no buttons.
    if (!LoadToolbarTemplate(Program::Fennick, IDR_MAINFRAME, bar)) return ids;
  } catch (const CException&) {
    return ids;
  }
  if (size) *size = QSize(static_cast<int>(bar.width), static_cast<int>(bar.height));
  // Separators keep their 0 id here, so the constructor can tell them from commands.
  for (const uint32_t id : bar.ids) ids.push_back(static_cast<int>(id));
  return ids;
}

std::vector<QImage> CToolBarEx::LoadImages(const QColor& face, const QSize& imageSize) {
  std::vector<QImage> images;
  const auto* data = ResourceRegistry::Instance().Find(Program::Fennick, rt::Bitmap, IDB_TOOLBAR);
  if (!data || imageSize.isEmpty()) return images;
  QImage strip;
  try {
    strip = DecodeDib(*data).convertToFormat(QImage::Format_ARGB32);
  } catch (const CException&) {
    return images;
  }
  // Only the colour channels are compared, so a magenta pixel matches whatever its alpha is.
  const QRgb magenta = qRgb(255, 0, 255);
  for (int y = 0; y < strip.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
    for (int x = 0; x < strip.width(); ++x)
      if ((line[x] & 0xFFFFFF) == (magenta & 0xFFFFFF)) line[x] = face.isValid() ? face.rgb() : 0;
  }
  // Images are cut side by side from the strip. For example, a strip 100 pixels wide with 24-pixel
  // images gives images at x 0, 24, 48 and 72, and the last 4 columns are dropped.
  for (int x = 0; x + imageSize.width() <= strip.width(); x += imageSize.width())
    images.push_back(strip.copy(x, 0, imageSize.width(), std::min(imageSize.height(), strip.height())));
  return images;
}

QImage CToolBarEx::Embossed(const QImage& image, const QColor& face, const QColor& highlight, const QColor& shadow) {
  QImage out(image.size(), QImage::Format_ARGB32);
  out.fill(face.isValid() ? face : QColor(Qt::transparent));
  // A pixel counts as ink when it is inside the image, not transparent, and neither the face
  // colour nor the highlight colour.
  auto ink = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return false;
    const QRgb p = image.pixel(x, y);
    if (qAlpha(p) == 0) return false;
    const QRgb c = p & 0xFFFFFF;
    return (!face.isValid() || c != (face.rgb() & 0xFFFFFF)) && c != (highlight.rgb() & 0xFFFFFF);
  };
  // The highlight pass reads the source one pixel up and left, so the highlight shape lands one
  // pixel right and down.
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x)
      if (ink(x - 1, y - 1)) out.setPixel(x, y, highlight.rgb());
  // The shadow pass runs second, so the shadow covers the highlight wherever the two overlap.
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x)
      if (ink(x, y)) out.setPixel(x, y, shadow.rgb());
  return out;
}

std::string CToolBarEx::ButtonText(int command) {
  std::string s;
  if (!LoadResString(static_cast<uint32_t>(command), s)) return {};
  // For example, "Open a file\nOpen" gives "Open"; a string with no "\n" is returned whole.
  const size_t nl = s.rfind('\n');
  return nl == std::string::npos ? s : s.substr(nl + 1);
}

CToolBarEx::CToolBarEx(ui::CommandTable& commands, QWidget* parent) : QToolBar(parent) {
  setObjectName("Toolbar");
  setMovable(true);
  setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  QSize imageSize;
  buttons_ = LoadButtons(&imageSize);
  const QPalette pal = palette();
  // Magenta shows whatever lies behind the button.
  const QColor face;
  // The image size comes from LoadButtons above, so LoadButtons must run before the images are
  // cut.
  const std::vector<QImage> images = LoadImages(face, imageSize);
  if (!imageSize.isEmpty()) setIconSize(imageSize);
  size_t image = 0;
  for (int id : buttons_) {
    if (id == 0) {
      addSeparator();
      continue;
    }
    QAction* a = commands.Action(id);
    if (image < images.size()) {
      QIcon icon;
      icon.addPixmap(QPixmap::fromImage(images[image]), QIcon::Normal);
      icon.addPixmap(
          QPixmap::fromImage(Embossed(images[image], face, pal.color(QPalette::Light), pal.color(QPalette::Dark))),
          QIcon::Disabled);
      a->setIcon(icon);
    }
    // The image index advances for every command button, even one without an image, so images stay
    // matched to buttons in order, with separators skipped.
    ++image;
    const std::string text = ButtonText(id);
    if (!text.empty()) {
      a->setIconText(Q(text));
      a->setToolTip(Q(text));  // Qt's default would keep the "(N)" of the menu text
      std::string tip;
      if (LoadResString(static_cast<uint32_t>(id), tip)) {
        // The status tip is the text before the first "\n", while the button label is the text
        // after the last one.
        const size_t nl = tip.find('\n');
        a->setStatusTip(Q(tip.substr(0, nl)));
      }
    }
    addAction(a);
    if (auto* button = qobject_cast<QToolButton*>(widgetForAction(a))) button->setAutoRaise(true);
  }
}

// ---------------------------------------------------------------------------------------------

CMainFrame::CMainFrame(Profile* profile, ui::QtHost* host, QWidget* parent)
    : CShellFrame(Program::Fennick, kAppTitle, IDS_READY, profile, host, parent) {
  setObjectName("FennickFrame");
  toolbar_ = new CToolBarEx(Commands(), this);
  addToolBar(Qt::TopToolBarArea, toolbar_);
  SetMainToolBar(toolbar_);
}

CMainFrame::~CMainFrame() = default;

std::vector<QRect> CMainFrame::ScreenRects() {
  std::vector<QRect> rects;
  for (QScreen* s : QGuiApplication::screens()) rects.push_back(s->geometry());
  return rects;
}

bool CMainFrame::ParsePlacement(const std::string& text, const std::vector<QRect>& screens, QRect& rect) {
  int x, y, w, h;
  char tail;
  // The trailing %c catches any extra text: "10,20,800,600" fills 4 fields and is accepted, but
  // "10,20,800,600x" fills 5 and is rejected.
  if (std::sscanf(text.c_str(), "%d,%d,%d,%d%c", &x, &y, &w, &h, &tail) != 4 || w <= 0 || h <= 0) return false;
  const QRect r(x, y, w, h);
  for (const QRect& screen : screens) {
    // The rectangle must lie inside a single screen, so one that spans two screens or lies partly
    // off screen is not restored.
    if (screen.contains(r)) {
      rect = r;
      return true;
    }
  }
  return false;
}

void CMainFrame::RestorePlacement(const std::vector<QRect>& screens) {
  const std::string text = StoredPlacement();
  QRect r;
  if (!text.empty() && ParsePlacement(text, screens, r)) setGeometry(r);
}

std::string CMainFrame::PlacementText(const QRect& r, bool) const {
  // An empty rectangle gives empty text. The maximized flag is not written.
  if (r.width() <= 0 || r.height() <= 0) return {};
  return Format("%d,%d,%d,%d", r.x(), r.y(), r.width(), r.height());
}

void CMainFrame::SetLocked(bool locked) {
  CShellFrame::SetLocked(locked);
  // Only the top-level menu actions are disabled, which is enough to keep their menus from
  // opening.
  for (QAction* top : menuBar()->actions()) top->setEnabled(!locked);
}

}  // namespace kyp::fennick
