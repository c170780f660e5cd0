/*
 * Converts text between UTF-8 and code page 936 through iconv, with a strict mode that fails on
 * any unconvertible or irreversible character and a lenient mode that substitutes a replacement.
 * Hand-written UTF-8, UTF-16 and UTF-32 codecs feed a limited case-folding table, and that table
 * drives case-insensitive comparison, prefix, suffix and substring search, each with an ASCII
 * shortcut. Path helpers for '\' and '/' separators share separator-parameterised functions, and
 * HostToStored and StoredToHost map paths under a base folder to and from a ".\" form. Newline
 * escaping, blank-text placeholders, "%s" substitution and printf-style formatting finish the set.
 */
#include "platform/text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/exceptions.h"
#include "platform/resources.h"
#include "resources/shared_ids.h"

namespace kyp {

namespace {

// Converts with iconv; returns false when a character cannot be converted (strict mode) or
// replaces it by `replacement` (lenient mode).
bool Convert(const char* to, const char* from, std::string_view in, std::string& out, bool strict,
             std::string_view replacement, size_t badUnit) {
  // A converter is opened per call and closed at the end on every path that opened it.
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw cCustomException(std::string("iconv: no converter ") + from + " -> " + to);
  out.clear();
  // Output goes through this buffer in rounds. On E2BIG the bytes written so far are appended and
  // iconv continues with the buffer empty again, so the size only sets how many rounds are needed.
  std::vector<char> buf(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  bool ok = true;
  while (srcLeft > 0) {
    char* dst = buf.data();
    size_t dstLeft = buf.size();
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    // Appended before r is checked, so output produced before a stop, a full buffer or a bad unit
    // is kept.
    out.append(buf.data(), buf.size() - dstLeft);
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      if (strict) {
        ok = false;
        break;
      }
      // EILSEQ or EINVAL: skip one unit of input and emit the replacement.
      const size_t skip = std::min(badUnit, srcLeft);
      src += skip;
      srcLeft -= skip;
      out.append(replacement);
    } else if (r > 0 && strict) {
      // Irreversible conversions count as failures for the writer.
      ok = false;
      break;
    }
  }
  iconv_close(cd);
  return ok;
}

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    if (c < 0x80) n = 1;
    else if ((c & 0xE0) == 0xC0 && c >= 0xC2) n = 2;
    else if ((c & 0xF0) == 0xE0) n = 3;
    else if ((c & 0xF8) == 0xF0 && c <= 0xF4) n = 4;
    else return false;
    if (i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

bool AllAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

std::string TextField::Name() const { return id_ ? ResString(id_) : std::string(name_); }

std::string ToCp936(std::string_view utf8, const TextField& what) {
  if (AllAscii(utf8)) return std::string(utf8);
  std::string out;
  // UTF-8 is checked before iconv so that invalid input is refused by the same rule as
  // unconvertible characters. A strict pass with badUnit 1 then fails on the first character the
  // code page cannot hold.
  if (!IsValidUtf8(utf8) || !Convert("CP936", "UTF-8", utf8, out, true, {}, 1)) {
    const std::string name = what.Name();
    // The field-naming message is used only when the TextField yields a non-empty name.
    throw cCustomException(name.empty() ? ReplacePercentS(ResString(IDS_CANNOT_ENCODE), {utf8})
                                        : ReplacePercentS(ResString(IDS_CANNOT_ENCODE_FIELD), {name, utf8}));
  }
  return out;
}

bool IsCp936Representable(std::string_view utf8) {
  if (AllAscii(utf8)) return true;
  std::string out;
  // The same tests as ToCp936, with the converted bytes discarded instead of an exception raised.
  return IsValidUtf8(utf8) && Convert("CP936", "UTF-8", utf8, out, true, {}, 1);
}

std::string FromCp936(std::string_view bytes) {
  if (AllAscii(bytes)) return std::string(bytes);
  std::string out;
  // Lenient Convert only sets its failure flag in strict mode, so its result is not checked.
  Convert("UTF-8", "CP936", bytes, out, false, "\xEF\xBF\xBD", 1);
  return out;
}

std::string FromCp936Exact(std::string_view bytes, std::string_view file) {
  // A NUL would end the text wherever it reaches the system (a path cut short, a message cut).
  const bool hasNul = bytes.find('\0') != std::string_view::npos;
  // ASCII bytes are the same in both encodings, so such text needs no conversion.
  if (!hasNul && AllAscii(bytes)) return std::string(bytes);
  std::string text, back;
  // Strict decoding must succeed, and strict re-encoding must give back exactly the input bytes,
  // so a text that would be written differently when saved is refused.
  if (hasNul || !Convert("UTF-8", "CP936", bytes, text, true, {}, 1) ||
      !Convert("CP936", "UTF-8", text, back, true, {}, 1) || back != bytes) {
    throw cCustomException(file.empty() ? ResString(IDS_TEXT_NOT_CP936)
                                        : ReplaceFirstPercentS(ResString(IDS_FILE_TEXT_NOT_CP936), file));
  }
  return text;
}

namespace {
// The code point of the UTF-8 sequence at s[i] and its length; length 0 for a byte that does not
// begin a valid sequence.
size_t DecodeOne(std::string_view s, size_t i, char32_t& cp) {
  // The code point is built from the lead byte's payload bits plus 6 bits from each continuation
  // byte. Example: C3 A9 gives 0xC3 & 0x1F = 3, then (3 << 6) | (0xA9 & 0x3F) = 0xE9. Only the
  // lead-byte ranges and the continuation form are checked here; EscapeUnprintable adds the range
  // checks.
  const unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
    cp = c & 0x1F;
    n = 2;
  } else if ((c & 0xF0) == 0xE0) {
    cp = c & 0x0F;
    n = 3;
  } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
    cp = c & 0x07;
    n = 4;
  } else return 0;
  // A sequence cut short by the end of the text counts as invalid.
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const unsigned char t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (t & 0x3F);
  }
  return n;
}
}  // namespace

