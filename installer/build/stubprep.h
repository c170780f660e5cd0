// Setup stub preparation: the stored form of the setup stub carried as a resource, and the
// adaptation of a carried program before it is written (icon, manifest level, title).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pe.h"

namespace kyp {

class CFile;

// RCDATA resources of kyp that carry the prebuilt programs.
constexpr uint32_t kSetupStubResource = 500;    // the setup stub, in its stored form
constexpr uint32_t kUninstallerResource = 503;  // the uninstaller, a plain executable

// The icon group every carried program shows, and its language.
constexpr uint16_t kStubIconGroup = 800;
constexpr uint16_t kStubIconLanguage = 1033;

// --- Stored form -------------------------------------------------------------------------------
// u32 check value, then a tagged compressed stream (common/compress.h) of the program, scrambled
// with a rolling 8-bit key. The check value is the rotate-and-add checksum of the plain program
// (ChecksumBytes); restoring checks it. The key starts as (low byte of the check value +
// kStubKeyConstant) mod 256; after each stored byte s it becomes rotl8(key, 1) + s.
constexpr uint8_t kStubKeyConstant = 0x5B;

// Plain bytes -> stored bytes, in place.
void ScrambleStub(uint8_t* data, size_t size, uint32_t checkValue);
// Stored bytes -> plain bytes, in place.
void UnscrambleStub(uint8_t* data, size_t size, uint32_t checkValue);

// The stored form of a program. A compression failure raises cCustomException(1109).
std::vector<uint8_t> PackStub(const std::vector<uint8_t>& program);
// The program restored from its stored form. False, with the reason in *error, when the stored
// form is too short, does not decompress, or does not match its check value.
bool UnpackStub(const uint8_t* stored, size_t size, std::vector<uint8_t>& program,
                std::string* error = nullptr);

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

// Recomputes the image checksum of a PE program after changes in place; nothing for a buffer
// that is not a PE image.
void UpdateImageChecksum(std::vector<uint8_t>& program);

}  // namespace kyp
