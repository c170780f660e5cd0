// The settings of one patch project: the new and old version folders, the compared files, the
// texts and look of the patch wizard, where it finds the installed product, the build options.
// Saved as the settings file (.fns).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "patch/engine/fileitem.h"
#include "platform/archive.h"
#include "platform/file.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

class CPatchData {
 public:
  static constexpr uint32_t kSchema = 0x10002;
  static constexpr uint32_t kOldestSchema = 0x10000;
  static constexpr uint32_t kFirstSchemaWithFont = 0x10001;

  // Wizard text groups, in index order.
  enum Group { kWelcome, kInformation, kDirectory, kConfirmation, kProgress, kEnd, kMisc, kButtons, kGroupCount };

  // Flag bits.
  static constexpr uint32_t kFlagFastest = 0x1;
  static constexpr uint32_t kFlagAsInvoker = 0x4;
  static constexpr uint32_t kFlagInstallDirReadOnly = 0x8;

  // Registry roots.
  enum RegRoot : uint32_t { kClassesRoot = 0, kCurrentUser = 1, kLocalMachine = 2, kUsers = 3 };

  CPatchData();

  std::string newDir;  // folder of the new version
  uint32_t includeSubdirs = 1;
  CFileItemArray files;
  std::string productTitle;                            // replaces "#title" and "#Title"
  std::vector<std::vector<std::string>> texts;         // kGroupCount groups
  std::vector<std::vector<std::string>> descriptions;  // what each text is for; never saved
  std::string wizardBitmap;                            // .bmp on the wizard pages
  std::string backgroundPattern;                       // .bmp tiled behind a full-screen wizard
  std::string icon;                                    // .ico of the produced patch
  std::string backgroundTitle;                         // drawn on the full-screen background
  uint32_t windowStyle = 1;                            // 0 small wizard, 1 full screen
  uint32_t reserved = 1;
  LOGFONT titleFont;
  std::string installDir;  // default install directory
  uint32_t regRoot = kClassesRoot;
  std::string regKey, regValue;
  std::string iniFile, iniSection, iniEntry;
  std::string outputFile;
  std::vector<std::string> oldDirs;
  uint32_t platform = 1;  // 1 32-bit Windows, 0 Windows 3.1
  uint32_t flags = 0;
  // Run-time flags, never saved.
  uint32_t rescan = 0;
  uint32_t buildAfterOpen = 0;
  // Entries of subfolders that a comparison without subfolders left out, with their options and
  // zones, so that comparing with subfolders again brings them back; never saved.
  CFileItemArray hiddenFiles;
  // Names of the last comparison that a Windows machine cannot take (each was said once); never
  // saved.
  std::vector<NameFinding> nameFindings;

  // The number of texts of each group in the default table.
  static size_t DefaultTextCount(int group);
  // Empties each group and refills it with the default texts and their descriptions.
  void LoadDefaultTexts();
  // Makes this object an equal copy of `other` (run-time flags included).
  void Copy(const CPatchData& other) { *this = other; }

  // Writes the settings record, or reads one. Reading accepts the schema words 0x10000 to
  // 0x10002; another word shows "Incorrect version" and raises CUserException. A load that
  // fails leaves this object unchanged.
  void Serialize(CArchive& ar);

  // The text with its first "#title" replaced by the product title and then its first
  // "#Title" by the product title with its first letter in upper case.
  std::string ExpandTitle(const std::string& text) const;
  // Writes the wizard settings blocks at the output's position.
  void WriteWizardBlocks(CFile& out) const;

  // Wizard-text exchange files (code page 936, CR LF lines): "*GGEE*" marker lines, each
  // followed by its text and an empty line.
  void WriteWizardTextFile(const std::string& path) const;
  // Merges such a file into the texts; a file that cannot be opened changes nothing, and one
  // that is not code page 936 text raises cCustomException naming it and changes nothing.
  void ReadWizardTextFile(const std::string& path);

 private:
  void Load(CArchive& ar);
  void Store(CArchive& ar);
};

}  // namespace kyp::fennick
