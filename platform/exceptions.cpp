/*
 * Builds the user-facing messages of the exception types. CFileException picks a string-table text
 * by its cause and inserts the file name. SystemErrorText turns an errno into a localized phrase,
 * and cCustomException reads its id or its literal text. CauseFromErrno and ThrowErrno turn a
 * failed system call in the file layer into a thrown CFileException. what() fills a mutable cache
 * from the virtual GetErrorMessage, so plain std::exception handlers see the same text.
 */
#include "platform/exceptions.h"

#include <cerrno>
#include <cstring>

#include "platform/resources.h"
#include "platform/text.h"
#include "resources/shared_ids.h"

namespace kyp {

const char* CException::what() const noexcept {
  // The cache is refilled on each call. A failure while loading strings is caught because what()
  // is noexcept; "(no message)" covers a type such as CUserException that reports nothing.
  try {
    if (!GetErrorMessage(what_)) what_ = "(no message)";
  } catch (...) {
    return "exception";
  }
  return what_.c_str();
}

bool CFileException::GetErrorMessage(std::string& out) const {
  // An empty name is replaced by the string-table text for an unknown file, so the inserted name
  // is never blank.
  const std::string name = fileName_.empty() ? ResString(IDS_FILE_UNKNOWN) : fileName_;
  uint32_t id = IDS_FILEERR_GENERIC;
  switch (cause_) {
    case none: id = IDS_FILEERR_NONE; break;
    case fileNotFound: id = IDS_FILEERR_NOT_FOUND; break;
    // Several errnos map to badPath. EISDIR alone, which CFile::Open reports for a folder, gets
    // the message saying the path is a folder.
    case badPath: id = osError_ == EISDIR ? IDS_FILEERR_IS_FOLDER : IDS_FILEERR_BAD_PATH; break;
    case tooManyOpenFiles: id = IDS_FILEERR_TOO_MANY_OPEN; break;
    case accessDenied: id = IDS_FILEERR_ACCESS_DENIED; break;
    case invalidFile: id = IDS_FILEERR_INVALID_FILE; break;
    case removeCurrentDir: id = IDS_FILEERR_REMOVE_CURRENT_DIR; break;
    case directoryFull: id = IDS_FILEERR_DIRECTORY_FULL; break;
    case badSeek: id = IDS_FILEERR_BAD_SEEK; break;
    case hardIO: id = IDS_FILEERR_HARD_IO; break;
    case sharingViolation: id = IDS_FILEERR_SHARING; break;
    case lockViolation: id = IDS_FILEERR_LOCK; break;
    case diskFull: id = IDS_FILEERR_DISK_FULL; break;
    case endOfFile: id = IDS_FILEERR_END_OF_FILE; break;
    case fileTooLarge: id = IDS_FILEERR_TOO_LARGE; break;
    case genericException:
    default: break;
  }
  out = ReplaceFirstPercentS(ResString(id), name);
  // Only the generic text appends the system's reason, because the specific texts already state
  // it. For example, EEXIST is not mapped, so it gives genericException and the message ends with
  // the EEXIST text in parentheses.
  if (id == IDS_FILEERR_GENERIC && osError_ != 0) out += " (" + SystemErrorText(osError_) + ")";
  return true;
}

// Causes are shared: EROFS counts as access denied and EDQUOT as a full disk, so OutOfRoom is true
// for a quota. EBUSY and ETXTBSY are sharing violations, and an unlisted errno becomes
// genericException.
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
    case EDQUOT: return diskFull;
    case EFBIG: return fileTooLarge;
    default: return genericException;
  }
}

void CFileException::ThrowErrno(int err, const std::string& fileName) {
  throw CFileException(CauseFromErrno(err), fileName, err);
}

std::string SystemErrorText(int err) {
  // The search is linear and several errnos share one text. A number not listed, such as 9999,
  // yields the IDS_SYSERR_NUMBER text with "9999" put in.
  static const struct {
    int err;
    uint32_t id;
  } kTexts[] = {
      {ENOENT, IDS_SYSERR_NOT_FOUND},
      {EACCES, IDS_SYSERR_ACCESS},
      {EPERM, IDS_SYSERR_ACCESS},
      {ENOSPC, IDS_SYSERR_DISK_FULL},
      {EDQUOT, IDS_SYSERR_QUOTA},
      {EFBIG, IDS_SYSERR_TOO_LARGE},
      {EIO, IDS_SYSERR_IO},
      {EROFS, IDS_SYSERR_READ_ONLY},
      {ENOTDIR, IDS_SYSERR_NOT_FOLDER},
      {EISDIR, IDS_SYSERR_IS_FOLDER},
      {ENAMETOOLONG, IDS_SYSERR_NAME},
      {EMFILE, IDS_SYSERR_TOO_MANY},
      {ENFILE, IDS_SYSERR_TOO_MANY},
      {ENOMEM, IDS_SYSERR_NO_MEMORY},
      {EEXIST, IDS_SYSERR_EXISTS},
      {EBUSY, IDS_SYSERR_BUSY},
      {ETXTBSY, IDS_SYSERR_BUSY},
      {ELOOP, IDS_SYSERR_LOOP},
      {ENOEXEC, IDS_SYSERR_NOT_PROGRAM},
      {EINVAL, IDS_SYSERR_INVALID},
      {ENXIO, IDS_SYSERR_NO_DEVICE},
      {ENODEV, IDS_SYSERR_NO_DEVICE},
  };
  for (const auto& t : kTexts)
    if (t.err == err) return ResString(t.id);
  return ReplaceFirstPercentS(ResString(IDS_SYSERR_NUMBER), std::to_string(err));
}

bool cCustomException::GetErrorMessage(std::string& out) const {
  // A non-zero id takes precedence over any text, and the result is whatever LoadResString
  // reports.
  if (id_ != 0) return LoadResString(id_, out);
  out = text_;
  return !text_.empty();
}

bool cCustomException::GetErrorMessage(char* buffer, size_t size) const {
  std::string text;
  const bool ok = GetErrorMessage(text);
  // The text is truncated to fit: with size 4, "abcdef" becomes "abc" plus a terminator, and the
  // call still returns true. A null buffer or zero size writes nothing but still reports whether a
  // message exists.
  if (buffer && size > 0) {
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return ok;
}

}  // namespace kyp
