/*
 * Checks the command-line parser against a table: each row gives the arguments and the expected
 * build and no-rescan flags, project file and output override, with one fresh parser per row.
 */
#include "installer/app/cmdline.h"

#include <gtest/gtest.h>

using kyp::CKSBCommandLineInfo;

TEST(CommandLine, Table) {
  struct Row {
    std::vector<std::string> args;
    bool build, noRescan;
    std::string project, output;
  } rows[] = {
      {{}, false, false, "", ""},
      {{"/home/me/p.kpj", "/B"}, true, false, "/home/me/p.kpj", ""},
      {{"-b", "/home/me/p.kpj"}, true, false, "/home/me/p.kpj", ""},
      {{"/Build", "p.kpj"}, true, false, "p.kpj", ""},
      {{"p.kpj", "/O", "/tmp/out/setup.exe", "/B"}, true, false, "p.kpj", "/tmp/out/setup.exe"},
      {{"p.kpj", "/O"}, false, false, "p.kpj", ""},  // no value: no override
      {{"/B", "/Z", "p.kpj"}, true, true, "p.kpj", ""},
      {{"a.kpj", "b.kpj"}, false, false, "b.kpj", ""},  // the last one wins
      {{"  \"/home/me/my project.kpj\"  "}, false, false, "/home/me/my project.kpj", ""},
      {{"/X", "-", "/", "p.kpj"}, false, false, "p.kpj", ""},  // unknown switch ignored; "/" is a file
      {{"/tmp/x1", "/7"}, false, false, "/7", ""},
  };
  // A fresh info object for each row keeps one row's flags from carrying into the next.
  for (const auto& r : rows) {
    CKSBCommandLineInfo info;
    info.Parse(r.args);
    std::string joined;
    // The joined arguments are attached to every expectation so a failure names its row.
    for (const auto& a : r.args) joined += a + " ";
    EXPECT_EQ(info.build, r.build) << joined;
    EXPECT_EQ(info.noRescan, r.noRescan) << joined;
    EXPECT_EQ(info.projectFile, r.project) << joined;
    EXPECT_EQ(info.outputFile, r.output) << joined;
  }
}
