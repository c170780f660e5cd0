// About-box pieces both programs share: the credits text from the string table, the program
// icon, and a control in which credits roll upwards one pixel row at a time over a tiled
// background, in several text sizes with pictures between them, looping forever.
#pragma once

#include <QIcon>
#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/resources.h"

class QTimer;

namespace kyp::ui {

// Strings first, first + 1, ... (leading white space removed) up to the first empty one,
// concatenated.
std::string LoadCredits(uint32_t firstId);
// A program's icon group with every size it holds; null when it is missing or damaged.
QIcon ProgramIcon(Program program, uint32_t groupId);

class CCreditsCtrl : public QWidget {
  Q_OBJECT
 public:
  // What the last character of a line makes of it.
  enum Kind { kMainTitle, kGroupTitle, kSectionTitle, kPicture, kNormal };

  // Picture lines name bitmap resources of `program`.
  explicit CCreditsCtrl(Program program, QWidget* parent = nullptr);
  ~CCreditsCtrl() override;

  // The lines: the text split at every separator (an empty piece is an empty line).
  void SetText(const std::string& text, const std::string& separator);
  // speeds[index] := value when value is not 0; the speed in use := index.
  void SetSpeed(int index, int value);
  // 0 background, 1 titles, 2 section titles, 3 normal text, 4 spare (COLORREF 0x00BBGGRR).
  void SetColors(int index, uint32_t colorref);
  // 0 main titles, 1 group titles, 2 section titles, 3 normal text (pixels, at least 1).
  void SetFontSizes(int index, int height);
  void SetTransparent(bool transparent) { transparent_ = transparent; }
  // Where the lines are drawn (client coordinates); empty: a centred column as wide as the
  // widest line seen so far.
  void SetTextArea(const QRect& area) { textArea_ = area; }
  // The background picture tiled behind the text (a bitmap resource); false when it does not
  // exist or cannot be read, and the background stays plain.
  bool LoadBackground(uint32_t bitmapId);
  // Starts rolling; false when there are no lines.
  bool Start();
  void Stop();
  bool IsRolling() const { return timer_ != nullptr; }

  // One step of the roll (the timer's tick).
  void Tick();
  // The frame shown now.
  QImage Frame() const;

  Kind KindOf(const std::string& line) const;
  const std::vector<std::string>& Lines() const { return lines_; }
  const std::string& CurrentLine() const { return current_; }
  int LineHeight() const { return lineHeight_; }
  bool FirstPass() const { return firstPass_; }
  int ColumnWidth() const { return columnWidth_; }
  int Interval() const { return speeds_[speed_]; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void BeginLine();
  QRect Column() const;
  QFont FontOf(Kind kind) const;
  QColor TextColour(Kind kind) const;
  QColor BackgroundFill() const;
  void EnsureWork();
  // Draws one line at `top`; a picture line draws `picture`.
  void DrawLine(QPainter& p, const std::string& line, Kind kind, const QRect& column, int top,
                const QImage& picture) const;
  QImage Compose(const QImage& work) const;
  QImage LoadBitmap(uint32_t id) const;

  QRect textArea_;
  std::array<uint32_t, 5> colours_{0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  std::array<int, 4> heights_{32, 22, 18, 14};
  std::array<char, 4> markers_{'\x03', '\x02', '\x01', '^'};
  std::array<int, 3> speeds_{80, 50, 20};
  int speed_ = 1;
  std::vector<std::string> lines_;
  std::string current_;
  int tickCount_ = 1;
  size_t next_ = 0;
  int rowsDrawn_ = 0;
  bool firstPass_ = true;
  bool lineOfFirstPass_ = true;  // the current line began during the first pass
  int lineHeight_ = 14;
  QImage picture_;  // the current line's picture
  QImage work_;
  QImage background_;
  Program program_;
  bool transparent_ = false;
  bool shadow_ = false;
  int columnWidth_ = 0;
  QTimer* timer_ = nullptr;
};

}  // namespace kyp::ui
