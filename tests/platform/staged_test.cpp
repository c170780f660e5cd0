#include "platform/staged.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "platform/exceptions.h"
#include "testutil.h"

using namespace kyp;

namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void Spit(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
// The names in a folder.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

}  // namespace

// A new file takes the place of the earlier one only when committed; until then, and after a
// discard, the earlier file is as it was and the new one is gone.
TEST(StagedFile, ReplacesOnlyOnCommit) {
  kyptest::ScratchDir dir;
  const std::string out = dir / "setup.exe";
  Spit(out, "earlier");
  fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  {
    CStagedFile f;
    f.Create(out);
    f.file().Write("new bytes", 9);
    EXPECT_EQ(Slurp(out), "earlier");
    EXPECT_EQ(Names(dir.str()).size(), 2u);
    EXPECT_EQ(f.path().rfind(dir / ".setup.exe.", 0), 0u) << f.path();
    f.Discard();
    EXPECT_FALSE(f.pending());
  }
  EXPECT_EQ(Names(dir.str()), std::set<std::string>{"setup.exe"});
  {
    CStagedFile f;  // dropped without a commit
    f.Create(out);
    f.file().Write("x", 1);
  }
  EXPECT_EQ(Names(dir.str()), std::set<std::string>{"setup.exe"});
  EXPECT_EQ(Slurp(out), "earlier");

  CStagedFile f;
  f.Create(out);
  f.file().Write("new bytes", 9);
  f.Close();
  f.Commit();
  EXPECT_TRUE(f.committed());
  EXPECT_EQ(Slurp(out), "new bytes");
  EXPECT_EQ(Names(dir.str()), std::set<std::string>{"setup.exe"});
  EXPECT_EQ(fs::status(out).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  f.Discard();  // nothing once committed
  EXPECT_EQ(Slurp(out), "new bytes");
  // Withdrawn while it is still the file committed; never a file put there since.
  f.RemoveCommitted();
  EXPECT_FALSE(fs::exists(out));
  CStagedFile g;
  g.Create(out);
  g.Commit();
  Spit(dir / "other", "someone else's");
  fs::rename(dir / "other", out);
  g.RemoveCommitted();
  EXPECT_EQ(Slurp(out), "someone else's");
}

// What cannot be written is refused before anything is made; a link is followed and stays a link;
// a device is written in place.
TEST(StagedFile, DestinationsThatAreNotPlainFiles) {
  kyptest::ScratchDir dir;
  fs::create_directories(dir / "folder.exe/inner");
  CStagedFile f;
  EXPECT_THROW(f.Create(dir / "folder.exe"), CFileException);
  // A missing folder is told as that folder, not as the file that was not found.
  EXPECT_EQ(kyptest::ErrorMessage([&] { f.Create(dir / "missing/setup.exe"); }), "未找到 " + dir / "missing" + "。");
  EXPECT_EQ(Names(dir.str()), std::set<std::string>{"folder.exe"});

  fs::create_directories(dir / "real");
  Spit(dir / "real/target.exe", "earlier");
  fs::create_symlink(dir / "real/target.exe", dir / "link.exe");
  CStagedFile l;
  l.Create(dir / "link.exe");
  l.file().Write("through the link", 16);
  l.Commit();
  EXPECT_TRUE(fs::is_symlink(dir / "link.exe"));
  EXPECT_EQ(Slurp(dir / "real/target.exe"), "through the link");

  CStagedFile null;
  null.Create("/dev/null");
  null.file().Write("gone", 4);
  null.Commit();
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A chain of links is followed to its end and every link stays; a dangling link makes its target;
// a chain that never ends, or ends in a missing folder, is refused with the links untouched.
TEST(StagedFile, LinksAreWrittenThroughAndKept) {
  kyptest::ScratchDir dir;
  fs::create_directories(dir / "real");
  Spit(dir / "real/target.exe", "earlier");
  fs::create_symlink(dir / "real/target.exe", dir / "second.exe");
  fs::create_symlink("second.exe", dir / "first.exe");
  fs::create_symlink("real/new.exe", dir / "dangling.exe");
  fs::create_symlink("nowhere/new.exe", dir / "lost.exe");
  fs::create_symlink("loop2.exe", dir / "loop1.exe");
  fs::create_symlink("loop1.exe", dir / "loop2.exe");

  struct Case {
    const char* link;
    const char* written;  // the file that takes the bytes; null when refused
    std::string error;    // the refusal's message
  } cases[] = {
      {"first.exe", "real/target.exe", {}},
      {"dangling.exe", "real/new.exe", {}},
      {"lost.exe", nullptr, "未找到 " + dir / "nowhere" + "。"},
      {"loop1.exe", nullptr, "访问 " + dir / "loop1.exe" + " 时发生意外错误。 (符号链接的层次太多)"},
  };
  for (const Case& c : cases) {
    CStagedFile f;
    const std::string error = kyptest::ErrorMessage([&] {
      f.Create(dir / c.link);
      f.file().Write(c.link, std::strlen(c.link));
      f.Commit();
    });
    EXPECT_EQ(error, c.error) << c.link;
    if (c.written) {
      EXPECT_EQ(Slurp(dir / c.written), c.link);
    }
  }
  for (const char* link : {"first.exe", "second.exe", "dangling.exe", "lost.exe", "loop1.exe", "loop2.exe"})
    EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
  EXPECT_EQ(Names(dir / "real"), (std::set<std::string>{"new.exe", "target.exe"}));
  EXPECT_EQ(Names(dir.str()).size(), 7u);
}

// A failure while the new file is written names the destination, never the hidden new file, and
// leaves the earlier file whole with nothing beside it.
TEST(StagedFile, WriteErrorsNameTheDestination) {
  kyptest::ScratchDir dir;
  const std::string out = dir / "setup.exe";
  Spit(out, "earlier");
  std::string error;
  {
    kyptest::ScopedFileSizeLimit limit(4096);
    error = kyptest::ErrorMessage([&] {
      CStagedFile f;
      f.Create(out);
      f.file().Write(std::string(8192, 'x').data(), 8192);
      f.Commit();
    });
  }
  EXPECT_EQ(error, out + " 已达到文件大小的上限，无法再写入。");
  EXPECT_EQ(Slurp(out), "earlier");
  EXPECT_EQ(Names(dir.str()), std::set<std::string>{"setup.exe"});
}

// A file without a write permission bit is refused for every user, root as well (a build
// container), with nothing made beside it; a write bit for anyone makes it writable for root.
TEST(StagedFile, ReadOnlyFilesAreRefusedForEveryUser) {
  kyptest::ScratchDir dir;
  const std::string out = dir / "readonly.exe";
  const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  for (const bool unprivileged : {false, true}) {
    SCOPED_TRACE(unprivileged ? "an unprivileged user" : "this user");
    Spit(out, "keep me");
    fs::permissions(out, readOnly);
    std::string error;
    auto save = [&] { error = kyptest::ErrorMessage([&] { SaveWholeFile(out, "new bytes"); }); };
    if (unprivileged) kyptest::AsUnprivilegedUser({dir.path().string()}, save);
    else save();
    EXPECT_EQ(error, "拒绝访问 " + out + "。");
    EXPECT_EQ(Slurp(out), "keep me");
    EXPECT_EQ(Names(dir.str()), std::set<std::string>{"readonly.exe"});
    fs::remove(out);
  }
  if (::geteuid() == 0) {
    Spit(out, "earlier");
    fs::permissions(out, readOnly | fs::perms::group_write);
    SaveWholeFile(out, "new bytes");
    EXPECT_EQ(Slurp(out), "new bytes");
  }
}

// The new file takes the earlier file's owner and group with its permissions (set-id bits
// included, which a change of owner would clear); only root can give a file away.
TEST(StagedFile, ReplacingKeepsOwnerGroupAndPermissions) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the earlier file another owner";
  kyptest::ScratchDir dir;
  const std::string out = dir / "setup.exe";
  Spit(out, "earlier");
  ASSERT_EQ(::chown(out.c_str(), 4321, 8765), 0);
  ASSERT_EQ(::chmod(out.c_str(), 06754), 0);
  SaveWholeFile(out, "new bytes");
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(Slurp(out), "new bytes");
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 8765u);
  EXPECT_EQ(st.st_mode & 07777, 06754u);
}

