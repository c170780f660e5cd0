// Blocks of one installer version: the version header 0x143E with its strings, page sequence and
// wizard texts, the write operations 0x1440..0x1442 (written by the model's arrays) and the
// uninstaller settings 0x1445. The entry point WriteVersionBlocks is declared in setupbuilder.h.
//
// Block 0x143E payload (offsets from the start of the payload; strings zero-terminated, code
// page 936):
//   0   u16 version word (VersionWord)    2  u16 0
//   4   u32 page-hide mask                8  u32 0
//   12  u32 offset of the product title   16 u32 kVersionMarker1      20 u32 0
//   24  u32 offset of the version name    28 u32 0
//   32  u32 offset of the install directory (title macros expanded)   36 u32 kVersionMarker2
//   40  u32 directory source root (only with a key)
//   44  u32 offset of the directory source key   48 u32 offset of its value name   52 u32 0
//   56, 60, 64  u32 offsets of the directory source INI file, section, entry (all or none)
//   68  18 bytes: page sequence, ended by 0xFF, zero-filled
//   86  13 u32 offsets of the text groups 0..12: u16 count, then the texts (group 9: count 0)
//   138 8 reserved zero bytes
//
// Block 0x1445 payload: inner blocks (never compressed themselves)
//   0x123A  u32 uninstaller flags, u32 offset of the run-before-uninstall command, u32 offset of
//           the URL after uninstall (offsets from the start of this body), the strings
//   0x1237  u32 count, per key: u32 root, u16 length, the key's bytes (no zero byte)
//   0x1239  the other files to delete, each zero-terminated, then one more zero byte
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kyp {

class CData;
class CDataArray;

constexpr size_t kVersionHeaderSize = 146;
constexpr size_t kPageSequenceSize = 18;
// The two fixed values of every version header; the setup stub checks them.
constexpr uint32_t kVersionMarker1 = 0x31485956;  // "VYH1"
constexpr uint32_t kVersionMarker2 = 0x32485956;  // "VYH2"

// Bits of the version word added to the low 16 bits of the install options.
namespace verword {
constexpr uint16_t kViewAtFinish = 0x40, kRunAtFinish = 0x80, kAllUsers = 0x1000, kDirEndsWithTitle = 0x2000,
                   kSoftware64 = 0x4000;
}  // namespace verword

// The finish page's view and run actions of a version: the first file item viewed through the
// finish page's button (its name) and whether some item is run through its check box.
struct FinishActions {
  bool view = false;
  std::string viewFile;  // relative name of the first item viewed
  bool run = false;
};
FinishActions FindFinishActions(const CData& version);

// Whether shortcuts of the version are made for all users (version word 0x1000).
bool ShortcutsForAllUsers(const CData& version);

// Text j of group g as the installer shows it: the finish page's view caption with the view
// file's name in place of its first "%s" (empty without a view file), the run caption empty
// without a run file, "#title"/"#Title" replaced, CR LF turned into LF, and a text of white
// space only made empty.
std::string SetupText(const CData& version, const FinishActions& actions, int group, int index);

// Payload of block 0x143E.
std::vector<uint8_t> VersionHeaderPayload(const CData& version, const CDataArray& project);
// Payload of block 0x1445 (its inner blocks).
std::vector<uint8_t> UninstallSettingsPayload(const CData& version, const CDataArray& project);

// The pieces of the other-files-to-delete list: split at ',' and ';', empty pieces dropped.
std::vector<std::string> SplitOtherFiles(const std::string& list);

}  // namespace kyp
