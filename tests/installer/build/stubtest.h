// Helpers of the stub preparation and uninstaller tests: icon files made by code, the carried
// programs, and the independent readers run on prepared programs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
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
  int size;   // width and height
  int bits;   // 4 or 8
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
  kyp::pe::PutU32(b.data(), 40);
  kyp::pe::PutU32(b.data() + 4, s.size);
  kyp::pe::PutU32(b.data() + 8, 2 * s.size);
  kyp::pe::PutU16(b.data() + 12, 1);
  kyp::pe::PutU16(b.data() + 14, static_cast<uint16_t>(s.bits));
  kyp::pe::PutU32(b.data() + 20, static_cast<uint32_t>((xorRow + andRow) * s.size));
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
  kyp::pe::PutU16(f.data(), reserved);
  kyp::pe::PutU16(f.data() + 2, type);
  kyp::pe::PutU16(f.data() + 4, static_cast<uint16_t>(specs.size()));
  uint32_t offset = static_cast<uint32_t>(f.size());
  for (size_t i = 0; i < specs.size(); ++i) {
    uint8_t* e = f.data() + 6 + 16 * i;
    e[0] = static_cast<uint8_t>(specs[i].size);
    e[1] = static_cast<uint8_t>(specs[i].size);
    e[2] = specs[i].bits == 4 ? 16 : 0;
    kyp::pe::PutU16(e + 4, 1);
    kyp::pe::PutU16(e + 6, static_cast<uint16_t>(specs[i].bits));
    kyp::pe::PutU32(e + 8, static_cast<uint32_t>(images[i].size()));
    kyp::pe::PutU32(e + 12, offset);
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

// Registers the string table and the carried programs, and routes messages to a headless host.
class StubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterKypResources();
    RegisterKypStubs();
    previous_ = kyp::SetHost(&host);
  }
  void TearDown() override {
    kyp::SetHost(previous_);
    RegisterKypStubs();
  }

  kyp::HeadlessHost host;
  kyptest::ScratchDir dir;

 private:
  kyp::IHost* previous_ = nullptr;
};

}  // namespace stubtest
