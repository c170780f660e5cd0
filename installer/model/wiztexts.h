// Wizard texts: 13 groups of strings (one per text kind) with their defaults from the string
// table, the title macros, and the wizard-text exchange file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive.h"

namespace kyp {

constexpr int kWizTextGroups = 13;

// Text groups (index = page kind for the page groups).
namespace wiztext {
constexpr int kWelcome = 0, kInformation = 1, kLicence = 2, kDirectory = 3, kConfirm = 4, kInstalling = 5, kFinish = 6,
              kMessages = 7, kButtons = 8, kUninstaller = 9, kVersionChoice = 10;
// Entries every page group has.
constexpr int kTitle = 0, kSubtitle = 1;
}  // namespace wiztext

// One string array per group.
class CWizTextArray : public std::vector<std::vector<std::string>> {
 public:
  // 13 empty groups.
  CWizTextArray() : std::vector<std::vector<std::string>>(kWizTextGroups) {}

  // Count of groups, then each group as a string array.
  void Serialize(CArchive& ar);

  // Empty when the group or entry does not exist.
  const std::string& Text(int group, int index) const;
  bool Has(int group, int index) const {
    return group >= 0 && static_cast<size_t>(group) < size() && index >= 0 &&
           static_cast<size_t>(index) < (*this)[group].size();
  }

  // Copies texts read from an older layout into this (default-filled) array. oldGroups: stored
  // groups from 2 on move up by one. oldEntries: entries from 1 on move up by one except in
  // groups 7, 8 and 9. oldMessages: entries from 32 on of group 7 move up by one. Only
  // min(stored count, group count) texts of a group are taken; destinations beyond the groups
  // or a group's texts are dropped.
  void CopyStoredTexts(const std::vector<std::vector<std::string>>& stored, bool oldGroups, bool oldEntries,
                       bool oldMessages);
};

// String ids of the default texts and descriptions of a group (empty lists for 11, 12 and
// groups that do not exist).
const std::vector<uint32_t>& DefaultTextIds(int group);
const std::vector<uint32_t>& DefaultDescriptionIds(int group);
// The default text of an entry; empty beyond the table.
std::string GetDefaultText(int group, int index);

// Default texts and descriptions (13 groups each), then the default-text file
// templatesDir + string 1187 + ".txt" imported into the texts when it exists.
void LoadDefaultTexts(CWizTextArray& texts, CWizTextArray& descriptions, const std::string& templatesDir);
// The same with the program's templates folder.
void LoadDefaultTexts(CWizTextArray& texts, CWizTextArray& descriptions);

// The texts that applying a language gives: the defaults with the templates folder's default-text
// file, texts 3 and 4 of group 6 and 29 of group 7 as built in, then the file `title` + ".txt" of
// the templates folder when a title is given. Raises as ImportTexts does for a damaged file.
CWizTextArray LanguageTexts(const std::string& templatesDir, const std::string& title);

// "#title" and "#Title" (the first character upper-cased) replaced by the title; nothing is
// replaced when the title itself holds either macro.
void ExpandTitleMacro(std::string& text, std::string_view title);
// Every "\r\n" becomes "\n".
void CrLfToLf(std::string& text);

// The text file: "#04#", then per text "*GGEE*", the text and an empty line, CR LF line ends,
// code page 936. Raises the file layer's exceptions, or cCustomException for a text code page
// 936 cannot hold (nothing is written then).
void ExportTexts(const CWizTextArray& texts, const std::string& path);
std::string TextFileContent(const CWizTextArray& texts);
// Reads a text file into the texts (see the record rules in the .cpp). Returns false, changing
// nothing, when the file cannot be opened; raises cCustomException naming the file, changing
// nothing, when its bytes are not code page 936 text.
bool ImportTexts(CWizTextArray& texts, const std::string& path);
void ImportTextsFromBytes(CWizTextArray& texts, std::string_view bytes);

}  // namespace kyp
