/*
 * Checks that Profile values survive into a new instance reading the same INI file, that lookups
 * ignore case, and that the default path follows XDG_CONFIG_HOME. It also checks that saving
 * replaces the file whole, keeping links and leaving the earlier bytes when a save fails.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include "scopedenv.h"
#include "testutil.h"

using namespace kyp;

TEST(Profile, ValuesPersistAndSectionsDelete) {
  kyptest::ScratchDir dir;
  const std::string path = dir / "cfg/Kestrany Pro.ini";
  {
    Profile p(path);
    EXPECT_EQ(p.GetInt("General", "wizard", 1), 1);  // absent: the default
    p.WriteInt("General", "wizard", 0);
    p.WriteInt("General", "tbver", 67698689);
    p.WriteString("Settings", "Window", "0,1,10,20,800");
    p.WriteString("TBSettings", "a", "x");
    p.WriteString("TBSettings\\Bars", "b", "multi\nline \\ text");
  }
  Profile q(path);
  // Section and key are given in another case, yet the stored 0 is found.
  EXPECT_EQ(q.GetInt("general", "WIZARD", 1), 0);
  EXPECT_EQ(q.GetInt("General", "tbver", 0), 67698689);
  EXPECT_EQ(q.GetString("Settings", "Window"), "0,1,10,20,800");
  EXPECT_EQ(q.GetString("TBSettings\\Bars", "b"), "multi\nline \\ text");
  // A fresh r sees the deletion while q is still alive, and the subsection named under TBSettings
  // goes with it.
  q.DeleteSection("TBSettings");
  Profile r(path);
  EXPECT_FALSE(r.Has("TBSettings", "a"));
  EXPECT_FALSE(r.Has("TBSettings\\Bars", "b"));
  EXPECT_TRUE(r.Has("General", "wizard"));
}

TEST(Profile, DefaultLocationFollowsXdg) {
  const kyptest::ScopedEnv config("XDG_CONFIG_HOME", "/xdg/conf");
  // The path is the config home, then the first name as a folder, then the second name with .ini.
  EXPECT_EQ(Profile("Marbelund", "Kestrany Pro").Path(), "/xdg/conf/Marbelund/Kestrany Pro.ini");
}

// The preferences file is replaced whole: through a link (which stays), never over a file the user
// may not write, and never half-written.
TEST(Profile, SavedThroughLinksAndNeverHalfWritten) {
  namespace fs = std::filesystem;
  kyptest::ScratchDir dir;
  kyptest::WriteFile(dir / "dotfiles/cfg.ini", "[General]\nwizard=1\n");
  fs::create_symlink(dir / "dotfiles/cfg.ini", dir / "cfg.ini");
  Profile(dir / "cfg.ini").WriteInt("General", "wizard", 0);
  EXPECT_TRUE(fs::is_symlink(dir / "cfg.ini"));
  // The rewritten file ends with an empty line after its section.
  EXPECT_EQ(kyptest::ReadFile(dir / "dotfiles/cfg.ini"), "[General]\nwizard=0\n\n");

  const std::string earlier = "[General]\nwizard=1\n" + std::string(200, ';') + "\n";
  kyptest::WriteFile(dir / "full.ini", earlier);
  {
    Profile p(dir / "full.ini");
    // The limit is far below the earlier file's size, so the save cannot finish; no exception is
    // expected to leave WriteString.
    kyptest::ScopedFileSizeLimit limit(16);
    p.WriteString("General", "long", std::string(100, 'x'));
  }
  EXPECT_EQ(kyptest::ReadFile(dir / "full.ini"), earlier);

  kyptest::WriteFile(dir / "locked.ini", earlier);
  fs::permissions(dir / "locked.ini", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  kyptest::AsUnprivilegedUser({dir.path().string()},
                              [&] { Profile(dir / "locked.ini").WriteInt("General", "wizard", 0); });
  EXPECT_EQ(kyptest::ReadFile(dir / "locked.ini"), earlier);
  // Nothing is left beside them.
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"cfg.ini", "dotfiles", "full.ini", "locked.ini"}));
}
