/*
 * Keeps three kinds of install-time write records in project archives, with a schema word checked
 * on load, and turns each array into a masked setup block. The records are a string written into a
 * file, an INI entry and a registry value. An unknown schema shows a message and throws
 * CUserException. File records' position texts go through ParseNumber or ParseByteListAll, which
 * give 0 or an empty list on bad input. Each payload starts with a 16-bit item count.
 */
#include "installer/model/writeops.h"

#include <cctype>

#include "common/blockwriter.h"
#include "installer/model/setupbytes.h"
#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "resources/kyp/resource.h"

namespace kyp {

namespace {

[[noreturn]] void RefuseVersionId() {
  MessageBoxId(IDS_WRONG_VERSION, mb::OK);
  throw CUserException();
}

[[noreturn]] void RefuseVersionLiteral() {
  Host().MessageBox("Incorrect version", mb::OK);
  throw CUserException();
}

// All-blank input gives an empty view, so callers test only for empty.
std::string_view Trim(std::string_view s) {
  const char* ws = " \t\r\n\v\f";
  const size_t a = s.find_first_not_of(ws);
  if (a == std::string_view::npos) return {};
  const size_t b = s.find_last_not_of(ws);
  return s.substr(a, b - a + 1);
}

// Upper-case letters only; every caller upper-cases the text first.
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
unsigned HexValue(char c) { return c <= '9' ? unsigned(c - '0') : unsigned(c - 'A' + 10); }

void WriteMaskedBlock(CBlockWriter& writer, uint16_t id, std::vector<uint8_t> payload) {
  writer.WriteBlock(id, payload.data(), static_cast<uint32_t>(payload.size()), kBlockXor);
}

// Counts are stored in 16 bits, so a larger count would wrap; it throws instead.
uint16_t SetupCount(size_t n) {
  if (n > 0xFFFF) throw cCustomException(ResString(IDS_TOO_MANY_LIST_ITEMS));
  return static_cast<uint16_t>(n);
}

}  // namespace

const char* RegRootName(int root) {
  static const char* const kNames[kRegRootCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                                    "HKEY_USERS", "HKEY_LOCAL_MACHINE_or_HKEY_CURRENT_USER"};
  // Example: root 7 or -1 shows as "HKEY_CLASSES_ROOT".
  return (root >= 0 && root < kRegRootCount) ? kNames[root] : kNames[0];
}

std::string CRegInfo::GetDisplayKey() const { return std::string(RegRootName(root)) + "\\" + key; }

void CFileInfo::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteU32(kSchema);
    ar.WriteString(file, IDS_FIELD_FILE);
    ar.WriteS32(positionKind);
    ar.WriteString(positionText, IDS_FIELD_POSITION);
    ar.WriteString(text, IDS_FIELD_TEXT);
    ar.WriteS32(extra);
    ar.WriteU32(flags);
  } else {
    // The schema word comes first, so a mismatch stops before any field is read.
    if (ar.ReadU32() != kSchema) RefuseVersionId();
    file = ar.ReadString();
    positionKind = ar.ReadS32();
    positionText = ar.ReadString();
    text = ar.ReadString();
    extra = ar.ReadS32();
    flags = ar.ReadU32();
  }
}

void CIniInfo::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteU32(kSchema);
    ar.WriteString(file, IDS_FIELD_INI_FILE);
    ar.WriteString(section, IDS_FIELD_INI_SECTION);
    ar.WriteString(entry, IDS_FIELD_INI_ENTRY);
    ar.WriteString(value, IDS_FIELD_INI_STRING);
    ar.WriteU32(flags);
  } else {
    // The same check, but the message is fixed English text rather than a string-table entry.
    if (ar.ReadU32() != kSchema) RefuseVersionLiteral();
    file = ar.ReadString();
    section = ar.ReadString();
    entry = ar.ReadString();
    value = ar.ReadString();
    flags = ar.ReadU32();
  }
}

