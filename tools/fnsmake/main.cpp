// kyp_fnsmake: writes a Fennick settings file for a new-version folder and its old-version folders,
// with the compared file list, so examples and tests make their settings by code.
//
//   kyp_fnsmake SETTINGS.fns --new DIR --old DIR [--old DIR ...] --output PATCH.exe [--title TEXT]
//           [--fastest] [--flat]
#include <cstdio>
#include <string>
#include <vector>

#include "patch/engine/compare.h"
#include "patch/engine/patchdata.h"
#include "platform/archive.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "resources/registration.h"

using namespace kyp;

// Parses the command line, fills a Fennick patch settings object with the old folders, output
// path, optional title and flags, compares the new folder against it, and serializes the result
// into the settings file. Fennick resources are registered and made the current program before
// anything else runs. Usage errors return 2, a CException from comparing or writing returns 1 with
// its message, and success prints the settings path with its file count.
int main(int argc, char** argv) {
  RegisterFennickResources();
  ResourceRegistry::Instance().SetCurrentProgram(Program::Fennick);
  std::string settingsPath, newDir, output, title;
  std::vector<std::string> oldDirs;
  bool fastest = false, flat = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument into `into` and advances i past it; with none left it returns false,
    // so a trailing "--old" falls through to the unknown-argument branch.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--new" && value(v)) newDir = hostpath::WithSlash(hostpath::Absolute(v));
    else if (a == "--old" && value(v)) oldDirs.push_back(hostpath::WithSlash(hostpath::Absolute(v)));
    else if (a == "--output" && value(v)) output = hostpath::Absolute(v);
    else if (a == "--title" && value(v)) title = v;
    else if (a == "--fastest") fastest = true;
    else if (a == "--flat") flat = true;
    else if (settingsPath.empty() && a[0] != '-') settingsPath = a;
    else {
      std::fprintf(stderr, "kyp_fnsmake: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if (settingsPath.empty() || newDir.empty() || oldDirs.empty() || output.empty()) {
    std::fprintf(stderr,
                 "usage: kyp_fnsmake SETTINGS.fns --new DIR --old DIR [--old DIR ...] --output PATCH.exe "
                 "[--title TEXT] [--fastest] [--flat]\n");
    return 2;
  }
  try {
    fennick::CPatchData settings;
    settings.oldDirs = oldDirs;
    settings.outputFile = output;
    settings.includeSubdirs = flat ? 0 : 1;
    if (!title.empty()) settings.productTitle = title;
    if (fastest) settings.flags |= fennick::CPatchData::kFlagFastest;
    // Runs only after old folders, output, subfolder choice and flags are set, since it receives
    // the whole settings object.
    fennick::CompareVersions(settings, newDir);
    CFile file(settingsPath, CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    settings.Serialize(ar);
    ar.Close();
    file.Close();
    std::printf("%s: %zu files\n", settingsPath.c_str(), settings.files.size());
  } catch (const CException& e) {
    std::string msg;
    e.GetErrorMessage(msg);
    std::fprintf(stderr, "kyp_fnsmake: %s\n", msg.c_str());
    return 1;
  }
  return 0;
}
