// What both programs set up on Qt around their application object: Qt's own texts in Chinese
// (buttons of message boxes, file dialogs), a quiet standard error for unattended runs, and the
// end of a window on a termination signal.
#pragma once

#include <functional>

class QObject;

namespace kyp::ui {

// Loads Qt's Chinese translations from Qt's translations folder into the application (which
// must exist). Returns whether Qt's base catalogue was found.
bool LoadQtTranslations();

// Unattended runs: Qt's own diagnostics (platform plugin notices, runtime-folder warnings) are
// dropped so that standard error carries only the program's messages. Fatal messages still go
// out. Call before the application object is created.
void QuietQtMessages();

// A window's answer to SIGINT, SIGTERM and SIGHUP (after CatchTerminationSignals): within a tenth
// of a second the program ends as the signal would have ended it (`end`), but without leaving its
// temporary folder behind; while a build holds the request (TerminationHold) it waits for the
// build to stop, closing any question the build has open so that it reaches its next pump.
void EndOnTerminationSignals(QObject* owner, std::function<void()> end = {});

}  // namespace kyp::ui