void CRegInfo::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteU32(kSchema);
    ar.WriteS32(root);
    ar.WriteString(key, IDS_FIELD_REG_KEY);
    ar.WriteString(valueName, IDS_FIELD_REG_VALUE_NAME);
    ar.WriteString(data, IDS_FIELD_REG_DATA);
    ar.WriteU32(flags);
  } else {
    const uint32_t schema = ar.ReadU32();
    if (schema != 0x3001 && schema != kSchema) RefuseVersionId();
    root = ar.ReadS32();
    key = ar.ReadString();
    valueName = ar.ReadString();
    data = ar.ReadString();
    flags = ar.ReadU32();
    // The first layout marked numbers by a "DWORD:" prefix of the data.
    if (schema == 0x3001 && data.size() >= 6 && EqualsNoCase(std::string_view(data).substr(0, 6), "DWORD:")) {
      // Example: "dword:10" (prefix in any case) becomes data "10" with kDword set.
      data.erase(0, 6);
      flags |= kDword;
    }
  }
}

int32_t ParseNumber(std::string_view text) {
  const std::string t = ToUpperAscii(Trim(text));
  if (t.empty()) return 0;
  uint32_t value = 0;
  // "0X" alone is two characters, so it falls to the decimal branch, where 'X' gives 0.
  if (t.size() >= 3 && t[0] == '0' && t[1] == 'X') {
    for (size_t i = 2; i < t.size(); ++i) {
      if (!IsHexDigit(t[i])) return 0;
      // The arithmetic wraps modulo 2^32: "0xFFFFFFFF" returns -1 after the cast, and "4294967297"
      // returns 1.
      value = value * 16 + HexValue(t[i]);
    }
  } else {
    for (char c : t) {
      if (c < '0' || c > '9') return 0;
      value = value * 10 + unsigned(c - '0');
    }
  }
  return static_cast<int32_t>(value);
}

bool IsNumberText(std::string_view text) {
  const std::string t = ToUpperAscii(Trim(text));
  if (t.empty()) return false;
  size_t i = 0;
  const bool hex = t.size() >= 2 && t[0] == '0' && t[1] == 'X';
  if (hex) i = 2;
  // A bare "0X" is not a number, matching ParseNumber's 0 for it.
  if (i == t.size()) return false;
  for (; i < t.size(); ++i)
    if (hex ? !IsHexDigit(t[i]) : (t[i] < '0' || t[i] > '9')) return false;
  return true;
}

size_t ParseByteList(std::string_view text, uint8_t* buffer, size_t capacity) {
  size_t total = 0;
  std::string_view rest = text;
  while (!rest.empty()) {
    std::string_view item;
    // Items are split before quotes are examined, so a comma always ends an item, even between
    // quote marks.
    const size_t comma = rest.find(',');
    if (comma == std::string_view::npos) {
      item = rest;
      rest = {};
    } else {
      item = rest.substr(0, comma);
      rest = rest.substr(comma + 1);
    }
    item = Trim(item);
    // An empty item, as in ",1" or "1,,2", makes the whole list an error.
    if (item.empty()) return 0;

    std::string bytes;
    const char q = item[0];
    if (q == '"' || q == '\'') {
      // A quoted item needs at least one character between matching quotes; '' and 'a" are errors.
      if (item.size() < 3 || item.back() != q) return 0;
      if (!IsCp936Representable(item.substr(1, item.size() - 2))) return 0;
      bytes = ToCp936(item.substr(1, item.size() - 2));
    } else {
      const std::string up = ToUpperAscii(item);
      uint8_t value = 0;
      if (up[0] == '0' && up.size() >= 3 && up[1] == 'X') {
        for (size_t i = 2; i < up.size(); ++i) {
          if (!IsHexDigit(up[i])) return 0;
          // Byte values wrap modulo 256: "0x1FF" gives 0xFF, and "300" gives 44.
          value = static_cast<uint8_t>(value * 16 + HexValue(up[i]));
        }
      } else {
        for (char c : up) {
          if (c < '0' || c > '9') return 0;
          value = static_cast<uint8_t>(value * 10 + unsigned(c - '0'));
        }
      }
      bytes.assign(1, static_cast<char>(value));
    }
    // Without a buffer only the count is computed; ParseByteListAll uses it to size its vector.
    if (buffer) {
      if (total + bytes.size() > capacity) return 0;
      std::copy(bytes.begin(), bytes.end(), buffer + total);
    }
    total += bytes.size();
  }
  return total;
}

