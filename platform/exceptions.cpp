#include "platform/exceptions.h"

#include <cerrno>
#include <cstring>

#include "platform/resources.h"

namespace kyp {

const char* CException::what() const noexcept {
  try {
    if (!GetErrorMessage(what_)) what_ = "(no message)";
  } catch (...) {
    return "exception";
  }
  return what_.c_str();
}

bool CFileException::GetErrorMessage(std::string& out) const {
  const std::string name = fileName_.empty() ? std::string("unknown file") : fileName_;
  switch (cause_) {
    case none:
      out = "No error occurred.";
      break;
    case fileNotFound:
      out = name + " was not found.";
      break;
    case badPath:
      out = name + " contains an invalid path.";
      break;
    case tooManyOpenFiles:
      out = name + " could not be opened because there are too many open files.";
      break;
    case accessDenied:
      out = "Access to " + name + " was denied.";
      break;
    case invalidFile:
      out = "An unsupported operation was attempted on " + name + ".";
      break;
    case removeCurrentDir:
      out = name + " could not be removed because it is the current directory.";
      break;
    case directoryFull:
      out = name + " could not be created because the directory is full.";
      break;
    case badSeek:
      out = "Seek failed on " + name + ".";
      break;
    case hardIO:
      out = "A hardware I/O error was reported while accessing " + name + ".";
      break;
    case sharingViolation:
      out = "A sharing violation occurred while accessing " + name + ".";
      break;
    case lockViolation:
      out = "A locking violation occurred while accessing " + name + ".";
      break;
    case diskFull:
      out = "Disk full while accessing " + name + ".";
      break;
    case endOfFile:
      out = "An attempt was made to access " + name + " past its end.";
      break;
    case genericException:
    default:
      out = "An unexpected error occurred while accessing " + name + ".";
      if (osError_ != 0) out += std::string(" (") + std::strerror(osError_) + ")";
      break;
  }
  return true;
}

CFileException::Cause CFileException::CauseFromErrno(int err) {
  switch (err) {
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EISDIR:
    case EINVAL: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS: return accessDenied;
    case EBADF: return invalidFile;
    case ESPIPE: return badSeek;
    case EIO: return hardIO;
    case EBUSY:
    case ETXTBSY: return sharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    default: return genericException;
  }
}

void CFileException::ThrowErrno(int err, const std::string& fileName) {
  throw CFileException(CauseFromErrno(err), fileName, err);
}

bool cCustomException::GetErrorMessage(std::string& out) const {
  if (id_ != 0) return LoadResString(id_, out);
  out = text_;
  return !text_.empty();
}

bool cCustomException::GetErrorMessage(char* buffer, size_t size) const {
  std::string text;
  const bool ok = GetErrorMessage(text);
  if (buffer && size > 0) {
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return ok;
}

}  // namespace kyp
