// The Window page: the installer's window kind and its options, the installer's icon, the left
// and top bitmaps the wizard pages share, the page designer and a test run; below them the
// full-screen window's option sheet.
#pragma once

#include <string>
#include <vector>

#include "installer/app/sheet.h"
#include "resources/kyp/resource.h"

namespace kyp {

class CPageLayoutArray;
class CWinOptSheet;

// The bitmap of the left column (or, with `top`, of the top row) that the page layouts share.
struct CommonBitmap {
  std::string bitmap;     // the shared bitmap; empty when the layouts disagree or none has one
  bool anyArea = false;   // some layout has the column (row)
  bool disagree = false;  // two layouts with the column (row) have different non-empty bitmaps
  // Whether an edit of the shared bitmap means something.
  bool Editable() const { return anyArea && !disagree; }
};
// Bitmaps count only on layouts that have the column (width not 0) or row (height not 0) and are
// compared without regard to case.
CommonBitmap GetCommonBitmap(const CPageLayoutArray& pages, bool top);
// Every layout whose bitmap equals `oldBitmap` (without regard to case) and that has the column
// (row) or a bitmap gets `newBitmap`.
void SetCommonBitmap(CPageLayoutArray& pages, bool top, const std::string& oldBitmap, const std::string& newBitmap);
// A text typed over the shared bitmap: when it differs (without regard to case) it replaces the
// shared bitmap. Returns whether anything changed.
bool EditCommonBitmap(CPageLayoutArray& pages, bool top, const std::string& text);

class CWinPage : public CBasePage {
  Q_OBJECT
 public:
  static constexpr uint32_t IDD = IDD_PAGE_WINDOW;
  explicit CWinPage(CKSBSheet* sheet);

  bool OnInitPage() override;
  void UpdateFromData() override;
  std::vector<ui::LAYOUTITEM>* GetLayoutTable() override { return &table_; }
  void OnCommand(int id, ui::Notify code) override;
  // Shows the installer's icon (the built-in one when the project names none); with `showPath`
  // also its path.
  void UpdateIcon(bool showPath);
  CWinOptSheet* OptionSheet() const { return options_; }
  bool HasIcon() const { return hasIcon_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void UpdateEnables();
  void OnBrowseIcon();
  void OnBrowseBitmap(bool top);
  void OnBitmapEdited(bool top);
  std::vector<ui::LAYOUTITEM> table_{{IDC_WINDOW_OPTIONS, ui::kSizeX | ui::kSizeY}};
  CWinOptSheet* options_ = nullptr;
  bool hasIcon_ = false;
  bool filling_ = false;
};

}  // namespace kyp
