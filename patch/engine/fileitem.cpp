/*
 * Parses the number and byte-pattern texts of excluded zones, finds where each zone starts in a
 * file, zeroes zone bytes in read buffers and writes zone records for the patch. A pattern zone is
 * found by sliding a two-half window through the file, so a match that crosses a read boundary is
 * still found. CFileItemArray keeps its items in a vector with a case-folded name index. The index
 * is rebuilt lazily after loading and updated directly on each add. Directory scans walk folders
 * in sorted order, report progress and, when the user stops, empty the list and throw
 * CUserException.
 */
#include "patch/engine/fileitem.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "platform/exceptions.h"
#include "platform/foldertrail.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/stop.h"
#include "platform/text.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// An all-blank text trims to empty, which every caller treats as invalid.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// At least one character must follow the prefix, so "0x" alone fails here and is then rejected as
// a decimal with a stray 'x'.
bool HasHexPrefix(std::string_view s) { return s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'); }

// One item of a pattern text, appended to `bytes`; false when it is invalid.
bool ParsePatternItem(std::string_view item, std::string& bytes) {
  item = Trim(item);
  if (item.empty()) return false;
  const char q = item.front();
  // A quoted item needs matching quotes around at least one character, so "''" and "'ab\"" are
  // rejected; its text goes in as CP936 bytes.
  if (q == '"' || q == '\'') {
    if (item.size() < 3 || item.back() != q) return false;
    const std::string_view inner = item.substr(1, item.size() - 2);
    if (!IsCp936Representable(inner)) return false;
    bytes += ToCp936(inner);
    return true;
  }
  unsigned value = 0;
  if (HasHexPrefix(item)) {
    for (char c : item.substr(2)) {
      const int d = HexDigit(c);
      if (d < 0) return false;
      // Masking at each step keeps the value modulo 256, so "0x1FF" gives 0xFF.
      value = (value * 16 + static_cast<unsigned>(d)) & 0xFF;
    }
  } else {
    for (char c : item) {
      if (c < '0' || c > '9') return false;
      // For example "300" runs 3, 30, then 300 & 0xFF = 44.
      value = (value * 10 + static_cast<unsigned>(c - '0')) & 0xFF;
    }
  }
  bytes.push_back(static_cast<char>(value));
  return true;
}

constexpr size_t kSearchHalf = 64 * 1024;

}  // namespace

// `value` may be null to only validate the text, as AreTextsValid does; `*value` is left untouched
// on failure.
bool ParseNumberText(std::string_view text, uint32_t* value) {
  text = Trim(text);
  uint32_t v = 0;
  if (text.empty()) return false;
  if (HasHexPrefix(text)) {
    for (char c : text.substr(2)) {
      const int d = HexDigit(c);
      if (d < 0) return false;
      v = v * 16 + static_cast<uint32_t>(d);
    }
  } else {
    for (char c : text) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + static_cast<uint32_t>(c - '0');
    }
  }
  if (value) *value = v;
  return true;
}

uint32_t ParseNumber(std::string_view text) {
  uint32_t v = 0;
  // Invalid text gives 0, which callers cannot tell apart from a real "0".
  return ParseNumberText(text, &v) ? v : 0;
}

// ---------------------------------------------------------------------------------------------

void CExcludedZone::CopyFrom(const CExcludedZone& other) {
  copyFromInstalled = other.copyFromInstalled;
  startKind = other.startKind;
  startText = other.startText;
  sizeText = other.sizeText;
  // The resolved values are not copied: -1 marks the start as unknown until Resolve runs on the
  // copy.
  resolvedStart_ = -1;
  resolvedSize_ = 0;
}

// Two-pass use: a null buffer only measures. Empty text, an empty item (leading comma or ",,") or
// any invalid item gives 0, while a trailing comma is accepted because the text left after it is
// empty.
size_t CExcludedZone::ParsePattern(uint8_t* buffer, size_t capacity) const {
  std::string_view rest = startText;
  std::string bytes;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (!ParsePatternItem(item, bytes)) return 0;
    // Checked after each item, so an oversized pattern stops early instead of being built in full.
    if (buffer && bytes.size() > capacity) return 0;
  }
  if (buffer) std::memcpy(buffer, bytes.data(), bytes.size());
  return bytes.size();
}

