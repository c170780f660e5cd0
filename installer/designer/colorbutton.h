// A colour button: a swatch that opens a palette of 40 colours in 10 columns, an automatic entry
// ("默认", colour -1, drawn in the system colour it stands for) and an entry for another colour.
#pragma once

#include <QColor>
#include <QToolButton>
#include <cstdint>

namespace kyp::designer {

constexpr uint32_t kAutomaticColor = 0xFFFFFFFF;

QColor FromColorRef(uint32_t colorref);
uint32_t ToColorRef(const QColor& c);

class CColorButton : public QToolButton {
  Q_OBJECT
 public:
  explicit CColorButton(QWidget* parent = nullptr);

  // Shows a colour (no signal); -1 is the automatic colour.
  void SetColor(uint32_t colorref);
  uint32_t Color() const { return color_; }
  // The system colour that -1 stands for at this button's place.
  void SetAutomaticColor(const QColor& c);
  // The user's choices from the palette.
  void Choose(uint32_t colorref);
  void ChooseOther();

 signals:
  void colorChosen(uint32_t colorref);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void BuildMenu();
  uint32_t color_ = kAutomaticColor;
  QColor automatic_;
};

// Registers the window class "KypColorButton" with the dialog manager.
void RegisterColorButtonClass();

}  // namespace kyp::designer
