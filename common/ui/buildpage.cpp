/*
 * Implements the Build page shared by both programs. At page init it sets up the log's columns and
 * context menu. OnBuild asks for the output when needed, locks the window, runs the job's engine
 * on this thread with the page as its IBuildReport, and unlocks. The engine's AddLine,
 * AddFailureLine and SetLineSizes calls become rows and cells in rows_, which decides when they
 * reach the list or standard output. running_ points at the engine only during OnBuild's run, and
 * the Build button, Escape and RequestCancel use it to ask that engine to stop.
 */
#include "common/ui/buildpage.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidget>
#include <algorithm>
#include <utility>

#include "common/reportrows.h"
#include "platform/host.h"
#include "platform/hostpath.h"
#include "platform/resources.h"
#include "platform/ui/docview.h"
#include "platform/ui/inputhold.h"
#include "platform/ui/menus.h"
#include "platform/ui/prompts.h"
#include "platform/ui/unattended.h"

namespace kyp::ui {

CBuildPageBase::CBuildPageBase(Program program, uint32_t idd, CSheet* sheet, Resources resources)
    : CSheetPage(program, idd, sheet), program_(program), resources_(std::move(resources)) {}

CBuildPageBase::~CBuildPageBase() = default;

// The log is looked up by its control id on each call, and is null when the page has no such
// control.
QTreeWidget* CBuildPageBase::Log() const { return Controls().ItemAs<QTreeWidget>(resources_.log); }

bool CBuildPageBase::OnInitPage() {
  QTreeWidget* log = Log();
  if (!log) return true;
  SetColumnTitles(log, resources_.columnTitles);
  log->setUniformRowHeights(true);
  log->header()->setStretchLastSection(false);
  // The packed, size and ratio columns are right-aligned in the header here and in each row
  // through the log's rightAligned list.
  const std::vector<int> right{kColPacked, kColSize, kColRatio};
  for (int c : right) log->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
  // The column count decides how many empty cells AddRow gives each new row.
  rows_.Attach(log, log->columnCount(), right);
  rows_.echoLine = [this](const QStringList& row) { return EchoLine(row); };
  log->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(log, &QTreeWidget::customContextMenuRequested, this,
          [this, log](const QPoint& pos) { ShowLogMenu(log->viewport()->mapToGlobal(pos)); });
  return true;
}

void CBuildPageBase::ShowLogMenu(const QPoint& globalPos) {
  std::vector<PopupItem> items = LoadPopupItems(program_, resources_.menu, resources_.popup);
  QTreeWidget* log = Log();
  const bool empty = !log || log->topLevelItemCount() == 0;
  for (PopupItem& item : items)
    if (item.command == resources_.clearCommand && empty) item.enabled = false;
  if (Prompts().PopupMenu(this, items, globalPos) == resources_.clearCommand) OnClearOutput();
}

void CBuildPageBase::ApplyColumnWidths() {
  QTreeWidget* log = Log();
  if (!log) return;
  const QFontMetrics fm(log->font());
  const ShownColumns shown = Shown();
  std::vector<int> widths(static_cast<size_t>(log->columnCount()), 0);
  // Widths are measured from sample text in the log's own font, so they follow its size; a column
  // the preferences hide gets 0.
  widths[kColPacked] = shown.packed ? fm.horizontalAdvance("X X,XXX,XXX X") : 0;
  widths[kColSize] = shown.size ? fm.horizontalAdvance("X XX,XXX,XXX X") : 0;
  widths[kColRatio] = shown.ratio ? fm.horizontalAdvance("X XX% X") : 0;
  if (HasOperationColumn()) widths[kColOperation] = fm.horizontalAdvance("X XXXXXXXXXX X");
  int rest = log->viewport()->width();
  // Index 0 is the file column, so the loop subtracts the others: a viewport of 600 with columns
  // of 90, 100 and 50 leaves the file column 360.
  for (size_t c = 1; c < widths.size(); ++c) rest -= widths[c];
  widths[kColFile] = std::max(0, rest);
  for (size_t c = 0; c < widths.size(); ++c) {
    log->setColumnWidth(static_cast<int>(c), widths[c]);
    // The file column stays, however narrow.
    if (c != kColFile) log->setColumnHidden(static_cast<int>(c), widths[c] == 0);
  }
}

void CBuildPageBase::OnCommand(int id, Notify code) {
  // The Build button starts a build, or stops the one running; every other command goes to the
  // program's page.
  if (id == resources_.buildButton && code == Notify::Clicked) return OnBuild();
  OnPageCommand(id, code);
}

void CBuildPageBase::RequestCancel() {
  if (running_) running_->RequestCancel();
}

void CBuildPageBase::OnBuild() {
  // While a build runs, the Build button acts as its stop.
  if (running_) {
    running_->RequestCancel();
    return;
  }
  std::string* output = OutputPath();
  if (!output) return;
  // The dialog is skipped only when the page builds without asking and an output is already named;
  // an empty output always opens the dialog.
  if (!(BuildsWithoutAsking() && !output->empty())) {
    FileDialogOptions o;
    o.defaultExtension = "exe";
    // The output's folder, else the document's own.
    o.initialName = *output;
    if (Sheet() && Sheet()->Document()) o.initialFolder = hostpath::Folder(Sheet()->Document()->GetPathName());
    o.promptOverwrite = true;
    o.filter = ResString(resources_.outputFilter);
    std::string path;
    if (!Prompts().SaveFile(this, o, path)) return;
    // Only a different path changes the data, so choosing the same file again leaves the document
    // unmodified.
    if (!hostpath::Same(path, *output)) {
      *output = path;
      MarkModified();
    }
  }
  if (output->empty()) return;

  // The window holds its commands and input until the build has ended, however it ends.
  BusyScope busy;
  BuildJob job = NewBuild();
  // running_ is set before Lock so that IsBuilding is already true when onLockChanged runs and
  // when Escape is pressed.
  running_ = job.engine.get();
  lastSucceeded_ = false;
  Lock(true);
  // Unattended builds are batch builds: their rows go to standard output only.
  rows_.Begin(IsUnattended());
  // The locked controls and the emptied log are painted before the engine takes over this thread.
  repaint();
  // The engine runs synchronously here; report calls, cancel requests and event pumping all happen
  // inside this call.
  job.run(this);
  rows_.End();
  lastSucceeded_ = job.engine->Succeeded();
  // running_ is cleared before job is reset, because the job owns the engine that running_ points
  // at.
  running_ = nullptr;
  job = {};
  Lock(false);
}

void CBuildPageBase::Lock(bool locked) {
  LockControls(locked);
  // A Build button that stops the build takes clicks while the window holds its input.
  QWidget* button = Controls().Item(resources_.buildButton);
  // LockControls has already run, so the button is let through only if it is still enabled while
  // locked; unlocking always passes false.
  InputHold::Instance().LetThrough(button, locked && button && button->isEnabled());
  if (onLockChanged) onLockChanged(locked);
  // Locking may have disabled the control that had the keyboard.
  if (locked) KeepKeyboard();
}

void CBuildPageBase::KeepKeyboard() {
  QWidget* frame = window();
  // After the file dialog and its questions the keyboard may be with no window of ours.
  if (!IsUnattended() && !QGuiApplication::focusWindow() && frame->isVisible()) frame->activateWindow();
  QWidget* button = Controls().Item(resources_.buildButton);
  if (button && button->isEnabled() && button->isVisible()) {
    button->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Without a usable button, focus falls back to the window when its focused control is missing,
  // disabled or hidden.
  QWidget* focus = frame->focusWidget();
  if (!focus || !focus->isEnabled() || !focus->isVisible()) frame->setFocus(Qt::OtherFocusReason);
}

void CBuildPageBase::AddLine(const std::string& text) { rows_.AddRow(Q(text)); }

void CBuildPageBase::AddFailureLine(const std::string& text) {
  AddLine(text);
  // Unattended, the failure is also shown through the host's message box with an error icon.
  if (IsUnattended()) Host().MessageBox(text, mb::OK | mb::ICONERROR);
}

void CBuildPageBase::SetLineSizes(uint32_t action, uint64_t size, uint64_t packed) {
  // Sizes belong to the last row added; with no row, they are dropped.
  if (!rows_.HasLastRow()) return;
  const RowSizes r = FormatRowSizes(action, size, packed);
  // The operation cell is filled only when the page has a fifth column title.
  if (HasOperationColumn()) rows_.SetLastRowText(kColOperation, Q(ResString(action)));
  rows_.SetLastRowText(kColRatio, Q(r.ratio));
  rows_.SetLastRowText(kColPacked, Q(r.packed));
  rows_.SetLastRowText(kColSize, Q(r.size));
}

void CBuildPageBase::OnClearOutput() {
  // Before the page's window exists there is no log to empty.
  if (!HasWindow()) return;
  rows_.Clear();
  OnLogCleared();
}

void CBuildPageBase::keyPressEvent(QKeyEvent* e) {
  // Escape cancels only during a build; otherwise the page handles the key as usual.
  if (e->key() == Qt::Key_Escape && running_) {
    running_->RequestCancel();
    return;
  }
  CSheetPage::keyPressEvent(e);
}

}  // namespace kyp::ui
