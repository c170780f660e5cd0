// Exception types shared by every layer: file errors, the silent user exception and the
// program's own failure carrying a string id or a text.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace kyp {

// Base of every exception the programs raise on purpose.
class CException : public std::exception {
 public:
  // The message shown to the user; false when there is nothing to show.
  virtual bool GetErrorMessage(std::string& out) const = 0;
  const char* what() const noexcept override;

 private:
  mutable std::string what_;
};

// A failure of the file layer, with the standard messages of the file layer.
class CFileException : public CException {
 public:
  enum Cause {
    none = 0,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile,
    fileTooLarge,  // the file reached a size limit (the file system's or the process's)
  };

  CFileException(Cause cause, std::string fileName, int osError = 0)
      : cause_(cause), fileName_(std::move(fileName)), osError_(osError) {}

  Cause cause() const { return cause_; }
  const std::string& fileName() const { return fileName_; }
  int osError() const { return osError_; }
  bool GetErrorMessage(std::string& out) const override;
  // No room left for what is written: a full disk, a quota or a file-size limit.
  bool OutOfRoom() const { return cause_ == diskFull || cause_ == fileTooLarge; }

  // Maps an errno value to a cause.
  static Cause CauseFromErrno(int err);
  [[noreturn]] static void ThrowErrno(int err, const std::string& fileName);

 private:
  Cause cause_;
  std::string fileName_;
  int osError_;
};

// The text of a system error number in the user's language (from the string tables); an
// unusual number is given as the number.
std::string SystemErrorText(int err);

// The silent failure: a cancel, or a load stopped after its message was shown.
class CUserException : public CException {
 public:
  bool GetErrorMessage(std::string& out) const override {
    out.clear();
    return false;
  }
};

// The program's own failure: a string-table id (non-zero) or a literal text.
class cCustomException : public CException {
 public:
  explicit cCustomException(uint32_t id) : id_(id) {}
  explicit cCustomException(std::string text) : id_(0), text_(std::move(text)) {}

  uint32_t id() const { return id_; }
  const std::string& text() const { return text_; }

  // With an id: the string-table text, false when the id has no text. Otherwise the text,
  // false when it is empty.
  bool GetErrorMessage(std::string& out) const override;
  // The buffer form: at most size - 1 bytes plus a terminator.
  bool GetErrorMessage(char* buffer, size_t size) const;

 private:
  uint32_t id_;
  std::string text_;
};

}  // namespace kyp