std::vector<uint8_t> CExcludedZone::PatternBytes() const {
  std::vector<uint8_t> bytes(ParsePattern(nullptr, 0));
  if (!bytes.empty()) ParsePattern(bytes.data(), bytes.size());
  return bytes;
}

// Pattern zones keep a start of -1 when the pattern is void or is not in the file. Numeric zones
// take the parsed offset, or 0 for invalid text.
void CExcludedZone::Resolve(CFile& file) {
  if (startKind == kPattern) {
    resolvedStart_ = -1;
    const std::vector<uint8_t> pattern = PatternBytes();
    const size_t n = pattern.size();
    if (n > 0) {
      const uint64_t fileLength = file.GetLength();
      file.SeekToBegin();
      std::vector<uint8_t> window(2 * kSearchHalf);
      // The window holds 128 KiB; a shorter file is read whole and then handled as the last
      // window.
      size_t have = file.Read(window.data(), static_cast<size_t>(std::min<uint64_t>(fileLength, window.size())));
      uint64_t base = 0;
      uint64_t unread = fileLength - have;
      const std::boyer_moore_horspool_searcher searcher(pattern.begin(), pattern.end());
      for (;;) {
        // A short read also ends the search, covering a file that is shorter than GetLength
        // reported.
        const bool last = unread == 0 || have < window.size();
        // While more of the file follows, only starts in the first half are tried; the second
        // half comes to the front with the next read, so no match across the seam is lost.
        size_t end = last ? have : std::min(have, kSearchHalf - 1 + n);
        const auto from = window.begin();
        const auto to = window.begin() + static_cast<std::ptrdiff_t>(end);
        const auto hit = std::search(from, to, searcher);
        if (hit != to) {
          // `base` counts the bytes already shifted out, so a hit at window index 10 after two
          // shifts lies at file offset 131,082.
          resolvedStart_ = static_cast<int64_t>(base) + (hit - from);
          break;
        }
        if (last) break;
        // Only reached with a full window, so `have` is 128 KiB here and the second half moves to
        // the front.
        std::memmove(window.data(), window.data() + kSearchHalf, have - kSearchHalf);
        have -= kSearchHalf;
        const size_t got = file.Read(window.data() + have, kSearchHalf);
        have += got;
        unread = got >= unread ? 0 : unread - got;
        base += kSearchHalf;
        // A read that returns nothing ends the loop even though `unread` still counted bytes, so
        // the search cannot spin forever.
        if (got == 0) unread = 0;
      }
    }
  } else {
    resolvedStart_ = ParseNumber(startText);
  }
  resolvedSize_ = ParseNumber(sizeText);
}

// Appends the path and exactly one status message. The tests run in order: missing file, void
// pattern, pattern not found, start past the end, then zone past the end.
void CExcludedZone::Check(const std::string& path, std::string& report) {
  report += path;
  report += ": ";
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) {
    report += ResString(IDS_ZONE_FILE_NOT_FOUND);
    return;
  }
  if (IsVoidPattern()) {
    report += ResString(IDS_ZONE_NO_PATTERN);
    return;
  }
  Resolve(file);
  const int64_t length = static_cast<int64_t>(file.GetLength());
  if (startKind == kPattern && resolvedStart_ < 0) {
    report += ResString(IDS_ZONE_NOT_FOUND);
  } else if (resolvedStart_ >= length) {
    report += ResString(IDS_ZONE_OFFSET_TOO_HIGH);
  } else if (length < resolvedStart_ + resolvedSize_) {
    report += ResString(IDS_ZONE_TOO_LARGE);
  } else {
    std::string text = ResString(IDS_ZONE_OFFSET);
    const size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(resolvedStart_));
    report += text;
  }
}

bool CExcludedZone::AreTextsValid() const {
  if (!ParseNumberText(sizeText, nullptr) || Trim(startText).empty()) return false;
  // Pattern zones must yield at least one byte; numeric zones must parse as a number.
  return startKind == kPattern ? ParsePattern(nullptr, 0) > 0 : ParseNumberText(startText, nullptr);
}

