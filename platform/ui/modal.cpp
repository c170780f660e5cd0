#include "platform/ui/modal.h"

#include <QDialog>
#include <utility>

namespace kyp {

namespace {
ModalRunner& Runner() {
  static ModalRunner runner;
  return runner;
}
}  // namespace

ModalRunner SetModalRunner(ModalRunner runner) { return std::exchange(Runner(), std::move(runner)); }

int RunModal(QDialog& dlg) { return Runner() ? Runner()(dlg) : dlg.exec(); }

}  // namespace kyp
