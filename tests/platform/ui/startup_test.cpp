// The start-up decision before the application object exists: help, no display, unattended runs.
#include "platform/ui/startup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <list>
#include <map>
#include <optional>
#include <string>

#include "scopedenv.h"

using namespace kyp::ui;

namespace {

// The variables that decide whether a display exists. Each case sets all three, so none leaks in
// from the test's own environment.
const char* const kVars[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

// Sets the display variables for one case and restores them afterwards.
class DisplayEnv {
 public:
  // Each variable is set to the case's value or unset when the map lacks it. The ScopedEnv entries
  // put the old values back when the object is destroyed.
  explicit DisplayEnv(const std::map<std::string, std::string>& values) {
    for (const char* v : kVars) {
      auto it = values.find(v);
      saved_.emplace_back(v, it != values.end() ? std::optional(it->second) : std::nullopt);
    }
  }

 private:
  // A std::list never relocates its elements as it grows, so each ScopedEnv stays where it was
  // built.
  std::list<kyptest::ScopedEnv> saved_;
};

// Writing left the position at the end, so the file is rewound before being read back a byte at a
// time.
std::string Contents(FILE* f) {
  std::rewind(f);
  std::string s;
  for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
  return s;
}

}  // namespace

TEST(Startup, HelpNoDisplayAndUnattendedRuns) {
  struct Row {
    std::map<std::string, std::string> env;
    std::vector<std::string> args;
    bool unattended;
    int result;
    std::string out, err;
    std::string platformAfter;  // QT_QPA_PLATFORM after the decision ("" = unset)
  };
  // A result of -1 means start the application, 2 means usage on stderr, and 0 means help on
  // stdout. An unattended run without a display goes on under offscreen, help wins even when
  // unattended, and an empty DISPLAY counts as no display.
  const std::vector<Row> rows = {
      {{}, {}, false, 2, "", "usage\n", ""},
      {{}, {"p.kpj"}, false, 2, "", "usage\n", ""},
      {{}, {"p.kpj", "/B"}, true, -1, "", "", "offscreen"},
      {{}, {"--help"}, false, 0, "usage\n", "", ""},
      {{}, {"p.kpj", "/B", "-h"}, true, 0, "usage\n", "", ""},
      {{{"DISPLAY", ":0"}}, {"/?"}, false, 0, "usage\n", "", ""},
      {{{"DISPLAY", ":0"}}, {}, false, -1, "", "", ""},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, {"p.kpj"}, false, -1, "", "", ""},
      {{{"DISPLAY", ""}}, {}, false, 2, "", "usage\n", ""},
      // Qt's drawing-nowhere platforms are no display; another platform chosen by hand is one.
      {{{"QT_QPA_PLATFORM", "offscreen"}}, {}, false, 2, "", "usage\n", "offscreen"},
      {{{"QT_QPA_PLATFORM", "minimal"}}, {"p.kpj", "/B"}, true, -1, "", "", "minimal"},
      {{{"QT_QPA_PLATFORM", "offscreen:fontengine=freetype"}},
       {},
       false,
       2,
       "",
       "usage\n",
       "offscreen:fontengine=freetype"},
      {{{"QT_QPA_PLATFORM", "vnc"}}, {}, false, -1, "", "", "vnc"},
  };
  for (const Row& r : rows) {
    std::string shown;
    // The trace names the case by its variables and arguments.
    for (const auto& [k, v] : r.env) shown += k + "=" + v + " ";
    for (const auto& a : r.args) shown += a + " ";
    SCOPED_TRACE(shown);
    DisplayEnv env(r.env);
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    EXPECT_EQ(CheckStartup(r.args, r.unattended, "usage", out, err), r.result);
    EXPECT_EQ(Contents(out), r.out);
    EXPECT_EQ(Contents(err), r.err);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // Unset and empty compare alike here, as "".
    EXPECT_EQ(platform ? platform : "", r.platformAfter);
    std::fclose(out);
    std::fclose(err);
  }
}

TEST(Startup, HelpArguments) {
  for (const char* a : {"--help", "-h", "/?"}) EXPECT_TRUE(IsHelpArgument(a)) << a;
  // Only the exact three forms count. Near misses such as "-help", "/H" or "?" do not.
  for (const char* a : {"-help", "/h", "/H", "--h", "?", "/B", "help", ""}) EXPECT_FALSE(IsHelpArgument(a)) << a;
}
