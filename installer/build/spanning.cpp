/*
 * Copies the build's compressed data file into the installer and, when it must be split, into
 * numbered part files beside it, and manages the folder of download packages. Spanner chooses a
 * mode (none, a set part size, or one file per removable disk). It writes a 4-byte count ahead of
 * each file's data and patches it when that file ends, then rolls over to the next part or disk
 * whenever the room left reaches zero. New parts are collected in parts for the caller; in disk
 * mode each full disk's file is committed at once.
 */
#include "installer/build/spanning.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <vector>

#include "installer/model/project.h"
#include "platform/bytes.h"
#include "platform/drives.h"
#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/staged.h"
#include "platform/tempfiles.h"
#include "platform/text.h"
#include "resources/kyp/resource.h"

namespace kyp {

namespace {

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

  Spanner(const CDataArray& project, CStagedFile& output, uint64_t& installerSize,
          std::vector<std::unique_ptr<CStagedFile>>& parts)
      : project_(project), output_(output), installerSize_(installerSize), parts_(parts) {}

  int Run(const std::string& dataPath) {
    CFile data;
    OpenScratchFile(data, dataPath, CFile::modeRead | CFile::shareDenyNone);
    const uint64_t length = data.GetLength();
    const std::string& out = project_.outputPath;

    // Split mode.
    if (project_.partSize != 0) {
      mode_ = Mode::fixed;
    } else if (OnRemovableMedia(out)) {
      uint64_t freeBytes = 0;
      if (Drives().FreeSpace(output_.path(), freeBytes) && (length + 1031) / 1024 > freeBytes / 1024)
        mode_ = Mode::disk;
    }

    // The installer's own count.
    cur_ = &output_;
    // The installer's count is written as 0 at its current end and patched by SetCount once its
    // share of the data is known.
    countPos_ = output_.file().GetPosition();
    count_ = 0;
    WriteU32(output_.file(), 0);
    installerSize_ += 4;

    const bool separate = (project_.generalFlags & genflag::kSeparateParts) != 0;
    limit_ = project_.partSize != 0 ? static_cast<uint64_t>(project_.partSize) * 1024 : kUnlimited;
    room_ = kUnlimited;
    if (mode_ == Mode::disk) room_ = DiskRoom();
    // Room in the installer is the part size less what it already holds and its count: part size
    // 1440 gives 1474560 bytes, and with the count at 1000000, 474556 data bytes fit. Separate
    // parts, or no room, send all data to parts.
    if (project_.partSize != 0 || separate) {
      const int64_t room =
          limit_ == kUnlimited ? 1 : static_cast<int64_t>(limit_) - static_cast<int64_t>(countPos_) - 4;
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

    // The installer stays open for the caller; a last part is closed. The result is the part
    // count, 0 when all data fit in the installer.
    SetCount();
    if (cur_ != &output_) cur_->Close();
    data.Close();
    return partCount_;
  }

 private:
  CFile& Current() { return cur_->file(); }

  // Returns to the end after patching, so later writes go on after the data.
  void SetCount() {
    CFile& f = Current();
    const uint64_t end = f.GetPosition();
    f.Seek(static_cast<int64_t>(countPos_), CFile::begin);
    WriteU32(f, static_cast<uint32_t>(count_));
    f.Seek(static_cast<int64_t>(end), CFile::begin);
  }

  // Bytes the disk of a file takes (what the drive reports free), unlimited when unknown.
  static uint64_t DiskRoom(const std::string& path) {
    uint64_t freeBytes = 0;
    return Drives().FreeSpace(path, freeBytes) ? freeBytes : kUnlimited;
  }
  uint64_t DiskRoom() const { return DiskRoom(cur_->path()); }

  // The next part file of a fixed size (or the one separate part), on the same disk.
  void StartPart() {
    SetCount();
    if (cur_ != &output_) cur_->Close();
    ++partCount_;
    parts_.push_back(std::make_unique<CStagedFile>());
    parts_.back()->Create(PartFileName(project_.outputPath, partCount_));
    cur_ = parts_.back().get();
    countPos_ = 0;
    count_ = 0;
    WriteU32(Current(), 0);
    installerSize_ += 4;
    if (mode_ == Mode::disk) room_ = DiskRoom();
    else room_ = limit_ == kUnlimited ? kUnlimited : limit_ - 4;
  }

  // The disk is full: its file is complete and put in place, and the next part goes onto the next
  // disk the user inserts.
  void NextDisk() {
    SetCount();
    // A full disk is committed at once, since it is removed before the build ends.
    cur_->Commit();
    ++partCount_;
    const std::string path = PartFileName(project_.outputPath, partCount_);
    // partCount_ is already the new part's number: the first full disk writes .D01 and asks for
    // disk 2, the installer being disk 1.
    if (Host().MessageBox(Format(ResString(IDS_INSERT_DISK).c_str(), partCount_ + 1),
                          mb::OKCANCEL | mb::ICONINFORMATION) != IDOK) {
      // Still the first disk: its installer has no data section to go with it.
      if (cur_ == &output_) output_.RemoveCommitted();
      throw CUserException();
    }
    std::unique_ptr<CStagedFile> part;
    for (;;) {
      if (!warnedFiles_ && FolderHoldsOtherFiles(path)) {
        MessageBoxId(IDS_DISK_HOLDS_FILES, mb::OK | mb::ICONINFORMATION);
        warnedFiles_ = true;
      }
      std::string error;
      part = std::make_unique<CStagedFile>();
      try {
        part->Create(path);
        try {
          WriteU32(part->file(), 0);
          room_ = DiskRoom(part->path());
          // A disk with no free room counts as a failed create: the part is discarded and the user
          // may retry or cancel.
          if (room_ == 0) throw CFileException(CFileException::diskFull, path);
        } catch (const CFileException&) {
          part->Discard();
          throw;
        }
        break;
      } catch (const CFileException& e) {
        e.GetErrorMessage(error);
      }
      if (Host().MessageBox(Format(ResString(IDS_INSERT_DISK_ERROR).c_str(), error.c_str(), partCount_ + 1),
                            mb::RETRYCANCEL | mb::ICONINFORMATION) != IDRETRY)
        throw CUserException();
    }
    parts_.push_back(std::move(part));
    cur_ = parts_.back().get();
    countPos_ = 0;
    count_ = 0;
    installerSize_ += 4;
  }

  void Write(const uint8_t* p, size_t n) {
    while (n > 0) {
      if (room_ == 0) {
        if (mode_ == Mode::disk) NextDisk();
        else StartPart();
      }
      const size_t piece = static_cast<size_t>(std::min<uint64_t>(n, room_));
      size_t wrote = piece;
      if (mode_ == Mode::disk) {
        // A full disk stops the write short: what landed stays, the rest goes onto the next disk.
        const uint64_t before = Current().GetPosition();
        try {
          Current().Write(p, piece);
        } catch (const CFileException& e) {
          if (!e.OutOfRoom()) throw;
          // Only out-of-room errors are taken in: the bytes that landed count, and room_ is set to
          // them so it reaches 0 below and the next pass moves on.
          wrote = static_cast<size_t>(Current().GetPosition() - before);
          room_ = wrote;
        }
      } else {
        Current().Write(p, piece);
      }
      count_ += wrote;
      if (room_ != kUnlimited) room_ -= wrote;
      p += wrote;
      n -= wrote;
    }
  }

  const CDataArray& project_;
  CStagedFile& output_;
  uint64_t& installerSize_;
  std::vector<std::unique_ptr<CStagedFile>>& parts_;
  Mode mode_ = Mode::none;
  CStagedFile* cur_ = nullptr;
  uint64_t countPos_ = 0;
  uint64_t count_ = 0;
  uint64_t limit_ = kUnlimited;
  uint64_t room_ = kUnlimited;
  int partCount_ = 0;
  bool warnedFiles_ = false;
};

}  // namespace

std::string PartFileName(const std::string& outputPath, int part) {
  // E.g. setup.exe and part 3 give setup.D03.
  return hostpath::StripExtension(outputPath) + Format(".D%2.2d", part);
}

void DeleteLaterParts(const std::string& outputPath, int last) {
  // Stale parts of an earlier, longer build go in sequence up to .D99; the first missing number or
  // non-regular name (lstat, so a link stops it) ends the run.
  for (int part = last + 1; part <= 99; ++part) {
    const std::string path = PartFileName(outputPath, part);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) break;
    RemoveFileQuietly(path);
  }
}

