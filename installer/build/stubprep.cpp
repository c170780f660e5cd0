/*
 * Turns the setup stub between its plain program and the stored form kept as a resource, and
 * adapts a loaded program before it goes into an installer. PackStub checksums the plain program,
 * compresses it, puts the check value in front and scrambles only the compressed body. UnpackStub
 * undoes these steps in reverse and accepts the result only when its checksum equals that check
 * value. LoadSetupStub restores the stored stub, and WriteSetupStub passes it through
 * AdaptProgram, with options that SetupStubOptions derives from the project, before writing it.
 */
#include "installer/build/stubprep.h"

#include <algorithm>
#include <cstring>

#include "common/compress.h"
#include "common/fileutil.h"
#include "installer/model/project.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/host.h"
#include "platform/pe_resources.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "resources/kyp/resource.h"

namespace kyp {

namespace {

// Rotates one bit left, the high bit wrapping round to bit 0: 0x81 becomes 0x03.
uint8_t RotateLeft8(uint8_t k) { return static_cast<uint8_t>((k << 1) | (k >> 7)); }

// Only the check value's low byte seeds the key, with wrap-around: a low byte of 0xD0 gives (0xD0
// + 0x5B) mod 256 = 0x2B.
uint8_t InitialKey(uint32_t checkValue) { return static_cast<uint8_t>((checkValue & 0xFF) + kStubKeyConstant); }

// Sets the reason only when the caller asked for one, and always yields false so callers can
// return its result directly.
bool Fail(std::string* error, const char* text) {
  if (error) *error = text;
  return false;
}

}  // namespace

// --- Stored form -------------------------------------------------------------------------------

void ScrambleStub(uint8_t* data, size_t size, uint32_t checkValue) {
  // The key advances with the stored (scrambled) byte s, just as UnscrambleStub advances it with
  // the byte it reads, so both walk the same key sequence and undo each other.
  uint8_t k = InitialKey(checkValue);
  for (size_t i = 0; i < size; ++i) {
    const uint8_t s = data[i] ^ k;
    data[i] = s;
    k = static_cast<uint8_t>(RotateLeft8(k) + s);
  }
}

void UnscrambleStub(uint8_t* data, size_t size, uint32_t checkValue) {
  uint8_t k = InitialKey(checkValue);
  for (size_t i = 0; i < size; ++i) {
    const uint8_t s = data[i];
    data[i] = s ^ k;
    // s is the stored byte read before it was replaced, which keeps this key in step with the one
    // ScrambleStub produced.
    k = static_cast<uint8_t>(RotateLeft8(k) + s);
  }
}

std::vector<uint8_t> PackStub(const std::vector<uint8_t>& program) {
  // The checksum covers the plain program, so restoring can prove that both the unscrambling and
  // the decompression came out right.
  const uint32_t check = ChecksumBytes(program.data(), program.size());
  CMemFile stream;
  if (CompressBestFromMemory(stream, program.data(), program.size()) != kCompressOk)
    throw cCustomException(IDS_COMPRESSION_FAILED);
  const std::vector<uint8_t>& body = stream.data();
  std::vector<uint8_t> stored(4 + body.size());
  PutU32(stored.data(), check);
  std::memcpy(stored.data() + 4, body.data(), body.size());
  // The leading check value stays unscrambled, since UnpackStub needs it to seed the key before it
  // can read anything else.
  ScrambleStub(stored.data() + 4, stored.size() - 4, check);
  return stored;
}

bool UnpackStub(const uint8_t* stored, size_t size, std::vector<uint8_t>& program, std::string* error) {
  program.clear();
  // At least one byte beyond the 4-byte check value is needed, so a stored form of exactly 4 bytes
  // is refused here too.
  if (!stored || size <= 4) return Fail(error, "the stored program is too short");
  const uint32_t check = GetU32(stored);
  // Unscrambling works on a copy, so the caller's stored bytes are left unchanged.
  std::vector<uint8_t> stream(stored + 4, stored + size);
  UnscrambleStub(stream.data(), stream.size(), check);
  CMemFile input(std::move(stream));
  CMemFile output;
  uint64_t produced = 0;
  if (DecompressTagged(&output, input, 0, &produced) != kCompressOk)
    return Fail(error, "the stored program does not decompress");
  // An empty result is refused before the checksum comparison.
  if (output.data().empty()) return Fail(error, "the stored program is empty");
  if (ChecksumBytes(output.data().data(), output.data().size()) != check)
    return Fail(error, "the stored program does not match its check value");
  // program stays cleared on every failure path above and is filled only after all checks pass.
  program = std::move(output.data());
  return true;
}

// --- Preparing a carried program ----------------------------------------------------------------

std::vector<uint8_t> LoadCarriedProgram(uint32_t resourceId) {
  const std::vector<uint8_t>* bytes = ResourceRegistry::Instance().Find(Program::Kyp, rt::RcData, resourceId);
  if (!bytes || bytes->empty()) throw cCustomException(Format(ResString(IDS_NO_PROGRAM_RESOURCE).c_str(), resourceId));
  return *bytes;
}

std::vector<uint8_t> LoadSetupStub(uint32_t resourceId) {
  const std::vector<uint8_t>* stored = ResourceRegistry::Instance().Find(Program::Kyp, rt::RcData, resourceId);
  if (!stored) throw cCustomException(Format(ResString(IDS_NO_SETUP_STUB).c_str(), resourceId));
  std::vector<uint8_t> program;
  // An empty resource gets past the null check above but fails here as damaged, because UnpackStub
  // refuses anything of 4 bytes or fewer.
  if (!UnpackStub(stored->data(), stored->size(), program))
    throw cCustomException(Format(ResString(IDS_SETUP_STUB_DAMAGED).c_str(), resourceId));
  return program;
}

void AdaptProgram(std::vector<uint8_t>& program, const StubOptions& options) {
  if (!options.iconPath.empty()) ReplaceStubIcon(program, options.iconPath);
  if (options.asInvoker) LowerManifestLevel(program);
  if (options.title) SetVersionTitle(program, *options.title);
  // This comes last because each edit above changes the image bytes that the checksum covers.
  UpdateImageChecksum(program);
}

uint64_t WriteSetupStub(CFile& output, uint32_t resourceId, const StubOptions& options) {
  std::vector<uint8_t> program = LoadSetupStub(resourceId);
  AdaptProgram(program, options);
  output.Write(program.data(), program.size());
  return program.size();
}

std::optional<std::string> ApplicationTitle(const CDataArray& project) {
  // Without versions the title stays unset, so AdaptProgram leaves the version strings alone.
  if (project.versions.empty()) return std::nullopt;
  const CData& first = project.versions.front();
  std::string title = first.texts.Text(wiztext::kMessages, 0);
  ExpandTitleMacro(title, first.productTitle);
  return title;
}

StubOptions SetupStubOptions(const CDataArray& project, bool testRun) {
  StubOptions options;
  options.iconPath = project.installerIcon;
  // A test run forces the invoker level, whatever the project's flag says.
  options.asInvoker = testRun || (project.generalFlags & genflag::kAsInvoker) != 0;
  options.title = ApplicationTitle(project);
  return options;
}

uint64_t WriteSetupStub(const CDataArray& project, CFile& output, uint32_t resourceId, bool testRun) {
  return WriteSetupStub(output, resourceId, SetupStubOptions(project, testRun));
}

}  // namespace kyp