// Any name the file system takes is written: the hidden new file's name stays within its 255
// bytes however long the destination's name is, and two long names alike get new files apart.
TEST(StagedFile, NamesUpToTheLimitAreWritten) {
  kyptest::ScratchDir dir;
  std::string chinese;
  for (int i = 0; i < 85; ++i) chinese += "长";  // 255 bytes
  const std::vector<std::string> names = {std::string(233, 'a'), std::string(255, 'b'), chinese,
                                          chinese.substr(0, 252) + "短", std::string(230, 'c') + ".kpj"};
  std::vector<std::unique_ptr<CStagedFile>> open;
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    ASSERT_LE(name.size(), 255u);
    auto f = std::make_unique<CStagedFile>();
    ASSERT_EQ(kyptest::ErrorMessage([&] { f->Create(dir / name); }), "");
    const std::string hidden = fs::path(f->path()).filename().string();
    EXPECT_LE(hidden.size(), 255u);
    EXPECT_EQ(hidden[0], '.');
    f->file().Write(name.data(), name.size());
    open.push_back(std::move(f));
  }
  EXPECT_EQ(Names(dir.str()).size(), names.size());
  for (auto& f : open) f->Commit();
  EXPECT_EQ(Names(dir.str()), std::set<std::string>(names.begin(), names.end()));
  for (const std::string& name : names) EXPECT_EQ(Slurp(dir / name), name);
}
