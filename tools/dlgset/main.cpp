// kyp_dlgset: builds a dialog set of the patch applier from a compiled resource file (.res):
// its eleven dialog templates in the order of their ids, each starting on a 4-byte boundary,
// behind a table of eleven u32 offsets (from the start of the set). The set is written as the
// patch builder stores it: u32 uncompressed length, then the set as one deflate-variant stream.
//   kyp_dlgset <dialogs.res> <set.bin>
#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "patch/engine/deflater.h"
#include "platform/bytes.h"
#include "platform/file.h"
#include "platform/resources.h"
#include "tools/resc/resfile.h"

namespace {

constexpr size_t kDialogCount = 11;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kyp_dlgset <dialogs.res> <set.bin>\n");
    return 2;
  }
  const std::string input = argv[1], output = argv[2];
  try {
    std::map<uint16_t, std::vector<uint8_t>> dialogs;
    for (const auto& e : kyp::resc::ReadResFile(input)) {
      if (!e.type.isOrdinal || e.type.ordinal != kyp::rt::Dialog) continue;
      if (!e.name.isOrdinal) throw std::runtime_error("a dialog of " + input + " is named by text");
      if (!dialogs.emplace(e.name.ordinal, e.data).second)
        throw std::runtime_error("dialog " + std::to_string(e.name.ordinal) + " is given twice in " + input);
    }
    if (dialogs.size() != kDialogCount)
      throw std::runtime_error(input + " holds " + std::to_string(dialogs.size()) + " dialogs, the set needs " +
                               std::to_string(kDialogCount));

    kyp::ByteWriter set;
    set.WriteZeros(4 * kDialogCount);
    size_t index = 0;
    for (const auto& [id, bytes] : dialogs) {
      set.WriteZeros(((set.Size() + 3) & ~size_t{3}) - set.Size());
      set.PutU32At(4 * index++, static_cast<uint32_t>(set.Size()));
      set.WriteBytes(bytes);
    }

    kyp::CMemFile stored;
    kyp::WriteU32(stored, static_cast<uint32_t>(set.Size()));
    kyp::fennick::CDeflater().Compress(stored, set.Bytes().data(), set.Size());

    const std::string temp = output + ".tmp";
    kyp::WriteWholeFile(temp, stored.data());
    if (std::rename(temp.c_str(), output.c_str()) != 0) {
      std::remove(temp.c_str());
      throw std::runtime_error("cannot write " + output);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kyp_dlgset: error: %s\n", e.what());
    return 1;
  }
  return 0;
}
