#include "installer/build/spanning.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <vector>

#include "installer/model/project.h"
#include "platform/bytes.h"
#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/system.h"
#include "platform/text.h"

namespace kyp {

namespace {

constexpr uint32_t kInsertDisk = 2014;         // "请插入磁盘号 %d。"
constexpr uint32_t kInsertDiskError = 2015;    // "错误: %s\n\n请插入磁盘号 %d。"
constexpr uint32_t kDiskHoldsFiles = 1186;
constexpr size_t kCopyChunk = 32768;
constexpr uint64_t kUnlimited = std::numeric_limits<uint64_t>::max();

// Whether the folder of `path` holds a file other than `path` itself.
bool FolderHoldsOtherFiles(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path self(path);
  for (fs::directory_iterator it(self.parent_path().empty() ? fs::path(".") : self.parent_path(), ec), end;
       !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec)) continue;
    if (it->path().filename() != self.filename()) return true;
  }
  return false;
}

// The copy of the data file into the installer and its parts.
class Spanner {
 public:
  enum class Mode { none, fixed, disk };

  Spanner(const CDataArray& project, CFile& output, uint64_t& installerSize)
      : project_(project), output_(output), installerSize_(installerSize) {}

  int Run(const std::string& dataPath) {
    CFile data;
    data.OpenOrThrow(dataPath, CFile::modeRead | CFile::shareDenyNone);
    const uint64_t length = data.GetLength();
    const std::string& out = project_.outputPath;

    // Split mode.
    if (project_.partSize != 0) {
      mode_ = Mode::fixed;
    } else if (OnRemovableMedia(out)) {
      uint64_t freeBytes = 0;
      if (Drives().FreeSpace(out, freeBytes) && (length + 1031) / 1024 > freeBytes / 1024) mode_ = Mode::disk;
    }

    // The installer's own count.
    cur_ = &output_;
    countPos_ = output_.GetPosition();
    count_ = 0;
    WriteU32(output_, 0);
    installerSize_ += 4;

    const bool separate = (project_.generalFlags & genflag::kSeparateParts) != 0;
    limit_ = project_.partSize != 0 ? static_cast<uint64_t>(project_.partSize) * 1024 : kUnlimited;
    room_ = kUnlimited;
    if (mode_ == Mode::disk) room_ = DiskRoom();
    if (project_.partSize != 0 || separate) {
      const int64_t room = limit_ == kUnlimited ? 1 : static_cast<int64_t>(limit_) - static_cast<int64_t>(countPos_) - 4;
      if (separate || room <= 0) {
        StartPart();
      } else if (limit_ != kUnlimited) {
        room_ = static_cast<uint64_t>(room);
      }
    }

    std::vector<uint8_t> buffer(kCopyChunk);
    for (;;) {
      const size_t n = data.Read(buffer.data(), buffer.size());
      if (n == 0) break;
      Write(buffer.data(), n);
    }

    SetCount();
    if (cur_ == &part_) part_.Close();
    data.Close();
    return parts_;
  }

 private:
  void SetCount() {
    const uint64_t end = cur_->GetPosition();
    cur_->Seek(static_cast<int64_t>(countPos_), CFile::begin);
    WriteU32(*cur_, static_cast<uint32_t>(count_));
    cur_->Seek(static_cast<int64_t>(end), CFile::begin);
  }

  // Bytes the current disk takes (what the drive reports free), unlimited when unknown.
  uint64_t DiskRoom() const {
    uint64_t freeBytes = 0;
    const std::string path = parts_ == 0 ? project_.outputPath : PartFileName(project_.outputPath, parts_);
    return Drives().FreeSpace(path, freeBytes) ? freeBytes : kUnlimited;
  }

  // The next part file of a fixed size (or the one separate part), on the same disk.
  void StartPart() {
    SetCount();
    if (cur_ == &part_) part_.Close();
    ++parts_;
    part_.OpenOrThrow(PartFileName(project_.outputPath, parts_), CFile::modeCreate | CFile::modeWrite);
    cur_ = &part_;
    countPos_ = 0;
    count_ = 0;
    WriteU32(part_, 0);
    installerSize_ += 4;
    if (mode_ == Mode::disk)
      room_ = DiskRoom();
    else
      room_ = limit_ == kUnlimited ? kUnlimited : limit_ - 4;
  }

