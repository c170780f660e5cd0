#include "patch/engine/patchbuilder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <sstream>
#include <utility>

#include "common/carriedprogram.h"
#include "common/fileversion.h"
#include "patch/engine/compare.h"
#include "patch/engine/deflater.h"
#include "patch/engine/fileoptions.h"
#include "patch/engine/patchdelta.h"
#include "patch/stubs/fennick_stubs.h"
#include "patchtest.h"
#include "platform/drives.h"
#include "platform/host.h"
#include "platform/launcher.h"
#include "platform/leftovers.h"
#include "platform/pe_resources.h"
#include "platform/resources.h"
#include "platform/signals.h"
#include "platform/tempfiles.h"
#include "resources/fennick/resource.h"
#include "testutil.h"

namespace fs = std::filesystem;
using namespace kyp;
using namespace kyp::fennick;

namespace {

std::string Bytes(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    s[i] = static_cast<char>((x >> 16) & 0x3F);  // compressible
  }
  return s;
}

// The bytes of a carried resource of Fennick.
std::string Carried(uint32_t id) {
  const std::vector<uint8_t>* r = ResourceRegistry::Instance().Find(Program::Fennick, rt::RcData, id);
  return r ? std::string(r->begin(), r->end()) : std::string();
}

// The applier program with a version resource whose fixed information holds these file and
// product versions (high, low, high, low): a Windows program with a known version.
std::string ProgramWithVersion(const std::array<uint32_t, 4>& v) {
  std::vector<uint8_t> res(92, 0);
  PutU16(res.data(), 92);
  PutU16(res.data() + 2, 52);
  const char key[] = "VS_VERSION_INFO";
  for (size_t i = 0; i < sizeof key - 1; ++i) res[6 + 2 * i] = static_cast<uint8_t>(key[i]);
  PutU32(res.data() + 40, 0xFEEF04BD);
  PutU32(res.data() + 44, 0x10000);
  for (int i = 0; i < 4; ++i) PutU32(res.data() + 48 + 4 * i, v[i]);
  pe::ResourceUpdater updater;
  const std::string stub = Carried(IDR_APPLIER);
  EXPECT_TRUE(updater.Load(std::vector<uint8_t>(stub.begin(), stub.end())));
  updater.Set(NameOrOrdinal::Ordinal(pe::kRtVersion), NameOrOrdinal::Ordinal(1), 1033, res);
  std::vector<uint8_t> out;
  EXPECT_TRUE(updater.Build(&out));
  return std::string(out.begin(), out.end());
}

// An icon file with one 16 x 16 image of 16 colours in one shade.
std::string IconFile(uint8_t shade) {
  std::string image(40 + 64 + 128 + 64, '\0');
  auto* b = reinterpret_cast<uint8_t*>(image.data());
  PutU32(b, 40);
  PutU32(b + 4, 16);
  PutU32(b + 8, 32);
  PutU16(b + 12, 1);
  PutU16(b + 14, 4);
  for (int i = 0; i < 16; ++i) b[40 + 4 * i] = b[40 + 4 * i + 1] = b[40 + 4 * i + 2] = static_cast<uint8_t>(shade + i);
  std::string ico(6 + 16, '\0');
  auto* h = reinterpret_cast<uint8_t*>(ico.data());
  PutU16(h + 2, 1);
  PutU16(h + 4, 1);
  h[6] = h[7] = 16;
  h[8] = 16;
  PutU16(h + 10, 1);
  PutU16(h + 12, 4);
  PutU32(h + 14, static_cast<uint32_t>(image.size()));
  PutU32(h + 18, 22);
  return ico + image;
}

// A 2 x 2 bitmap file (24 bits).
std::string BitmapFile() {
  std::string bmp(14 + 40 + 16, '\0');
  auto* b = reinterpret_cast<uint8_t*>(bmp.data());
  b[0] = 'B';
  b[1] = 'M';
  PutU32(b + 2, static_cast<uint32_t>(bmp.size()));
  PutU32(b + 10, 54);
  PutU32(b + 14, 40);
  PutU32(b + 18, 2);
  PutU32(b + 22, 2);
  PutU16(b + 26, 1);
  PutU16(b + 28, 24);
  return bmp;
}

class Report : public IBuildReport {
 public:
  void AddLine(const std::string& text) override { rows.push_back({text, 0}); }
  void SetLineSizes(uint32_t id, uint64_t, uint64_t) override { rows.back().second = id; }
  std::vector<std::pair<std::string, uint32_t>> rows;
  uint32_t Action(const std::string& name) const {
    for (const auto& r : rows)
      if (r.first == name) return r.second;
    return 0;
  }
};

// A removable disk of a given capacity under one folder; other paths are fixed disks.
class SmallDisk : public IDriveInfo {
 public:
  SmallDisk(std::string folder, uint64_t capacity) : folder_(std::move(folder)), capacity_(capacity) {}
  DriveKind Kind(const std::string& path) override {
    return path.rfind(folder_, 0) == 0 ? DriveKind::Removable : DriveKind::Fixed;
  }
  bool FreeSpace(const std::string& path, uint64_t& bytes) override {
    if (path.rfind(folder_, 0) != 0) return false;
    uint64_t used = 0;
    for (const auto& e : fs::directory_iterator(folder_)) used += e.file_size();
    bytes = used >= capacity_ ? 0 : capacity_ - used;
    return true;
  }

 private:
  std::string folder_;
  uint64_t capacity_;
};

// The message of a build stopped by a file that changed while it was read.
std::string ChangedMessage(const std::string& path) {
  return "文件在读取时被改变了: " + path + "\n\n构建期间源文件不能被修改。请在它不再变化之后重新构建。";
}

class PatchBuild : public fennicktest::PatchTest {
 protected:
  int Apply(const std::string& patch, const std::string& oldDir, std::string* out) {
    return ApplyToCopy(patch, Path(oldDir), Path("new"), out);
  }

