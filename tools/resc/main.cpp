// kyp_resc: merges the compiled resource files (.res) of one program and writes the C++ source
// that registers them.
//   kyp_resc --program Kyp --function RegisterKypResources --output out.cpp a.res b.res ...
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "tools/resc/resfile.h"

// Collects the program enum name, the registration function name, the output path and any number
// of input paths, then reads each .res file, merges them and writes the generated C++ source. The
// text goes to a ".tmp" file that is renamed over the output, so the output name is never left
// half-written. Usage errors return 2 and any exception returns 1.
int main(int argc, char** argv) {
  std::string program, function, output;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Each of the three options takes the next argument; one given last without a value, an empty
    // argument or any other dash argument is rejected.
    if ((a == "--program" || a == "--function" || a == "--output") && i + 1 < argc) {
      (a == "--program" ? program : a == "--function" ? function : output) = argv[++i];
    } else if (!a.empty() && a[0] != '-') {
      inputs.push_back(a);
    } else {
      std::fprintf(stderr, "kyp_resc: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if (program.empty() || function.empty() || output.empty()) {
    std::fprintf(stderr, "usage: kyp_resc --program P --function F --output out.cpp file.res...\n");
    return 2;
  }
  try {
    std::vector<kyp::resc::ResFileInput> files;
    for (const auto& path : inputs) files.push_back({path, kyp::resc::ReadResFile(path)});
    const auto res = kyp::resc::MergeResources(files);
    const std::string text = kyp::resc::EmitCpp(res, program, function);
    const std::string temp = output + ".tmp";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out << text;
      if (!out.flush()) throw std::runtime_error("cannot write " + temp);
    }
    if (std::rename(temp.c_str(), output.c_str()) != 0) throw std::runtime_error("cannot write " + output);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kyp_resc: error: %s\n", e.what());
    return 1;
  }
  return 0;
}
