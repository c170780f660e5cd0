// The full-screen installer window's look, on the Window page: a sheet with the background
// (colour or gradient, the text written on it) and the background pictures, one per screen
// resolution; the screen-resolution dialog; the colour swatch buttons and the picture check that
// the new-project wizard uses too.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "installer/app/childsheet.h"
#include "platform/ui/dialogmanager.h"
#include "resources/kyp/resource.h"

class QAbstractButton;
class QComboBox;
class QTreeWidget;

namespace kyp {

class CWinPage;

// The colour dialog on `color` (0x00BBGGRR); the custom colours are kept for the whole run.
// True with the new colour on OK; on cancel the colour stays.
bool ChooseColorCustom(QWidget* owner, uint32_t& color);

// Draws `button` as a colour swatch: a sunken-when-pressed edge around the colour that `color`
// gives, or the button-shadow colour while the button is disabled.
void AttachColorSwatch(QAbstractButton* button, std::function<uint32_t()> color);

struct PictureSize {
  int32_t width = 0;
  int32_t height = 0;
};
// The size of a usable .bmp file: its file header and a whole BITMAPINFOHEADER of size 40 with
// positive width and height. Nothing for a file that is too short or of another format; the
// file layer's exceptions when it cannot be opened or read.
std::optional<PictureSize> ReadPictureSize(const std::string& path);
// ReadPictureSize for a file the user chose: an unusable file gets IDS_BAD_PICTURE_FILE
// (information), a file error its own message; `unopenableIsInvalid` gives a file that cannot be
// opened IDS_BAD_PICTURE_FILE too.
std::optional<PictureSize> CheckChosenPicture(QWidget* parent, const std::string& path, bool unopenableIsInvalid);

// The screen resolution proposed for a background picture of that width (the preset whose width
// the picture fits under, 640 x 480 at least).
PictureSize ResolutionForWidth(int32_t width);

// The placement controls of a background picture (IDC_WINOPT_STRETCH, IDC_WINOPT_TILE and the
// alignment lists IDC_WINOPT_HALIGN and IDC_WINOPT_VALIGN), over the window flags.
namespace placement {
// Fills both lists with their entries: left, centre, right and top, centre, bottom.
void Init(ui::ControlMap& c);
// Shows the flags; the lists are enabled only with `enabled` and neither stretch nor tile.
void Show(ui::ControlMap& c, uint32_t windowFlags, bool enabled);
// A user's action on one of the controls: true when it changed the flags (stretch and tile
// exclude each other; the lists' enable states follow).
bool OnCommand(ui::ControlMap& c, uint32_t& windowFlags, int id, ui::Notify code, bool enabled);
}  // namespace placement

class CResolutionDlg : public ui::TemplateDialog {
  Q_OBJECT
 public:
  static constexpr uint32_t IDD = IDD_RESOLUTION;
  struct Preset {
    int32_t width, height;
  };
  static const std::vector<Preset>& Presets();

  explicit CResolutionDlg(QWidget* parent = nullptr);

  int32_t width = 0;  // preset by the caller, read after OK
  int32_t height = 0;

  void OnInitDialog() override;
  void OnCommand(int id, ui::Notify code) override;
  // Refused (with a message) until both edits hold integers.
  void OnOK() override;

 private:
  void SelectMatchingPreset();
  bool ReadEdits();
  bool filling_ = false;
};

class CWinOptSheet;

class CWinOptPage : public CChildSheetPage {
  Q_OBJECT
 public:
  CWinOptPage(CWinOptSheet* sheet, uint32_t idd);

 protected:
  CDataArray* Project() const;
  // The handlers act only while the project has a current version.
  bool HasVersion() const;
  // Every control acts on the full-screen window only.
  bool FullScreen() const;
};

// Background colour or gradient, and the background text with its font and colours.
class CWinOptColor : public CWinOptPage {
  Q_OBJECT
 public:
  explicit CWinOptColor(CWinOptSheet* sheet);
  bool OnInitPage() override;
  void UpdateFromData() override;
  void OnCommand(int id, ui::Notify code) override;

 private:
  void UpdateEnables();
  void OnChooseFont();
  uint32_t* ColorOf(int id) const;
  bool filling_ = false;
};

// The background pictures, one per screen resolution, and how they are placed.
class CWinOptBitmap : public CWinOptPage {
  Q_OBJECT
 public:
  explicit CWinOptBitmap(CWinOptSheet* sheet);
  bool OnInitPage() override;
  void UpdateFromData() override;
  std::vector<ui::LAYOUTITEM>* GetLayoutTable() override { return &table_; }
  void OnCommand(int id, ui::Notify code) override;

  QTreeWidget* List();
  int SelectedRow();
  void Add();
  void ChangeSelected();
  void DeleteSelected();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void UpdateEnables();
  // Asks for a picture file starting at `start`; its path and size when it is usable.
  std::optional<std::pair<std::string, PictureSize>> ChoosePicture(const std::string& start);
  std::vector<ui::LAYOUTITEM> table_{{IDC_WINOPT_ADD, ui::kMoveX},
                                     {IDC_WINOPT_CHANGE, ui::kMoveX},
                                     {IDC_WINOPT_DELETE, ui::kMoveX},
                                     {IDC_WINOPT_PICTURES, ui::kSizeX}};
};

class CWinOptSheet : public CChildSheet {
  Q_OBJECT
 public:
  explicit CWinOptSheet(CWinPage* owner);
  void AddPages(CKSBSheet* mainSheet);
  CWinPage* Owner() const { return owner_; }
  CWinOptColor* ColorPage() const { return color_; }
  CWinOptBitmap* BitmapPage() const { return bitmap_; }

 private:
  CWinPage* owner_;
  CWinOptColor* color_ = nullptr;
  CWinOptBitmap* bitmap_ = nullptr;
};

}  // namespace kyp
