// Setup stub preparation: the stored form of the setup stub carried as a resource, and the
// adaptation of a carried program before it is written (icon, manifest level, title). The generic
// pieces (manifest level, resource finder, version title, icons) are in common/carriedprogram.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/carriedprogram.h"
#include "platform/pe.h"
#include "resources/kyp/resource.h"

namespace kyp {

class CFile;
class CDataArray;

// RCDATA resources of kyp that carry the prebuilt programs.
constexpr uint32_t kSetupStubResource = IDR_SETUP_STUB;
constexpr uint32_t kUninstallerResource = IDR_UNINSTALLER;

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

// The stored form of a program. A compression failure raises cCustomException(IDS_COMPRESSION_FAILED).
std::vector<uint8_t> PackStub(const std::vector<uint8_t>& program);
// The program restored from its stored form. False, with the reason in *error, when the stored
// form is too short, does not decompress, or does not match its check value.
bool UnpackStub(const uint8_t* stored, size_t size, std::vector<uint8_t>& program, std::string* error = nullptr);

// --- Preparing a carried program ----------------------------------------------------------------
struct StubOptions {
  std::string iconPath;              // empty: the program keeps its icon
  bool asInvoker = false;            // lower the manifest's execution level
  std::optional<std::string> title;  // the application title for the version strings (UTF-8)
};

// The bytes of an RCDATA resource of kyp. A missing or empty resource raises cCustomException
// naming it.
std::vector<uint8_t> LoadCarriedProgram(uint32_t resourceId);
// The setup stub restored from its stored form. A missing, damaged or tampered resource raises
// cCustomException naming it.
std::vector<uint8_t> LoadSetupStub(uint32_t resourceId);
// Icon, manifest level and title, in this order; the image checksum is brought up to date.
void AdaptProgram(std::vector<uint8_t>& program, const StubOptions& options);
// Restores and adapts the setup stub and writes it at the output's position; returns the number
// of bytes written.
uint64_t WriteSetupStub(CFile& output, uint32_t resourceId, const StubOptions& options);

// The application title of the project: text 0 of text group 7 of the first version with the
// title macros replaced by its product title; none without versions.
std::optional<std::string> ApplicationTitle(const CDataArray& project);
// How the setup stub is adapted to the project: its installer icon; the invoker level for a test
// run or when the project asks to run with the invoker's rights; the application title.
StubOptions SetupStubOptions(const CDataArray& project, bool testRun);
// WriteSetupStub with the project's options.
uint64_t WriteSetupStub(const CDataArray& project, CFile& output, uint32_t resourceId, bool testRun);

}  // namespace kyp
