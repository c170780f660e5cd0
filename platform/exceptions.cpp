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
  const std::string name = fileName_.empty() ? std::string("未知文件") : fileName_;
  switch (cause_) {
    case none: out = "没有发生错误。"; break;
    case fileNotFound: out = "未找到 " + name + "。"; break;
    case badPath: out = name + " 包含无效的路径。"; break;
    case tooManyOpenFiles: out = "打开的文件太多，无法打开 " + name + "。"; break;
    case accessDenied: out = "拒绝访问 " + name + "。"; break;
    case invalidFile: out = "对 " + name + " 进行了不支持的操作。"; break;
    case removeCurrentDir: out = name + " 是当前目录，无法删除。"; break;
    case directoryFull: out = "目录已满，无法创建 " + name + "。"; break;
    case badSeek: out = "在 " + name + " 中定位失败。"; break;
    case hardIO: out = "访问 " + name + " 时发生硬件 I/O 错误。"; break;
    case sharingViolation: out = "访问 " + name + " 时发生共享冲突。"; break;
    case lockViolation: out = "访问 " + name + " 时发生锁定冲突。"; break;
    case diskFull: out = "访问 " + name + " 时磁盘已满。"; break;
    case endOfFile: out = "试图越过 " + name + " 的结尾进行访问 (文件不完整或已损坏)。"; break;
    case genericException:
    default:
      out = "访问 " + name + " 时发生意外错误。";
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
