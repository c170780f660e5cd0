// Helpers of the project-model tests: the strings the model needs, a host that records status
// texts, archive round trips and fixture records of the version class.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bytebuilder.h"
#include "platform/archive.h"
#include "platform/file.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "resources/registration.h"

namespace kyptest {

// The program's compiled resources (string table) in the registry.
inline void EnsureModelStrings() {
  static const bool done = [] {
    RegisterKypResources();
    return true;
  }();
  (void)done;
}

// A headless host that also records every status text.
class RecordingHost : public kyp::HeadlessHost {
 public:
  void SetStatusText(const std::string& text) override {
    statusLog.push_back(text);
    if (onStatus) onStatus(statusLog.size());
  }
  std::vector<std::string> statusLog;
  std::function<void(size_t)> onStatus;
};

inline std::vector<uint8_t> StoreBytes(const std::function<void(kyp::CArchive&)>& fn) {
  kyp::CMemFile f;
  kyp::CArchive ar(&f, kyp::CArchive::store);
  fn(ar);
  ar.Close();
  return f.data();
}

template <typename T>
std::vector<uint8_t> StoreObject(T& obj) {
  return StoreBytes([&](kyp::CArchive& ar) { obj.Serialize(ar); });
}

// Reads `obj` from the bytes; returns how many bytes were left unread.
template <typename T>
size_t LoadObject(T& obj, const std::vector<uint8_t>& bytes) {
  kyp::CMemFile f(bytes);
  kyp::CArchive ar(&f, kyp::CArchive::load);
  obj.Serialize(ar);
  return static_cast<size_t>(ar.RemainingBytes());
}

// A file item record in the current layout.
inline void FileItemRecord(ByteBuilder& b, const std::string& name, uint32_t flags) {
  b.str(name).u32(0x700A).str("").str("").str("").u32(0).str("").str("").str("").str("");
  b.u32(flags).u32(0).u32(0).str("").str("");
}

// Texts "S<group>.<entry>" in `groups` groups of `perGroup` entries.
inline std::vector<std::vector<std::string>> MarkedTexts(int groups, int perGroup) {
  std::vector<std::vector<std::string>> t(groups);
  for (int g = 0; g < groups; ++g)
    for (int j = 0; j < perGroup; ++j) t[g].push_back("S" + std::to_string(g) + "." + std::to_string(j));
  return t;
}

// A version record of schema s, laid out as that schema was written. Folder and group counts
// can be given apart to make damaged records.
struct VersionFixture {
  uint32_t schema = 0x1000E;
  std::vector<std::string> folders{"C:\\Src\\"};
  int groupCount = -1;  // -1: as many as folders
  uint32_t fileFlags = 0xCFE000;
  std::vector<std::vector<std::string>> texts = MarkedTexts(13, 40);
  uint32_t installOptions = 0x5;
  uint32_t rawFolderCount = 0xFFFFFFFF;  // written instead of the folder count when < 0x10000

  std::vector<uint8_t> Bytes() const {
    ByteBuilder b;
    const uint32_t s = schema;
    b.u32(s);
    if (s >= 0x10002) {
      b.str("版本一").str("reserved");
      if (s >= 0x10006) {
        b.u32(7).strarray({"x", "y"});
        if (s >= 0x1000B) b.u32(9);
      }
    }
    if (s < 0x10008) {
      b.str(folders.at(0)).u32(0);
      b.count(1);
      FileItemRecord(b, "a.exe", fileFlags);
    } else {
      b.u32(0);
      b.u16(rawFolderCount < 0x10000 ? static_cast<uint16_t>(rawFolderCount) : static_cast<uint16_t>(folders.size()));
      for (const auto& f : folders) b.str(f);
      const int groups = groupCount < 0 ? static_cast<int>(folders.size()) : groupCount;
      b.count(groups);
      for (int g = 0; g < groups; ++g) {
        b.count(1);
        FileItemRecord(b, g == 0 ? "a.exe" : "g" + std::to_string(g) + ".txt", fileFlags);
      }
    }
    b.str("产品");
    b.count(static_cast<uint32_t>(texts.size()));
    for (const auto& g : texts) b.strarray(g);
    if (s >= 0x10009) b.u32(0x20000004);
    b.str("Un.exe").str("UnMenu").str("UnLink");
    if (s >= 0x10005) b.str("*.log");
    b.strarray({"Software\\A"});
    if (s >= 0x1000C) b.u32(1).str("pre.exe").str("http://x/");
    b.u32(installOptions);
    b.str("#Program Files#\\P");
    if (s > 0x10000) b.u32(1).str("Key").str("Value").str("a.ini").str("Sec").str("Entry");
    b.count(1).u32(0x3001).str("w.ini").str("S").str("E").str("V").u32(1);
    b.count(1).u32(0x3002).u32(2).str("K").str("N").str("D").u32(2);
    b.count(1).u32(0x3001).str("f.txt").u32(0).str("0x10").str("T").u32(512).u32(8);
    return b.bytes();
  }
};

}  // namespace kyptest
