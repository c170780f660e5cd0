// The end block, the data area and its volumes; the applier's icon.
#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/carriedprogram.h"
#include "patch/engine/blockwriter.h"
#include "patch/engine/patchbuilder.h"
#include "platform/bytes.h"
#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/system.h"
#include "platform/text.h"

namespace kyp::fennick {

namespace {

constexpr size_t kDataPiece = 32768;

void WriteCountAt(CFile& f, uint64_t at, uint64_t count) {
  if (count > 0xFFFFFFFFu) throw cCustomException("数据区超过 4 GB。");
  PutU32At(f, at, static_cast<uint32_t>(count));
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
    if (folder + n == self) continue;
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
  IconFile icon;
  switch (ReadIconFile(iconPath, icon)) {
    case IconRead::fileError:
      throw CUserException();
    case IconRead::badFormat:
      throw cCustomException("图标文件无效: " + iconPath);
    case IconRead::ok:
      break;
  }
  if (!UpdateIconResources(stub, kStubIconGroup, kStubIconLanguage, icon))
    throw cCustomException("无法替换升级程序的图标: " + iconPath);
}

}  // namespace kyp::fennick
