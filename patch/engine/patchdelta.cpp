#include "patch/engine/patchdelta.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <zlib.h>

#include "common/compress.h"
#include "common/fileversion.h"
#include "common/sourceinput.h"
#include "common/workstep.h"
#include "patch/engine/deflater.h"
#include "platform/bytes.h"
#include "platform/exceptions.h"
#include "platform/signals.h"

namespace kyp::fennick {

namespace {

constexpr size_t kPiece = 32768;

uint32_t Rotl1(uint32_t s) { return (s << 1) | (s >> 31); }

bool OpenShared(CFile& f, const std::string& path) { return f.Open(path, CFile::modeRead | CFile::shareDenyNone); }

// A file that reports how much of it has been read after every read.
class CReportingFile : public CPrintingFile {
 public:
  explicit CReportingFile(const CDeltaEncoder::ReadProgressFn* report) : report_(report) {}
  size_t Read(void* buffer, size_t n) override {
    const size_t got = CPrintingFile::Read(buffer, n);
    read_ += got;
    if (*report_) (*report_)(read_);
    return got;
  }
  uint64_t Seek(int64_t offset, SeekPosition from) override {
    const uint64_t at = CPrintingFile::Seek(offset, from);
    read_ = at;
    return at;
  }

 private:
  const CDeltaEncoder::ReadProgressFn* report_;
  uint64_t read_ = 0;
};

// `kept` (when not null) receives the bytes read, unmasked.
bool ChecksumOpen(CFile& f, uint32_t& checksum, uint64_t& length, const CExcludedZoneArray* zones,
                  ReadPrint* print, std::vector<uint8_t>* kept = nullptr) {
  length = f.GetLength();
  uint32_t crc = crc32(0, nullptr, 0);
  CExcludedZoneArray resolved;
  if (zones && !zones->empty()) {
    resolved = *zones;
    resolved.ResolveAll(f);
  }
  std::vector<uint8_t> buf(kPiece);
  if (kept) kept->reserve(static_cast<size_t>(length));
  uint32_t s = 0;
  uint64_t offset = 0;
  while (offset < length) {
    StopIfTerminationRequested();
    WorkStep();
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kPiece, length - offset));
    if (f.Read(buf.data(), n) != n) {
      if (print) throw SourceChanged{f.GetFilePath()};
      throw CFileException(CFileException::endOfFile, f.GetFilePath());
    }
    if (print) crc = static_cast<uint32_t>(crc32(crc, buf.data(), static_cast<uInt>(n)));
    if (kept) kept->insert(kept->end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n));
    if (!resolved.empty()) resolved.MaskBuffer(buf.data(), offset, n);
    s = PatchChecksum(buf.data(), n, s);
    offset += n;
  }
  if (print) {
    // Bytes beyond the length measured at the start: the file grew while it was read.
    uint8_t more;
    if (f.Read(&more, 1) != 0) throw SourceChanged{f.GetFilePath()};
    *print = ReadPrint{length, crc};
  }
  checksum = s;
  return true;
}

bool Checksum(const std::string& path, uint32_t& checksum, uint64_t& length, const CExcludedZoneArray* zones,
              ReadPrint* print) {
  checksum = 0;
  length = 0;
  CFile f;
  if (!OpenShared(f, path)) return false;
  try {
    return ChecksumOpen(f, checksum, length, zones, print);
  } catch (const CFileException&) {
    checksum = 0;
    length = 0;
    return false;
  }
}

// A file read that can say what the file it opened is now, whatever its path names.
class CLookingFile : public CFile {
 public:
  bool Stamp(FileStamp& out) const {
    struct stat sb;
    if (::fstat(fd_, &sb) != 0) return false;
    out = FileStampOf(sb);
    return true;
  }
  bool Times(std::array<uint8_t, 24>& out) const { return GetOpenFileTimes(fd_, out); }
};

}  // namespace

bool ComputeChecksumAndFacts(const std::string& path, uint32_t& checksum, uint64_t& length,
                             const CExcludedZoneArray& zones, ReadPrint& print, ReadFacts& facts,
                             const std::function<void()>& afterRead) {
  checksum = 0;
  length = 0;
  CLookingFile f;
  if (!OpenShared(f, path)) return false;
  FileStamp opened;
  std::vector<uint8_t> bytes;
  try {
    if (!f.Stamp(opened)) return false;
    ChecksumOpen(f, checksum, length, &zones, &print, facts.wantVersion ? &bytes : nullptr);
  } catch (const CFileException&) {
    checksum = 0;
    length = 0;
    return false;
  }
  if (afterRead) afterRead();
  // The times are those of the bytes read when the file is still the one opened, as it was.
  facts.hasTimes = f.Times(facts.times);
  FileStamp now;
  if (!f.Stamp(now) || !(now == opened)) throw SourceChanged{path};
  if (facts.wantVersion) facts.version = GetImageVersionData(bytes, facts.versionData);
  return true;
}

