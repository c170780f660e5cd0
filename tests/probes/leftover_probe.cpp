// Helper program of the leftovers test: makes its private temporary folder and a staged file for
// DEST, writes both paths to standard output, one a line, and waits to be killed.
//   leftover_probe DEST
#include <unistd.h>

#include <cstdio>

#include "platform/staged.h"
#include "platform/tempfiles.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  kyp::CStagedFile staged;
  staged.Create(argv[1]);
  std::printf("%s\n%s\n", kyp::TempFolder().c_str(), staged.path().c_str());
  std::fflush(stdout);
  for (;;) ::pause();
}
