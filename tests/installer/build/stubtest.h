// Helpers of the stub preparation and uninstaller tests: icon files made by code, the carried
// programs, and the independent readers run on prepared programs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "installer/build/stubprep.h"
#include "installer/build/stubs/kyp_stubs.h"
#include "platform/file.h"
#include "platform/host.h"
#include "platform/pe.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "resources/registration.h"
#include "testutil.h"

namespace stubtest {

struct IconSpec {
  int size;  // width and height
  int bits;  // 4 or 8
  uint8_t shade;
};

// The sizes an installer icon must hold.
inline std::vector<IconSpec> RequiredSizes(uint8_t shade = 0x40) {
  return {{48, 8, shade}, {32, 8, shade}, {32, 4, shade}, {16, 8, shade}, {16, 4, shade}};
}

// One DIB icon image: BITMAPINFOHEADER (height doubled), colour table, XOR bitmap, AND mask.
inline std::vector<uint8_t> IconImageBytes(const IconSpec& s) {
  const int colors = 1 << s.bits;
  const int xorRow = ((s.size * s.bits + 31) / 32) * 4;
  const int andRow = ((s.size + 31) / 32) * 4;
  std::vector<uint8_t> b(40 + 4 * colors + (xorRow + andRow) * s.size);
  kyp::PutU32(b.data(), 40);
  kyp::PutU32(b.data() + 4, s.size);
  kyp::PutU32(b.data() + 8, 2 * s.size);
  kyp::PutU16(b.data() + 12, 1);
  kyp::PutU16(b.data() + 14, static_cast<uint16_t>(s.bits));
  kyp::PutU32(b.data() + 20, static_cast<uint32_t>((xorRow + andRow) * s.size));
  for (int i = 0; i < colors; ++i) {
    b[40 + 4 * i] = static_cast<uint8_t>(i * 7 + s.shade);
    b[41 + 4 * i] = static_cast<uint8_t>(i * 3);
    b[42 + 4 * i] = s.shade;
  }
  uint8_t* pixels = b.data() + 40 + 4 * colors;
  for (int y = 0; y < s.size; ++y)
    for (int x = 0; x < xorRow; ++x) pixels[y * xorRow + x] = static_cast<uint8_t>((x + y) * 5 + s.shade);
  return b;
}

// A whole .ico file, images right behind the directory.
inline std::string IconFileBytes(const std::vector<IconSpec>& specs, uint16_t reserved = 0, uint16_t type = 1) {
  std::vector<std::vector<uint8_t>> images;
  for (const auto& s : specs) images.push_back(IconImageBytes(s));
  std::vector<uint8_t> f(6 + 16 * specs.size());
  kyp::PutU16(f.data(), reserved);
  kyp::PutU16(f.data() + 2, type);
  kyp::PutU16(f.data() + 4, static_cast<uint16_t>(specs.size()));
  uint32_t offset = static_cast<uint32_t>(f.size());
  for (size_t i = 0; i < specs.size(); ++i) {
    uint8_t* e = f.data() + 6 + 16 * i;
    e[0] = static_cast<uint8_t>(specs[i].size);
    e[1] = static_cast<uint8_t>(specs[i].size);
    e[2] = specs[i].bits == 4 ? 16 : 0;
    kyp::PutU16(e + 4, 1);
    kyp::PutU16(e + 6, static_cast<uint16_t>(specs[i].bits));
    kyp::PutU32(e + 8, static_cast<uint32_t>(images[i].size()));
    kyp::PutU32(e + 12, offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const auto& im : images) f.insert(f.end(), im.begin(), im.end());
  return std::string(f.begin(), f.end());
}

inline std::string BuiltStub(const std::string& name) { return std::string(KYP_BINARY_DIR) + "/stubs/" + name; }

inline std::vector<uint8_t> ToBytes(const std::string& s) { return {s.begin(), s.end()}; }

// Lines printed by a reader, split.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

inline std::vector<std::string> WithPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

// pe_dump.py's resource lines without the address (an update may move the data), keyed by type,
// name and language.
inline std::map<std::string, std::string> ResourceLines(const std::string& dump) {
  std::map<std::string, std::string> out;
  for (auto line : WithPrefix(Lines(dump), "resource ")) {
    const size_t rva = line.find(" rva=");
    if (rva != std::string::npos) line.resize(rva);
    std::istringstream in(line);
    std::string word, type, name, lang;
    in >> word >> type >> name >> lang;
    out[type + " " + name + " " + lang] = line;
  }
  return out;
}

// Lines of stub_resources.py for a program held in memory.
inline std::vector<std::string> ReadResources(const kyptest::ScratchDir& dir, const std::vector<uint8_t>& program,
                                              const std::string& name = "check.exe") {
  const std::string path = dir / name;
  kyp::WriteWholeFile(path, program);
  std::string out;
  EXPECT_EQ(kyptest::RunReader("stub_resources.py", {path}, &out), 0) << out;
  return Lines(out);
}

// pe_dump.py --check: the image is valid (sizes, directories, checksum).
inline void ExpectValidImage(const kyptest::ScratchDir& dir, const std::vector<uint8_t>& program) {
  const std::string path = dir / "valid.exe";
  kyp::WriteWholeFile(path, program);
  std::string out;
  EXPECT_EQ(kyptest::RunReader("pe_dump.py", {"--check", path}, &out), 0) << out;
}

// Checks a program whose group 800 was replaced by the icon file: the group and its images are
// the file's, the surplus images are gone, every other resource is byte-identical to `before`,
// the image is valid, and wrestool and icotool read the group back as the icon file.
inline void ExpectIconReplaced(const kyptest::ScratchDir& dir, const std::vector<uint8_t>& before,
                               const std::vector<uint8_t>& program, const std::string& icoPath,
                               const std::vector<std::string>& alsoChanged = {}) {
  std::string ico;
  ASSERT_EQ(kyptest::RunReader("stub_resources.py", {"--ico", icoPath}, &ico), 0);
  const auto images = WithPrefix(Lines(ico), "image ");
  const auto lines = ReadResources(dir, program);
  const auto entries = WithPrefix(lines, "entry #800 ");
  const auto icons = WithPrefix(lines, "icon ");
  ASSERT_EQ(entries.size(), images.size());
  ASSERT_EQ(icons.size(), images.size());
  EXPECT_EQ(WithPrefix(lines, "group "),
            std::vector<std::string>{"group #800 1033 count=" + std::to_string(images.size())});
  for (size_t i = 0; i < images.size(); ++i) {
    // "image i w=.. h=.. colors=.. planes=.. bits=.. size=.. fnv=.." against
    // "entry #800 i w=.. ... size=.. id=i+1" and "icon #i+1 1033 size=.. fnv=..".
    const std::string& im = images[i];
    const std::string dims = im.substr(im.find(" w="), im.find(" fnv=") - im.find(" w="));
    EXPECT_EQ(entries[i], "entry #800 " + std::to_string(i) + dims + " id=" + std::to_string(i + 1));
    const std::string sizeFnv = im.substr(im.find(" size="));
    EXPECT_EQ(icons[i], "icon #" + std::to_string(i + 1) + " 1033" + sizeFnv);
  }

  // Everything else as it was.
  kyp::WriteWholeFile(dir / "before.exe", before);
  kyp::WriteWholeFile(dir / "after.exe", program);
  std::string dumpBefore, dumpAfter;
  ASSERT_EQ(kyptest::RunReader("pe_dump.py", {dir / "before.exe"}, &dumpBefore), 0);
  ASSERT_EQ(kyptest::RunReader("pe_dump.py", {"--check", dir / "after.exe"}, &dumpAfter), 0) << dumpAfter;
  auto a = ResourceLines(dumpBefore), b = ResourceLines(dumpAfter);
  for (auto* m : {&a, &b})
    std::erase_if(*m, [&](const auto& kv) {
      if (kv.first.rfind("#3 ", 0) == 0 || kv.first.rfind("#14 ", 0) == 0) return true;
      for (const auto& t : alsoChanged)
        if (kv.first.rfind(t + " ", 0) == 0) return true;
      return false;
    });
  EXPECT_EQ(a, b);
  EXPECT_TRUE(!alsoChanged.empty() || !a.empty());

  // icoutils: the group extracted begins with the icon file (wrestool appends bytes of its own)
  // and icotool lists the same images.
  const std::string extracted = dir / "extracted.ico";
  ASSERT_EQ(std::system(("wrestool -x --type=14 --name=800 " + kyptest::ShellQuote(dir / "after.exe") + " > " +
                         kyptest::ShellQuote(extracted))
                            .c_str()),
            0);
  const std::string want = kyptest::ReadFile(icoPath), got = kyptest::ReadFile(extracted);
  ASSERT_GE(got.size(), want.size());
  EXPECT_EQ(got.substr(0, want.size()), want);
  const auto list = [&](const std::string& path) {
    const std::string to = path + ".list";
    EXPECT_EQ(std::system(("icotool -l " + kyptest::ShellQuote(path) + " > " + kyptest::ShellQuote(to)).c_str()), 0);
    return kyptest::ReadFile(to);
  };
  EXPECT_EQ(list(extracted), list(icoPath));
  EXPECT_FALSE(list(icoPath).empty());
}

// Registers the string table and the carried programs, and routes messages to a headless host.
class StubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterKypResources();
    RegisterKypStubs();
  }
  void TearDown() override { RegisterKypStubs(); }

  kyp::HeadlessHost host;
  kyp::ScopedHost useHost{&host};
  kyptest::ScratchDir dir;
};

}  // namespace stubtest