std::u32string Utf8ToUtf32(std::string_view s) {
  std::u32string out;
  // Each code point takes at least one byte, so the byte count bounds the result size.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t cp;
    const size_t n = DecodeOne(s, i, cp);
    // An invalid byte becomes one U+FFFD, and decoding resumes at the next byte. Example: byte
    // 0xFF followed by 'a' yields two code points.
    out.push_back(n ? cp : 0xFFFD);
    i += n ? n : 1;
  }
  return out;
}

std::string EscapeUnprintable(std::string_view text, std::string_view alsoEscaped) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  auto escape = [&](std::string_view bytes) {
    for (const char b : bytes) {
      const unsigned char u = static_cast<unsigned char>(b);
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  };
  for (size_t i = 0; i < text.size();) {
    char32_t cp;
    size_t n = DecodeOne(text, i, cp);
    // Overlong forms and surrogates are not UTF-8 either.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // kLeast is indexed by sequence length and holds the smallest code point that length may
    // encode. Example: E0 80 80 decodes to 0, below 0x800, so its lead byte and then each stray
    // continuation byte are escaped separately, as three escapes.
    if (n > 1 && (cp < kLeast[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)) n = 0;
    const std::string_view one = text.substr(i, n ? n : 1);
    // C0 controls, DEL and the C1 range; tested only for sequences that decoded.
    const bool control = n && (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F));
    // alsoEscaped applies only to single-byte characters.
    if (!n || control || (n == 1 && alsoEscaped.find(one[0]) != std::string_view::npos)) escape(one);
    else out += one;
    i += one.size();
  }
  return out;
}

std::string Utf32ToUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    // Values above 0x10FFFF and surrogates become U+FFFD before encoding, so each branch below
    // emits well-formed UTF-8.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) out.push_back(static_cast<char>(c));
    else if (c < 0x800) {
      // Example: 0xE9 gives 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  for (char32_t c : Utf8ToUtf32(utf8)) {
    // Example: 0x1F600 - 0x10000 = 0xF600, giving high unit 0xD800 + 0x3D = 0xD83D and low unit
    // 0xDC00 + 0x200 = 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::u32string cps;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A high surrogate is paired only when a low one follows. Any unpaired surrogate becomes
    // U+FFFD, so Utf32ToUtf8 receives no surrogates from here.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    cps.push_back(c);
  }
  return Utf32ToUtf8(cps);
}

