// Path variables (#InstallDir#, #Windows#...) offered by the ">" buttons beside path fields.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/prompts.h"

class QWidget;

namespace kyp {

constexpr int kPathVarFirst = 5000, kPathVarLast = 5028;
// Popups of the variable menus (indexes of the pages' context-menu resource).
enum PathVarPopup { kPopupFolders = 7, kPopupTexts = 8, kPopupStartMenu = 9, kPopupCommandLine = 10, kPopupPaths = 11 };

// The text a variable command inserts; nothing for an id without a variable.
std::optional<std::string> GetPathVariable(int commandId);
// The menu label of a variable command ("" for an id without a variable).
std::string PathVariableLabel(int commandId);
// The items of variable popup 7..11 (separators as command 0); empty for another index.
std::vector<ui::PopupItem> PathVariablePopup(int popupIndex);
// Tracks popup `popupIndex` at the cursor, owned by `owner`; the chosen command or 0.
int TrackPathVariableMenu(QWidget* owner, int popupIndex);
// The field's text with the command's variable appended (unchanged for an unknown id).
std::string AppendPathVariable(const std::string& text, int commandId);

}  // namespace kyp
