// The runner of Windows programs (test installers and patches, user tools): a program started with
// the Windows program's path as its argument, such as wine. It is a preference of its own,
// "General"/"runner" (a text; empty: wine from the PATH), handed to the launcher at start-up and
// whenever the preferences dialog stores it. Both programs' preferences dialogs edit it in a
// field with a browse button.
#pragma once

#include <string>

class QWidget;

namespace kyp::ui {

std::string StoredRunner();
// Writes the preference and hands it to the launcher.
void StoreRunner(const std::string& runner);
// The launcher takes the stored preference, and the window watches its runs (start-up).
void ApplyStoredRunner();
// The browse button: an open-file dialog for a program, starting at the runner's folder. True
// with the chosen path in `runner`.
bool BrowseRunner(QWidget* parent, std::string& runner);

}  // namespace kyp::ui
