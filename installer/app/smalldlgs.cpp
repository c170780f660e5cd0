#include "installer/app/smalldlgs.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTreeWidget>
#include <filesystem>

#include "common/ui/dlglayout.h"
#include "platform/resources.h"
#include "platform/ui/help.h"

namespace kyp {

namespace {
constexpr uint32_t kHelpBase = 0x20000;

void FillList(QTreeWidget* list, const std::string& title, const std::vector<std::string>& names) {
  if (!list) return;
  list->clear();
  list->setColumnCount(1);
  list->setHeaderLabels({QString::fromStdString(title)});
  for (const std::string& n : names) {
    auto* row = new QTreeWidgetItem(list, QStringList{QString::fromStdString(n)});
    row->setToolTip(0, row->text(0));  // the whole name, however wide
  }
  // Three times the visible width, so long paths can be scrolled into view.
  list->header()->setStretchLastSection(false);
  list->setColumnWidth(0, 3 * list->viewport()->width());
}
}  // namespace

CDirNotFoundDlg::CDirNotFoundDlg(const std::string& f, QWidget* parent)
    : ui::TemplateDialog(Program::Kyp, 432, parent), folder(f) {}

void CDirNotFoundDlg::OnInitDialog() {
  Controls().SetText(1018, folder);
  okState = -1;
  Validate(folder);
  if (QWidget* edit = Controls().Item(1018)) edit->setFocus();
}

void CDirNotFoundDlg::Validate(const std::string& text) {
  bool valid = false;
  if (!text.empty()) {
    folder = text;
    if (folder.back() != '/') folder += '/';
    std::error_code ec;
    valid = std::filesystem::is_directory(folder, ec);
  }
  if (int(valid) != okState) {
    okState = valid ? 1 : 0;
    Controls().Enable(1, valid);
  }
}

void CDirNotFoundDlg::OnCommand(int id, ui::Notify code) {
  if (id == 1018 && (code == ui::Notify::Changed || code == ui::Notify::KillFocus)) {
    Validate(Controls().GetText(1018));
  } else if (id == 1019 && code == ui::Notify::Clicked) {
    ui::CDirPicker picker(folder, nullptr);
    if (picker.DoModal() == 1) {
      Controls().SetText(1018, picker.Path());
      Validate(picker.Path());
    }
  }
}

CFileChangesDlg::CFileChangesDlg(std::vector<std::string> a, std::vector<std::string> r, QWidget* parent)
    : ui::TemplateDialog(Program::Kyp, 437, parent), added(std::move(a)), removed(std::move(r)) {}

void CFileChangesDlg::OnInitDialog() {
  FillList(Controls().ItemAs<QTreeWidget>(1037), ResString(1256), added);
  std::vector<std::string> gone = removed;
  gone.insert(gone.end(), notRead.begin(), notRead.end());
  FillList(Controls().ItemAs<QTreeWidget>(1036), ResString(1257), gone);
}

void CFileChangesDlg::OnCommand(int id, ui::Notify code) {
  if (id == 57670 && code == ui::Notify::Clicked) ui::ShowHelp(kHelpBase + 437);
}

CEditTextDlg::CEditTextDlg(const std::string& t, QWidget* parent)
    : ui::TemplateDialog(Program::Kyp, 423, parent), text(t) {
  // Resizable from its designed size upwards.
  setMinimumSize(size());
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  setSizeGripEnabled(true);
}

void CEditTextDlg::OnInitDialog() {
  Controls().SetText(1091, text);
  const QSize current = size();
  resize(minimumSize());
  layout_.Init(this, &table_, [this](int id) { return Controls().Item(id); });
  initialised = true;
  resize(current);
  layout_.OnSize(current.width(), current.height());
}

void CEditTextDlg::resizeEvent(QResizeEvent* e) {
  ui::TemplateDialog::resizeEvent(e);
  if (initialised && !e->size().isEmpty()) layout_.OnSize(e->size().width(), e->size().height());
}

void CEditTextDlg::OnOK() {
  text = Controls().GetText(1091);
  accept();
}

}  // namespace kyp
