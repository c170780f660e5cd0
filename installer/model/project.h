// The installation project: versions, wizard layout template and page order, the full-screen
// window's look and pictures, and the build settings. Saved as the project file (.kpj).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "installer/model/pictures.h"
#include "installer/model/version.h"
#include "installer/model/wiztemplate.h"
#include "platform/archive.h"

namespace kyp {

// Window kinds of the installer.
namespace windowkind {
constexpr int32_t kSmall = 0, kFullScreen = 1, kNone = 2;
}  // namespace windowkind

// Bits of CDataArray::windowFlags.
namespace winflag {
constexpr uint32_t kGradient = 0x1, kMaximised = 0x2, kCaption = 0x4, kStretch = 0x8, kHAlignMask = 0x30, kTile = 0x80,
                   kVAlignMask = 0x300, kTextRight = 0x800, kRestartDialog = 0x1000;
constexpr int kHAlignShift = 4, kVAlignShift = 8;
constexpr uint32_t kDefault = 3;
constexpr uint32_t kOldDefault = 133;  // gradient, caption, tile
}  // namespace winflag

// Bits of CDataArray::generalFlags.
namespace genflag {
constexpr uint32_t kAsInvoker = 0x2, kSeparateParts = 0x4, kSilentOldUninstaller = 0x8;
}  // namespace genflag

LOGFONT DefaultBackgroundFont();

// True when the file starts with the format number of an older layout (0x20003 or lower), which
// a save replaces; false for the current layouts and for a file that cannot be read.
bool IsOldFormatFile(const std::string& path);
// The name a save offers to keep such a file under: path.001 ... path.999, the first one that is free.
std::string BackupCandidate(const std::string& path);

class CDataArray {
 public:
  static constexpr uint32_t kMagic = 0x2050594B;     // "KYP "
  static constexpr uint32_t kOldMagic = 0x2020594B;  // "KY  "
  static constexpr uint32_t kFormat = 0x2000C;
  static constexpr size_t kMaxVersions = 16;
  static constexpr size_t kMaxPageOrder = 13;  // one entry per page kind at most

  CDataArray();

  // Every saved setting back to its default (the background font and the automatic-build
  // flag stay as they are).
  void Reset();
  void MoveVersionUp(int i);
  void MoveVersionDown(int i);
  // The template read from a template file (errors are reported and swallowed).
  bool LoadTemplateFile(const std::string& path) { return wizTemplate.LoadFile(path); }

  // Writes the current format or reads any accepted one. Reading expects a reset project.
  void Serialize(CArchive& ar);

  bool operator==(const CDataArray&) const = default;

  std::vector<CData> versions;
  int32_t currentVersion = 0;
  CWizTemplate wizTemplate;
  std::vector<uint8_t> pageOrder{0, 1, 10, 2};
  int32_t windowKind = windowkind::kSmall;
  CBkdBitmapArray pictures;
  std::string backgroundText;
  LOGFONT backgroundFont = DefaultBackgroundFont();
  uint32_t shadowColor = 0;
  uint32_t textColor = 0xFFFFFF;
  uint32_t backgroundColor = 0xFF0000;
  uint32_t backgroundColor2 = 0;
  uint32_t windowFlags = winflag::kDefault;
  uint32_t generalFlags = 0;
  std::string reservedPath;           // carried unchanged
  std::vector<uint8_t> reservedData;  // carried with the reserved path
  std::string skipIfRegistryKey;
  std::string requiredFile;
  std::string downloadFolder;
  std::string downloadUrl;
  std::string installerIcon;  // host paths
  std::string uninstallerIcon;
  std::string outputPath;
  int32_t reservedSetting = 1;  // carried unchanged
  uint32_t partSize = 0;        // KB, 0 = no splitting
  uint32_t compression = 0;     // 0 normal, 1 maximum, 2 fast
  bool automaticBuild = false;  // never saved

 private:
  void Store(CArchive& ar);
  void Load(CArchive& ar);
  void LoadFirstGeneration(CArchive& ar, uint32_t format);
  void FreshTemplate(uint32_t nameId);
  void ConvertOldWizardBitmap(const std::string& oldBitmap);
  void ReadVersions(CArchive& ar);
};

// The low double word of the builder's file version (its version resource), 0 when unknown.
uint32_t BuilderVersion();

}  // namespace kyp