  CPatchData Settings(const std::string& output) {
    CPatchData s;
    s.newDir = Path("new") + "/";
    s.oldDirs = {Path("old1"), Path("old2")};
    s.outputFile = output;
    s.installDir = "C:\\Program Files\\Product";
    return s;
  }
};

TEST(PatchChecksum, RotateAddOverWordsThenBytes) {
  const uint8_t five[5] = {1, 0, 0, 0, 2};
  EXPECT_EQ(PatchChecksum(five, 4), 1u);
  EXPECT_EQ(PatchChecksum(five, 5), 4u);
  EXPECT_EQ(PatchChecksum(five, 0), 0u);
  const uint8_t top[4] = {0, 0, 0, 0x80};
  EXPECT_EQ(PatchChecksum(top, 4, 0x80000000u), 0x80000001u);  // rotated seed wraps round
}

TEST(PatchFormat, VolumeNamesCutTheExtensionWithinTheFileName) {
  EXPECT_EQ(VolumeName("/media/disk/patch.exe", 1), "/media/disk/patch.D01");
  EXPECT_EQ(VolumeName("/media/v1.2/patch", 2), "/media/v1.2/patch.D02");
  EXPECT_EQ(VolumeName("/media/disk/my.patch.exe", 12), "/media/disk/my.patch.D12");
}

TEST_F(PatchBuild, MaskedComparisonFollowsPatternsPerFile) {
  Put("a", "xxSERIAL=1234yy");
  Put("b", "xxxxSERIAL=9876yy");
  Put("c", "xxSERIAL=9876yy");
  CExcludedZoneArray zones(1);
  zones[0].startKind = CExcludedZone::kPattern;
  zones[0].startText = "\"SERIAL=\"";
  zones[0].sizeText = "11";
  EXPECT_TRUE(FilesEqualMasked(Path("a"), Path("c"), zones));
  uint32_t ca, cc;
  uint64_t la, lc;
  ASSERT_TRUE(ComputeFileChecksumMasked(Path("a"), ca, la, zones));
  ASSERT_TRUE(ComputeFileChecksumMasked(Path("c"), cc, lc, zones));
  EXPECT_EQ(ca, cc);
  EXPECT_FALSE(FilesEqualMasked(Path("a"), Path("b"), zones));  // lengths differ
  EXPECT_FALSE(FilesEqualMasked(Path("a"), Path("c"), {}));
  Put("empty1", "");
  Put("empty2", "");
  EXPECT_TRUE(FilesEqualMasked(Path("empty1"), Path("empty2"), {}));
  EXPECT_FALSE(ComputePatchFileChecksum(Path("missing"), ca, la));
  EXPECT_EQ(ca, 0u);
  EXPECT_EQ(la, 0u);
}

