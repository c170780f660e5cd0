/*
 * Holds the patch settings, fills their wizard texts and descriptions from a fixed table of
 * string-resource id pairs, and writes and reads the settings through an archive. Store writes the
 * fields in one fixed order behind a schema number, and Load reads them back in that same order,
 * so a field added to one must go at the same place in the other. Descriptions are never stored:
 * after a load they always come from the resources.
 */
#include "patch/engine/patchdata.h"

#include <algorithm>

#include "common/titlefont.h"
#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

namespace {

// Both members are string-resource ids that LoadDefaultTexts passes to ResString.
struct TextPair {
  uint16_t text;
  uint16_t description;
};

// The default wizard texts: per group, (text id, description id) pairs.
const std::vector<TextPair>& DefaultGroup(int group) {
  // One vector per group, in group index order; the caller must pass a group in 0..kGroupCount-1,
  // which DefaultTextCount checks before calling.
  static const std::vector<TextPair> groups[CPatchData::kGroupCount] = {
      // welcome
      {{1023, 1033}, {1010, 1034}, {1013, 1035}, {1014, 1036}, {1015, 1037}},
      // information
      {{2007, 1033}, {1021, 2009}},
      // directory
      {{1024, 1033}, {1016, 1034}, {1021, 1035}, {1021, 1036}, {1002, 1037}},
      // confirmation
      {{1025, 1033}, {1021, 1034}, {1017, 1035}, {1021, 1036}, {1018, 1037}},
      // progress
      {{1026, 1033}, {1020, 1034}, {1021, 1035}},
      // end
      {{1027, 1033}, {1011, 1132}, {1012, 1133}, {1102, 1115}, {1208, 1209}},
      // miscellaneous: the applier refers to these by their index
      {{1022, 1038}, {1055, 1059}, {1056, 1060}, {1057, 1061}, {1051, 1052}, {1050, 1113}, {1110, 1114},
       {1105, 1116}, {1053, 1117}, {1048, 1118}, {1049, 1119}, {1104, 1120}, {1111, 1121}, {1108, 1122},
       {1031, 1123}, {1029, 1039}, {1032, 1040}, {1030, 1041}, {1071, 1124}, {1072, 1125}, {1092, 1126},
       {1093, 1127}, {1094, 1128}, {1103, 1129}, {1073, 1100}, {1096, 1112}, {1097, 1112}, {1098, 1112},
       {1099, 1112}, {1101, 1112}, {1146, 1147}, {1148, 1149}, {1150, 1152}, {1154, 1155}},
      // buttons
      {{1000, 1043}, {1001, 1044}, {1003, 1045}, {1004, 1047}, {1006, 1058}, {1005, 1046}, {1206, 1207}},
  };
  return groups[group];
}

}  // namespace

CPatchData::CPatchData()
    : productTitle(ResString(IDS_DEFAULT_PRODUCT)), backgroundTitle(productTitle), titleFont(DefaultWindowTitleFont()) {
  texts.resize(kGroupCount);
  descriptions.resize(kGroupCount);
  LoadDefaultTexts();
}

size_t CPatchData::DefaultTextCount(int group) {
  // A group outside the range, such as -1 or kGroupCount, yields 0 instead of indexing the table.
  return group >= 0 && group < kGroupCount ? DefaultGroup(group).size() : 0;
}

// Discards any edited texts; afterwards texts and descriptions hold the same count per group, for
// example 5 each for the welcome group.
void CPatchData::LoadDefaultTexts() {
  texts.resize(kGroupCount);
  descriptions.resize(kGroupCount);
  for (int g = 0; g < kGroupCount; ++g) {
    texts[g].clear();
    descriptions[g].clear();
    for (const auto& pair : DefaultGroup(g)) {
      texts[g].push_back(ResString(pair.text));
      descriptions[g].push_back(ResString(pair.description));
    }
  }
}

void CPatchData::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    Store(ar);
  } else {
    // Read into a fresh object so that a damaged file leaves this one as it was.
    CPatchData loaded;
    loaded.Load(ar);
    // Load never reads rescan, so the current value is carried over instead of the fresh object's
    // default.
    loaded.rescan = rescan;
    *this = std::move(loaded);
  }
}

