// The end block, the data area and its volumes; the applier's icon.
#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/carriedprogram.h"
#include "patch/engine/blockwriter.h"
#include "patch/engine/patchbuilder.h"
#include "platform/bytes.h"
#include "platform/drives.h"
#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/staged.h"
#include "platform/text.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

namespace {

// Data is copied in 32,768-byte pieces, both into the output and onto each volume.
constexpr size_t kDataPiece = 32768;

// The count word is a u32, so a file that received more than 4 GB is refused with a message
// instead of storing a truncated count.
void WriteCountAt(CFile& f, uint64_t at, uint64_t count) {
  if (count > 0xFFFFFFFFu) throw cCustomException(ResString(IDS_DATA_OVER_4GB));
  PutU32At(f, at, static_cast<uint32_t>(count));
}

// Writes what fits on the disk holding the file: at most its free space (when known). A full
// disk gives a short count; other errors raise for the file.
size_t WriteSome(CFile& f, const uint8_t* p, size_t n) {
  uint64_t free = 0;
  size_t limit = n;
  // The free-space limit applies only when the drive reports it; otherwise the whole request is
  // attempted.
  if (Drives().FreeSpace(f.GetFilePath(), free)) limit = static_cast<size_t>(std::min<uint64_t>(n, free));
  if (limit == 0) return 0;
  const uint64_t before = f.GetPosition();
  try {
    f.Write(p, limit);
  } catch (const CFileException& e) {
    // On a full disk, the bytes that actually landed are measured from the file length and the
    // position is moved to the end. For example, with 40,000 before and 50,000 after, it returns
    // 10,000.
    if (!e.OutOfRoom()) throw;
    const uint64_t now = f.GetLength();
    f.Seek(static_cast<int64_t>(now), CFile::begin);
    return static_cast<size_t>(now > before ? now - before : 0);
  }
  return limit;
}

// True when the folder holds any entry besides "." and ".." other than `self`, which is skipped
// only when folder + name equals it exactly. A folder that cannot be opened gives false.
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

void CPatchBuilder::WriteDataArea(CStagedFile& output, std::unique_ptr<CFile>& data, const std::string& dataPath,
                                  const std::string& outputPath, std::vector<std::unique_ptr<CStagedFile>>& volumes) {
  CFile& out = output.file();
  // The length is taken before the data file is closed and released, so it can be reopened by path
  // for reading below.
  const uint64_t D = data->GetLength();
  data->Close();
  data.reset();

  bool spanning = false;
  if (Drives().Kind(outputPath) == DriveKind::Removable) {
    uint64_t free = 0;
    // Spanning is chosen only on a removable drive whose free space, in whole KB, is short. For
    // example, with D = 1,000,000, (D + 1031) / 1024 = 977, so 976 KB free spans.
    if (Drives().FreeSpace(output.path(), free) && free / 1024 < (D + 1031) / 1024) spanning = true;
  }

  CBlockWriter(out).WriteBlock(PB_END, nullptr, D);
  // The patch size counts the end block's header and the D data bytes; each volume's 4-byte count
  // word is added separately.
  patchSize_ = out.GetPosition() + D;
  // Empty data gets no count word and no copy.
  if (D == 0) return;

  CFile in;
  in.OpenOrThrow(dataPath, CFile::modeRead);
  CStagedFile* current = &output;
  uint64_t countPos = out.GetPosition();
  uint64_t received = 0;
  const uint8_t zero[4] = {0, 0, 0, 0};
  // A zero placeholder count is written at countPos and filled in by WriteCountAt with the bytes
  // that file actually received.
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
    // WriteSome may place only part of the piece; the rest goes to later volumes.
    size_t done = WriteSome(current->file(), buf.data(), n);
    received += done;
    while (done < n) {
      // The disk is full: its file is complete and put in place; the rest goes onto the next disk.
      WriteCountAt(current->file(), countPos, received);
      current->Commit();
      ++volumes_;
      // Disk numbers start at 2 for the first extra volume.
      const int disk = volumes_ + 1;
      const std::string name = VolumeName(outputPath, volumes_);
      if (Host().MessageBox(Format(ResString(IDS_INSERT_DISK).c_str(), disk), mb::OKCANCEL | mb::ICONINFORMATION) ==
          IDCANCEL)
        throw CUserException();
      bool warned = false;
      for (;;) {
        // Other files on the disk are warned about once per disk, and the build continues.
        if (!warned && OtherEntries(hostpath::Folder(name), name)) {
          Host().MessageBox(ResString(IDS_DISK_HOLDS_FILES), mb::OK | mb::ICONINFORMATION);
          warned = true;
        }
        auto next = std::make_unique<CStagedFile>();
        std::string failure;
        try {
          next->Create(name);
        } catch (const CFileException& e) {
          failure = ErrorText(e);
        }
        if (failure.empty()) {
          const size_t rest = n - done;
          // Each volume starts with its own count word at offset 0, and the body is tried only
          // when that word fits.
          const size_t head = WriteSome(next->file(), zero, 4);
          const size_t body = head == 4 ? WriteSome(next->file(), buf.data() + done, rest) : 0;
          if (head == 4 && body == rest) {
            volumes.push_back(std::move(next));
            current = volumes.back().get();
            countPos = 0;
            received = rest;
            done = n;
            patchSize_ += 4;
            break;
          }
          // A volume that could not take the whole rest is dropped and reported as a full disk;
          // Retry creates it again.
          next->Discard();
          failure = ErrorText(CFileException(CFileException::diskFull, name));
        }
        if (Host().MessageBox(Format(ResString(IDS_INSERT_DISK_ERROR).c_str(), failure.c_str(), disk),
                              mb::RETRYCANCEL | mb::ICONINFORMATION) == IDCANCEL)
          throw CUserException();
      }
    }
  }
  // The last file's count is written here. Only extra volumes are closed; the output stays open
  // for the caller.
  WriteCountAt(current->file(), countPos, received);
  if (current != &output) current->Close();
}

void CPatchBuilder::ReplaceStubIcon(std::vector<uint8_t>& stub, const std::string& iconPath) {
  // An icon that cannot be used is reported once; the applier keeps its own.
  kyp::ReplaceStubIcon(stub, iconPath);
}

}  // namespace kyp::fennick
