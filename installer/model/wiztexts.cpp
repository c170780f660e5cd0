/*
 * Builds the wizard's text groups and moves them between the string table, project archives and a
 * CR LF, code page 936 exchange file. FillGroups turns the two id tables into strings. The
 * templates folder's default-text file and a per-title file are then imported over those strings.
 * The reader maps record numbers from file versions 1 to 3 onto today's layout, with the same
 * shifts CopyStoredTexts applies to archived arrays. Import writes only into texts that are
 * already non-empty, so the defaults a loader clears decide which entries a file may change.
 */
#include "installer/model/wiztexts.h"

#include <fstream>

#include "common/fileutil.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/resources.h"
#include "platform/staged.h"
#include "platform/text.h"
#include "resources/kyp/resource.h"

namespace kyp {

namespace {

// Position i of a group's list is the string id of that group's text i; groups 11 and 12 have
// none.
const std::vector<uint32_t> kTextIds[kWizTextGroups] = {
    {1023, 1021, 1010, 1013, 1014, 1015},
    {2007, 1292, 1021, 1021},
    {2008, 2010, 2021, 1021, 2023, 2025},
    {1024, 1293, 1016, 1021, 1021, 1002, 1171, 1173, 1175},
    {1025, 1294, 1021, 1017, 1021, 1018},
    {1026, 1295, 1020, 1021, 1304, 1021},
    {1027, 1296, 1011, 1166, 1167, 1012, 1162, 1164, 1208, 1021},
    {1022, 1055, 1056, 1057, 1051, 1050, 1110, 1105, 1053, 1104, 1111, 1108, 1031, 1029, 1032, 1030, 1071, 1072,
     1092, 1093, 1094, 1103, 1073, 1096, 1097, 1098, 1099, 1101, 2014, 1177, 1179, 1236, 1326, 1287, 1288, 1302},
    {1000, 1001, 1003, 1004, 1006, 1005, 1206},
    {1134, 1136, 1138, 1140, 1141, 1142, 1143, 1031, 1145, 1147, 1169, 1317, 1318, 1319, 1320, 1322},
    {1190, 1297, 1191, 1192},
    {},
    {},
};

// Each list is as long as the matching kTextIds list, so the texts and descriptions fill to the
// same shape.
const std::vector<uint32_t> kDescriptionIds[kWizTextGroups] = {
    {1033, 1264, 1034, 1035, 1036, 1037},
    {1033, 1264, 2009, 1242},
    {1033, 1264, 1034, 2022, 2024, 2026},
    {1033, 1264, 1034, 1035, 1036, 1037, 1172, 1174, 1176},
    {1033, 1264, 1034, 1035, 1036, 1037},
    {1033, 1264, 1034, 1035, 1305, 1306},
    {1033, 1264, 1132, 1160, 1161, 1133, 1163, 1165, 1209, 1241},
    {1038, 1059, 1060, 1061, 1052, 1113, 1114, 1116, 1117, 1120, 1121, 1122, 1123, 1039, 1040, 1041, 1124, 1125,
     1126, 1127, 1128, 1129, 1100, 1112, 1112, 1112, 1112, 1112, 2016, 1178, 1180, 1237, 1327, 1289, 1290, 1303},
    {1043, 1044, 1045, 1047, 1058, 1046, 1207},
    {1135, 1137, 1139, 1144, 1144, 1144, 1144, 1123, 1146, 1148, 1170, 1321, 1321, 1321, 1321, 1323},
    {1033, 1264, 1034, 1035},
    {},
    {},
};

const std::vector<uint32_t> kNone;

// The resize also cuts off any groups beyond 13 that an archive load left behind.
void FillGroups(CWizTextArray& out, const std::vector<uint32_t> (&ids)[kWizTextGroups]) {
  out.resize(kWizTextGroups);
  for (int g = 0; g < kWizTextGroups; ++g) {
    out[g].clear();
    for (uint32_t id : ids[g]) out[g].push_back(ResString(id));
  }
}

// Every imported line gets a '\n' when it is appended, so the last one of a record is removed
// here.
void TrimTrailingLineFeeds(std::string& s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A longer line, measured after its CR is removed, ends the whole import; records read before it
// keep their texts.
constexpr size_t kMaxLine = 32766;

}  // namespace

// Loading takes as many groups as the archive holds, which need not be 13.
void CWizTextArray::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<uint32_t>(size()));
    for (const auto& group : *this) ar.WriteStringArray(group, IDS_FIELD_WIZARD_TEXT);
  } else {
    clear();
    const uint32_t n = ar.ReadCount();
    for (uint32_t g = 0; g < n; ++g) push_back(ar.ReadStringArray());
  }
}

