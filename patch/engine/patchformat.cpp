// The end block, the data area and its volumes; the applier's icon.
#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "patch/engine/blockwriter.h"
#include "patch/engine/patchbuilder.h"
#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/pe_resources.h"
#include "platform/resources.h"
#include "platform/system.h"
#include "platform/text.h"

namespace kyp::fennick {

namespace {

constexpr size_t kDataPiece = 32768;
constexpr uint16_t kIconGroupId = 800;

void WriteCountAt(CFile& f, uint64_t at, uint64_t count) {
  if (count > 0xFFFFFFFFu) throw cCustomException("数据区超过 4 GB。");
  const uint8_t b[4] = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                        static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24)};
  const uint64_t end = f.GetPosition();
  f.Seek(static_cast<int64_t>(at), CFile::begin);
  f.Write(b, 4);
  f.Seek(static_cast<int64_t>(end), CFile::begin);
}

// Writes what fits on the disk holding the file: at most its free space (when known). A full
// disk gives a short count; other errors raise for the file.
size_t WriteSome(CFile& f, const uint8_t* p, size_t n) {
  uint64_t free = 0;
  size_t limit = n;
  if (Drives().FreeSpace(f.GetFilePath(), free)) limit = static_cast<size_t>(std::min<uint64_t>(n, free));
  if (limit == 0) return 0;
  const uint64_t before = f.GetPosition();
  try {
    f.Write(p, limit);
  } catch (const CFileException& e) {
    if (e.cause() != CFileException::diskFull) throw;
    const uint64_t now = f.GetLength();
    f.Seek(static_cast<int64_t>(now), CFile::begin);
    return static_cast<size_t>(now > before ? now - before : 0);
  }
  return limit;
}

bool OtherEntries(const std::string& folder, const std::string& self) {
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return false;
  bool found = false;
  while (const dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    if (EqualsNoCase(folder + n, self)) continue;
    found = true;
    break;
  }
  ::closedir(d);
  return found;
}

std::string ErrorText(const CException& e) {
  std::string msg;
  e.GetErrorMessage(msg);
  return msg;
}

}  // namespace

void CPatchBuilder::WriteDataArea(CFile& out, std::unique_ptr<CFile>& data, const std::string& dataPath,
                                  const std::string& outputPath, bool& volumeStarted) {
  const uint64_t D = data->GetLength();
  data->Close();
  data.reset();

  bool spanning = false;
  if (Drives().Kind(outputPath) == DriveKind::Removable) {
    uint64_t free = 0;
    if (Drives().FreeSpace(outputPath, free) && free / 1024 < (D + 1031) / 1024) spanning = true;
  }

  CBlockWriter(out).WriteBlock(PB_END, nullptr, D);
  patchSize_ = out.GetPosition() + D;
  if (D == 0) return;

  CFile in;
  in.OpenOrThrow(dataPath, CFile::modeRead);
  CFile* current = &out;
  std::unique_ptr<CFile> volume;
  uint64_t countPos = out.GetPosition();
  uint64_t received = 0;
  const uint8_t zero[4] = {0, 0, 0, 0};
  out.Write(zero, 4);
  patchSize_ += 4;

  std::vector<uint8_t> buf(kDataPiece);
  for (uint64_t copied = 0; copied < D;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kDataPiece, D - copied));
    in.ReadExact(buf.data(), n);
    copied += n;
    if (!spanning) {
      out.Write(buf.data(), n);
      received += n;
      continue;
    }
    size_t done = WriteSome(*current, buf.data(), n);
    received += done;
    while (done < n) {
      // The disk is full: close this file with its count and continue on the next disk.
      WriteCountAt(*current, countPos, received);
      current->Close();
      volumeStarted = true;
      ++volumes_;
      const int disk = volumes_ + 1;
      const std::string name = VolumeName(outputPath, volumes_);
      if (Host().MessageBox(Format(ResString(kIdsInsertDisk).c_str(), disk), mb::OKCANCEL | mb::ICONINFORMATION) ==
          IDCANCEL)
        throw CUserException();
      bool warned = false;
      for (;;) {
        if (!warned && OtherEntries(hostpath::Folder(name), name)) {
          Host().MessageBox(ResString(kIdsDiskHasFiles), mb::OK | mb::ICONINFORMATION);
          warned = true;
        }
        auto next = std::make_unique<CFile>();
        std::string failure;
        try {
          next->OpenOrThrow(name, CFile::modeCreate | CFile::modeWrite);
        } catch (const CFileException& e) {
          failure = ErrorText(e);
        }
        if (failure.empty()) {
          const size_t rest = n - done;
          const size_t head = WriteSome(*next, zero, 4);
          const size_t body = head == 4 ? WriteSome(*next, buf.data() + done, rest) : 0;
          if (head == 4 && body == rest) {
            volume = std::move(next);
            current = volume.get();
            countPos = 0;
            received = rest;
            done = n;
            patchSize_ += 4;
            break;
          }
          next->Abort();
          RemoveFileQuietly(name);
          failure = ErrorText(CFileException(CFileException::diskFull, name));
        }
        if (Host().MessageBox(Format(ResString(kIdsDiskError).c_str(), failure.c_str(), disk),
                              mb::RETRYCANCEL | mb::ICONINFORMATION) == IDCANCEL)
          throw CUserException();
      }
    }
  }
  WriteCountAt(*current, countPos, received);
  if (volume) volume->Close();
}

