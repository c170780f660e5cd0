// The wizard layout template: wizard size, font, button bar and the 13 page layouts with their
// control descriptors; defaults from the page dialogs, template files (.ktm), conversions of old
// projects and the setup records of the global header block.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/archive.h"

namespace kyp {

class CFile;
class SetupBytes;

constexpr int kPageKinds = 13;

// The page dialogs the defaults come from (IDD_WIZ* in the resource header).
namespace wizdlg {
// The dialog of the main controls of a page kind; 0 for kinds without one.
uint32_t ForPageKind(int kind);
}  // namespace wizdlg

// One control of a page.
class CCtrlDesc {
 public:
  static constexpr uint32_t kSchema = 0x3301;
  static constexpr size_t kSetupSize = 32;
  enum Type : int16_t {
    kOther = 0,
    kStatic = 1,
    kEdit = 2,
    kButton = 3,
    kCheckBox = 4,
    kRadio = 5,
    kGroupBox = 6,
    kProgress = 12,
    kFormattedText = 15,
  };
  static constexpr uint32_t kScrollingText = 0x1;  // extra flag: the page's information/licence text
  // The largest magnitude of a coordinate a stored control may have: far beyond any screen, and
  // small enough that the arithmetic on page rectangles stays within 32 bits. A record beyond it
  // is a damaged file.
  static constexpr int32_t kMaxCoordinate = 1 << 20;

  int16_t type = 0;
  int16_t id = 0;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  uint32_t extra = 0;
  RECT rect;  // pixels, relative to the page's client area

  void Serialize(CArchive& ar);
  // The 32-byte setup record.
  void WriteToSetup(SetupBytes& out) const;
  bool operator==(const CCtrlDesc&) const = default;
};

class CCtrlDescArray : public std::vector<CCtrlDesc> {
 public:
  using std::vector<CCtrlDesc>::vector;
  void Serialize(CArchive& ar) { SerializeArray(ar, *this); }
  void WriteToSetup(SetupBytes& out) const;
};

// Fills the list with one descriptor per control of the dialog resource, in Z order, with the
// rectangle converted to pixels as the dialog manager lays the dialog out. Id 0 or a missing
// dialog leaves the list empty. Returns whether the dialog was found.
bool LoadControlsFromDialog(CCtrlDescArray& list, uint32_t dialogId);

// The distinct bitmap paths met while writing page records (host paths, compared exactly);
// numbers are 1-based positions.
class CSetupBitmapList {
 public:
  // 0 for an empty path; otherwise the path's number, appending it when new.
  uint32_t Number(const std::string& path);
  const std::vector<std::string>& Paths() const { return paths_; }

 private:
  std::vector<std::string> paths_;
};

// The layout of one page kind.
class CPageLayout {
 public:
  static constexpr uint32_t kSchema = 0x3503;
  static constexpr size_t kSetupSize = 56;
  // Flags.
  static constexpr uint32_t kLeftSeparator = 0x10, kLeftCentred = 0x20, kLeftBorder = 0x40, kTopSeparator = 0x100,
                            kTopCentred = 0x200, kTopBorder = 0x400, kTopRight = 0x800;
  static constexpr uint32_t kDefaultFlags = 0xF70;

  CPageLayout() = default;
  // Init(kind).
  explicit CPageLayout(int kind) { Init(kind); }

  int32_t kind = 0;
  uint32_t flags = kDefaultFlags;
  uint32_t bkColor = 0xFFFFFFFF;  // -1: system colour
  uint32_t textColor = 0xFFFFFFFF;
  uint32_t editColor = 0xFFFFFFFF;
  CCtrlDescArray controls;  // main pane
  int32_t leftWidth = 0;    // 0: no left column
  uint32_t leftColor = 0xFFFFFFFF;
  std::string leftBitmap;
  int32_t topHeight = 0;  // 0: no top row
  uint32_t topBkColor = 0xFFFFFFFF;
  uint32_t topTextColor = 0xFFFFFFFF;
  CCtrlDescArray topControls;
  std::string topBitmap;

  // Defaults for a kind (the bitmaps are kept) and the default control lists.
  void Init(int pageKind);
  // Main controls from the kind's dialog, top controls from the top-row dialog; the scrolling
  // text of the information and licence pages gets its extra flag.
  void LoadDefaultControls();
  // The information page's control 0 or the licence page's control 1, when present.
  CCtrlDesc* ScrollingText();
  void Serialize(CArchive& ar);

  // Page record, main control records, top control records. On the version-choice page the
  // version radio button is repeated once per further version.
  void WriteToSetup(SetupBytes& out, CSetupBitmapList& bitmaps, int versionCount) const;
  // The main controls as written (with the version buttons added on kind 10).
  CCtrlDescArray SetupControls(int versionCount) const;

  bool operator==(const CPageLayout&) const = default;
};

class CPageLayoutArray : public std::vector<CPageLayout> {
 public:
  using std::vector<CPageLayout>::vector;
  // Exactly 13 entries, entry i initialised for kind i.
  void SetDefaults();
  // Pages with main controls get the left column (the separator flag cleared).
  void AddLeftColumn(int32_t width, const std::string& bitmap);
  // Pages that have a left bitmap get the new one.
  void SetLeftBitmap(const std::string& bitmap);
  // Completes to 13 pages with default layouts for the missing kinds, cuts longer lists.
  void Complete();
};

// The wizard font of a new template: Arial, height -11, weight 400, character set 1.
LOGFONT DefaultWizardFont();

class CWizTemplate {
 public:
  static constexpr uint32_t kSchema = 0x56001;
  static constexpr uint32_t kSeparatorAboveButtons = 0x1, kXpTheme = 0x2;

  // InitDefault(IDS_TEMPLATE_DEFAULT).
  CWizTemplate();
  struct Uninitialised {};
  // Fields at their plain defaults, no page layouts; for readers that fill it at once.
  explicit CWizTemplate(Uninitialised) {}

  int32_t width = 434;   // client width in pixels
  int32_t height = 378;  // client height including the button bar
  LOGFONT font = DefaultWizardFont();
  uint32_t flags = kSeparatorAboveButtons;
  int32_t buttonBarHeight = 50;
  uint32_t buttonBarColor = 0xFFFFFFFF;
  CCtrlDescArray buttonBar;
  CPageLayoutArray pages;

  // Built-in defaults, then the named template file of the templates folder when present
  // (nameId 0: none). The one-argument form uses the program's templates folder.
  void InitDefault(uint32_t nameId);
  void InitDefault(uint32_t nameId, const std::string& templatesDir);

  void AddLeftColumn(int32_t width, const std::string& bitmap);
  void SetLeftBitmap(const std::string& bitmap);

  // The record; reading always leaves 13 pages, even when it fails part-way.
  void Serialize(CArchive& ar);

  // Reads a template file. On failure the message is shown (nothing for a cancel), the template
  // is left as it was, and false is returned.
  bool LoadFile(const std::string& path);
  // Writes the template file (created or replaced); raises the file layer's exceptions.
  void SaveFile(const std::string& path) const;

  // Setup records of the pages: for kinds 0..12, a kind is written when it is the forced page,
  // or when inUse[kind] and its layout has main controls. offsets[kind] gets the position of
  // its page record in `out` (0 when not written). Bitmap paths are collected in `bitmaps`.
  void WritePagesToSetup(SetupBytes& out, const std::array<bool, kPageKinds>& inUse, int forcedPage, int versionCount,
                         CSetupBitmapList& bitmaps, std::array<uint32_t, kPageKinds>& offsets) const;

  bool operator==(const CWizTemplate&) const = default;
};

}  // namespace kyp
