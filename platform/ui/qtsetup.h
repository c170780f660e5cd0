// What both programs set up on Qt around their application object: Qt's own texts in Chinese
// (buttons of message boxes, file dialogs), and a quiet standard error for unattended runs.
#pragma once

namespace kyp::ui {

// Loads Qt's Chinese translations from Qt's translations folder into the application (which
// must exist). Returns whether Qt's base catalogue was found.
bool LoadQtTranslations();

// Unattended runs: Qt's own diagnostics (platform plugin notices, runtime-folder warnings) are
// dropped so that standard error carries only the program's messages. Fatal messages still go
// out. Call before the application object is created.
void QuietQtMessages();

}  // namespace kyp::ui
