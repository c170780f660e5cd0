/*
 * Checks which files count as self-registering. A module that loads is judged by its exports,
 * whatever its name. A file that does not load is judged by its extension, in any letter case.
 * Registry scripts and type libraries always count without being opened.
 */
#include "common/selfreg.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testutil.h"

using namespace kyp;

namespace {
std::string Fixture(const std::string& name) { return std::string(KYP_PE_FIXTURES) + "/" + name; }
}  // namespace

TEST(SelfReg, ByExtensionExportsAndLoadability) {
  kyptest::ScratchDir dir;
  const std::string text = "not an executable\n";
  auto copy = [&](const std::string& from, const std::string& to) {
    std::filesystem::copy_file(Fixture(from), dir / to);
    return dir / to;
  };
  // These text files cannot load, so only their differently cased extensions decide.
  kyptest::WriteFile(dir / "LIB.OCX", text);
  kyptest::WriteFile(dir / "notes.txt", text);
  kyptest::WriteFile(dir / "broken.Dll", text);
  kyptest::WriteFile(dir / "Setup.REG", text);
  struct Row {
    std::string path;
    bool expected;
  } rows[] = {
      {Fixture("selfreg.dll"), true},
      {Fixture("selfreg64.dll"), true},
      {Fixture("plain.dll"), false},
      {Fixture("app.exe"), false},
      // A loadable module decides by its exports whatever its name.
      {copy("plain.dll", "plain.ocx"), false},
      {copy("selfreg.dll", "selfreg.bin"), true},
      // Not loadable: the extension decides.
      {dir / "LIB.OCX", true},
      {dir / "broken.Dll", true},
      {dir / "notes.txt", false},
      {dir / "missing.dll", true},
      {dir / "missing.exe", false},
      // Registry scripts and type libraries always, without being opened.
      {dir / "Setup.REG", true},
      {dir / "absent.tlb", true},
      {"a.Tlb", true},
      {"reg", false},
  };
  // Checking files must not change the process's working directory.
  const auto cwd = std::filesystem::current_path();
  for (const auto& r : rows) EXPECT_EQ(IsSelfRegisterable(r.path), r.expected) << r.path;
  EXPECT_EQ(std::filesystem::current_path(), cwd);
}
