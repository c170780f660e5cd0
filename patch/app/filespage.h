// The Files page as far as it is built: the new-version folder, the old-version folders and the
// compared files with their option letters, in the colours of the preferences; refreshing it
// compares the folders again. Editing the folders and the options comes with a later part.
#pragma once

#include "patch/app/sheet.h"

namespace kyp::fennick {

class CFilesPage : public CPlainPatchPage {
  Q_OBJECT
 public:
  explicit CFilesPage(CPatchSheet* sheet);

  bool OnInitPage() override;
  void UpdateFromData() override;
  void OnPrefsChanged() override { FillFileList(); }
  // Fills the list of compared files from the settings, sorted as the page sorts them.
  void FillFileList();
  // The order of two names in the list: root files first, then by folder and name, ignoring case.
  static bool NameLess(const std::string& a, const std::string& b);
};

}  // namespace kyp::fennick