const std::string& CWizTextArray::Text(int group, int index) const {
  // Function-local, so the returned reference stays valid after the call.
  static const std::string kEmpty;
  return Has(group, index) ? (*this)[group][index] : kEmpty;
}

void CWizTextArray::CopyStoredTexts(const std::vector<std::vector<std::string>>& stored, bool oldGroups,
                                    bool oldEntries, bool oldMessages) {
  for (size_t i = 0; i < stored.size(); ++i) {
    // Example with oldGroups: stored group 2 fills group 3, so group 2 keeps its defaults.
    const size_t g = (oldGroups && i >= 2) ? i + 1 : i;
    if (g >= size()) break;
    std::vector<std::string>& group = (*this)[g];
    // The bound uses the unshifted count, so a stored entry whose shifted slot falls past the end
    // is dropped below.
    const size_t n = std::min(stored[i].size(), group.size());
    for (size_t j = 0; j < n; ++j) {
      size_t e = j;
      // Example with oldEntries in group 0: stored entry 1 moves to 2, and entry 1 keeps its
      // default. The group test uses the shifted group number.
      if (oldEntries && j >= 1 && g != 7 && g != 8 && g != 9) e = j + 1;
      // Only this shift applies in group 7: stored message 32 lands on 33.
      if (oldMessages && g == 7 && j >= 32) e = j + 1;
      if (e < group.size()) group[e] = stored[i][j];
    }
  }
}

const std::vector<uint32_t>& DefaultTextIds(int group) {
  return (group >= 0 && group < kWizTextGroups) ? kTextIds[group] : kNone;
}

const std::vector<uint32_t>& DefaultDescriptionIds(int group) {
  return (group >= 0 && group < kWizTextGroups) ? kDescriptionIds[group] : kNone;
}

std::string GetDefaultText(int group, int index) {
  const auto& ids = DefaultTextIds(group);
  if (index < 0 || static_cast<size_t>(index) >= ids.size()) return {};
  return ResString(ids[index]);
}

void LoadDefaultTexts(CWizTextArray& texts, CWizTextArray& descriptions, const std::string& templatesDir) {
  FillGroups(texts, kTextIds);
  FillGroups(descriptions, kDescriptionIds);
  // The view and run prompts of the finish page and the newer-version question start empty.
  texts[wiztext::kFinish][3].clear();
  texts[wiztext::kFinish][4].clear();
  // Because import fills only non-empty texts, these three also ignore the default-text file
  // below.
  texts[wiztext::kMessages][29].clear();
  if (!templatesDir.empty()) {
    try {
      ImportTexts(texts, hostpath::Join(templatesDir, ResString(IDS_TEMPLATE_DEFAULT) + ".txt"));
    } catch (const CException&) {
      // A damaged default-texts file is passed over as a missing one is: the built-in texts stay.
    }
  }
}

void LoadDefaultTexts(CWizTextArray& texts, CWizTextArray& descriptions) {
  LoadDefaultTexts(texts, descriptions, GetTemplatesDir());
}

CWizTextArray LanguageTexts(const std::string& templatesDir, const std::string& title) {
  // The descriptions are discarded; they are filled only because LoadDefaultTexts needs both
  // arrays.
  CWizTextArray texts, descriptions;
  LoadDefaultTexts(texts, descriptions, templatesDir);
  // Restored after the default-text file, so these three are now in use and the title's file can
  // replace them.
  for (auto [group, index] : {std::pair{wiztext::kFinish, 3}, {wiztext::kFinish, 4}, {wiztext::kMessages, 29}})
    texts[group][index] = GetDefaultText(group, index);
  // A title file that cannot be read is ignored, but a file that is not code page 936 text throws
  // out of here.
  if (!title.empty()) ImportTexts(texts, TitledFilePath(templatesDir, title, ".txt"));
  return texts;
}

void ExpandTitleMacro(std::string& text, std::string_view title) {
  // Without this check a macro inside the title would be found again by the next search, and the
  // loop would never end.
  if (title.find("#title") != std::string_view::npos || title.find("#Title") != std::string_view::npos) return;
  for (size_t at; (at = text.find("#title")) != std::string::npos;) text.replace(at, 6, title);
  for (size_t at; (at = text.find("#Title")) != std::string::npos;) {
    text.replace(at, 6, title);
    // at now indexes the title's first character: with title "demo", "#Title setup" becomes "Demo
    // setup".
    if (!title.empty() && text[at] >= 'a' && text[at] <= 'z') text[at] = char(text[at] - 'a' + 'A');
  }
}