void CPatchData::Store(CArchive& ar) {
  // The schema comes first so that Load can refuse a file before reading any field.
  ar.WriteU32(kSchema);
  ar.WriteString(newDir, IDS_FIELD_NEW_DIR);
  ar.WriteU32(includeSubdirs);
  files.Serialize(ar);
  ar.WriteString(productTitle, IDS_FIELD_PRODUCT_NAME);
  // The group count is written so that Load can read a file whose group count differs from
  // kGroupCount.
  ar.WriteCount(static_cast<uint32_t>(texts.size()));
  for (const auto& group : texts) ar.WriteStringArray(group, IDS_FIELD_WIZARD_TEXT);
  ar.WriteString(wizardBitmap, IDS_FIELD_WIZARD_BITMAP);
  ar.WriteString(backgroundPattern, IDS_FIELD_BACKGROUND_PATTERN);
  ar.WriteString(backgroundTitle, IDS_FIELD_BACKGROUND_TITLE);
  ar.WriteString(icon, IDS_FIELD_ICON);
  ar.WriteU32(windowStyle);
  ar.WriteU32(reserved);
  // Load reads this font only when the schema is at least kFirstSchemaWithFont; older files keep
  // the default font.
  ar.WriteLogFont(titleFont);
  ar.WriteString(installDir, IDS_FIELD_INSTALL_DIR);
  ar.WriteU32(regRoot);
  ar.WriteString(regKey, IDS_FIELD_REG_KEY);
  ar.WriteString(regValue, IDS_FIELD_REG_VALUE);
  ar.WriteString(iniFile, IDS_FIELD_INI_FILE);
  ar.WriteString(iniSection, IDS_FIELD_INI_SECTION);
  ar.WriteString(iniEntry, IDS_FIELD_INI_ENTRY);
  ar.WriteString(outputFile, IDS_FIELD_OUTPUT_FILE);
  ar.WriteStringArray(oldDirs, IDS_FIELD_OLD_DIRS);
  ar.WriteU32(platform);
  ar.WriteU32(flags);
}

void CPatchData::Load(CArchive& ar) {
  const uint32_t schema = ar.ReadU32();
  if (schema < kOldestSchema || schema > kSchema) {
    Host().MessageBox("Incorrect version", mb::OK);
    throw CUserException();
  }
  newDir = ar.ReadString();
  includeSubdirs = ar.ReadU32();
  files.Serialize(ar);
  productTitle = ar.ReadString();

  // Stored texts replace the defaults where both exist; extra groups or entries are dropped,
  // missing ones keep the default.
  LoadDefaultTexts();
  const uint32_t groups = ar.ReadCount();
  for (uint32_t g = 0; g < groups; ++g) {
    // Each stored group is read even when it is dropped, so the archive stays positioned at the
    // next field.
    std::vector<std::string> stored = ar.ReadStringArray();
    if (g >= texts.size()) continue;
    // For example, a stored welcome group of 3 strings replaces the first 3 of its 5 defaults, and
    // the last 2 stay default; a stored group of 7 keeps only its first 5.
    const size_t n = std::min(stored.size(), texts[g].size());
    for (size_t e = 0; e < n; ++e) texts[g][e] = std::move(stored[e]);
  }

  wizardBitmap = ar.ReadString();
  backgroundPattern = ar.ReadString();
  backgroundTitle = ar.ReadString();
  icon = ar.ReadString();
  windowStyle = ar.ReadU32();
  reserved = ar.ReadU32();
  if (schema >= kFirstSchemaWithFont) titleFont = ar.ReadLogFont();
  installDir = ar.ReadString();
  regRoot = ar.ReadU32();
  regKey = ar.ReadString();
  regValue = ar.ReadString();
  iniFile = ar.ReadString();
  iniSection = ar.ReadString();
  iniEntry = ar.ReadString();
  outputFile = ar.ReadString();
  oldDirs = ar.ReadStringArray();
  platform = ar.ReadU32();
  flags = ar.ReadU32();
  // Not stored in the archive; it is cleared after every load.
  buildAfterOpen = 0;
}

}  // namespace kyp::fennick
