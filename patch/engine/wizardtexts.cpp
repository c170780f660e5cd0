// The wizard settings blocks of a patch and the wizard-text exchange files.
#include <cstring>

#include "patch/engine/blockwriter.h"
#include "patch/engine/deflater.h"
#include "patch/engine/patchdata.h"
#include "platform/bytes.h"
#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/staged.h"
#include "platform/text.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

namespace {

void WriteStringBlock(CBlockWriter& w, uint16_t id, const std::string& text, const TextField& what) {
  std::string bytes = ToCp936(text, what);
  bytes.push_back('\0');
  w.WriteBlock(id, bytes.data(), bytes.size());
}

// Writes a bitmap file as a block when it is usable: it opens, holds at least 26 bytes, has a
// BITMAPINFOHEADER and a positive width and height. Other files are skipped without a word; a
// file that fails while being read is skipped after its error is shown.
void WriteBitmapBlock(CBlockWriter& w, uint16_t id, const std::string& path) {
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return;
  try {
    const uint64_t length = file.GetLength();
    if (length < 26) return;
    uint8_t head[26];
    if (file.Read(head, sizeof head) != sizeof head) return;
    if (GetU32(head + 14) != 40 || GetS32(head + 18) <= 0 || GetS32(head + 22) <= 0) return;
    if (length > 0xFFFFFFFFu) return;
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    file.SeekToBegin();
    file.ReadExact(bytes.data(), bytes.size());
    file.Close();
    w.WriteBlock(id, bytes.data(), bytes.size());
  } catch (const CFileException& e) {
    if (e.fileName() != path) throw;  // an error of the output, not of the bitmap
    std::string message;
    if (e.GetErrorMessage(message)) Host().MessageBox(message, mb::OK | mb::ICONWARNING);
  }
}

constexpr size_t kMaxLineBytes = 32766;

// Splits the bytes of a text file into lines: LF ends a line, a CR before it is dropped, and a
// line longer than 32,766 bytes continues as the next line (never inside a double-byte
// character).
std::vector<std::string> SplitLines(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < bytes.size()) {
    std::string line;
    bool ended = false;
    while (i < bytes.size()) {
      const uint8_t c = bytes[i];
      if (c == '\n') {
        ++i;
        ended = true;
        break;
      }
      const size_t width = (c >= 0x81 && c <= 0xFE && i + 1 < bytes.size() && bytes[i + 1] != '\n') ? 2 : 1;
      if (line.size() + width > kMaxLineBytes) break;
      line.append(reinterpret_cast<const char*>(&bytes[i]), width);
      i += width;
    }
    if (ended && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

bool IsMarker(const std::string& line, int* group, int* entry) {
  if (line.size() < 6 || line[0] != '*' || line[5] != '*') return false;
  for (int k = 1; k <= 4; ++k)
    if (line[k] < '0' || line[k] > '9') return false;
  *group = (line[1] - '0') * 10 + (line[2] - '0');
  *entry = (line[3] - '0') * 10 + (line[4] - '0');
  return true;
}

void TrimTrailingBreaks(std::string* text) {
  if (!text) return;
  while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
}

}  // namespace

std::string CPatchData::ExpandTitle(const std::string& text) const {
  std::string s = text;
  size_t at = s.find("#title");
  if (at != std::string::npos) s.replace(at, 6, productTitle);
  at = s.find("#Title");
  if (at != std::string::npos) {
    std::string title = productTitle;
    if (!title.empty() && title[0] >= 'a' && title[0] <= 'z') title[0] = static_cast<char>(title[0] - 'a' + 'A');
    s.replace(at, 6, title);
  }
  return s;
}

void CPatchData::WriteWizardBlocks(CFile& out) const {
  CBlockWriter w(out);
  const bool fullScreen = windowStyle != 0;

  uint8_t options[4] = {0, 0, 0, 0};
  options[0] = static_cast<uint8_t>((fullScreen ? 1 : 0) | ((flags & kFlagInstallDirReadOnly) ? 0 : 2));
  w.WriteBlock(PB_OPTIONS, options, sizeof options);

  if (!installDir.empty()) WriteStringBlock(w, PB_INSTALL_DIR, installDir, IDS_FIELD_INSTALL_DIR);
  if (!regKey.empty()) {
    uint8_t root[4];
    PutU32(root, regRoot);
    w.WriteBlock(PB_REG_ROOT, root, sizeof root);
    WriteStringBlock(w, PB_REG_KEY, regKey, IDS_FIELD_REG_KEY);
    if (!regValue.empty()) WriteStringBlock(w, PB_REG_VALUE, regValue, IDS_FIELD_REG_VALUE);
  }
  if (!iniFile.empty() && !iniSection.empty() && !iniEntry.empty()) {
    WriteStringBlock(w, PB_INI_FILE, iniFile, IDS_FIELD_INI_FILE);
    WriteStringBlock(w, PB_INI_SECTION, iniSection, IDS_FIELD_INI_SECTION);
    WriteStringBlock(w, PB_INI_ENTRY, iniEntry, IDS_FIELD_INI_ENTRY);
  }
  if (fullScreen && !backgroundTitle.empty()) {
    WriteStringBlock(w, PB_BACKGROUND_TITLE, backgroundTitle, IDS_FIELD_BACKGROUND_TITLE);
    uint8_t font[LOGFONT::kSize];
    titleFont.ToBytes(font);
    w.WriteBlock(PB_TITLE_FONT, font, sizeof font);
  }
  if (!wizardBitmap.empty()) WriteBitmapBlock(w, PB_WIZARD_BITMAP, wizardBitmap);
  if (fullScreen && !backgroundPattern.empty()) WriteBitmapBlock(w, PB_BACKGROUND_PATTERN, backgroundPattern);

  // Texts: u16 group count; per group u32 length and a stream of u16 count + texts.
  w.BeginBlock(PB_WIZARD_TEXTS, 0, 0);
  WriteU16(out, static_cast<uint16_t>(texts.size()));
  for (size_t g = 0; g < texts.size(); ++g) {
    ByteWriter data;
    data.WriteU16(static_cast<uint16_t>(texts[g].size()));
    for (const auto& text : texts[g]) {
      // Line breaks reach the applier as single line feeds, however the settings hold them.
      if (!IsBlankText(text)) data.WriteBytes(ToCp936(LineFeedsOnly(ExpandTitle(text)), IDS_FIELD_WIZARD_TEXT));
      data.WriteU8(0);
    }
    WriteU32(out, static_cast<uint32_t>(data.Size()));
    CDeflater deflater;
    deflater.Compress(out, data.Bytes().data(), data.Size());
  }
  w.EndBlock();
}

void CPatchData::WriteWizardTextFile(const std::string& path) const {
  std::string text;
  for (size_t g = 0; g < texts.size(); ++g) {
    for (size_t e = 0; e < texts[g].size(); ++e) {
      text += Format("*%2.2d%2.2d*\r\n", static_cast<int>(g), static_cast<int>(e));
      for (char c : texts[g][e]) {
        if (c == '\r') continue;
        if (c == '\n') text += "\r\n";
        else text += c;
      }
      text += "\r\n\r\n";
    }
  }
  SaveWholeFile(path, ToCp936(text, path));
}

void CPatchData::ReadWizardTextFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadWholeFile(path);
  } catch (const CFileException&) {
    return;  // an import file that cannot be opened reads as empty
  }
  // A file that is not code page 936 text is refused before anything changes.
  FromCp936Exact(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path);
  std::string* current = nullptr;
  for (const std::string& raw : SplitLines(bytes)) {
    if (raw.empty()) continue;
    int group = 0, entry = 0;
    if (IsMarker(raw, &group, &entry)) {
      TrimTrailingBreaks(current);
      current = nullptr;
      if (static_cast<size_t>(group) < texts.size() && static_cast<size_t>(entry) < texts[group].size()) {
        current = &texts[group][entry];
        current->clear();
      }
      continue;
    }
    if (current) {
      *current += FromCp936(raw);
      *current += '\n';
    }
  }
  TrimTrailingBreaks(current);
}

}  // namespace kyp::fennick
