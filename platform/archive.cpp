/*
 * Reads and writes the archive's little-endian format through one buffer, where len_ counts bytes
 * waiting to be written when storing and valid input bytes when loading. Every typed writer ends
 * in Write, which flushes the buffer to the file when it is full. Every typed reader ends in Read,
 * which refills from the file and raises the end-of-file exception once the file is exhausted.
 * Strings are converted to or from code page 936 and carry a one-, three- or seven-byte length
 * prefix, and counts take two or six bytes. Close, or the destructor without reporting, writes
 * whatever is still buffered.
 */
#include "platform/archive.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"
#include "platform/exceptions.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "resources/shared_ids.h"

namespace kyp {

std::string LOGFONT::FaceName() const {
  size_t n = 0;
  while (n < lfFaceName.size() && lfFaceName[n] != 0) ++n;
  return FromCp936(std::string(reinterpret_cast<const char*>(lfFaceName.data()), n));
}

void LOGFONT::SetFaceName(const std::string& utf8) {
  const std::string bytes = ToCp936(utf8, IDS_FIELD_FONT_NAME);
  // The converted bytes must leave room for a terminating zero, so 31 bytes of code page 936 are
  // accepted and 32 or more are refused with the name in the message.
  if (bytes.size() >= lfFaceName.size())
    throw cCustomException(ReplaceFirstPercentS(ResString(IDS_FONT_NAME_TOO_LONG), utf8));
  // Zero-filling first leaves no bytes of a previous, longer name behind; ToBytes and the
  // defaulted equality both see all 32 bytes.
  lfFaceName.fill(0);
  std::memcpy(lfFaceName.data(), bytes.data(), bytes.size());
}

// Five 32-bit fields go at offsets 0 to 19, eight single bytes at 20 to 27 and the face-name bytes
// at 28 to 59, making kSize 60; FromBytes reads the same offsets.
void LOGFONT::ToBytes(uint8_t out[kSize]) const {
  auto put32 = [&](size_t at, int32_t v) { PutU32(out + at, static_cast<uint32_t>(v)); };
  put32(0, lfHeight);
  put32(4, lfWidth);
  put32(8, lfEscapement);
  put32(12, lfOrientation);
  put32(16, lfWeight);
  out[20] = lfItalic;
  out[21] = lfUnderline;
  out[22] = lfStrikeOut;
  out[23] = lfCharSet;
  out[24] = lfOutPrecision;
  out[25] = lfClipPrecision;
  out[26] = lfQuality;
  out[27] = lfPitchAndFamily;
  std::memcpy(out + 28, lfFaceName.data(), 32);
}

LOGFONT LOGFONT::FromBytes(const uint8_t in[kSize]) {
  auto get32 = [&](size_t at) { return GetS32(in + at); };
  LOGFONT lf;
  lf.lfHeight = get32(0);
  lf.lfWidth = get32(4);
  lf.lfEscapement = get32(8);
  lf.lfOrientation = get32(12);
  lf.lfWeight = get32(16);
  lf.lfItalic = in[20];
  lf.lfUnderline = in[21];
  lf.lfStrikeOut = in[22];
  lf.lfCharSet = in[23];
  lf.lfOutPrecision = in[24];
  lf.lfClipPrecision = in[25];
  lf.lfQuality = in[26];
  lf.lfPitchAndFamily = in[27];
  std::memcpy(lf.lfFaceName.data(), in + 28, 32);
  return lf;
}

CArchive::CArchive(CFile* file, Mode mode, size_t bufferSize)
    : file_(file), mode_(mode), buf_(std::max<size_t>(bufferSize, 64)) {}

CArchive::~CArchive() {
  if (IsStoring() && len_ > 0) {
    try {
      Flush();
    } catch (...) {
      // A destructor cannot report; callers that care call Close().
    }
  }
}

void CArchive::Flush() {
  if (IsStoring() && len_ > 0) {
    // len_ is cleared before the file write, so if that write throws, the buffered bytes are
    // dropped and are not written a second time.
    const size_t n = len_;
    len_ = 0;
    file_->Write(buf_.data(), n);
  }
}

void CArchive::Close() { Flush(); }

void CArchive::Write(const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    // The buffer is flushed only when full, so 10000 bytes through a 4096-byte buffer leave as
    // 4096 and 4096, with 1808 still buffered.
    if (len_ == buf_.size()) Flush();
    const size_t k = std::min(n, buf_.size() - len_);
    std::memcpy(buf_.data() + len_, p, k);
    len_ += k;
    p += k;
    n -= k;
  }
}

void CArchive::FillBuffer() {
  pos_ = 0;
  len_ = file_->Read(buf_.data(), buf_.size());
}

void CArchive::Read(void* data, size_t n) {
  auto* p = static_cast<uint8_t*>(data);
  while (n > 0) {
    // Refills only once every buffered byte is used; an empty refill means the file ended short of
    // n, and bytes already copied stay in data.
    if (pos_ == len_) {
      FillBuffer();
      if (len_ == 0) throw CFileException(CFileException::endOfFile, file_->GetFilePath());
    }
    const size_t k = std::min(n, len_ - pos_);
    std::memcpy(p, buf_.data() + pos_, k);
    pos_ += k;
    p += k;
    n -= k;
  }
}

void CArchive::WriteU16(uint16_t v) {
  uint8_t b[2];
  PutU16(b, v);
  Write(b, 2);
}

void CArchive::WriteU32(uint32_t v) {
  uint8_t b[4];
  PutU32(b, v);
  Write(b, 4);
}

uint8_t CArchive::ReadU8() {
  uint8_t b;
  Read(&b, 1);
  return b;
}

