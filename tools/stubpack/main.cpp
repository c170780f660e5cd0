// kyp_stubpack: writes the stored form of a program (check value, then the scrambled tagged
// compressed stream) and checks that it restores to the same bytes.
//   kyp_stubpack <program.exe> <stored.bin>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "installer/build/stubprep.h"
#include "platform/file.h"

// Exit codes are 2 for a wrong argument count, 1 for any failure and 0 on success.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kyp_stubpack <program.exe> <stored.bin>\n");
    return 2;
  }
  const std::string input = argv[1], output = argv[2];
  try {
    const std::vector<uint8_t> program = kyp::ReadWholeFile(input);
    // An empty program is refused before packing.
    if (program.empty()) {
      std::fprintf(stderr, "kyp_stubpack: error: %s is empty\n", input.c_str());
      return 1;
    }
    const std::vector<uint8_t> stored = kyp::PackStub(program);
    std::vector<uint8_t> restored;
    std::string why;
    // The stored form is written only if unpacking succeeds and gives back exactly the input
    // bytes; when UnpackStub reports no reason, the mismatch is shown as "different bytes".
    if (!kyp::UnpackStub(stored.data(), stored.size(), restored, &why) || restored != program) {
      std::fprintf(stderr, "kyp_stubpack: error: the stored form of %s does not restore (%s)\n", input.c_str(),
                   why.empty() ? "different bytes" : why.c_str());
      return 1;
    }
    // The bytes go to a sibling .tmp file first and only reach the output name by rename; the
    // temporary file is deleted if that rename fails.
    const std::string temp = output + ".tmp";
    kyp::WriteWholeFile(temp, stored);
    if (std::rename(temp.c_str(), output.c_str()) != 0) {
      std::remove(temp.c_str());
      std::fprintf(stderr, "kyp_stubpack: error: cannot write %s\n", output.c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kyp_stubpack: error: %s\n", e.what());
    return 1;
  }
  return 0;
}