char32_t FoldCase(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  // Upper case in this range sits 32 below lower case; 0xD7 is left out.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;  // Latin-1
  if (c >= 0x100 && c <= 0x17F) {                            // Latin Extended-A
    // In these two runs the capitals are at odd code points, and elsewhere in the block at even
    // ones. Example: 0x139 becomes 0x13A, and 0x100 becomes 0x101.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return (c & 1) ? c : c + 1;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;  // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 32;                // Cyrillic
  // 0x400..0x40F map to 0x450..0x45F, away from the +32 run above.
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (c >= 0x2160 && c <= 0x216F) return c + 16;  // Roman numerals
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;  // full-width A-Z
  return c;
}

namespace {
inline unsigned char FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
}  // namespace

int CompareNoCase(std::string_view a, std::string_view b) {
  // ASCII without converting: decided at the first differing character, or by the lengths when
  // what follows the shorter text is ASCII too (every byte is at least one character).
  const size_t m = std::min(a.size(), b.size());
  size_t i = 0;
  for (; i < m; ++i) {
    const unsigned char p = static_cast<unsigned char>(a[i]), q = static_cast<unsigned char>(b[i]);
    // A byte at or above 0x80 on either side ends the shortcut, and the comparison is redone on
    // code points.
    if ((p | q) >= 0x80) break;
    const unsigned char fp = FoldAscii(p), fq = FoldAscii(q);
    if (fp != fq) return fp < fq ? -1 : 1;
  }
  if (i == m) {
    if (a.size() == b.size()) return 0;
    const std::string_view& longer = a.size() > b.size() ? a : b;
    // Example: "abc" against "ABCd" reaches i == 3 with 'd' next, so the shorter text compares
    // less and -1 is returned.
    if (static_cast<unsigned char>(longer[m]) < 0x80) return a.size() < b.size() ? -1 : 1;
  }
  // Orders by folded code point value, and by code point count when one text is a folded prefix of
  // the other.
  const std::u32string x = Utf8ToUtf32(a), y = Utf8ToUtf32(b);
  const size_t n = std::min(x.size(), y.size());
  for (size_t i = 0; i < n; ++i) {
    const char32_t p = FoldCase(x[i]), q = FoldCase(y[i]);
    if (p != q) return p < q ? -1 : 1;
  }
  return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

namespace {
// Decodes the code point at text[i]; returns its length in bytes (1 for an invalid byte).
size_t DecodeOne(std::string_view text, size_t i, char32_t* cp) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  // The length is guessed from the lead byte and falls back to 1 when it would run past the end.
  size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  if (i + n > text.size()) n = 1;
  const std::u32string one = Utf8ToUtf32(text.substr(i, n));
  // Anything other than exactly one decoded code point counts as invalid. Example: C3 followed by
  // 'a' decodes to two code points, giving U+FFFD and length 1.
  if (one.size() != 1) {
    *cp = 0xFFFD;
    return 1;
  }
  *cp = one[0];
  return n;
}

// Whether `text` starts with `prefix` ignoring case; *bytes gets the matched length in text.
bool PrefixMatch(std::string_view text, std::string_view prefix, size_t* bytes) {
  const std::u32string p = Utf8ToUtf32(prefix);
  size_t i = 0;
  for (char32_t want : p) {
    // The text ran out before the prefix did. An empty prefix matches with zero bytes.
    if (i >= text.size()) return false;
    char32_t got;
    i += DecodeOne(text, i, &got);
    if (FoldCase(got) != FoldCase(want)) return false;
  }
  if (bytes) *bytes = i;
  return true;
}
}  // namespace

bool StartsWithNoCase(std::string_view text, std::string_view prefix) { return PrefixMatch(text, prefix, nullptr); }

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  // ASCII ends compare without converting (a byte below 0x80 is a whole character; others may
  // fold to ASCII, so they take the full path).
  const auto ascii = [](std::string_view v) {
    return std::all_of(v.begin(), v.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  };
  // Both tests must hold before the shortcut. The size test comes first so that text.size() -
  // suffix.size() cannot wrap and make substr throw.
  if (ascii(suffix) && suffix.size() <= text.size() && ascii(text.substr(text.size() - suffix.size()))) {
    const std::string_view end = text.substr(text.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i)
      if (FoldAscii(static_cast<unsigned char>(end[i])) != FoldAscii(static_cast<unsigned char>(suffix[i])))
        return false;
    return true;
  }
  const std::u32string t = Utf8ToUtf32(text), s = Utf8ToUtf32(suffix);
  // Compared by code point count, because folded characters may differ in byte length.
  if (s.size() > t.size()) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (FoldCase(t[t.size() - s.size() + i]) != FoldCase(s[i])) return false;
  return true;
}

size_t FindNoCase(std::string_view text, std::string_view needle) {
  if (needle.empty()) return 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Matches may only begin at character starts, never inside a multi-byte sequence.
    if ((c & 0xC0) == 0x80) continue;  // not at a character start
    if (PrefixMatch(text.substr(i), needle, nullptr)) return i;
  }
  return std::string_view::npos;
}

