// Path variables (#InstallDir#, #Windows#...) offered by the ">" buttons beside path fields.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"

class QWidget;

namespace kyp {
namespace ui {
class ControlMap;
}

constexpr int kPathVarFirst = ID_PATHVAR_FIRST, kPathVarLast = ID_PATHVAR_LAST;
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

// The ">" buttons of one dialog or page. A click records the button's field as the target and
// opens its popup; a chosen variable of that popup is appended to the field, whose change
// notification then runs the editor's own processing, as if the user had typed it.
class CPathVarButtons {
 public:
  void Add(int buttonId, int fieldId, int popupIndex);
  // Handles a click of control `id`; false when it is not one of the buttons.
  bool OnButton(QWidget* owner, ui::ControlMap& controls, int id);
  // Appends the variable of `commandId` to the target field; an id outside the target's popup
  // leaves the text as it was (it is written back all the same). Returns the new text.
  std::string Insert(ui::ControlMap& controls, int commandId);
  int Target() const { return target_; }

 private:
  struct Button {
    int button, field, popup;
  };
  std::vector<Button> buttons_;
  int target_ = -1;
};

}  // namespace kyp