// The delta encoder reads a new file over 1 MiB once. Changed in place in the middle of that read,
// its modification time put back, the read says the file changed; rewritten at its size, it is not
// of the checksum read's bytes either. Left alone, it is of those bytes.
TEST_F(PatchBuild, ADeltaReadOfAFileChangedUnderItIsNotTakenForItsBytes) {
  constexpr size_t kSize = size_t{3} << 20;
  const std::string old = Bytes(kSize, 3);
  std::string now = old;
  now[1000] ^= 1;
  std::string rewritten = now;
  rewritten[kSize - 1000] ^= 1;
  Put("old", old);
  const std::string path = Path("new");
  const struct {
    const char* what;
    std::string bytes;  // empty: left alone
    bool steady, sameBytes;
  } cases[] = {
      {"left alone", "", true, true}, {"rewritten", rewritten, false, false}, {"grown", now + "more", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("new", now);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    uint32_t sum = 0;
    uint64_t length = 0;
    SourceRead summed;
    ASSERT_TRUE(ComputePatchFileChecksum(path, sum, length, &summed));
    fennick::CDeltaEncoder encoder;
    bool changed = false;
    encoder.SetReadProgress([&](uint64_t read) {
      if (c.bytes.empty() || changed || read < kSize / 2) return;
      changed = true;
      kyptest::WriteFile(path, c.bytes);
      // Only the change time tells (put back until it has moved on from the file's own).
      const struct timespec times[2] = {before.st_atim, before.st_mtim};
      struct stat after {};
      do {
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
      } while (after.st_ctim.tv_sec == before.st_ctim.tv_sec && after.st_ctim.tv_nsec == before.st_ctim.tv_nsec);
    });
    CMemFile out;
    encoder.Encode(out, path, Path("old"), {}, 1);
    ASSERT_EQ(encoder.Status(), fennick::CDeltaEncoder::kDone);
    EXPECT_EQ(changed, !c.bytes.empty());
    EXPECT_EQ(encoder.NewFileRead().steady, c.steady);
    EXPECT_EQ(encoder.NewFileRead().SameContent(summed), c.sameBytes);
  }
}

// A termination signal during a build stops the file reads (they can be long) with the build's
// cancel. Run in a child process, which keeps the noted signal.
TEST_F(PatchBuild, ReadsStopOnATerminationSignalDuringABuild) {
  Put("a", Bytes(100000, 3));
  Put("b", Bytes(100000, 3));
  const std::string a = Path("a"), b = Path("b");
  const std::function<void()> reads[] = {
      [&] {
        uint32_t c;
        uint64_t l;
        ComputePatchFileChecksum(a, c, l);
      },
      [&] {
        uint32_t c;
        uint64_t l;
        ComputeFileChecksumMasked(a, c, l, {});
      },
      [&] { FilesEqualMasked(a, b, {}); },
  };
  const pid_t pid = ::fork();
  if (pid == 0) {
    CatchTerminationSignals();
    TerminationHold build;
    ::raise(SIGTERM);
    int going = 0;  // one bit for each read that went on
    for (size_t i = 0; i < std::size(reads); ++i) {
      try {
        reads[i]();
        going |= 1 << i;
      } catch (const CUserException&) {
      }
    }
    ::_exit(going);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(PatchBuild, TwoOldVersionsWithZonesDeletionsAndCaseFoldedNamesApplyBack) {
  const std::string base = Bytes(120000, 1);
  std::string v1 = base, v2 = base, vn = base;
  v1.replace(500, 20, std::string(20, 'A'));
  v2.replace(90000, 8, "CHANGED!");
  vn.replace(60000, 30, std::string(30, 'N'));
  Put("old1/app.bin", v1);
  Put("old2/App.BIN", v2);  // another case on disk
  Put("new/app.bin", vn);
  // Differs only inside its zone in old2: up to date there.
  Put("old1/conf.dat", "head SERIAL=1111 tail v1");
  Put("old2/conf.dat", "head SERIAL=2222 tail v2");
  Put("new/conf.dat", "head SERIAL=3333 tail v2");
  Put("old1/Sub/Lib.dll", Bytes(5000, 7));
  Put("old2/sub/lib.dll", Bytes(5000, 7));
  Put("new/sub/lib.dll", Bytes(5000, 8));
  Put("new/added.txt", "brand new file");
  Put("old1/gone.txt", "obsolete");
  Put("old2/gone.txt", "obsolete");
  Put("old1/same.txt", "same");
  Put("old2/same.txt", "same");
  Put("new/same.txt", "same");
  // Windows programs with version information: its versions are recorded only for a Windows or
  // system file whose unknown installed version makes the applier ask for the originals.
  const std::array<uint32_t, 4> sysVersion = {0x00020003, 0x00040005, 0x00060007, 0x00080009};
  Put("old1/sys.dll", ProgramWithVersion({1, 0, 1, 0}));
  Put("old2/sys.dll", ProgramWithVersion({1, 1, 1, 1}));
  Put("new/sys.dll", ProgramWithVersion(sysVersion));
  Put("old1/own.dll", ProgramWithVersion({1, 0, 1, 0}));
  Put("new/own.dll", ProgramWithVersion({3, 0, 3, 0}));

  const std::string out = Path("out/patch.exe");
  fs::create_directories(Path("out"));
  CPatchData s = Settings(out);
  for (const char* n : {"app.bin", "conf.dat", "sub\\lib.dll", "same.txt"}) s.files.AddItem(CFileItem(n));
  CFileItem added("added.txt");
  added.added = 1;
  s.files.AddItem(added);
  CFileItem gone("gone.txt");
  gone.removed = 1;
  s.files.AddItem(gone);
  CFileItem sys("sys.dll"), own("own.dll");
  sys.SetOption(fileopt::LookIn::kSystemDir);        // system directory
  sys.SetOption(fileopt::IfUnknown::kAskOriginals);  // ask for the originals
  own.SetOption(fileopt::IfUnknown::kAskOriginals);  // the same, in the install directory
  s.files.AddItem(sys);
  s.files.AddItem(own);
  CFileItem& conf = *s.files.FindByName("conf.dat");
  conf.zones.resize(1);
  conf.zones[0].startKind = CExcludedZone::kPattern;
  conf.zones[0].startText = "\"SERIAL=\"";
  conf.zones[0].sizeText = "11";

  Report report;
  CPatchBuilder builder;
  builder.Build(s, &report);
  ASSERT_TRUE(host_.messages.empty()) << host_.messages[0].text;
  ASSERT_TRUE(fs::exists(out));
  EXPECT_EQ(builder.EntriesWritten(), 7u);  // app, conf, lib, added, gone, sys, own
  EXPECT_EQ(report.Action("app.bin"), IDS_ACTION_UPDATE);
  EXPECT_EQ(report.Action("same.txt"), IDS_ACTION_NONE);
  EXPECT_EQ(report.Action("added.txt"), IDS_ACTION_ADD);
  EXPECT_EQ(report.Action("gone.txt"), IDS_ACTION_DELETE);
  EXPECT_EQ(builder.PatchSize(), fs::file_size(out));

  // No wizard picture: the plain dialog set, which decodes to the eleven templates.
  Put("set502.bin", Carried(IDR_APPLIER_DIALOGS));
  std::string dump;
  ASSERT_EQ(kyptest::RunReader("patch.py", {"dump", out, "--dialogs", Path("set502.bin")}, &dump), 0) << dump;
  EXPECT_NE(dump.find("\"name\": \"sub\\\\lib.dll\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"version_info\": [131075, 262149, 393223, 524297]"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("\"version_info\": [3,"), std::string::npos) << dump;  // own.dll: install directory
  size_t templates = 0;
  for (size_t at = dump.find("\"controls\""); at != std::string::npos; at = dump.find("\"controls\"", at + 1))
    ++templates;
  EXPECT_EQ(templates, 11u);
  EXPECT_NE(dump.find("\"flags\": 97"), std::string::npos) << dump;  // conf: delta, times, old2 up to date

  for (const char* old : {"old1", "old2"}) {
    std::string result;
    EXPECT_EQ(Apply(out, old, &result), 0) << old << ": " << result;
  }
}

TEST_F(PatchBuild, PatchWithOnlyDeletionsIsKept) {
  Put("old1/a.txt", "a");
  Put("old2/b.txt", "b");
  for (const char* dir : {"old1", "old2", "new"}) Put(std::string(dir) + "/same.txt", "same");
  const std::string out = Path("only_deletes.exe");
  CPatchData s = Settings(out);
  for (const char* n : {"a.txt", "b.txt"}) {
    CFileItem item(n);
    item.removed = 1;
    s.files.AddItem(item);
  }
  s.files.AddItem(CFileItem("same.txt"));
  CPatchBuilder builder;
  builder.Build(s, nullptr);
  EXPECT_TRUE(host_.messages.empty());
  ASSERT_TRUE(fs::exists(out));
  EXPECT_EQ(builder.EntriesWritten(), 2u);
  const std::string bytes = kyptest::ReadFile(out);
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(bytes.size() - 8), std::string("\x7F\x7F\0\0\0\0\0\0", 8));  // D = 0, no count
  std::string result;
  EXPECT_EQ(Apply(out, "old1", &result), 0) << result;
  EXPECT_FALSE(fs::exists(Path("apply_1/a.txt")));
}

TEST_F(PatchBuild, UnreadableNewFileStopsTheBuildAndDeletesTheOutput) {
  Put("old1/a.txt", "old");
  Put("old2/a.txt", "old");
  Put("new/other.txt", "other");
  const std::string out = Path("broken.exe");
  CPatchData s = Settings(out);
  s.files.AddItem(CFileItem("a.txt"));  // missing from the new folder
  Report report;
  CPatchBuilder builder;
  builder.Build(s, &report);
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_NE(host_.messages[0].text.find("a.txt"), std::string::npos) << host_.messages[0].text;
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(report.Action("a.txt"), IDS_ACTION_NOT_FOUND);
}

// A row whose file is there but cannot be read says so; "无法找到" is for a file that is gone.
TEST_F(PatchBuild, RowOfAFileThatCannotBeReadSaysSo) {
  for (const char* locked : {"old2/a.txt", "new/a.txt"}) {
    SCOPED_TRACE(locked);
    Put("old1/a.txt", "old");
    Put("old2/a.txt", "old two");
    Put("new/a.txt", "new");
    fs::permissions(Path(locked), fs::perms::none);
    CPatchData s = Settings(Path("out/p.exe"));
    fs::create_directories(Path("out"));
    s.files.AddItem(CFileItem("a.txt"));
    Report report;
    CPatchBuilder builder;
    const std::string temp = TempFolder();
    kyptest::AsUnprivilegedUser({Path("out"), temp.substr(0, temp.size() - 1)}, [&] { builder.Build(s, &report); });
    fs::permissions(Path(locked), fs::perms::owner_all);
    EXPECT_FALSE(builder.Succeeded());
    EXPECT_EQ(report.Action("a.txt"), IDS_ACTION_UNREADABLE);
    EXPECT_EQ(ResString(IDS_ACTION_UNREADABLE), "无法读取");
  }
}

// The data of a file is the data its checksum was taken of. A new-version file rewritten after
// its checksum pass (at its size, or grown or cut short) stops the build with the changed-source
// message, whether the patch carries it whole or as deltas, on the build's thread or a worker's;
// so does an old version a delta is made from. No patch is left that the user's machine would
// find corrupt.
TEST_F(PatchBuild, FileRewrittenAfterItsChecksumStopsTheBuild) {
  const std::string base = Bytes(60000, 5);
  std::string changed = base;
  changed[30000] ^= 1;
  const struct {
    const char* what;
    std::string rewrite;
  } rewrites[] = {{"same size", changed}, {"grown", base + "more"}, {"cut short", base.substr(0, 50000)}};
  std::string old = base;
  old.replace(100, 50, std::string(50, 'o'));
  std::string oldChanged = old;
  oldChanged[20000] ^= 1;
  struct Case {
    const char* what;
    bool added;
    const char* rewritten;
    std::string bytes;
  };
  std::vector<Case> cases;
  for (const auto& r : rewrites) {
    cases.push_back({r.what, true, "new/f.bin", r.rewrite});
    cases.push_back({r.what, false, "new/f.bin", r.rewrite});
  }
  cases.push_back({"old version, same size", false, "old1/f.bin", oldChanged});
  cases.push_back({"old version, cut short", false, "old1/f.bin", old.substr(0, 40000)});
  for (const unsigned workers : {1u, 4u})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (c.added ? ", added" : ", delta") + ", workers " + std::to_string(workers));
      fs::remove_all(Path("new"));
      fs::remove_all(Path("old1"));
      fs::remove_all(Path("out"));
      fs::create_directories(Path("out"));
      fs::create_directories(Path("old1"));
      Put("new/f.bin", base);
      Put("new/other.txt", "another file");
      if (!c.added) Put("old1/f.bin", old);
      CPatchData s = Settings(Path("out/p.exe"));
      s.oldDirs = {Path("old1")};
      CFileItem f("f.bin");
      f.added = c.added ? 1 : 0;
      s.files.AddItem(f);
      CFileItem other("other.txt");
      other.added = 1;
      s.files.AddItem(other);
      const std::string path = Path("new") + "/f.bin";
      bool done = false;
      ScopedAfterChecksumHook hook([&](const std::string& p) {
        if (p != path || done) return;
        done = true;
        kyptest::WriteFile(Path(c.rewritten), c.bytes);  // in place: the same file, other bytes
      });
      ScopedPatchWorkers threads(workers);
      host_.messages.clear();
      CPatchBuilder builder;
      builder.Build(s, nullptr);
      EXPECT_TRUE(done);
      EXPECT_FALSE(builder.Succeeded());
      EXPECT_FALSE(fs::exists(Path("out/p.exe")));
      ASSERT_EQ(host_.messages.size(), 1u);
      const std::string named = c.rewritten[0] == 'n' ? path : Path("old1") + "/f.bin";
      EXPECT_EQ(host_.messages[0].text, ChangedMessage(named));
    }
}

// The times and version a patch records for a file are those of the bytes it carries. A file
// changed between the read of its bytes and the look at its times stops the build (a rewrite
// that puts the old time back, or a rename over it, too); when the path comes to name another
// file with the same bytes and a later time, the times recorded are those of the file read.
TEST_F(PatchBuild, TimesAndVersionAreThoseOfTheBytesStored) {
  const std::string v1 = ProgramWithVersion({0x00020003, 0x00040005, 0x00060007, 0x00080009});
  const std::string v2 = ProgramWithVersion({0x00090009, 0x00090009, 0x00090009, 0x00090009});
  ASSERT_EQ(v1.size(), v2.size());
  const std::string old = ProgramWithVersion({1, 0, 1, 0});
  struct Case {
    const char* what;
    std::function<void(const std::string& path, fs::file_time_type read)> change;
    bool stops;
  };
  const Case cases[] = {
      {"rewritten in place with another version",
       [&](const std::string& path, fs::file_time_type) { kyptest::WriteFile(path, v2); }, true},
      {"rewritten in place with another version, its last-write time put back",
       [&](const std::string& path, fs::file_time_type read) {
         kyptest::WriteFile(path, v2);
         fs::last_write_time(path, read);
       },
       true},
      {"replaced by a rename with another version",
       [&](const std::string& path, fs::file_time_type) {
         kyptest::WriteFile(path + ".part", v2);
         fs::rename(path + ".part", path);
       },
       true},
      {"its folder replaced by one with the same bytes at a later time",
       [&](const std::string& path, fs::file_time_type read) {
         fs::rename(Path("new"), Path("new.read"));  // the file read stays as it was
         kyptest::WriteFile(path, v1);
         fs::last_write_time(path, read + std::chrono::hours(1));
       },
       false},
  };
  for (const unsigned workers : {1u, 4u})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", workers " + std::to_string(workers));
      for (const char* d : {"new", "new.read", "old1", "out"}) fs::remove_all(Path(d));
      fs::create_directories(Path("out"));
      Put("old1/sys.dll", old);
      Put("new/sys.dll", v1);
      const std::string path = Path("new") + "/sys.dll";
      const fs::file_time_type read = fs::last_write_time(path) - std::chrono::hours(2);
      fs::last_write_time(path, read);
      CPatchData s = Settings(Path("out/p.exe"));
      s.oldDirs = {Path("old1")};
      CFileItem sys("sys.dll");
      sys.SetOption(fileopt::LookIn::kSystemDir);
      sys.SetOption(fileopt::IfUnknown::kAskOriginals);  // its version is recorded
      s.files.AddItem(sys);
      int changes = 0;
      ScopedAfterContentReadHook hook([&](const std::string& p) {
        if (p == path && changes++ == 0) c.change(path, read);
      });
      ScopedPatchWorkers threads(workers);
      host_.messages.clear();
      CPatchBuilder builder;
      builder.Build(s, nullptr);
      EXPECT_EQ(changes, 1);
      if (c.stops) {
        EXPECT_FALSE(builder.Succeeded());
        EXPECT_FALSE(fs::exists(Path("out/p.exe")));
        ASSERT_EQ(host_.messages.size(), 1u);
        EXPECT_EQ(host_.messages[0].text, ChangedMessage(path));
        continue;
      }
      ASSERT_TRUE(builder.Succeeded()) << (host_.messages.empty() ? "" : host_.messages[0].text);
      std::string dump;
      ASSERT_EQ(kyptest::RunReader("patch.py", {"dump", Path("out/p.exe")}, &dump), 0) << dump;
      EXPECT_NE(dump.find("\"version_info\": [131075, 262149, 393223, 524297]"), std::string::npos) << dump;
      // The file read is back with its own time: the reader finds the recorded version and
      // last-write time to be those of the file the patch makes.
      fs::last_write_time(path, read);
      std::string result;
      EXPECT_EQ(Apply(Path("out/p.exe"), "old1", &result), 0) << result;
    }
}