bool OnRemovableMedia(const std::string& path) {
  if (path.empty()) return false;
  const DriveKind kind = Drives().Kind(path);
  return kind == DriveKind::Removable || kind == DriveKind::CdRom;
}

int WriteSpannedData(const CDataArray& project, CStagedFile& output, const std::string& dataPath,
                     uint64_t& installerSize, std::vector<std::unique_ptr<CStagedFile>>& parts) {
  return Spanner(project, output, installerSize, parts).Run(dataPath);
}

void CreateDownloadFolder(const CDataArray& project) {
  std::error_code ec;
  std::filesystem::create_directories(hostpath::WithSlash(project.downloadFolder), ec);
}

void DeleteDownloadPackages(const CDataArray& project, int kept) {
  namespace fs = std::filesystem;
  CreateDownloadFolder(project);
  const std::string folder = hostpath::WithSlash(project.downloadFolder);
  std::error_code ec;
  std::vector<fs::path> doomed;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kindError;
    if (it->is_directory(kindError)) continue;
    const std::string name = it->path().filename().string();
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".bin") != 0) continue;
    const std::string stem = name.substr(0, name.size() - 4);
    if (!std::all_of(stem.begin(), stem.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) continue;
    // Only 1 to kept without leading zeros stays; the nine-digit cap keeps stoi within int. E.g.
    // kept 3: 0.bin, 01.bin and 4.bin go, non-digit stems stay.
    const bool ours = stem.size() <= 9 && stem[0] != '0' && std::stoi(stem) <= kept;
    if (!ours) doomed.push_back(it->path());
  }
  for (const fs::path& p : doomed) fs::remove(p, ec);
}

std::string DownloadPackageName(const std::string& folder, int number) {
  return hostpath::WithSlash(folder) + Format("%d.bin", number);
}

std::string NextDownloadPackageName(const CDataArray& project, int& next) {
  // Returns the name for next, then moves it on: 1 gives 1.bin and leaves 2.
  return DownloadPackageName(project.downloadFolder, next++);
}

}  // namespace kyp
