// The wizard options page: the look of the patch wizard (window style, wizard bitmap, background
// pattern, title and its font, icon), whether it runs as administrator, and the default install
// directory with its optional lookup in the registry or an INI file; Preview runs the wizard.
#pragma once

#include <QPixmap>
#include <string>

#include "patch/app/sheet.h"

namespace kyp::fennick {

class CPatchData;

// Asks for an existing bitmap file, starting at `field`; the choice becomes the field and is
// shown in the page's edit `edit`. False when cancelled.
bool BrowseBitmapInto(ui::TemplatePage& page, int edit, std::string& field);

class COptionsPage : public CPatchPage {
  Q_OBJECT
 public:
  static constexpr uint32_t IDD = IDD_OPTIONS_PAGE;
  explicit COptionsPage(CPatchSheet* sheet);

  bool OnInitPage() override;
  void UpdateFromData() override;
  void OnCommand(int id, ui::Notify code) override;

  // Shows the icon file's picture (or the program's icon); with `setText` also its name in 1025.
  void UpdateIconPreview(bool setText);
  // Appends a directory macro (commands 5000 to 5002) to the install directory.
  void OnDirMacro(int command);
  // The picture shown in 1116 (null when none).
  QPixmap ShownIcon() const;

 private:
  // Compares one edit with its field and stores it when it changed.
  void StoreEdit(int id, bool leaving);
  void OnStyle(int style);
  void OnFlag(int id);
  void OnBrowseBitmap(int edit);
  void OnBrowseIcon();
  void OnFont();
  void OnMacroButton();
  void OnPreview();

  bool filling_ = false;
};

}  // namespace kyp::fennick