std::vector<uint8_t> ParseByteListAll(std::string_view text, bool* ok) {
  // The first pass counts, the second fills exactly that many bytes, and any mismatch empties the
  // result.
  const size_t n = ParseByteList(text);
  std::vector<uint8_t> out(n);
  if (n > 0 && ParseByteList(text, out.data(), n) != n) out.clear();
  // An empty text also reports failure, since it yields no bytes.
  if (ok) *ok = !out.empty();
  return out;
}

std::vector<uint8_t> CFileInfoArray::SetupPayload() const {
  SetupBytes p;
  p.WriteU16(SetupCount(size()));
  for (const CFileInfo& fi : *this) {
    // Any pattern record or appending record writes 0xFFFFFFFF in place of an offset.
    const bool numeric = fi.positionKind == 0 && !(fi.flags & CFileInfo::kAppend);
    p.WriteU32(numeric ? static_cast<uint32_t>(ParseNumber(fi.positionText)) : 0xFFFFFFFFu);
    const std::vector<uint8_t> pattern =
        fi.positionKind != 0 ? ParseByteListAll(fi.positionText) : std::vector<uint8_t>();
    p.WriteU32(static_cast<uint32_t>(pattern.size()));
    p.WriteU32(static_cast<uint32_t>(fi.extra));
    // Only the low 8 bits of flags are written; kAppend, kAddNewline and kInsert all fit.
    p.WriteU8(static_cast<uint8_t>(fi.flags));
    p.WriteSz(fi.file, IDS_FIELD_FILE);
    p.WriteSz(fi.text, IDS_FIELD_TEXT);
    p.WriteBytes(pattern);
  }
  return p.Take();
}

std::vector<uint8_t> CIniInfoArray::SetupPayload() const {
  SetupBytes p;
  p.WriteU16(SetupCount(size()));
  for (const CIniInfo& ii : *this) {
    p.WriteU8(static_cast<uint8_t>(ii.flags));
    p.WriteSz(ii.file, IDS_FIELD_INI_FILE);
    p.WriteSz(ii.section, IDS_FIELD_INI_SECTION);
    p.WriteSz(ii.entry, IDS_FIELD_INI_ENTRY);
    p.WriteSz(ii.value, IDS_FIELD_INI_STRING);
  }
  return p.Take();
}

std::vector<uint8_t> CRegInfoArray::SetupPayload() const {
  SetupBytes p;
  p.WriteU16(SetupCount(size()));
  for (const CRegInfo& ri : *this) {
    p.WriteU32(static_cast<uint32_t>(ri.root));
    p.WriteU8(static_cast<uint8_t>(ri.flags));
    p.WriteSz(ri.key, IDS_FIELD_REG_KEY);
    p.WriteSz(ri.valueName, IDS_FIELD_REG_VALUE_NAME);
    p.WriteSz(ri.data, IDS_FIELD_REG_DATA);
  }
  return p.Take();
}

void CFileInfoArray::WriteToSetup(CBlockWriter& writer) const {
  // An empty array writes no block at all, not a block with count 0.
  if (!empty()) WriteMaskedBlock(writer, kBlockId, SetupPayload());
}

void CIniInfoArray::WriteToSetup(CBlockWriter& writer) const {
  if (!empty()) WriteMaskedBlock(writer, kBlockId, SetupPayload());
}

void CRegInfoArray::WriteToSetup(CBlockWriter& writer) const {
  if (!empty()) WriteMaskedBlock(writer, kBlockId, SetupPayload());
}

}  // namespace kyp
