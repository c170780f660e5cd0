#include "platform/archive.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/exceptions.h"
#include "platform/file.h"

using namespace kyp;

namespace {

std::vector<uint8_t> Store(const std::function<void(CArchive&)>& fn) {
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    fn(ar);
    ar.Close();
  }
  return f.data();
}

std::vector<uint8_t> Prefix(const std::vector<uint8_t>& v, size_t n) {
  return {v.begin(), v.begin() + std::min(n, v.size())};
}

}  // namespace

TEST(Archive, StringLengthForms) {
  struct Row {
    size_t len;
    std::vector<uint8_t> prefix;
  } rows[] = {
      {0, {0x00}},
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      {65533, {0xFF, 0xFD, 0xFF}},
      {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
  };
  for (const auto& row : rows) {
    const std::string s(row.len, 'x');
    const auto bytes = Store([&](CArchive& ar) { ar.WriteString(s); });
    EXPECT_EQ(bytes.size(), row.prefix.size() + row.len) << row.len;
    EXPECT_EQ(Prefix(bytes, row.prefix.size()), row.prefix) << row.len;
    CMemFile in(bytes);
    CArchive ar(&in, CArchive::load);
    EXPECT_EQ(ar.ReadString(), s) << row.len;
  }
}

TEST(Archive, ReaderAcceptsLongFormsForShortStrings) {
  // "ab" written with the u16 and the u32 length forms.
  for (auto bytes : {std::vector<uint8_t>{0xFF, 0x02, 0x00, 'a', 'b'},
                     std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 'a', 'b'}}) {
    CMemFile in(bytes);
    CArchive ar(&in, CArchive::load);
    EXPECT_EQ(ar.ReadString(), "ab");
  }
}

TEST(Archive, CountForms) {
  struct Row {
    uint32_t n;
    std::vector<uint8_t> bytes;
  } rows[] = {
      {0, {0, 0}},
      {65534, {0xFE, 0xFF}},
      {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {70000, {0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Store([&](CArchive& ar) { ar.WriteCount(row.n); }), row.bytes) << row.n;
    CMemFile in(row.bytes);
    CArchive ar(&in, CArchive::load);
    EXPECT_EQ(ar.ReadCount(), row.n);
  }
}

TEST(Archive, PrimitivesArraysFontAndRect) {
  LOGFONT lf;
  lf.lfHeight = -12;
  lf.lfWeight = 700;
  lf.lfCharSet = 134;
  lf.SetFaceName("宋体");
  const RECT rc{1, -2, 300, 400};
  const auto bytes = Store([&](CArchive& ar) {
    ar.WriteU8(7);
    ar.WriteU16(0x1234);
    ar.WriteU32(0xA1B2C3D4);
    ar.WriteByteArray({1, 2, 3});
    ar.WriteStringArray({"a", "中文"});
    ar.WriteLogFont(lf);
    ar.WriteRect(rc);
  });
  const std::vector<uint8_t> head = {7, 0x34, 0x12, 0xD4, 0xC3, 0xB2, 0xA1, 3,    0,    1,   2,
                                     3, 2,    0,    1,    'a',  4,    0xD6, 0xD0, 0xCE, 0xC4};
  EXPECT_EQ(Prefix(bytes, head.size()), head);
  ASSERT_EQ(bytes.size(), head.size() + 60 + 16);
  // LOGFONT: height -12, weight at 16, charset at 23, face name at 28 in code page 936.
  const uint8_t* font = bytes.data() + head.size();
  EXPECT_EQ(font[0], 0xF4);
  EXPECT_EQ(font[16], 0xBC);
  EXPECT_EQ(font[17], 0x02);
  EXPECT_EQ(font[23], 134);
  EXPECT_EQ(font[28], 0xCB);  // 宋 = CB CE
  EXPECT_EQ(font[29], 0xCE);
  EXPECT_EQ(font[32], 0);

  CMemFile in(bytes);
  CArchive ar(&in, CArchive::load);
  EXPECT_EQ(ar.ReadU8(), 7);
  EXPECT_EQ(ar.ReadU16(), 0x1234);
  EXPECT_EQ(ar.ReadU32(), 0xA1B2C3D4u);
  EXPECT_EQ(ar.ReadByteArray(), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(ar.ReadStringArray(), (std::vector<std::string>{"a", "中文"}));
  const LOGFONT back = ar.ReadLogFont();
  EXPECT_EQ(back, lf);
  EXPECT_EQ(back.FaceName(), "宋体");
  EXPECT_EQ(ar.ReadRect(), rc);
}

TEST(Archive, ChineseRoundTripAndUnrepresentableRefused) {
  const std::string text = "安装程序 - 欢迎使用《测试》";
  const auto bytes = Store([&](CArchive& ar) { ar.WriteString(text); });
  CMemFile in(bytes);
  CArchive ar(&in, CArchive::load);
  EXPECT_EQ(ar.ReadString(), text);

  CMemFile out;
  CArchive w(&out, CArchive::store);
  try {
    w.WriteString("emoji 😀 here", "产品标题");
    FAIL() << "expected a refusal";
  } catch (const cCustomException& e) {
    std::string msg;
    ASSERT_TRUE(e.GetErrorMessage(msg));
    EXPECT_NE(msg.find("产品标题"), std::string::npos) << msg;
  }
  w.Close();
  EXPECT_TRUE(out.data().empty());  // nothing half written
}

TEST(Archive, TruncatedRecordRaisesEndOfFile) {
  const auto bytes = Store([&](CArchive& ar) {
    ar.WriteU32(0x1000E);
    ar.WriteString("a string that will be cut");
  });
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    CMemFile in(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
    CArchive ar(&in, CArchive::load);
    try {
      ar.ReadU32();
      ar.ReadString();
      FAIL() << "cut at " << cut;
    } catch (const CFileException& e) {
      EXPECT_EQ(e.cause(), CFileException::endOfFile);
    }
  }
}

TEST(Archive, HostileLengthsFailAtEndOfFile) {
  // A u32 string length of 4 GB, and a byte-array count of 4 G, in files of a few bytes.
  {
    CMemFile in(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'x'});
    CArchive ar(&in, CArchive::load);
    EXPECT_THROW(ar.ReadString(), CFileException);
  }
  {
    CMemFile in(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2});
    CArchive ar(&in, CArchive::load);
    EXPECT_THROW(ar.ReadByteArray(), CFileException);
  }
}

// A list of strings costs memory in proportion to the file that holds it: its strings, not the
// list's growth on the way (twice as much again), and a count the file cannot hold costs nothing.
// Each read runs in a child process, measured against a child that reads nothing.
TEST(Archive, StringListsCostMemoryInProportionToTheFile) {
  // A count of 0xFFFF then a u32, then that many empty strings (one zero length byte each).
  const uint32_t n = (1u << 21) + 1;  // just past a doubling of the list
  std::vector<uint8_t> bytes{0xFF, 0xFF, 0, 0, 0, 0};
  bytes.resize(bytes.size() + n, 0);
  struct Run {
    int status;
    double peak;  // bytes
  };
  auto run = [&](bool read, uint32_t claimed) {
    std::vector<uint8_t> file = bytes;
    for (int i = 0; i < 4; ++i) file[2 + i] = static_cast<uint8_t>(claimed >> (8 * i));
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (read) {
        CMemFile in(std::move(file));
        CArchive ar(&in, CArchive::load);
        try {
          ::_exit(ar.ReadStringArray().size() == claimed ? 0 : 2);
        } catch (const CFileException& e) {
          ::_exit(e.cause() == CFileException::endOfFile ? 3 : 4);
        }
      }
      ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    EXPECT_EQ(::wait4(pid, &status, 0, &usage), pid);
    return Run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, static_cast<double>(usage.ru_maxrss) * 1024};
  };
  const double size = static_cast<double>(bytes.size());
  const Run base = run(false, n);
  const Run whole = run(true, n);
  EXPECT_EQ(whole.status, 0);
  // 32 bytes a string (std::string) for one byte of the file each, and some room.
  EXPECT_LT(whole.peak - base.peak, 45 * size);
  const Run hostile = run(true, 0xFFFFFFF0u);
  EXPECT_EQ(hostile.status, 3);
  EXPECT_LT(hostile.peak - base.peak, 4 * size);
}