void CPatchBuilder::ReplaceStubIcon(std::vector<uint8_t>& stub, const std::string& iconPath) {
  std::string temp;
  if (!MakeTempFileName("tmp", temp)) return;
  struct Remove {
    std::string& p;
    ~Remove() { RemoveFileQuietly(p); }
  } remove{temp};
  WriteWholeFile(temp, stub.data(), stub.size());

  const std::vector<uint8_t> ico = ReadWholeFile(iconPath);
  auto u16 = [&](size_t at) { return static_cast<uint32_t>(ico[at] | (ico[at + 1] << 8)); };
  auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
  const std::string bad = "图标文件无效: " + iconPath;
  if (ico.size() < 6 || u16(0) != 0 || u16(2) != 1 || u16(4) == 0) throw cCustomException(bad);
  const size_t count = u16(4);
  if (ico.size() < 6 + 16 * count) throw cCustomException(bad);

  pe::ResourceUpdater updater;
  std::string error;
  if (!updater.LoadFile(temp, &error)) throw cCustomException(error);
  const pe::ResourceId tIcon = pe::ResourceId::Id(rt::Icon), tGroup = pe::ResourceId::Id(rt::GroupIcon);
  const pe::ResourceId group = pe::ResourceId::Id(kIconGroupId);
  uint16_t language = 0;
  std::vector<uint16_t> oldIcons;
  for (const auto& r : updater.resources()) {
    if (!(r.type == tGroup) || !(r.name == group)) continue;
    language = r.language;
    for (size_t i = 0; 6 + 14 * (i + 1) <= r.data.size() && i < static_cast<size_t>(r.data[4] | (r.data[5] << 8)); ++i)
      oldIcons.push_back(static_cast<uint16_t>(r.data[6 + 14 * i + 12] | (r.data[6 + 14 * i + 13] << 8)));
  }
  for (uint16_t id : oldIcons) {
    for (const auto& r : std::vector<pe::Resource>(updater.resources()))
      if (r.type == tIcon && r.name == pe::ResourceId::Id(id)) updater.Remove(r.type, r.name, r.language);
  }
  uint16_t nextId = 1;
  for (const auto& r : updater.resources())
    if (r.type == tIcon && !r.name.isName) nextId = std::max<uint16_t>(nextId, static_cast<uint16_t>(r.name.id + 1));
  std::vector<uint8_t> dir(ico.begin(), ico.begin() + 6);
  for (size_t i = 0; i < count; ++i) {
    const size_t e = 6 + 16 * i;
    const uint32_t bytes = u32(e + 8), offset = u32(e + 12);
    if (offset > ico.size() || bytes > ico.size() - offset) throw cCustomException(bad);
    const uint16_t id = static_cast<uint16_t>(nextId + i);
    updater.Set(tIcon, pe::ResourceId::Id(id), language,
                std::vector<uint8_t>(ico.begin() + offset, ico.begin() + offset + bytes));
    dir.insert(dir.end(), ico.begin() + static_cast<long>(e), ico.begin() + static_cast<long>(e) + 12);
    dir.push_back(static_cast<uint8_t>(id));
    dir.push_back(static_cast<uint8_t>(id >> 8));
  }
  updater.Set(tGroup, group, language, std::move(dir));
  if (!updater.WriteFile(temp, &error)) throw cCustomException(error);
  stub = ReadWholeFile(temp);
}

}  // namespace kyp::fennick