uint32_t PatchChecksum(const void* data, size_t size, uint32_t seed) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t s = seed;
  size_t i = 0;
  for (; i + 4 <= size; i += 4) {
    const uint32_t w = GetU32(p + i);
    s = Rotl1(s) + w;
  }
  for (; i < size; ++i) s = Rotl1(s) + p[i];
  return s;
}

bool ComputePatchFileChecksum(const std::string& path, uint32_t& checksum, uint64_t& length, ReadPrint* print) {
  return Checksum(path, checksum, length, nullptr, print);
}

bool ComputeFileChecksumMasked(const std::string& path, uint32_t& checksum, uint64_t& length,
                               const CExcludedZoneArray& zones, ReadPrint* print) {
  return Checksum(path, checksum, length, &zones, print);
}

size_t CPrintingFile::Read(void* buffer, size_t n) {
  const size_t got = CFile::Read(buffer, n);
  if (got > 0 && inOrder_) {
    print_.crc = static_cast<uint32_t>(crc32(print_.crc, static_cast<const Bytef*>(buffer), static_cast<uInt>(got)));
    print_.length += got;
  }
  return got;
}

uint64_t CPrintingFile::Seek(int64_t offset, SeekPosition from) {
  const uint64_t at = CFile::Seek(offset, from);
  // A read from the start begins a new print; one that skips about makes none (it can agree
  // with no other read).
  if (at == 0) {
    print_ = ReadPrint{};
    inOrder_ = true;
  } else if (at != print_.length || !inOrder_) {
    inOrder_ = false;
    print_ = ReadPrint{~uint64_t{0}, 0};
  }
  return at;
}

bool FilesEqualMasked(const std::string& pathA, const std::string& pathB, const CExcludedZoneArray& zones) {
  CFile a, b;
  if (!OpenShared(a, pathA) || !OpenShared(b, pathB)) return false;
  try {
    const uint64_t length = a.GetLength();
    if (b.GetLength() != length) return false;
    CExcludedZoneArray za = zones, zb = zones;
    za.ResolveAll(a);
    zb.ResolveAll(b);
    std::vector<uint8_t> ba(kPiece), bb(kPiece);
    for (uint64_t offset = 0; offset < length;) {
      StopIfTerminationRequested();
      WorkStep();
      const size_t n = static_cast<size_t>(std::min<uint64_t>(kPiece, length - offset));
      a.ReadExact(ba.data(), n);
      b.ReadExact(bb.data(), n);
      za.MaskBuffer(ba.data(), offset, n);
      zb.MaskBuffer(bb.data(), offset, n);
      if (std::memcmp(ba.data(), bb.data(), n) != 0) return false;
      offset += n;
    }
    return true;
  } catch (const CFileException&) {
    return false;
  }
}

void CDeltaEncoder::Encode(CFile& out, const std::string& newPath, const std::string& oldPath,
                           const CExcludedZoneArray& zones, int windowShift, bool showProgress, int progressLow,
                           int progressHigh) {
  status_ = kDone;
  CReportingFile target(&readProgress_);
  CFile reference;
  if (!OpenShared(target, newPath)) {
    status_ = kNewMissing;
    return;
  }
  if (!OpenShared(reference, oldPath)) {
    status_ = kOldMissing;
    return;
  }
  zones_ = zones;
  zones_.ResolveAll(reference);
  struct Clear {
    CExcludedZoneArray& z;
    ~Clear() { z.clear(); }
  } clear{zones_};
  newPrint_ = oldPrint_ = ReadPrint{};
  oldInOrder_ = true;
  try {
    EncodeFiles(out, target, reference, windowShift, showProgress && !readProgress_, progressLow, progressHigh);
  } catch (const CFileException& e) {
    // The new file ended before the length it had when the encoder began.
    if (e.cause() == CFileException::endOfFile && e.fileName() == target.GetFilePath()) throw SourceChanged{newPath};
    throw;
  }
  newPrint_ = target.Print();
}

void CDeltaEncoder::PumpMessages() {
  if (!readProgress_) kyp::CDeltaEncoder::PumpMessages();
}

void CDeltaEncoder::OnReferenceRead(uint8_t* data, size_t n, uint64_t fileOffset) {
  if (oldInOrder_ && fileOffset == oldPrint_.length) {
    oldPrint_.crc = static_cast<uint32_t>(crc32(oldPrint_.crc, data, static_cast<uInt>(n)));
    oldPrint_.length += n;
  } else {
    oldInOrder_ = false;
  }
  if (!zones_.empty()) zones_.MaskBuffer(data, fileOffset, n);
}

int CDeltaEncoder::CompressStream(CFile& out, CFile& in, uint64_t length) {
  // The stream is compressed from its position to its end, which is `length` bytes here.
  (void)length;
  CDeflater deflater;
  // The compression looks at the work step after every piece it reads.
  deflater.SetProgress([](uint64_t) { WorkStep(); });
  deflater.Compress(out, in);
  return 0;
}

}  // namespace kyp::fennick