// Resolved offsets are not stored, so a loaded zone has to be resolved again before use.
void CExcludedZone::Serialize(CArchive& ar) {
  ar.Serialize(copyFromInstalled);
  ar.Serialize(startKind);
  ar.Serialize(startText, IDS_FIELD_ZONE);
  ar.Serialize(sizeText, IDS_FIELD_ZONE);
}

// ---------------------------------------------------------------------------------------------

void CExcludedZoneArray::ResolveAll(CFile& file) {
  for (auto& zone : *this) zone.Resolve(file);
  // Each Resolve leaves the file position wherever its search ended, so the file is rewound for
  // the caller's next read.
  file.SeekToBegin();
}

// `buffer` holds file bytes [offset, offset + length). For a zone at 10 of size 5 and a buffer at
// offset 12, bytes 0 to 2 of the buffer are zeroed. Unresolved zones are skipped.
void CExcludedZoneArray::MaskBuffer(uint8_t* buffer, uint64_t offset, size_t length) const {
  const uint64_t end = offset + length;
  for (const auto& zone : *this) {
    if (zone.GetStart() < 0) continue;
    const uint64_t s = static_cast<uint64_t>(zone.GetStart());
    const uint64_t z = static_cast<uint64_t>(zone.GetSize());
    if (s + z <= offset || s >= end) continue;
    const uint64_t from = std::max(s, offset);
    const uint64_t to = std::min(s + z, end);
    std::memset(buffer + (from - offset), 0, static_cast<size_t>(to - from));
  }
}

// Each record holds: u32 size, u32 start (0xFFFFFFFF for a pattern), u16 copy flag, u16 pattern
// length, then the pattern bytes. Void patterns are skipped, and the returned count covers only
// the records written.
size_t CExcludedZoneArray::AppendRecords(ByteWriter& out) const {
  size_t count = 0;
  for (const auto& zone : *this) {
    if (zone.IsVoidPattern()) continue;
    const bool pattern = zone.startKind == CExcludedZone::kPattern;
    const std::vector<uint8_t> bytes = pattern ? zone.PatternBytes() : std::vector<uint8_t>();
    // The length field is 16 bits, so a longer pattern raises an error naming the zone's text.
    if (bytes.size() > 0xFFFF)
      throw cCustomException(ReplaceFirstPercentS(ResString(IDS_ZONE_TEXT_TOO_LONG), zone.startText));
    out.WriteU32(ParseNumber(zone.sizeText));
    out.WriteU32(pattern ? 0xFFFFFFFFu : ParseNumber(zone.startText));
    out.WriteU16(zone.copyFromInstalled ? 1 : 0);
    out.WriteU16(static_cast<uint16_t>(bytes.size()));
    out.WriteBytes(bytes);
    ++count;
  }
  return count;
}

// ---------------------------------------------------------------------------------------------

std::string CFileItem::GetOptionCode() const {
  std::string code;
  for (const fileopt::Option o : fileopt::kOptions) {
    if (o == fileopt::Option::kIfRemoved && !removed) code += '.';
    else code += fileopt::Letter(o, options[o]);
  }
  code += zones.empty() ? '.' : 'z';
  return code;
}

void CFileItem::Serialize(CArchive& ar) {
  ar.Serialize(name, IDS_FIELD_FILE_NAME);
  ar.Serialize(added);
  ar.Serialize(removed);
  // When storing, the current schema is always written.
  uint32_t schema = kSchema;
  ar.Serialize(schema);
  for (int32_t& option : options.at) ar.Serialize(option);
  ar.Serialize(mediaSubdir, IDS_FIELD_MEDIA_SUBDIR);
  SerializeArray(ar, static_cast<std::vector<CExcludedZone>&>(zones));
}

// ---------------------------------------------------------------------------------------------

void CFileItemArray::clear() {
  items_.clear();
  index_.clear();
  indexValid_ = true;
}

// When two names fold to the same text, emplace keeps the first item's position.
void CFileItemArray::BuildIndex() const {
  if (indexValid_) return;
  index_.clear();
  for (size_t i = 0; i < items_.size(); ++i) index_.emplace(ToLowerText(items_[i].name), i);
  indexValid_ = true;
}

