/*
 * Implements a tool button that shows a colour swatch and opens a menu for choosing a colour. The
 * menu offers an automatic entry, a 4 by 10 grid of palette colours and a system colour dialog.
 * Colours are kept as 0x00BBGGRR values, converted to QColor by FromColorRef and back by
 * ToColorRef. SetColor only changes what is drawn, while Choose also emits colorChosen.
 * kAutomaticColor is drawn in the separately set automatic_ colour.
 */
#include "installer/designer/colorbutton.h"

#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QWidgetAction>

#include "platform/resources.h"
#include "platform/ui/dialogmanager.h"
#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"

namespace kyp::designer {

// Reads a 0x00BBGGRR value, so 0x123456 gives red 0x56, green 0x34 and blue 0x12; the top byte is
// ignored.
QColor FromColorRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
uint32_t ToColorRef(const QColor& c) {
  return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

namespace {
// Four rows of ten: greys, full colours, dark colours, light colours.
const uint32_t kPalette[40] = {
    0x000000, 0x333333, 0x555555, 0x777777, 0x999999, 0xAAAAAA, 0xC0C0C0, 0xDDDDDD, 0xEEEEEE, 0xFFFFFF,
    0x0000FF, 0x0080FF, 0x00FFFF, 0x00FF80, 0x00FF00, 0x80FF00, 0xFFFF00, 0xFF8000, 0xFF0000, 0xFF00FF,
    0x000080, 0x004080, 0x008080, 0x004000, 0x008000, 0x404000, 0x808000, 0x800000, 0x400040, 0x800080,
    0x8080FF, 0x80C0FF, 0x80FFFF, 0xC0FFC0, 0x80FF80, 0xC0FF80, 0xFFFF80, 0xFFC080, 0xFF8080, 0xFF80FF,
};
}  // namespace

CColorButton::CColorButton(QWidget* parent) : QToolButton(parent) {
  // The automatic colour starts as the palette's button colour until SetAutomaticColor replaces
  // it.
  automatic_ = palette().color(QPalette::Button);
  setPopupMode(QToolButton::InstantPopup);
  BuildMenu();
}

void CColorButton::BuildMenu() {
  auto* menu = new QMenu(this);
  auto* automatic = menu->addAction(ui::Q(ResString(IDS_TEMPLATE_DEFAULT)));
  connect(automatic, &QAction::triggered, this, [this] { Choose(kAutomaticColor); });
  auto* grid = new QWidget(menu);
  auto* layout = new QGridLayout(grid);
  layout->setSpacing(2);
  layout->setContentsMargins(4, 4, 4, 4);
  for (int i = 0; i < 40; ++i) {
    auto* b = new QToolButton(grid);
    b->setFixedSize(16, 16);
    b->setAutoRaise(true);
    QPixmap swatch(12, 12);
    swatch.fill(FromColorRef(kPalette[i]));
    b->setIcon(QIcon(swatch));
    const uint32_t c = kPalette[i];
    // The grid buttons are plain widgets inside the menu, so the menu is closed here before the
    // choice is applied.
    connect(b, &QToolButton::clicked, this, [this, menu, c] {
      menu->close();
      Choose(c);
    });
    // Index i fills row i / 10 and column i % 10, so entry 23 goes to row 2, column 3.
    layout->addWidget(b, i / 10, i % 10);
  }
  auto* action = new QWidgetAction(menu);
  action->setDefaultWidget(grid);
  menu->addAction(action);
  auto* other = menu->addAction(ui::Q(ResString(IDS_COLOR_OTHER)));
  connect(other, &QAction::triggered, this, [this] { ChooseOther(); });
  setMenu(menu);
}

void CColorButton::SetColor(uint32_t c) {
  color_ = c;
  update();
}

void CColorButton::SetAutomaticColor(const QColor& c) {
  automatic_ = c;
  update();
}

void CColorButton::Choose(uint32_t c) {
  SetColor(c);
  emit colorChosen(c);
}

void CColorButton::ChooseOther() {
  // The colour dialog starts from the current colour, or from the shown automatic colour when none
  // is set.
  uint32_t c = color_ == kAutomaticColor ? ToColorRef(automatic_) : color_;
  // Masking to 24 bits means a colour chosen here can never equal kAutomaticColor.
  if (ui::Prompts().ChooseColor(this, c)) Choose(c & 0xFFFFFF);
}

void CColorButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOptionToolButton opt;
  initStyleOption(&opt);
  // The style draws only the button frame and arrow; text and icon are cleared so the swatch drawn
  // below is the only content.
  opt.text.clear();
  opt.icon = QIcon();
  style()->drawComplexControl(QStyle::CC_ToolButton, &opt, &p, this);
  // The swatch is inset 5 pixels on three sides and 18 on the right, leaving room for the arrow.
  const QRect swatch = rect().adjusted(5, 5, -18, -5);
  p.fillRect(swatch, color_ == kAutomaticColor ? automatic_ : FromColorRef(color_));
  p.setPen(palette().color(QPalette::Shadow));
  p.drawRect(swatch.adjusted(0, 0, -1, -1));
}

void RegisterColorButtonClass() {
  // The static flag makes every call after the first do nothing, so the class is registered once.
  static bool done = false;
  if (done) return;
  done = true;
  ui::RegisterControlClass("KypColorButton",
                           [](const DialogItem&, QWidget* parent) -> QWidget* { return new CColorButton(parent); });
}

}  // namespace kyp::designer
