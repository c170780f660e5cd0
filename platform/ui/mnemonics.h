// Alt and a control's mnemonic letter on template pages and dialogs.
#pragma once

namespace kyp::ui {

// Installs the application-wide filter once (needs a QApplication); template pages and dialogs
// call it when they are built.
void InstallMnemonicFilter();

}  // namespace kyp::ui
