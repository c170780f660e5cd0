// The compared files of a patch and their excluded zones: byte ranges that differ between
// installations of one version, ignored in comparisons and blanked before deltas.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/windowsnames.h"
#include "patch/engine/fileoptions.h"
#include "platform/archive.h"
#include "platform/bytes.h"
#include "platform/file.h"
#include "resources/fennick/resource.h"

namespace kyp {
class CFolderTrail;
}

namespace kyp::fennick {

// A number text: decimal digits, or "0x"/"0X" and hexadecimal digits, blanks around allowed.
// Returns false for anything else (empty, signs, inner blanks, "0x" alone). The value is 32
// bits and wraps on overflow.
bool ParseNumberText(std::string_view text, uint32_t* value);
// The value of a number text, 0 when it is empty or invalid.
uint32_t ParseNumber(std::string_view text);

class CExcludedZone {
 public:
  enum StartKind : uint32_t { kOffset = 0, kPattern = 1 };

  CExcludedZone() = default;
  // Copies carry the four saved fields; resolved positions belong to one file and are not copied.
  CExcludedZone(const CExcludedZone& other) { CopyFrom(other); }
  CExcludedZone& operator=(const CExcludedZone& other) {
    CopyFrom(other);
    return *this;
  }
  void CopyFrom(const CExcludedZone& other);
  bool operator==(const CExcludedZone& o) const {
    return copyFromInstalled == o.copyFromInstalled && startKind == o.startKind && startText == o.startText &&
           sizeText == o.sizeText;
  }

  uint32_t copyFromInstalled = 1;  // the patch restores these bytes from the installed file
  uint32_t startKind = kOffset;
  std::string startText;  // offset number text, or pattern text
  std::string sizeText;   // zone length, number text

  // The pattern bytes of the start text: comma-separated items, each a quoted string ("..."
  // or '...', its characters in code page 936), a "0x" byte or a decimal byte. Returns the byte
  // count, 0 for an invalid text; with a buffer, 0 also when the bytes exceed its capacity.
  size_t ParsePattern(uint8_t* buffer, size_t capacity) const;
  std::vector<uint8_t> PatternBytes() const;
  // A pattern zone whose start text yields no bytes locates nothing; patches leave it out.
  bool IsVoidPattern() const { return startKind == kPattern && ParsePattern(nullptr, 0) == 0; }

  // Locates the zone in an open file (pattern zones search it; the file position moves).
  void Resolve(CFile& file);
  // Resolved start (-1: pattern not found) and size, valid after Resolve.
  int64_t GetStart() const { return resolvedStart_; }
  int64_t GetSize() const { return resolvedSize_; }

  // Appends to `report` the path, ": " and how the zone lies in that file.
  void Check(const std::string& path, std::string& report);
  // Whether the texts can be used: the size a number text, the start a number text (offset)
  // or a pattern of at least one valid item.
  bool AreTextsValid() const;

  void Serialize(CArchive& ar);

 private:
  int64_t resolvedStart_ = -1;
  int64_t resolvedSize_ = 0;
};

class CExcludedZoneArray : public std::vector<CExcludedZone> {
 public:
  using std::vector<CExcludedZone>::vector;

  // Resolves every zone against the file, then rewinds it.
  void ResolveAll(CFile& file);
  // Zeroes the bytes of the buffer (whose first byte lies at `offset` in the file) that fall
  // inside a resolved zone.
  void MaskBuffer(uint8_t* buffer, uint64_t offset, size_t length) const;
  // Appends the zone records of a patch's file table: u32 size, u32 start (0xFFFFFFFF for a
  // pattern), u16 copy from installed, u16 pattern length, pattern bytes. Void pattern zones
  // are left out. Returns the number of records written.
  size_t AppendRecords(ByteWriter& out) const;
};

class CFileItem {
 public:
  static constexpr uint32_t kSchema = 0x7001;

  CFileItem() = default;
  explicit CFileItem(std::string relativeName) : name(std::move(relativeName)) {}
  bool operator==(const CFileItem&) const = default;

  std::string name;      // relative to the version folder, Windows separators
  uint32_t added = 0;    // only in the new version
  uint32_t removed = 0;  // only in old versions
  fileopt::Values options = fileopt::Defaults();
  std::string mediaSubdir;  // when asking for the originals: where the unpatched file lies
  CExcludedZoneArray zones;

  // An option's number as stored.
  int32_t GetOption(fileopt::Option option) const { return options[option]; }
  void SetOption(fileopt::Option option, int32_t value) { options[option] = value; }
  template <fileopt::Value V>
  V GetOption() const {
    return options.Get<V>();
  }
  template <fileopt::Value V>
  void SetOption(V value) {
    options.Set(value);
  }
  // Five letters: one per option (the last only for removed files, else "."), then "z" when the
  // file has zones, else ".".
  std::string GetOptionCode() const;
  void CopyFrom(const CFileItem& other) { *this = other; }

  void Serialize(CArchive& ar);
};

// The compared files. Names are unique without regard to case; lookups use an index.
class CFileItemArray {
 public:
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const CFileItem& operator[](size_t i) const { return items_[i]; }
  CFileItem& operator[](size_t i) {
    indexValid_ = false;
    return items_[i];
  }
  std::vector<CFileItem>::const_iterator begin() const { return items_.begin(); }
  std::vector<CFileItem>::const_iterator end() const { return items_.end(); }
  const std::vector<CFileItem>& items() const { return items_; }
  bool operator==(const CFileItemArray& o) const { return items_ == o.items_; }

  void clear();

  // The first item whose name equals `name` ignoring case, or null.
  const CFileItem* FindByName(std::string_view name) const;
  CFileItem* FindByName(std::string_view name);
  // Appends a copy unless the name exists (then returns -1); returns the new index.
  int AddItem(const CFileItem& item);
  // Empties this array and takes the items, a later one of a name already taken left out.
  void Assign(std::vector<CFileItem> items);
  // Adds every file below `directory` (a host folder ending with '/', inside `root`) by its
  // name relative to `root`, with '\' between folder levels, unless the list holds the name
  // already. Listings are sorted by name; subfolders are entered when `recursive`, linked ones
  // too, none twice on one path down. Names a Windows target cannot take as they are go to the
  // `notes` when given (see WindowsNameCheck): of one root, a name that differs only in case from
  // a file or folder found before it in name order is left out, unless it is spelled as an entry
  // of `spellings` (the settings' lists), which then keeps its name; the other findings are
  // listed and a build stops on them.
  void ScanDirectory(const std::string& root, const std::string& directory, bool recursive, ScanNotes* notes = nullptr,
                     const std::vector<const CFileItemArray*>& spellings = {});

  void Serialize(CArchive& ar);

 private:
  // Shows the name in the status bar; when Esc is down, empties the array and raises CUserException.
  void Progress(const std::string& name);
  void BuildIndex() const;
  struct ScanContext {
    const std::string& root;
    bool recursive;
    CFolderTrail& trail;
    std::vector<std::string>& paths;  // the files found, relative to root, '/' between levels
  };
  void ScanFolder(const std::string& directory, ScanContext& scan);

  std::vector<CFileItem> items_;
  mutable std::unordered_map<std::string, size_t> index_;  // folded name -> first index
  mutable bool indexValid_ = false;
};

}  // namespace kyp::fennick