  // The disk is full: the next part goes onto the next disk the user inserts.
  void NextDisk() {
    SetCount();
    cur_->Close();
    ++parts_;
    const std::string path = PartFileName(project_.outputPath, parts_);
    if (Host().MessageBox(Format(ResString(kInsertDisk).c_str(), parts_ + 1), mb::OKCANCEL | mb::ICONINFORMATION) !=
        IDOK)
      throw CUserException();
    for (;;) {
      if (!warnedFiles_ && FolderHoldsOtherFiles(path)) {
        MessageBoxId(kDiskHoldsFiles, mb::OK | mb::ICONINFORMATION);
        warnedFiles_ = true;
      }
      std::string error;
      try {
        part_.OpenOrThrow(path, CFile::modeCreate | CFile::modeWrite);
        try {
          WriteU32(part_, 0);
          room_ = DiskRoom();
          if (room_ == 0) throw CFileException(CFileException::diskFull, path);
        } catch (const CFileException&) {
          part_.Abort();
          RemoveFileQuietly(path);
          throw;
        }
        break;
      } catch (const CFileException& e) {
        e.GetErrorMessage(error);
      }
      if (Host().MessageBox(Format(ResString(kInsertDiskError).c_str(), error.c_str(), parts_ + 1),
                            mb::RETRYCANCEL | mb::ICONINFORMATION) != IDRETRY)
        throw CUserException();
    }
    cur_ = &part_;
    countPos_ = 0;
    count_ = 0;
    installerSize_ += 4;
  }

  void Write(const uint8_t* p, size_t n) {
    while (n > 0) {
      if (room_ == 0) {
        if (mode_ == Mode::disk)
          NextDisk();
        else
          StartPart();
      }
      const size_t piece = static_cast<size_t>(std::min<uint64_t>(n, room_));
      size_t wrote = piece;
      if (mode_ == Mode::disk) {
        // A full disk stops the write short: what landed stays, the rest goes onto the next disk.
        const uint64_t before = cur_->GetPosition();
        try {
          cur_->Write(p, piece);
        } catch (const CFileException& e) {
          if (e.cause() != CFileException::diskFull) throw;
          wrote = static_cast<size_t>(cur_->GetPosition() - before);
          room_ = wrote;
        }
      } else {
        cur_->Write(p, piece);
      }
      count_ += wrote;
      if (room_ != kUnlimited) room_ -= wrote;
      p += wrote;
      n -= wrote;
    }
  }

  const CDataArray& project_;
  CFile& output_;
  uint64_t& installerSize_;
  Mode mode_ = Mode::none;
  CFile* cur_ = nullptr;
  CFile part_;
  uint64_t countPos_ = 0;
  uint64_t count_ = 0;
  uint64_t limit_ = kUnlimited;
  uint64_t room_ = kUnlimited;
  int parts_ = 0;
  bool warnedFiles_ = false;
};

}  // namespace

std::string PartFileName(const std::string& outputPath, int part) {
  return hostpath::StripExtension(outputPath) + Format(".D%2.2d", part);
}

bool OnRemovableMedia(const std::string& path) {
  if (path.empty()) return false;
  const DriveKind kind = Drives().Kind(path);
  return kind == DriveKind::Removable || kind == DriveKind::CdRom;
}

int WriteSpannedData(const CDataArray& project, CFile& output, const std::string& dataPath,
                     uint64_t& installerSize) {
  return Spanner(project, output, installerSize).Run(dataPath);
}

void DeleteDownloadPackages(const CDataArray& project) {
  namespace fs = std::filesystem;
  const std::string folder = hostpath::WithSlash(project.downloadFolder);
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::vector<fs::path> doomed;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kindError;
    if (it->is_directory(kindError)) continue;
    const std::string name = it->path().filename().string();
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".bin") != 0) continue;
    const std::string stem = name.substr(0, name.size() - 4);
    if (std::all_of(stem.begin(), stem.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
      doomed.push_back(it->path());
  }
  for (const fs::path& p : doomed) fs::remove(p, ec);
}

std::string DownloadPackageName(const std::string& folder, int number) {
  return hostpath::WithSlash(folder) + Format("%d.bin", number);
}

std::string NextDownloadPackageName(const CDataArray& project, int& next) {
  return DownloadPackageName(project.downloadFolder, next++);
}

}  // namespace kyp