std::string ToLowerText(std::string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string s(text);
    for (auto& c : s) c = static_cast<char>(FoldAscii(static_cast<unsigned char>(c)));
    return s;
  }
  // A byte that is not UTF-8 stays as it is: two different such names must not fold to one.
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t cp;
    // This overload returns 0 for an invalid byte, which is copied through unchanged.
    const size_t n = DecodeOne(text, i, cp);
    if (n == 0) {
      out.push_back(text[i++]);
      continue;
    }
    const char32_t folded = FoldCase(cp);
    out += Utf32ToUtf8(std::u32string_view(&folded, 1));
    i += n;
  }
  return out;
}

std::string ToUpperAscii(std::string_view text) {
  std::string s(text);
  for (auto& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

namespace {
std::string FileNameSep(std::string_view p, char sep) {
  const size_t k = p.rfind(sep);
  return std::string(k == std::string_view::npos ? p : p.substr(k + 1));
}
std::string FolderSep(std::string_view p, char sep) {
  const size_t k = p.rfind(sep);
  return k == std::string_view::npos ? std::string() : std::string(p.substr(0, k + 1));
}
std::string ExtensionSep(std::string_view p, char sep) {
  const size_t s = p.rfind(sep);
  const size_t start = s == std::string_view::npos ? 0 : s + 1;
  const size_t d = p.rfind('.');
  // A dot before the last separator belongs to a folder name. Example: "a.b\c" has d = 1 < start =
  // 4, so the result is empty. A trailing dot gives ".".
  if (d == std::string_view::npos || d < start) return {};
  return std::string(p.substr(d));
}
std::string WithSep(std::string_view p, char sep) {
  std::string s(p);
  if (!s.empty() && s.back() != sep) s.push_back(sep);
  return s;
}
std::string JoinSep(std::string_view a, std::string_view b, char sep) {
  // With an empty first part, b is returned as given, leading separators included.
  if (a.empty()) return std::string(b);
  std::string s = WithSep(a, sep);
  while (!b.empty() && b.front() == sep) b.remove_prefix(1);
  return s + std::string(b);
}
}  // namespace

namespace winpath {
std::string FileName(std::string_view p) { return FileNameSep(p, '\\'); }
std::string Folder(std::string_view p) { return FolderSep(p, '\\'); }
std::string Extension(std::string_view p) { return ExtensionSep(p, '\\'); }
std::string WithSlash(std::string_view p) { return WithSep(p, '\\'); }
std::string Join(std::string_view a, std::string_view b) { return JoinSep(a, b, '\\'); }
}  // namespace winpath

namespace hostpath {
std::string FileName(std::string_view p) { return FileNameSep(p, '/'); }
std::string Folder(std::string_view p) { return FolderSep(p, '/'); }
std::string Extension(std::string_view p) { return ExtensionSep(p, '/'); }
std::string StripExtension(std::string_view p) {
  const std::string ext = Extension(p);
  return std::string(p.substr(0, p.size() - ext.size()));
}
std::string ChangeExtension(std::string_view p, std::string_view extension) {
  if (p.empty()) return {};
  // Example: ChangeExtension("a.txt", "bak") gives "a.bak".
  const std::string dot = extension.starts_with('.') ? "" : ".";
  return StripExtension(p) + dot + std::string(extension);
}
std::string WithSlash(std::string_view p) { return WithSep(p, '/'); }
std::string Join(std::string_view a, std::string_view b) { return JoinSep(a, b, '/'); }
std::string Absolute(std::string_view p) {
  std::error_code ec;
  auto abs = std::filesystem::absolute(std::filesystem::path(std::string(p)), ec);
  // On failure the input is returned as given. lexically_normal resolves "." and ".." as text
  // only.
  if (ec) return std::string(p);
  return abs.lexically_normal().string();
}
std::optional<std::string> RelativeInside(std::string_view path, std::string_view folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  if (folder.empty()) return std::nullopt;
  // start indexes the first byte after the folder's separator. For the root folder "/", that byte
  // is index 1.
  const size_t start = folder == "/" ? 1 : folder.size() + 1;
  // Example: folder "/src/" gives "/src" and start 5. "/src/a.txt" has '/' at index 4 and yields
  // "a.txt", while "/src2/a.txt" has '2' there and yields nothing.
  if (path.size() <= start || !path.starts_with(folder) || path[start - 1] != '/') return std::nullopt;
  std::string_view rest = path.substr(start);
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  // A path such as "/src//" leaves nothing after the slashes and counts as the folder itself.
  if (rest.empty()) return std::nullopt;
  return std::string(rest);
}
}  // namespace hostpath

std::string HostToStored(std::string_view hostPath, std::string_view baseFolder) {
  if (hostPath.empty() || baseFolder.empty()) return std::string(hostPath);
  if (!hostPath.starts_with(baseFolder)) return std::string(hostPath);
  // Example: base "/base/" and "/base/sub/a.txt" give ".\sub\a.txt".
  std::string rest(hostPath.substr(baseFolder.size()));
  for (auto& c : rest)
    if (c == '/') c = '\\';
  return ".\\" + rest;
}

std::string StoredToHost(std::string_view stored, std::string_view baseFolder) {
  // Only text starting with ".\" is treated as relative to the base.
  if (stored.empty() || baseFolder.empty() || stored.substr(0, 2) != ".\\") return std::string(stored);
  std::string rest(stored.substr(2));
  for (auto& c : rest)
    if (c == '\\') c = '/';
  return std::string(baseFolder) + rest;
}

std::string EscapeNewlines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n') out += "\\n";
    else if (c != '\r') out.push_back(c);
  }
  return out;
}