// An error that is not one of the program's own (out of memory, for one) ends the build with
// "内部错误。" at the end of its log, whether the build's thread or a worker met it; no patch is left.
TEST_F(PatchBuild, ErrorNotOfTheProgramsOwnSaysInternalError) {
  Put("old1/a.txt", "old a");
  Put("new/a.txt", "new a");
  for (const unsigned workers : {1u, 4u}) {
    SCOPED_TRACE(workers);
    CPatchData s = Settings(Path("p.exe"));
    s.oldDirs = {Path("old1")};
    s.files.AddItem(CFileItem("a.txt"));
    ScopedAfterChecksumHook hook([](const std::string&) { throw std::bad_alloc(); });
    ScopedPatchWorkers threads(workers);
    Report report;
    CPatchBuilder builder;
    builder.Build(s, &report);
    EXPECT_FALSE(builder.Succeeded());
    EXPECT_FALSE(fs::exists(Path("p.exe")));
    EXPECT_TRUE(host_.messages.empty());
    ASSERT_GE(report.rows.size(), 2u);
    EXPECT_EQ(report.rows[report.rows.size() - 2].first, "");
    EXPECT_EQ(report.rows.back().first, "内部错误。");
  }
}

// The patch builder's private temporary folder carries its own name, not the installer builder's
// (this process is the patch builder: its tests select that program before any build).
TEST_F(PatchBuild, PrivateTemporaryFolderCarriesTheProgramName) {
  ASSERT_EQ(ResourceRegistry::Instance().CurrentProgram(), Program::Fennick);
  EXPECT_EQ(TempFolder().rfind(TempFolderParent() + "fennick-" + WriterTag() + "-", 0), 0u) << TempFolder();
}

