// Runs the program's modal dialogs; tests replace the runner so no dialog blocks.
#pragma once

#include <functional>

namespace kyp {
namespace ui {
class TemplateDialog;
}

using ModalRunner = std::function<int(ui::TemplateDialog&)>;

// Runs the dialog modally (through the runner when one is set); returns its result code.
int RunModal(ui::TemplateDialog& dlg);
// Replaces the runner (an empty one restores exec()); returns the previous one.
ModalRunner SetModalRunner(ModalRunner runner);

}  // namespace kyp