const CFileItem* CFileItemArray::FindByName(std::string_view name) const {
  BuildIndex();
  const auto it = index_.find(ToLowerText(name));
  return it == index_.end() ? nullptr : &items_[it->second];
}

CFileItem* CFileItemArray::FindByName(std::string_view name) {
  return const_cast<CFileItem*>(static_cast<const CFileItemArray*>(this)->FindByName(name));
}

// A stop request empties the whole list before throwing, so a cancelled scan leaves nothing
// partial behind.
void CFileItemArray::Progress(const std::string& name) {
  Host().SetStatusText(ResString(IDS_PRESS_ESC) + " " + name);
  if (StopRequested(StopQuestion::kNone)) {
    clear();
    throw CUserException();
  }
}

int CFileItemArray::AddItem(const CFileItem& item) {
  // Lookup first rebuilds the index if needed, so the direct emplace below adds to a complete
  // index.
  if (FindByName(item.name)) return -1;
  items_.push_back(item);
  index_.emplace(ToLowerText(item.name), items_.size() - 1);
  return static_cast<int>(items_.size() - 1);
}

// Later items whose names fold to an already-seen name are dropped; the first one wins.
void CFileItemArray::Assign(std::vector<CFileItem> items) {
  clear();
  items_.reserve(items.size());
  for (auto& item : items) {
    std::string folded = ToLowerText(item.name);
    if (index_.count(folded)) continue;
    index_.emplace(std::move(folded), items_.size());
    items_.push_back(std::move(item));
  }
}

// Paths are gathered first and then checked together. Names from `spellings` are marked as
// preferred before the check, and only paths the check accepts become items.
void CFileItemArray::ScanDirectory(const std::string& root, const std::string& directory, bool recursive,
                                   ScanNotes* notes, const std::vector<const CFileItemArray*>& spellings) {
  CFolderTrail trail;
  std::vector<std::string> paths;
  ScanContext scan{root, recursive, trail, paths};
  ScanFolder(directory, scan);
  WindowsNameCheck check(root);
  for (const CFileItemArray* list : spellings)
    for (const CFileItem& item : *list) check.Prefer(ScanPathOf(item.name));
  const std::vector<bool> taken = check.Check(paths);
  for (size_t i = 0; i < paths.size(); ++i) {
    // A name an earlier root gave the list already stays as it is.
    if (taken[i]) AddItem(CFileItem(EntryNameOf(std::move(paths[i]))));
  }
  if (notes) notes->Add(check.findings);
}

void CFileItemArray::ScanFolder(const std::string& directory, ScanContext& scan) {
  // A folder already on the trail is skipped; the guard below leaves the trail on every exit,
  // including a thrown cancel.
  if (!scan.trail.Enter(directory)) return;
  struct Leave {
    CFolderTrail& trail;
    ~Leave() { trail.Leave(); }
  } leave{scan.trail};
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    }
    ::closedir(dir);
  } else if (errno != ENOENT) {
    // A folder that exists but cannot be listed would silently drop its files from the list.
    CFileException::ThrowErrno(errno, directory);
  }
  // Sorted by bytes so every scan adds items in the same order.
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    const std::string path = directory + name;
    struct stat st;
    // stat follows links; entries that cannot be examined are skipped.
    if (::stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // A linked folder is part of the version as the installer builder's scan takes it; the
      // trail keeps a link back up the tree from being entered again.
      if (scan.recursive) ScanFolder(path + "/", scan);
    } else if (S_ISREG(st.st_mode)) {
      // The root prefix is stripped to make the path relative; min guards against a path shorter
      // than the root.
      std::string relative = path.substr(std::min(scan.root.size(), path.size()));
      Progress(EntryNameOf(relative));
      scan.paths.push_back(std::move(relative));
    }
  }
}

void CFileItemArray::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<uint32_t>(items_.size()));
    for (auto& item : items_) item.Serialize(ar);
  } else {
    clear();
    const uint32_t n = ar.ReadCount();
    for (uint32_t i = 0; i < n; ++i) {
      CFileItem item;
      item.Serialize(ar);
      // Items are loaded without duplicate checks; the index is rebuilt on first lookup and maps
      // each folded name to its first item.
      items_.push_back(std::move(item));
    }
    indexValid_ = false;
  }
}

}  // namespace kyp::fennick