uint16_t CArchive::ReadU16() {
  uint8_t b[2];
  Read(b, 2);
  return GetU16(b);
}

uint32_t CArchive::ReadU32() {
  uint8_t b[4];
  Read(b, 4);
  return GetU32(b);
}

void CArchive::WriteRawString(const std::string& bytes) {
  const size_t n = bytes.size();
  // Below 255 the length is one byte; below 65534 it is the marker 0xFF then 16 bits; otherwise
  // 0xFF, 0xFFFF and 32 bits. A 300-byte string starts FF 2C 01.
  if (n < 0xFF) {
    WriteU8(static_cast<uint8_t>(n));
  } else if (n < 0xFFFE) {
    WriteU8(0xFF);
    WriteU16(static_cast<uint16_t>(n));
  } else {
    if (n > 0xFFFFFFFFu) throw cCustomException(ResString(IDS_TEXT_TOO_LONG_TO_SAVE));
    WriteU8(0xFF);
    WriteU16(0xFFFF);
    WriteU32(static_cast<uint32_t>(n));
  }
  Write(bytes.data(), n);
}

std::string CArchive::ReadRawString() {
  uint32_t n = ReadU8();
  if (n == 0xFF) {
    n = ReadU16();
    if (n == 0xFFFE) {
      // The wide form never occurs in these files.
      throw CFileException(CFileException::invalidFile, file_->GetFilePath());
    }
    if (n == 0xFFFF) n = ReadU32();
  }
  std::string s;
  // Read in pieces so that a hostile length meets the end of the file before memory runs out.
  while (s.size() < n) {
    const size_t k = std::min<size_t>(n - s.size(), 1 << 16);
    const size_t at = s.size();
    s.resize(at + k);
    Read(s.data() + at, k);
  }
  return s;
}

void CArchive::WriteString(const std::string& utf8, const TextField& what) { WriteRawString(ToCp936(utf8, what)); }

std::string CArchive::ReadString() { return FromCp936Exact(ReadRawString(), file_->GetFilePath()); }

void CArchive::WriteCount(uint32_t n) {
  // Counts below 0xFFFF take two bytes; from 0xFFFF up they are the marker 0xFFFF then the 32-bit
  // value, so 70000 takes six bytes.
  if (n < 0xFFFF) {
    WriteU16(static_cast<uint16_t>(n));
  } else {
    WriteU16(0xFFFF);
    WriteU32(n);
  }
}

uint32_t CArchive::ReadCount() {
  const uint16_t n = ReadU16();
  return n == 0xFFFF ? ReadU32() : n;
}

void CArchive::WriteByteArray(const std::vector<uint8_t>& bytes) {
  if (bytes.size() > 0xFFFFFFFFu) throw cCustomException(ResString(IDS_DATA_TOO_LONG_TO_SAVE));
  WriteCount(static_cast<uint32_t>(bytes.size()));
  Write(bytes.data(), bytes.size());
}

std::vector<uint8_t> CArchive::ReadByteArray() {
  const uint32_t n = ReadCount();
  std::vector<uint8_t> out;
  while (out.size() < n) {
    const size_t k = std::min<size_t>(n - out.size(), 1 << 16);
    const size_t at = out.size();
    out.resize(at + k);
    Read(out.data() + at, k);
  }
  return out;
}

void CArchive::WriteStringArray(const std::vector<std::string>& strings, const TextField& what) {
  WriteCount(static_cast<uint32_t>(strings.size()));
  for (const auto& s : strings) WriteString(s, what);
}

std::vector<std::string> CArchive::ReadStringArray() {
  const uint32_t n = ReadCount();
  // Every string takes at least one byte: a count the rest of the file cannot hold is damage,
  // refused before anything is made for it. The list then costs what its strings need.
  if (n > RemainingBytes()) throw CFileException(CFileException::endOfFile, file_->GetFilePath());
  std::vector<std::string> out;
  out.reserve(n);
  for (uint32_t i = 0; i < n; ++i) out.push_back(ReadString());
  return out;
}

void CArchive::WriteLogFont(const LOGFONT& lf) {
  uint8_t b[LOGFONT::kSize];
  lf.ToBytes(b);
  Write(b, sizeof b);
}

LOGFONT CArchive::ReadLogFont() {
  uint8_t b[LOGFONT::kSize];
  Read(b, sizeof b);
  return LOGFONT::FromBytes(b);
}

void CArchive::WriteRect(const RECT& r) {
  WriteS32(r.left);
  WriteS32(r.top);
  WriteS32(r.right);
  WriteS32(r.bottom);
}

RECT CArchive::ReadRect() {
  RECT r;
  r.left = ReadS32();
  r.top = ReadS32();
  r.right = ReadS32();
  r.bottom = ReadS32();
  return r;
}

std::string CArchive::BaseFolder() const { return hostpath::Folder(file_ ? file_->GetFilePath() : std::string()); }

// Both directions take the base from the archive's own file, so a ".\" path is resolved against
// the folder of the file being read.
void CArchive::SerializeRelativePath(std::string& path) {
  const std::string base = BaseFolder();
  if (IsStoring()) {
    WriteString(HostToStored(path, base), IDS_FIELD_PATH);
  } else {
    path = StoredToHost(ReadString(), base);
  }
}

uint64_t CArchive::RemainingBytes() const {
  if (!IsLoading()) return 0;
  const uint64_t len = file_->GetLength(), at = file_->GetPosition();
  // The file position is already past the buffered bytes, so the unread rest of the file and the
  // unconsumed buffer are added; a position beyond the length counts as zero.
  return (len > at ? len - at : 0) + (len_ - pos_);
}

}  // namespace kyp
