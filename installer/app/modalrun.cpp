/*
 * Keeps one runner shared by the whole process: RunModal calls it when it is set and falls back to
 * exec() otherwise, and SetModalRunner swaps it.
 */
#include "installer/app/modalrun.h"

#include <utility>

#include "platform/ui/dialogmanager.h"

namespace kyp {

namespace {
ModalRunner& Runner() {
  static ModalRunner runner;
  return runner;
}
}  // namespace

int RunModal(ui::TemplateDialog& dlg) { return Runner() ? Runner()(dlg) : dlg.exec(); }

ModalRunner SetModalRunner(ModalRunner runner) { return std::exchange(Runner(), std::move(runner)); }

}  // namespace kyp
