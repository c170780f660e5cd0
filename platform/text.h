// Text helpers: UTF-8 <-> code page 936, case-insensitive comparison on text, Windows paths
// (install-side names, backslashes) and the host/stored path rule.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace kyp {

// What a text is, for encoding errors: a string id of the current program's table (looked up only
// when an error is raised), or a name given as it is (a file, say).
class TextField {
 public:
  TextField() = default;
  TextField(uint32_t id) : id_(id) {}
  TextField(const char* name) : name_(name ? name : "") {}
  TextField(std::string_view name) : name_(name) {}
  TextField(const std::string& name) : name_(name) {}
  std::string Name() const;

 private:
  uint32_t id_ = 0;
  std::string_view name_;
};

// UTF-8 -> code page 936 bytes. A character the code page cannot hold (or invalid UTF-8) raises
// cCustomException naming `what` (a field or file) and the text.
std::string ToCp936(std::string_view utf8, const TextField& what = {});
// True when the text converts to code page 936.
bool IsCp936Representable(std::string_view utf8);
// Code page 936 bytes -> UTF-8. Bytes that do not decode become U+FFFD.
std::string FromCp936(std::string_view bytes);
// Code page 936 bytes of a stored file -> UTF-8, only when they decode and the text encodes back
// to the same bytes (so what is read can be saved again) and hold no NUL; otherwise raises
// cCustomException naming `file` as damaged.
std::string FromCp936Exact(std::string_view bytes, std::string_view file);

// Decodes UTF-8 (invalid bytes become U+FFFD) and encodes code points.
std::u32string Utf8ToUtf32(std::string_view utf8);
std::string Utf32ToUtf8(std::u32string_view text);
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view text);

// Simple case folding of one code point (ASCII, Latin, Greek, Cyrillic, Roman numerals, full-width
// letters).
char32_t FoldCase(char32_t c);
// Compares two UTF-8 texts without regard to case: <0, 0, >0.
int CompareNoCase(std::string_view a, std::string_view b);
inline bool EqualsNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EndsWithNoCase(std::string_view text, std::string_view suffix);
// Position of the first occurrence of needle in text (byte offset), ignoring case; npos when none.
size_t FindNoCase(std::string_view text, std::string_view needle);
// The text case-folded, as a key of case-insensitive lookups; bytes that are not UTF-8 stay as they are.
std::string ToLowerText(std::string_view text);
std::string ToUpperAscii(std::string_view text);

// Windows paths (install-side names). Separator '\'.
namespace winpath {
// The part after the last backslash.
std::string FileName(std::string_view path);
// Up to and including the last backslash; empty when there is none.
std::string Folder(std::string_view path);
// The extension of the file name with its dot ("" when none); the dot is searched in the name only.
std::string Extension(std::string_view path);
// The path with a trailing backslash added when missing (an empty path stays empty).
std::string WithSlash(std::string_view path);
// a + '\' + b with exactly one separator between.
std::string Join(std::string_view a, std::string_view b);
}  // namespace winpath

// Host paths (Linux). Separator '/'.
namespace hostpath {
std::string FileName(std::string_view path);
// Up to and including the last '/'; empty when there is none.
std::string Folder(std::string_view path);
// The extension of the file name with its dot, cut within the file name only.
std::string Extension(std::string_view path);
// The path without the extension of its file name.
std::string StripExtension(std::string_view path);
// The path with the extension of its file name replaced ("." is put before an extension that
// lacks it); "" stays "".
std::string ChangeExtension(std::string_view path, std::string_view extension);
std::string WithSlash(std::string_view path);
std::string Join(std::string_view a, std::string_view b);
// Absolute, normalised form of the path (no file-system access beyond the current directory).
std::string Absolute(std::string_view path);
// The part of `path` below `folder` (with or without its trailing '/'), decided whole component by
// component and exactly, as host paths compare: "/src" holds "/src/a.txt" but not "/src2/a.txt".
// Nothing for a path outside the folder, for the folder itself and for an empty folder.
std::optional<std::string> RelativeInside(std::string_view path, std::string_view folder);
}  // namespace hostpath

// Stored paths in project and template files: a host path below `baseFolder` (which ends with
// '/'; compared exactly, as host paths are) becomes ".\" + the rest with '\' separators; others are
// kept unchanged.
std::string HostToStored(std::string_view hostPath, std::string_view baseFolder);
// The reverse: ".\rest" becomes baseFolder + rest with '/' separators when baseFolder is not empty.
std::string StoredToHost(std::string_view stored, std::string_view baseFolder);

// The text as a person can read it on a terminal or in a window: bytes that are not UTF-8, control
// characters and the ASCII characters of `alsoEscaped` as "\xff", one escape a byte.
std::string EscapeUnprintable(std::string_view text, std::string_view alsoEscaped = {});

// Replaces every line feed by the two characters "\n" and drops carriage returns.
std::string EscapeNewlines(std::string_view text);
// Turns "\n" back into line feeds; a backslash followed by anything else is kept.
std::string UnescapeNewlines(std::string_view text);

// The text without carriage returns: line breaks as single line feeds.
std::string LineFeedsOnly(std::string_view text);

// Texts of the wizard-text lists, one row per text. A text that is empty or holds only blanks
// (spaces, tabs, line breaks) is shown as `placeholder`; any other with its line breaks escaped.
bool IsBlankText(std::string_view text);
std::string ShownText(std::string_view text, std::string_view placeholder);
// What a row typed as `typed` stores: empty when it is blank or the placeholder in any letter
// case, else the text with "\n" turned back into line breaks. The row then shows ShownText of it.
std::string StoredText(std::string_view typed, std::string_view placeholder);

// Replaces the first "%s" of a text typed by the author with the value, literally.
std::string ReplaceFirstPercentS(std::string_view text, std::string_view value);
// Replaces the text's "%s" marks by the values in order (inserted values are not searched again).
std::string ReplacePercentS(std::string_view text, std::initializer_list<std::string_view> values);

// printf-style formatting into a std::string (format strings from our own tables only).
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kyp
