#include "patch/engine/patchdelta.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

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

// Opens a source; false with errno set when it cannot be opened.
bool OpenInput(CSourceInput& in, const std::string& path) {
  int err = 0;
  if (in.OpenSource(path, &err)) return true;
  errno = err;
  return false;
}

// A source that reports how much of it has been read after every read.
class CReportingInput : public CSourceInput {
 public:
  explicit CReportingInput(const CDeltaEncoder::ReadProgressFn* report) : report_(report) {}
  size_t Read(void* buffer, size_t n) override {
    const size_t got = CSourceInput::Read(buffer, n);
    if (*report_) (*report_)(GetPosition());
    return got;
  }

 private:
  const CDeltaEncoder::ReadProgressFn* report_;
};

// Sums the open input from its start to its length in pieces, the zones (when given, resolved
// against the file) masked; `record` (when given) takes the bytes as read. False when the file
// ends early.
bool SumInput(CSourceInput& in, uint32_t& checksum, const CExcludedZoneArray* zones, CVersionRecorder* record) {
  const uint64_t length = in.GetLength();
  CExcludedZoneArray resolved;
  if (zones && !zones->empty()) {
    resolved = *zones;
    resolved.ResolveAll(in);
  }
  std::vector<uint8_t> buf(kPiece);
  uint32_t s = 0;
  for (uint64_t offset = 0; offset < length;) {
    StopIfTerminationRequested();
    WorkStep();
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kPiece, length - offset));
    if (in.Read(buf.data(), n) != n) return false;
    if (record) record->Add(buf.data(), n);
    if (!resolved.empty()) resolved.MaskBuffer(buf.data(), offset, n);
    s = PatchChecksum(buf.data(), n, s);
    offset += n;
  }
  checksum = s;
  return true;
}

bool Checksum(const std::string& path, uint32_t& checksum, uint64_t& length, const CExcludedZoneArray* zones,
              SourceRead* read) {
  checksum = 0;
  length = 0;
  CSourceInput in;
  try {
    if (!OpenInput(in, path)) return false;
    uint32_t s = 0;
    if (!SumInput(in, s, zones, nullptr)) {
      if (read) throw SourceChanged{path};
      return false;
    }
    if (read) {
      *read = in.Finish();
      if (!read->steady) throw SourceChanged{path};
    }
    checksum = s;
    length = in.GetLength();
    return true;
  } catch (const CFileException&) {
    return false;
  }
}

}  // namespace

bool ComputeChecksumAndFacts(const std::string& path, uint32_t& checksum, uint64_t& length,
                             const CExcludedZoneArray& zones, SourceRead& read, uint32_t* version,
                             std::array<uint8_t, 20>* versionData, const std::function<void()>& afterRead) {
  checksum = 0;
  length = 0;
  CSourceInput in;
  if (afterRead) in.SetBeforeLook(afterRead);
  CVersionRecorder record;
  uint32_t s = 0;
  try {
    if (!OpenInput(in, path)) return false;
    if (!SumInput(in, s, &zones, versionData ? &record : nullptr)) throw SourceChanged{path};
    // The times are those of the bytes read when the file stayed the one opened, as it was.
    read = in.Finish();
  } catch (const CFileException&) {
    return false;
  }
  if (!read.steady) throw SourceChanged{path};
  checksum = s;
  length = in.GetLength();
  if (versionData) {
    std::optional<uint32_t> found = record.Finish(length, *versionData);
    if (!found) {
      // Resources that reach beyond what was kept: the record of the whole file as read again.
      std::vector<uint8_t> bytes(static_cast<size_t>(length));
      try {
        in.SeekToBegin();
        in.ReadExact(bytes.data(), bytes.size());
      } catch (const CFileException&) {
        throw SourceChanged{path};
      }
      if (!in.Finish().steady) throw SourceChanged{path};
      found = GetImageVersionData(bytes, *versionData);
    }
    if (version) *version = *found;
  }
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

bool ComputePatchFileChecksum(const std::string& path, uint32_t& checksum, uint64_t& length, SourceRead* read) {
  return Checksum(path, checksum, length, nullptr, read);
}

bool ComputeFileChecksumMasked(const std::string& path, uint32_t& checksum, uint64_t& length,
                               const CExcludedZoneArray& zones, SourceRead* read) {
  return Checksum(path, checksum, length, &zones, read);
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
  newRead_ = oldRead_ = SourceRead{};
  CReportingInput target(&readProgress_);
  CSourceInput reference;
  if (!target.OpenSource(newPath)) {
    status_ = kNewMissing;
    return;
  }
  if (!reference.OpenSource(oldPath)) {
    status_ = kOldMissing;
    return;
  }
  zones_ = zones;
  zones_.ResolveAll(reference);
  struct Clear {
    CExcludedZoneArray& z;
    ~Clear() { z.clear(); }
  } clear{zones_};
  try {
    EncodeFiles(out, target, reference, windowShift, showProgress && !readProgress_, progressLow, progressHigh);
  } catch (const CFileException& e) {
    // The new file ended before the length it had when the encoder began.
    if (e.cause() == CFileException::endOfFile && e.fileName() == target.GetFilePath()) throw SourceChanged{newPath};
    throw;
  }
  newRead_ = target.Finish();
  oldRead_ = reference.Finish();
}

void CDeltaEncoder::PumpMessages() {
  if (!readProgress_) kyp::CDeltaEncoder::PumpMessages();
}

void CDeltaEncoder::OnReferenceRead(uint8_t* data, size_t n, uint64_t fileOffset) {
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
