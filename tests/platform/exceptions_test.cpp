#include "platform/exceptions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/file.h"
#include "platform/pe_exefile.h"
#include "testutil.h"
#include "watchdog.h"

namespace kyp {
namespace {

std::string MessageOf(const CException& e) {
  std::string text;
  e.GetErrorMessage(text);
  return text;
}

// The message of the file error a write of `n` bytes to `path` raises.
std::string WriteFailure(const std::string& path, size_t n) {
  try {
    CFile f(path, CFile::modeWrite | CFile::modeCreate);
    f.Write(std::string(n, 'x').data(), n);
    f.Close();
  } catch (const CFileException& e) {
    return MessageOf(e);
  }
  return "(no error)";
}

bool HasLatin(const std::string& s, const std::string& except) {
  std::string rest = s;
  if (const size_t at = rest.find(except); at != std::string::npos) rest.erase(at, except.size());
  for (const char c : rest)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return false;
}

TEST(FileErrors, FullDiskAndSizeLimitAreSaidInTheirOwnWords) {
  // /dev/full fails every write with ENOSPC.
  const std::string full = WriteFailure("/dev/full", 10);
  EXPECT_EQ(full, "访问 /dev/full 时磁盘已满。");

  // A process file-size limit fails the write past it with EFBIG (SIGXFSZ ignored meanwhile).
  kyptest::ScratchDir dir;
  const std::string path = dir / "big.bin";
  std::string big;
  {
    kyptest::ScopedFileSizeLimit limit(4096);
    big = WriteFailure(path, 8192);
  }
  EXPECT_EQ(big, path + " 已达到文件大小的上限，无法再写入。");
  EXPECT_TRUE(CFileException(CFileException::CauseFromErrno(EFBIG), path).OutOfRoom());
  EXPECT_TRUE(CFileException(CFileException::CauseFromErrno(ENOSPC), path).OutOfRoom());
}

// A folder where a file is wanted is named as a folder, for writing and for reading.
TEST(FileErrors, AFolderIsNamedAsAFolder) {
  kyptest::ScratchDir dir;
  const std::string folder = dir / "folder";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  EXPECT_EQ(WriteFailure(folder, 1), folder + " 是一个文件夹，不是文件。");
  try {
    CFile f(folder, CFile::modeRead);
    ADD_FAILURE() << "opened";
  } catch (const CFileException& e) {
    EXPECT_EQ(MessageOf(e), folder + " 是一个文件夹，不是文件。");
  }
}

// A pipe with nobody at its other end does not hold open() up: for writing it cannot be opened;
// read, it is empty; mapped, it is not a file. (Each of these waited for ever before.)
TEST(FileErrors, PipesOpenWithoutWaitingForTheOtherEnd) {
  kyptest::Watchdog watchdog{std::chrono::seconds(30)};
  kyptest::ScratchDir dir;
  const std::string pipe = dir / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  CFile out;
  int err = 0;
  EXPECT_FALSE(out.Open(pipe, CFile::modeWrite, &err));
  EXPECT_EQ(err, ENXIO);
  CFile in;
  ASSERT_TRUE(in.Open(pipe, CFile::modeRead));
  char c;
  EXPECT_EQ(in.Read(&c, 1), 0u);
  CMappedFile mapped;
  EXPECT_FALSE(mapped.Open(pipe));
}

TEST(FileErrors, SystemErrorTextsAreInTheTables) {
  struct Case {
    int err;
    const char* text;
  } cases[] = {
      {ENOENT, "文件或文件夹不存在"}, {EACCES, "没有访问权限"},        {ENOSPC, "磁盘已满"},
      {EROFS, "文件系统是只读的"},    {ENOEXEC, "不是可以运行的程序"}, {EXDEV, "系统错误 18"},
  };
  for (const Case& c : cases) EXPECT_EQ(SystemErrorText(c.err), c.text) << c.err;

  // An unusual error inside a file message is given in the same language.
  const std::string generic = MessageOf(CFileException(CFileException::CauseFromErrno(EXDEV), "/a/b", EXDEV));
  EXPECT_EQ(generic, "访问 /a/b 时发生意外错误。 (系统错误 18)");
  EXPECT_FALSE(HasLatin(generic, "/a/b")) << generic;
}

}  // namespace
}  // namespace kyp
