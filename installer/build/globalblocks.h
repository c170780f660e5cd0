// Global blocks of the installer: the global header block 0x1435 (window, wizard template, page
// records, start conditions, download address), the wizard page bitmaps 0x1436, the background
// text 0x1438 and its style 0x143D, and the background pictures 0x1444/0x1437. The entry point
// WriteGlobalBlocks is declared in setupbuilder.h.
//
// Block 0x1435 payload (offsets from the start of the payload):
//   0   u32 window word (WindowWord)
//   4   u32 background colour          8  u32 second background colour
//   12  s32 wizard width               16 s32 wizard height          20 u32 template flags
//   24  60-byte wizard LOGFONT
//   84  u32 button-bar colour          88 s32 button-bar height
//   92  u32 button-bar control count   96 u32 offset of the button-bar records (182)
//   100 u32 skip-condition root (0x80000000..0x80000003, 0 none)
//   104 u32 offset of the skip-condition subkey, 108 of the required file, 112 of the download
//       address (0 none)
//   116 10 reserved zero bytes
//   126 13 u32 offsets of the page records of kinds 0..12 (0 not written)
//   178 u32 reserved zero
//   182 button-bar control records, page records with their controls, then the strings
//       (subkey, required file, download address), zero-terminated, code page 936.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace kyp {

class CBlockWriter;
class CDataArray;

constexpr size_t kGlobalHeaderSize = 182;
constexpr uint32_t kButtonBarRecordsOffset = 182;
constexpr size_t kBackgroundTextStyleSize = 72;

// Registry roots as the setup data names them.
namespace hkey {
constexpr uint32_t kClassesRoot = 0x80000000, kCurrentUser = 0x80000001, kLocalMachine = 0x80000002,
                   kUsers = 0x80000003;
}  // namespace hkey

// Bits of the window word.
namespace winword {
constexpr uint32_t kBase = 0x1000000;
constexpr uint32_t kGeneral0 = 0x1, kFullScreen = 0x2, kGradient = 0x4, kMaximised = 0x8, kCaption = 0x10,
                   kStretch = 0x20, kTile = 0x40, kHAlign1 = 0x100, kHAlign2 = 0x200, kVAlign1 = 0x1000,
                   kVAlign2 = 0x2000, kSilent = 0x4000, kRestartDialog = 0x8000, kSilentOldUninstaller = 0x10000;
}  // namespace winword

// Writes the payload as one block (options 0: compressed from 8 bytes on). A payload of 4 GB or
// more raises cCustomException.
void WritePayloadBlock(CBlockWriter& writer, uint16_t id, std::vector<uint8_t>& payload);

// Splits a registry key at its first backslash (or first slash when it has none). When the part
// before names one of the four roots (case ignored), returns the root value and sets `rest` to
// the text behind the separator; otherwise returns 0 and leaves `rest` unchanged.
uint32_t SplitRegistryRoot(std::string_view key, std::string* rest);

// The window word of block 0x1435.
uint32_t WindowWord(const CDataArray& project);

// The download address as written: empty unless both the address and the download folder are
// set; "http://" put before an address that begins with "www." and "/" added at the end.
std::string DownloadAddress(const CDataArray& project);

// Payload of block 0x1435. The distinct bitmap paths met in the page records go to `bitmaps`
// (their 1-based positions are the numbers in the records).
std::vector<uint8_t> GlobalHeaderPayload(const CDataArray& project, int forcedPage, std::vector<std::string>& bitmaps);

// Payload of block 0x1436: u32 n, n u32 offsets, then each usable bitmap without its 14-byte
// file header. A file that cannot be opened or is not a plain bitmap (40-byte info header,
// positive width and height) keeps offset 0; a read error is shown and keeps offset 0.
std::vector<uint8_t> PageBitmapsPayload(const std::vector<std::string>& paths);

// Payload of block 0x143D: shadow colour, text colour, right-aligned flag, background LOGFONT.
std::vector<uint8_t> BackgroundTextStylePayload(const CDataArray& project);

}  // namespace kyp
