// A control that looks like a drop-down list showing one cell and opens a grid of cells under
// itself when clicked; a click on a cell selects it, closes the grid and notifies the dialog.
// Dialog templates place it by the window class "Ctl_DropDnGrid". The colour grid picks one of
// sixteen colours.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

namespace kyp::fennick {

class CDropDownGridWindow;

// Makes the dialog manager build "Ctl_DropDnGrid" items as CDropDownGrid (once per program).
void RegisterDropDownGridClass();

class CDropDownGrid : public QWidget {
  Q_OBJECT
 public:
  explicit CDropDownGrid(QWidget* parent = nullptr);
  ~CDropDownGrid() override;

  void Setup(int count, int columns, int rows, int cellSize, int userData);
  // Selects a cell; indexes outside 0..count-1 are pulled to the nearest end.
  void SetSelection(int index);
  int Selection() const { return selection_; }
  int CellCount() const { return count_; }
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  int CellSize() const { return cellSize_; }

  // Draws cell `index` into the rectangle; nothing by default.
  std::function<void(QPainter&, const QRect&, int index)> drawCell;
  void DrawCell(QPainter& p, const QRect& r, int index) const;

  // Tells the dialog that the user chose a cell.
  void NotifySelection();
  // Opens the grid under the control.
  void OpenPopup();
  // The grid that is open, null when none.
  static CDropDownGridWindow* OpenGrid();

 signals:
  void selectionNotified(int index);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void SetPressed(bool pressed);

  int selection_ = 0;
  int count_ = 1;
  int columns_ = 1;
  int rows_ = 1;
  int cellSize_ = 16;
  int userData_ = 0;
  bool pressed_ = false;
  QPointer<CDropDownGridWindow> popup_;
};

// The grid that drops down under a CDropDownGrid.
class CDropDownGridWindow : public QWidget {
  Q_OBJECT
 public:
  explicit CDropDownGridWindow(CDropDownGrid* owner);
  ~CDropDownGridWindow() override;

  // Places the grid under its owner, inside the screen `area`, and shows it.
  bool Open(const QRect& area);
  // The cell under a point of the grid's client area (the remembered cell outside it).
  int CellAt(const QPoint& p) const;
  QRect CellRect(int index) const;
  QSize ClientSize() const;
  // Closes the grid from outside.
  void Close();

  static constexpr int kFrame = 3;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void SetCurrent(int cell);

  QPointer<CDropDownGrid> owner_;
  int count_, columns_, rows_, cellSize_;
  int current_ = 0;
  int opened_ = 0;
  int down_ = 0;
  bool buttonDown_ = false;
};

// Sixteen colours in a 4 x 4 grid of 12-pixel cells, attached to a CDropDownGrid.
class CColorDropDownGrid {
 public:
  // The built-in palette as COLORREF values (0x00BBGGRR).
  static const std::array<uint32_t, 16>& Palette();

  // Attaches to the control: 16 cells, 4 columns, 4 rows, cell size 12, user data 1; each cell
  // is filled with its colour.
  void SetupColors(CDropDownGrid* grid);
  // Selects the palette entry nearest to the colour.
  void SetColor(uint32_t colorref);
  // The selected entry's colour; 0 when nothing valid is selected.
  uint32_t GetColor() const;

 private:
  QPointer<CDropDownGrid> grid_;
};

}  // namespace kyp::fennick