// A build stopped from the keyboard ends its log with a line that says so.
TEST_F(PatchBuild, StoppedBuildSaysSoInItsLog) {
  Put("old1/a.txt", "old a");
  Put("new/a.txt", "new a");
  Put("new/b.txt", "new b");
  fs::create_directories(Path("out"));
  CPatchData s = Settings(Path("out/p.exe"));
  s.oldDirs = {Path("old1")};
  s.files.AddItem(CFileItem("a.txt"));
  CFileItem b("b.txt");
  b.added = 1;
  s.files.AddItem(b);
  host_.escapeAtPump = host_.pumps + 2;
  host_.answers = {IDYES};
  Report report;
  CPatchBuilder builder;
  builder.Build(s, &report);
  EXPECT_FALSE(builder.Succeeded());
  ASSERT_FALSE(report.rows.empty());
  EXPECT_EQ(report.rows.back().first, "构建已停止，没有生成升级程序。");
}

// The bar only goes forward: a file whose first delta is large gets a second one over the same
// range, which must not take the percentage back.
TEST_F(PatchBuild, ProgressNeverGoesBack) {
  std::string oldBytes(200000, '\0'), newBytes(200000, '\0');
  uint32_t x = 11;
  for (auto* b : {&oldBytes, &newBytes})
    for (auto& c : *b) {
      x = x * 1664525u + 1013904223u;
      c = static_cast<char>(x >> 24);
    }
  newBytes.replace(0, 50000, oldBytes.substr(0, 50000));  // some of it shared
  Put("old1/a.bin", oldBytes);
  Put("new/a.bin", newBytes);
  Put("old1/b.txt", "b old");
  Put("new/b.txt", "b new");
  fs::create_directories(Path("out"));
  for (const unsigned workers : {1u, 4u}) {
    SCOPED_TRACE(workers);
    CPatchData s = Settings(Path("out/p.exe"));
    s.oldDirs = {Path("old1")};
    s.files.AddItem(CFileItem("a.bin"));
    s.files.AddItem(CFileItem("b.txt"));
    ScopedPatchWorkers threads(workers);
    host_.progressHistory.clear();
    CPatchBuilder builder;
    builder.Build(s, nullptr);
    ASSERT_TRUE(builder.Succeeded());
    ASSERT_GT(host_.progressHistory.size(), 3u);
    for (size_t i = 1; i < host_.progressHistory.size(); ++i)
      ASSERT_GE(host_.progressHistory[i], host_.progressHistory[i - 1]) << "at " << i;
  }
}

