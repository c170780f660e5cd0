// The titles of the files of the templates folder, as both programs list them: the wizard-text
// languages ("*.txt") and the layout templates ("*.ktm"), sorted the same on every machine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/prompts.h"

namespace kyp {

// The titles (names without the extension) of the files of the templates folder whose extension
// is `extension` (".txt", ".ktm"; letter case aside), each title once, folders and files with no
// name before the extension left out, sorted as SortTitles sorts.
std::vector<std::string> TemplateFileTitles(std::string_view extension);
// Sorts titles as a sorted list shows them: by the Chinese collation, letter case aside.
void SortTitles(std::vector<std::string>& titles);
// The languages of the templates folder (titles of its "*.txt" files) without the program's
// built-in language `builtin` (letter case aside), sorted.
std::vector<std::string> TemplateLanguages(std::string_view builtin);
// What a wizard's language list shows: those languages and the built-in one, sorted.
std::vector<std::string> LanguageChoices(std::string_view builtin);

// The file dialogs of the wizard-texts commands: a ".txt" file of the templates folder, titled
// and filtered by the program's strings. Export offers `untitledId` as the name and asks before
// overwriting; import takes an existing file only.
ui::FileDialogOptions ExportTextsDialog(uint32_t titleId, uint32_t filterId, uint32_t untitledId);
ui::FileDialogOptions ImportTextsDialog(uint32_t titleId, uint32_t filterId);

}  // namespace kyp