std::string LineFeedsOnly(std::string_view text) {
  std::string out(text);
  std::erase(out, '\r');
  return out;
}

// Empty text also counts as blank, since find_first_not_of returns npos.
bool IsBlankText(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

std::string ShownText(std::string_view text, std::string_view placeholder) {
  return IsBlankText(text) ? std::string(placeholder) : EscapeNewlines(text);
}

std::string StoredText(std::string_view typed, std::string_view placeholder) {
  // The placeholder matches in any letter case, so typing it back in any case stores an empty
  // text.
  return IsBlankText(typed) || EqualsNoCase(typed, placeholder) ? std::string() : UnescapeNewlines(typed);
}

std::string UnescapeNewlines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out.push_back('\n');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string ReplacePercentS(std::string_view text, std::initializer_list<std::string_view> values) {
  std::string out;
  size_t from = 0;
  for (std::string_view v : values) {
    // Each search starts after the previous mark in the original text, which out never feeds back
    // into. Extra values are ignored and extra marks stay literal. Example: "%s-%s" with {"a"}
    // gives "a-%s".
    const size_t k = text.find("%s", from);
    if (k == std::string_view::npos) break;
    out.append(text.substr(from, k - from)).append(v);
    from = k + 2;
  }
  return out.append(text.substr(from));
}

std::string ReplaceFirstPercentS(std::string_view text, std::string_view value) {
  const size_t k = text.find("%s");
  if (k == std::string_view::npos) return std::string(text);
  return std::string(text.substr(0, k)) + std::string(value) + std::string(text.substr(k + 2));
}

std::string Format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  va_list ap2;
  va_copy(ap2, ap);
  // The first call only measures. It consumes ap, so the second call uses the copy ap2.
  const int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string out;
  if (n > 0) {
    // Room for the terminator vsnprintf writes, trimmed off afterwards. A zero or negative count
    // leaves the result empty.
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), fmt, ap2);
    out.resize(static_cast<size_t>(n));
  }
  va_end(ap2);
  return out;
}

}  // namespace kyp