// A version folder with a linked subfolder, and two names that differ only in case: the
// compared list carries the linked files and one of the pair, and the patch applied to the old
// folder gives the new version, the linked files included (none deleted).
TEST_F(PatchBuild, LinkedSubfolderAndCaseClashApplyBack) {
  Put("old1/linked/x.dll", Bytes(3000, 1));
  Put("old1/linked/y.txt", "as it was");
  Put("old1/Read.me", "old read me");
  Put("elsewhere/x.dll", Bytes(3000, 2));
  Put("elsewhere/y.txt", "as it was");
  Put("elsewhere/deeper/z.txt", "added below the link");
  Put("new/Read.me", "new read me");
  Put("new/read.ME", "the other spelling");
  fs::create_directory_symlink(Path("elsewhere"), Path("new/linked"));
  fs::create_directories(Path("out"));
  CPatchData s = Settings(Path("out/p.exe"));
  s.oldDirs = {Path("old1")};
  ASSERT_TRUE(CompareVersions(s, Path("new")));
  ASSERT_EQ(host_.messages.size(), 1u);  // the pair named
  EXPECT_NE(host_.messages[0].text.find(Path("new/") + " 中：\nread.ME：与 Read.me "), std::string::npos)
      << host_.messages[0].text;
  host_.messages.clear();
  Report report;
  CPatchBuilder builder;
  builder.Build(s, &report);
  ASSERT_TRUE(host_.messages.empty()) << host_.messages[0].text;
  EXPECT_EQ(report.Action("linked\\x.dll"), IDS_ACTION_UPDATE);
  EXPECT_EQ(report.Action("linked\\y.txt"), IDS_ACTION_NONE);
  EXPECT_EQ(report.Action("linked\\deeper\\z.txt"), IDS_ACTION_ADD);
  std::string result;
  ASSERT_EQ(Apply(Path("out/p.exe"), "old1", &result), 0) << result;
  // Every file below the link is in the patched folder with the new version's bytes.
  for (const auto& e : fs::recursive_directory_iterator(Path("elsewhere"))) {
    if (!e.is_regular_file()) continue;
    const std::string rel = fs::relative(e.path(), Path("elsewhere")).string();
    EXPECT_EQ(kyptest::ReadFile(Path("apply_1/linked/" + rel)), kyptest::ReadFile(e.path().string())) << rel;
  }
  EXPECT_EQ(kyptest::ReadFile(Path("apply_1/Read.me")), "new read me");
}

// A build that does not complete, or that has nothing to carry, leaves an earlier patch as it
// was, byte for byte, and nothing of its own beside it; so does one whose earlier patch cannot be
// written.
TEST_F(PatchBuild, EarlierPatchSurvivesABuildThatDoesNotComplete) {
  Put("old1/a.txt", "old a");
  Put("old2/a.txt", "old a");
  Put("new/a.txt", std::string(200000, 'n'));
  Put("new/b.txt", "new b");
  Put("out/patch.exe", "an earlier patch");
  const std::string out = Path("out/patch.exe");
  const std::string temp = TempFolder();
  struct Case {
    const char* what;
    std::function<void(CPatchData&)> arrange;
    bool unprivileged;
    const char* named = nullptr;  // in the one message
  } cases[] = {
      {"a new file gone", [&](CPatchData&) { fs::remove(Path("new/b.txt")); }, false},
      {"Esc answered Yes",
       [&](CPatchData&) {
         host_.escapeAtPump = host_.pumps + 2;
         host_.answers = {IDYES};
       },
       false},
      {"the window closed", [&](CPatchData&) { host_.quitAtPump = host_.pumps + 2; }, false},
      {"no entry", [&](CPatchData& s) { s.files = CFileItemArray(); }, false},
      {"read-only earlier patch",
       [&](CPatchData&) {
         fs::permissions(out, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       true, "patch.exe"},
      // An old version the patch would not know: stopped as for an unreadable new file.
      {"an old file unreadable",
       [&](CPatchData&) {
         fs::permissions(out, fs::perms::all);
         fs::permissions(Path("old2/a.txt"), fs::perms::none);
       },
       true, "old2/a.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("new/b.txt", "new b");
    CPatchData s = Settings(out);
    s.files.AddItem(CFileItem("a.txt"));
    CFileItem added("b.txt");
    added.added = 1;
    s.files.AddItem(added);
    c.arrange(s);
    host_.messages.clear();
    CPatchBuilder builder;
    if (c.unprivileged)
      kyptest::AsUnprivilegedUser({Path("out"), temp.substr(0, temp.size() - 1)}, [&] { builder.Build(s, nullptr); });
    else builder.Build(s, nullptr);
    host_.quitAtPump = -1;
    EXPECT_EQ(kyptest::ReadFile(out), "an earlier patch");
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("out")), fs::directory_iterator()), 1);
    EXPECT_FALSE(builder.Succeeded());
    if (c.named) {
      ASSERT_EQ(host_.messages.size(), 1u);
      EXPECT_NE(host_.messages[0].text.find(c.named), std::string::npos) << host_.messages[0].text;
    }
  }
}