TEST(Archive, RelativePaths) {
  const auto dir = std::filesystem::temp_directory_path() / ("kyp_rel_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string base = dir.string() + "/";
  const std::string file = base + "proj.kpj";
  // Host paths compare exactly: the same folder by another case is another folder.
  std::string upper = base;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_NE(upper, base);
  struct Row {
    std::string path;    // host path written
    std::string stored;  // exact stored text
    std::string back;    // host path read back from the same folder
  } rows[] = {
      {base + "pics/a.bmp", ".\\pics\\a.bmp", base + "pics/a.bmp"},
      {base, ".\\", base},
      {"/elsewhere/b.bmp", "/elsewhere/b.bmp", "/elsewhere/b.bmp"},
      {base.substr(0, base.size() - 1) + "x/c.bmp", base.substr(0, base.size() - 1) + "x/c.bmp",
       base.substr(0, base.size() - 1) + "x/c.bmp"},  // beside the base folder
      {upper + "A", upper + "A", upper + "A"},
      {"", "", ""},
  };
  for (const auto& row : rows) {
    {
      CFile f(file, CFile::modeWrite | CFile::modeCreate);
      CArchive ar(&f, CArchive::store);
      std::string p = row.path;
      ar.SerializeRelativePath(p);
      ar.Close();
    }
    CFile f(file, CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    EXPECT_EQ(ar.ReadString(), row.stored);
    f.SeekToBegin();
    CArchive ar2(&f, CArchive::load);
    std::string p;
    ar2.SerializeRelativePath(p);
    EXPECT_EQ(p, row.back);
  }
  // Reading: only an exact ".\" is relative; a memory archive keeps .\x.
  {
    const std::vector<uint8_t> bytes = {3, '.', '\\', 'x'};
    CMemFile m(bytes);
    CArchive ar(&m, CArchive::load);
    std::string p;
    ar.SerializeRelativePath(p);
    EXPECT_EQ(p, ".\\x");
    CMemFile out;
    CArchive w(&out, CArchive::store);
    std::string q = base + "y";
    w.SerializeRelativePath(q);
    w.Close();
    EXPECT_EQ(out.data().size(), 1 + q.size());
  }
  {
    WriteWholeFile(file, std::vector<uint8_t>{3, '.', '/', 'x'});
    CFile f(file, CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    std::string p;
    ar.SerializeRelativePath(p);
    EXPECT_EQ(p, "./x");
  }
  std::filesystem::remove_all(dir);
}
