// Preparing a prebuilt Windows program that a builder carries before it is written out: the
// manifest level, the resources of an image held in memory, the version title and the icons.
// Shared by both programs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pe.h"

namespace kyp {

// The icon group every carried program shows, and its language.
constexpr uint16_t kStubIconGroup = 800;
constexpr uint16_t kStubIconLanguage = 1033;

// --- Manifest level ----------------------------------------------------------------------------
// Both 28 characters, so the manifest keeps its length.
constexpr std::string_view kAdminLevel = "level=\"requireAdministrator\"";
constexpr std::string_view kInvokerLevel = "level=\"asInvoker\"           ";

// The first position at which the text occurs in the buffer, ASCII case ignored; npos when none
// (also for a missing or empty buffer or text, or a buffer shorter than the text).
size_t FindNoCase(const uint8_t* buffer, std::string_view text, size_t length);

// Overwrites the first administrator level in the program with the invoker level. True when one
// was found.
bool LowerManifestLevel(std::vector<uint8_t>& program);

// --- Resources of an image in memory -----------------------------------------------------------
// Finds the first version resource, or the first icon image of a given width and colour depth,
// in a PE image held in file layout. Every read is bounds-checked; a damaged image finds nothing.
class CResourceFinder {
 public:
  enum Kind { kindNone = 0, kindNe = 1, kindPe = 2 };
  enum Mode { modeIcon = 1, modeVersion = 4 };
  // The resource data: its offset in the image and its size.
  struct Match {
    size_t offset = 0;
    size_t size = 0;
  };

  CResourceFinder(const uint8_t* image, size_t size);

  // The data of the first matching resource (types, names and languages walked in directory
  // order), or none.
  std::optional<Match> Find(Mode mode);
  // Find in icon mode: an image whose info header has this width and bit count.
  std::optional<Match> FindIcon(int32_t width, int bitCount);
  // The section whose name matches (first 8 characters, case ignored), or null.
  const pe::SectionHeader* FindSection(std::string_view name) const;

  Kind kind() const { return kind_; }

 private:
  const uint8_t* image_;
  size_t size_;
  Kind kind_ = kindNone;
  pe::PeImage pe_;
  int32_t wantWidth_ = 0;
  int wantBits_ = 0;
};

// --- Title -------------------------------------------------------------------------------------
// The placeholder in the version strings of a carried program: "KY Install Program" in UTF-16.
constexpr std::string_view kTitlePlaceholder = "KY Install Program";
// Units written over each placeholder (the room each string has).
constexpr size_t kTitleUnits = 60;
constexpr int kMaxTitlePlaceholders = 4;

// Writes the title (UTF-8) as UTF-16 over every placeholder of the version resource (at most
// 4), cut to 60 units (never inside a surrogate pair) and padded with zero units. Returns how
// many placeholders were written.
int SetVersionTitle(std::vector<uint8_t>& program, std::string_view title);

// --- Icons -------------------------------------------------------------------------------------
// One image of an icon file, with its directory entry.
struct IconImage {
  uint8_t width = 0, height = 0, colorCount = 0, reserved = 0;
  uint16_t planes = 0, bitCount = 0;
  std::vector<uint8_t> bytes;
};

// An icon file (.ico): u16 reserved (0), u16 type (1), u16 count, 16-byte entries, the images.
struct IconFile {
  uint16_t reserved = 0;
  uint16_t type = 0;
  std::vector<IconImage> images;
};

enum class IconRead {
  ok,
  fileError,  // the file could not be opened or read
  badFormat,  // not an icon file: wrong header, no images, an image outside the file, inside the
              // directory or overlapping another (so the images never take more than the file)
};

// Reads an icon file whole; after any failure `icon` holds no image. A file error's message goes
// to *fileError when given, else it is shown; a bad format shows nothing (the caller decides).
IconRead ReadIconFile(const std::string& path, IconFile& icon, std::string* fileError = nullptr);

// The icon group resource for the images: 6-byte header, then one 14-byte entry per image whose
// id is its index + 1.
std::vector<uint8_t> MakeIconGroup(const IconFile& icon);

// Replaces the stub's icons by the icon file's images without resizing the program: each 16, 32
// or 48 pixel square image of 16 or 256 colours overwrites the stub image of the same width and
// depth when it is not larger. An icon file that is not valid or has fewer than 5 images shows
// message `badIconMessage` (a string id of the caller's table) and changes nothing; a file error
// shows the file layer's message.
void PatchIconsInPlace(std::vector<uint8_t>& program, const std::string& iconPath, uint32_t badIconMessage);

// Rewrites icon group `group` (language `language`) of a PE program held in memory with the icon
// file's images (ids 1..n) and deletes the images of the old group beyond n. All or nothing: false,
// with the program unchanged, when the program has no such group or the update cannot be made.
bool UpdateIconResources(std::vector<uint8_t>& program, uint16_t group, uint16_t language, const IconFile& icon);

// Replaces the icon group 800 of a program held in memory by the icon file's images. An icon that
// cannot be used (a file error, not an icon file, an update that cannot be made) leaves the
// program's own icons and says so in one message (IDS_ICON_NOT_USED); false then.
bool ReplaceStubIcon(std::vector<uint8_t>& program, const std::string& iconPath);

// The same for an executable file, rewritten in place. False when nothing changed.
bool ReplaceIconGroup(const std::string& exePath, const std::string& iconPath);

// Recomputes the image checksum of a PE program after changes in place; nothing for a buffer
// that is not a PE image.
void UpdateImageChecksum(std::vector<uint8_t>& program);
}  // namespace kyp
