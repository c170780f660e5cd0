/*
 * Exercises platform helpers on the host: a private temp folder and temp file names, and a
 * Launcher that builds an argument list instead of a shell command. It also covers free-space and
 * drive-kind queries, and CStagedFile, which writes a hidden file beside a destination and puts it
 * in place only on Commit. The staged-file tests check each step of Create, write, Close, Commit,
 * Discard and RemoveCommitted, and what is left in the folder after each.
 */
#include "platform/drives.h"
#include "platform/launcher.h"
#include "platform/staged.h"
#include "platform/tempfiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/exceptions.h"
#include "testutil.h"

using namespace kyp;

TEST(System, PrivateTempFolder) {
  const std::string& folder = TempFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  struct stat st;
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // Only the permission bits are compared: the folder is expected to be open to its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::string a, b;
  ASSERT_TRUE(MakeTempFileName("imp", a));
  ASSERT_TRUE(MakeTempFileName("imp", b));
  EXPECT_NE(a, b);
  // rfind at position 0 is a prefix test: each name lies inside the temp folder.
  EXPECT_EQ(a.rfind(folder, 0), 0u);
  EXPECT_TRUE(std::filesystem::exists(a));
  RemoveFileQuietly(a);
  RemoveFileQuietly(b);
  EXPECT_FALSE(std::filesystem::exists(a));
}

TEST(System, LauncherUsesArgumentList) {
  Launcher launcher;
  // Two spaces separate the runner's words, yet the expected list has no empty entry.
  launcher.SetRunner("/usr/bin/env  --");
  const auto cmd = launcher.CommandFor("/tmp/a b;rm -rf x.exe", {"$(x)", "c"});
  // The program path and arguments stay single entries with their semicolons and $( ) untouched,
  // since no shell reads them.
  EXPECT_EQ(cmd, (std::vector<std::string>{"/usr/bin/env", "--", "/tmp/a b;rm -rf x.exe", "$(x)", "c"}));
  std::string error;
  launcher.SetRunner("/nonexistent/runner");
  EXPECT_FALSE(launcher.Start("x.exe", {}, &error));
  EXPECT_FALSE(error.empty());
}

TEST(System, DriveInfoOfExistingFolder) {
  uint64_t free = 0;
  // None of these folders exist yet, and FreeSpace is still expected to succeed.
  EXPECT_TRUE(Drives().FreeSpace(TempFolder() + "not/yet/there", free));
  EXPECT_GT(free, 0u);
  EXPECT_NE(Drives().Kind(TempFolder()), DriveKind::NoRootDir);
}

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
    // The earlier file and the hidden staged file.
    EXPECT_EQ(Names(dir.str()).size(), 2u);
    // The staged file is a dot-prefixed name in the same folder as the destination.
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
  // The committed file carries the earlier file's permission bits.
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
  // Another file now stands at out; RemoveCommitted must leave it.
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
  EXPECT_THROW(f.Create(dir / "missing/setup.exe"), CFileException);
  // Neither refused Create left a staged file behind.
  EXPECT_EQ(Names(dir.str()), std::set<std::string>{"folder.exe"});

  Spit(dir / "readonly.exe", "keep me");
  fs::permissions(dir / "readonly.exe", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::string error;
  kyptest::AsUnprivilegedUser({dir.path().string()}, [&] {
    CStagedFile r;
    try {
      r.Create(dir / "readonly.exe");
    } catch (const CFileException& e) {
      e.GetErrorMessage(error);
    }
  });
  // The refusal's message names the destination file.
  EXPECT_NE(error.find("readonly.exe"), std::string::npos) << error;
  EXPECT_EQ(Slurp(dir / "readonly.exe"), "keep me");
  EXPECT_EQ(Names(dir.str()), (std::set<std::string>{"folder.exe", "readonly.exe"}));

  fs::create_directories(dir / "real");
  Spit(dir / "real/target.exe", "earlier");
  fs::create_symlink(dir / "real/target.exe", dir / "link.exe");
  CStagedFile l;
  l.Create(dir / "link.exe");
  l.file().Write("through the link", 16);
  // Commit is called here without Close, unlike the case above.
  l.Commit();
  EXPECT_TRUE(fs::is_symlink(dir / "link.exe"));
  EXPECT_EQ(Slurp(dir / "real/target.exe"), "through the link");

  CStagedFile null;
  null.Create("/dev/null");
  null.file().Write("gone", 4);
  null.Commit();
  // The device stays a character device rather than being replaced by a plain file.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}