TEST_F(PatchBuild, DataAreaSpansVolumesOnASmallRemovableDisk) {
  // Files that compress badly, so the data area exceeds the disk.
  std::string big1(150000, '\0'), big2(150000, '\0');
  uint32_t x = 7;
  for (auto* b : {&big1, &big2})
    for (auto& c : *b) {
      x = x * 1664525u + 1013904223u;
      c = static_cast<char>(x >> 24);
    }
  Put("new/one.bin", big1);
  Put("new/two.bin", big2);
  fs::create_directories(Path("old1"));
  fs::create_directories(Path("old2"));
  fs::create_directories(Path("disk"));
  fs::create_directories(Path("collected"));
  const std::string disk = Path("disk") + "/";
  SmallDisk drive(disk, 120000);
  std::optional<ScopedDrives> useDrive(std::in_place, &drive);
  int inserted = 0;
  host_.defaultAnswer = [&](const std::string& text, unsigned) {
    if (text.find("磁盘") != std::string::npos && text.find("错误") == std::string::npos) {
      ++inserted;  // a fresh disk: the full one's files go to the collection
      for (const auto& e : fs::directory_iterator(disk))
        fs::rename(e.path(), Path("collected") + "/" + e.path().filename().string());
    }
    return IDOK;
  };
  CPatchData s = Settings(disk + "patch.exe");
  Put("picture.bmp", BitmapFile());
  s.wizardBitmap = Path("picture.bmp");  // the dialog set laid out for the picture
  for (const char* n : {"one.bin", "two.bin"}) {
    CFileItem item(n);
    item.added = 1;
    s.files.AddItem(item);
  }
  CPatchBuilder builder;
  builder.Build(s, nullptr);
  for (const auto& e : fs::directory_iterator(disk))
    fs::rename(e.path(), Path("collected") + "/" + e.path().filename().string());
  useDrive.reset();
  ASSERT_GE(builder.ExtraVolumes(), 2);
  EXPECT_EQ(inserted, builder.ExtraVolumes());
  const std::string patch = Path("collected/patch.exe");
  ASSERT_TRUE(fs::exists(patch));
  ASSERT_TRUE(fs::exists(Path("collected/patch.D01")));
  uint64_t total = 0;
  for (const auto& e : fs::directory_iterator(Path("collected"))) total += e.file_size();
  EXPECT_EQ(builder.PatchSize(), total);
  Put("set503.bin", Carried(IDR_APPLIER_DIALOGS_BMP));
  std::string dump;
  EXPECT_EQ(kyptest::RunReader("patch.py", {"dump", patch, "--dialogs", Path("set503.bin")}, &dump), 0) << dump;
  std::string result;
  EXPECT_EQ(Apply(patch, "old1", &result), 0) << result;
  EXPECT_EQ(kyptest::ReadFile(Path("apply_1/two.bin")), big2);
}

TEST_F(PatchBuild, TestPatchHasNoTableAndRunsAsInvoker) {
  CPatchData s = Settings(Path("unused.exe"));
  const std::string path = Path("test.exe");
  Launcher::Instance().SetRunner("true");
  CPatchBuilder builder;
  builder.TestWizard(s, path, 2);
  Launcher::Instance().SetRunner("");
  const std::string bytes = kyptest::ReadFile(path);
  ASSERT_GE(bytes.size(), 18u);
  EXPECT_EQ(bytes.substr(bytes.size() - 8), std::string("\x7F\x7F\0\0\0\0\0\0", 8));
  EXPECT_EQ(bytes.substr(bytes.size() - 18, 10), std::string("\x43\x12\0\0\x02\0\0\0\x02\0", 10));
  EXPECT_EQ(bytes.find("requireAdministrator"), std::string::npos);
  std::string listing;
  ASSERT_EQ(kyptest::RunReader("stub_resources.py", {path}, &listing), 0) << listing;
  EXPECT_NE(listing.find("level asInvoker"), std::string::npos) << listing;
  Put("set502.bin", Carried(IDR_APPLIER_DIALOGS));
  std::string dump;
  ASSERT_EQ(kyptest::RunReader("patch.py", {"dump", path, "--dialogs", Path("set502.bin")}, &dump), 0) << dump;
  EXPECT_NE(dump.find("\"table\": []"), std::string::npos) << dump;
}

// A second test patch while the first still runs from the reserved file is written to a file of
// its own, never over the running one.
TEST_F(PatchBuild, SecondTestPatchWhileTheFirstRunsGetsItsOwnFile) {
  CPatchData s = Settings(Path("unused.exe"));
  const std::string path = Path("test.exe");
  kyptest::StayingRunner runner(dir_.str());
  Launcher::Instance().SetRunner(runner.command());
  CPatchBuilder builder;
  builder.TestWizard(s, path, -1);
  const std::string first = kyptest::ReadFile(path);
  builder.TestWizard(s, path, 2);
  auto programs = runner.Programs(2);
  runner.Stop();
  Launcher::Instance().SetRunner("");
  ASSERT_EQ(programs.size(), 2u);
  if (programs[1] == path) std::swap(programs[0], programs[1]);  // noted in either order
  EXPECT_EQ(programs[0], path);
  EXPECT_EQ(programs[1].rfind(TempFolder(), 0), 0u) << programs[1];
  EXPECT_EQ(kyptest::ReadFile(path), first);
  const std::string second = kyptest::ReadFile(programs[1]);
  ASSERT_GE(second.size(), 18u);
  EXPECT_EQ(second.substr(second.size() - 18, 10), std::string("\x43\x12\0\0\x02\0\0\0\x02\0", 10));
}