void CrLfToLf(std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a CR before an LF is dropped: "a\r\nb\rc" becomes "a\nb\rc".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  text.swap(out);
}

std::string TextFileContent(const CWizTextArray& texts) {
  std::string out = Format("#%2.2d#\r\n", 4);
  for (size_t g = 0; g < texts.size(); ++g) {
    for (size_t t = 0; t < texts[g].size(); ++t) {
      out += Format("*%2.2d%2.2d*\r\n", static_cast<int>(g), static_cast<int>(t));
      // The text's own line breaks become line ends (a CR LF stays one line end).
      std::string text = texts[g][t];
      // Normalising first keeps a CR LF from turning into CR CR LF: "a\r\nb\nc" is written as
      // "a\r\nb\r\nc".
      CrLfToLf(text);
      for (char c : text) {
        if (c == '\n') out += "\r\n";
        else out.push_back(c);
      }
      // Ends the text's last line and adds the empty separator line, which the reader skips.
      out += "\r\n\r\n";
    }
  }
  return ToCp936(out, IDS_FIELD_TEXT_FILE);
}

void ExportTexts(const CWizTextArray& texts, const std::string& path) { SaveWholeFile(path, TextFileContent(texts)); }

void ImportTextsFromBytes(CWizTextArray& texts, std::string_view bytes) {
  // -1 means no version line has been seen; a record header that comes first sets version 1.
  int version = -1;
  std::string* selected = nullptr;  // the text taking the record's lines
  std::string* previous = nullptr;  // the text the last header selected
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    const size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(pos, end - pos);
    pos = next;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kMaxLine) break;
    // Empty lines never reach a text, wherever they fall.
    if (line.empty()) continue;

    // A version line counts only before the first record. A later "#NN#" line is text of the
    // selected record.
    if (version == -1 && line.size() >= 4 && line[0] == '#' && IsDigit(line[1]) && IsDigit(line[2]) && line[3] == '#') {
      version = (line[1] - '0') * 10 + (line[2] - '0');
      continue;
    }
    if (line.size() >= 6 && line[0] == '*' && IsDigit(line[1]) && IsDigit(line[2]) && IsDigit(line[3]) &&
        IsDigit(line[4]) && line[5] == '*') {
      if (version == -1) version = 1;
      if (previous) TrimTrailingLineFeeds(*previous);
      previous = nullptr;
      selected = nullptr;
      const int storedGroup = (line[1] - '0') * 10 + (line[2] - '0');
      const int storedEntry = (line[3] - '0') * 10 + (line[4] - '0');
      int g = storedGroup;
      // Example: "*0733*" is stored group 7, entry 33. Before version 3 a stored group above 1
      // moves up one, so stored group 2 is group 3 today.
      if (version < 3 && storedGroup > 1) ++g;
      int e = storedEntry;
      // Version 1 also moves entries above 0 up one, testing the shifted group: "*0001*" becomes
      // entry 2 of group 0.
      if (version < 2 && storedEntry > 0 && g != 7 && g != 8 && g != 9) ++e;
      // In version 3, "*0733*" lands on texts[7][34].
      if (version < 4 && e >= 32 && g == 7) ++e;
      // Without a matching slot, selected stays null, so the record's lines are dropped.
      if (!texts.Has(g, e)) continue;
      std::string& text = texts[g][e];
      // Only texts in use take an import; an empty one stays empty.
      const bool inUse = !text.empty();
      text.clear();
      previous = &text;
      if (inUse) selected = &text;
      continue;
    }
    if (selected) {
      // Each line is converted from code page 936 separately and gets its line end back.
      selected->append(FromCp936(line));
      selected->push_back('\n');
    }
  }
  if (previous) TrimTrailingLineFeeds(*previous);
}

bool ImportTexts(CWizTextArray& texts, const std::string& path) {
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadWholeFile(path);
  } catch (const CException&) {
    return false;
  }
  const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Run for its check of the whole file before any text changes.
  FromCp936Exact(content, path);  // a damaged file changes nothing
  ImportTextsFromBytes(texts, content);
  return true;
}

}  // namespace kyp
