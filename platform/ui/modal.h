// Modal dialogs of the application run through one seam, so tests answer them without a modal loop.
#pragma once

#include <functional>

#include "platform/scoped.h"

class QDialog;

namespace kyp {

// Runs the dialog and returns its result code (QDialog::Accepted or Rejected).
using ModalRunner = std::function<int(QDialog&)>;

// Replaces the modal loop (an empty runner restores exec()); returns the previous runner.
ModalRunner SetModalRunner(ModalRunner runner);
int RunModal(QDialog& dlg);
using ScopedModalRunner = ScopedSeam<&SetModalRunner>;

}  // namespace kyp
