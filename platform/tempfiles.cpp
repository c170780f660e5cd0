/*
 * Creates a private temporary folder for the process on first use, makes uniquely named empty
 * files inside it, opens such files through CFile and deletes them without raising. The folder
 * path, ending with '/', is cached in a file-scope string, and an exit handler removes the folder
 * with its content. MakeTempFileName calls TempFolder itself, so callers need no set-up order.
 * OpenScratchFile expects a path made by MakeTempFileName.
 */
#include "platform/tempfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/leftovers.h"
#include "platform/text.h"

namespace kyp {

namespace {

// Empty until TempFolder succeeds; afterwards the folder path with a trailing '/'.
std::string g_tempFolder;

}  // namespace

void RemoveTempFolder() {
  if (g_tempFolder.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(g_tempFolder, ec);
}

const std::string& TempFolder() {
  if (g_tempFolder.empty()) {
    // Named with this process's tag, so that a later run can remove it when this one is killed.
    const std::string tmpl = TempFolderTemplate();
    // mkdtemp rewrites its template in place, so it needs a writable, NUL-terminated copy rather
    // than the string's own buffer.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) CFileException::ThrowErrno(errno, tmpl);
    ::chmod(buf.data(), 0700);
    // The trailing '/' lets callers append a file name directly.
    g_tempFolder = std::string(buf.data()) + "/";
    // Registered only inside the empty-cache branch, so it is registered once per successful
    // creation.
    std::atexit(RemoveTempFolder);
  }
  return g_tempFolder;
}

bool MakeTempFileName(const std::string& prefix, std::string& path) {
  static std::atomic<unsigned> counter{0};
  std::string folder;
  try {
    folder = TempFolder();
  } catch (const CException&) {
    return false;
  }
  // The counter's low 16 bits give the suffix, so names repeat after 65536 calls; O_EXCL then
  // reports EEXIST and the next number is tried, for up to 1000 tries.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const unsigned n = ++counter;
    // Example: prefix "ab" and counter 26 give folder + "ab001A.tmp".
    const std::string candidate = folder + prefix + Format("%04X", n & 0xFFFF) + ".tmp";
    const int fd = ::open(candidate.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      path = candidate;
      return true;
    }
    // Any error other than an existing name stops at once with errno left as open set it.
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

void OpenScratchFile(CFile& file, const std::string& path, unsigned flags) {
  // With no '/' in the path, rfind gives npos and npos + 1 wraps to 0, so the folder is empty.
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  int err = 0;
  if (!file.Open(path, flags, &err)) CFileException::ThrowErrno(err, folder);
  file.SetFilePath(folder);
}

void RemoveFileQuietly(const std::string& path) {
  if (!path.empty()) ::unlink(path.c_str());
}

}  // namespace kyp