TEST_F(PatchBuild, IconReplacesTheAppliersIconGroup) {
  Put("old1/a.txt", "old");
  Put("new/a.txt", "new text");
  Put("good.ico", IconFile(0x30));
  Put("bad.ico", "not an icon at all");
  const std::string out = Path("icon.exe");
  CPatchData s = Settings(out);
  s.oldDirs = {Path("old1")};
  s.files.AddItem(CFileItem("a.txt"));
  s.icon = Path("good.ico");
  CPatchBuilder builder;
  builder.Build(s, nullptr);
  ASSERT_TRUE(host_.messages.empty()) << host_.messages[0].text;
  std::string listing;
  ASSERT_EQ(kyptest::RunReader("stub_resources.py", {out}, &listing), 0) << listing;
  EXPECT_NE(listing.find("group #800 1033 count=1"), std::string::npos) << listing;
  EXPECT_NE(listing.find("level requireAdministrator"), std::string::npos) << listing;  // flag bit 2 clear
  std::string dump;
  EXPECT_EQ(kyptest::RunReader("patch.py", {"dump", out}, &dump), 0) << dump;

  // An icon that cannot be used is reported once and the patch is built with the applier's own
  // icon, as the installer builder does.
  std::string own;
  Put("plain.exe", Carried(IDR_APPLIER));
  ASSERT_EQ(kyptest::RunReader("stub_resources.py", {Path("plain.exe")}, &own), 0) << own;
  for (const char* icon : {"bad.ico", "missing.ico"}) {
    SCOPED_TRACE(icon);
    host_.messages.clear();
    s.icon = Path(icon);
    builder.Build(s, nullptr);
    ASSERT_EQ(host_.messages.size(), 1u);
    const std::string& text = host_.messages[0].text;
    EXPECT_EQ(text.rfind("无法使用图标文件 " + Path(icon) + ":\n", 0), 0u) << text;
    EXPECT_TRUE(text.ends_with("\n\n将使用默认图标。")) << text;
    EXPECT_EQ(text.find("48 x 48"), std::string::npos) << text;
    ASSERT_EQ(kyptest::RunReader("stub_resources.py", {out}, &listing), 0) << listing;
    auto groups = [](const std::string& l) {
      std::string g;
      std::istringstream in(l);
      for (std::string line; std::getline(in, line);)
        if (line.rfind("group ", 0) == 0 || line.rfind("icon ", 0) == 0) g += line + "\n";
      return g;
    };
    EXPECT_EQ(groups(listing), groups(own));
    EXPECT_EQ(kyptest::RunReader("patch.py", {"dump", out}, &dump), 0) << dump;
  }
}

TEST_F(PatchBuild, TemporaryNameFailureIsReportedAndLeavesTheOldOutput) {
  Put("old1/a.txt", "old");
  Put("new/a.txt", "new");
  const std::string out = Path("previous.exe");
  Put("previous.exe", "an earlier patch");
  CPatchData s = Settings(out);
  s.files.AddItem(CFileItem("a.txt"));
  // The private temporary folder replaced by a file: no name can be made in it.
  std::string folder = TempFolder();
  folder.pop_back();
  fs::rename(folder, folder + ".away");
  kyptest::WriteFile(folder, "");
  CPatchBuilder builder;
  builder.Build(s, nullptr);
  fs::remove(folder);
  fs::rename(folder + ".away", folder);
  EXPECT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(kyptest::ReadFile(out), "an earlier patch");
}

// A failure of the output names the patch, or its folder when that is missing; never the hidden
// file the build writes first.
TEST_F(PatchBuild, OutputFailuresNameThePatchOrItsMissingFolder) {
  Put("old1/a.txt", "old");
  Put("new/a.txt", "new");
  const struct Case {
    std::string output;
    rlim_t sizeLimit;  // 0: none
    std::string message;
  } cases[] = {
      {Path("gone/patch.exe"), 0, "未找到 " + Path("gone") + "。"},
      {Path("out/patch.exe"), 4096, Path("out/patch.exe") + " 已达到文件大小的上限，无法再写入。"},
  };
  fs::create_directories(Path("out"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    host_.messages.clear();
    CPatchData s = Settings(c.output);
    s.oldDirs = {Path("old1")};
    s.files.AddItem(CFileItem("a.txt"));
    {
      std::optional<kyptest::ScopedFileSizeLimit> limit;
      if (c.sizeLimit) limit.emplace(c.sizeLimit);
      CPatchBuilder builder;
      builder.Build(s, nullptr);
    }
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_NE(host_.messages[0].text.find(c.message), std::string::npos) << host_.messages[0].text;
    EXPECT_FALSE(fs::exists(c.output));
    EXPECT_TRUE(fs::is_empty(Path("out")));
  }
}

TEST_F(PatchBuild, FileOverFourGigabytesIsRefusedBeforeItIsRead) {
  Put("old1/huge.bin", "small");
  Put("new/huge.bin", "");
  fs::resize_file(Path("new/huge.bin"), (uint64_t{1} << 32) + 1);  // sparse
  const std::string out = Path("huge.exe");
  CPatchData s = Settings(out);
  s.files.AddItem(CFileItem("huge.bin"));
  CPatchBuilder builder;
  builder.Build(s, nullptr);
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_NE(host_.messages[0].text.find("huge.bin"), std::string::npos) << host_.messages[0].text;
  EXPECT_FALSE(fs::exists(out));
}

// A file whose installed version the patch does not know is replaced by the whole new file when
// its option says so (the patch carries it); a known version is still patched.
TEST_F(PatchBuild, AnUnknownVersionIsReplacedWholeWhenItsOptionSaysSo) {
  Put("old1/a.txt", std::string(3000, 'o') + "first version");
  Put("new/a.txt", std::string(3000, 'o') + "second version");
  Put("unknown/a.txt", "a version no folder holds");
  CPatchData s = Settings(Path("p.exe"));
  s.oldDirs = {Path("old1")};
  CFileItem a("a.txt");
  a.SetOption(fileopt::IfUnknown::kInstall);
  s.files.AddItem(a);
  CPatchBuilder builder;
  builder.Build(s, nullptr);
  ASSERT_TRUE(host_.messages.empty()) << host_.messages[0].text;
  for (const char* installed : {"old1", "unknown"}) {
    std::string result;
    EXPECT_EQ(Apply(Path("p.exe"), installed, &result), 0) << installed << ": " << result;
  }
}

}  // namespace
