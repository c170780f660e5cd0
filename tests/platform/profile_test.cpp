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
  EXPECT_EQ(q.GetInt("general", "WIZARD", 1), 0);
  EXPECT_EQ(q.GetInt("General", "tbver", 0), 67698689);
  EXPECT_EQ(q.GetString("Settings", "Window"), "0,1,10,20,800");
  EXPECT_EQ(q.GetString("TBSettings\\Bars", "b"), "multi\nline \\ text");
  q.DeleteSection("TBSettings");
  Profile r(path);
  EXPECT_FALSE(r.Has("TBSettings", "a"));
  EXPECT_FALSE(r.Has("TBSettings\\Bars", "b"));
  EXPECT_TRUE(r.Has("General", "wizard"));
}

TEST(Profile, DefaultLocationFollowsXdg) {
  const kyptest::ScopedEnv config("XDG_CONFIG_HOME", "/xdg/conf");
  EXPECT_EQ(Profile("Marbelund", "Kestrany Pro").Path(), "/xdg/conf/Marbelund/Kestrany Pro.ini");
}
