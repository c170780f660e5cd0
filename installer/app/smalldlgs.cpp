#include "installer/app/smalldlgs.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTreeWidget>

#include "common/ui/dlglayout.h"
#include "platform/file.h"
#include "platform/resources.h"
#include "platform/ui/help.h"
#include "resources/kyp/resource.h"

namespace kyp {

namespace {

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
    : ui::TemplateDialog(Program::Kyp, IDD_FOLDER_NOT_FOUND, parent), folder(f) {}

void CDirNotFoundDlg::OnInitDialog() {
  Controls().SetText(IDC_FNF_FOLDER, folder);
  okState = -1;
  Validate(folder);
  if (QWidget* edit = Controls().Item(IDC_FNF_FOLDER)) edit->setFocus();
}

void CDirNotFoundDlg::Validate(const std::string& text) {
  bool valid = false;
  if (!text.empty()) {
    folder = text;
    if (folder.back() != '/') folder += '/';
    valid = FolderExists(folder);
  }
  if (int(valid) != okState) {
    okState = valid ? 1 : 0;
    Controls().Enable(1, valid);
  }
}

void CDirNotFoundDlg::OnCommand(int id, ui::Notify code) {
  if (id == IDC_FNF_FOLDER && (code == ui::Notify::Changed || code == ui::Notify::KillFocus)) {
    Validate(Controls().GetText(IDC_FNF_FOLDER));
  } else if (id == IDC_FNF_BROWSE && code == ui::Notify::Clicked) {
    ui::CDirPicker picker(folder, nullptr);
    if (picker.DoModal() == 1) {
      Controls().SetText(IDC_FNF_FOLDER, picker.Path());
      Validate(picker.Path());
    }
  }
}

CFileChangesDlg::CFileChangesDlg(std::vector<std::string> a, std::vector<std::string> r, QWidget* parent)
    : ui::TemplateDialog(Program::Kyp, IDD_FILES_CHANGED, parent), added(std::move(a)), removed(std::move(r)) {}

void CFileChangesDlg::OnInitDialog() {
  FillList(Controls().ItemAs<QTreeWidget>(IDC_FC_ADDED), ResString(IDS_FILES_ADDED), added);
  FillList(Controls().ItemAs<QTreeWidget>(IDC_FC_REMOVED), ResString(IDS_FILES_REMOVED), removed);
  ShowNote();
}

std::string CFileChangesDlg::NoteText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

namespace {

// The height `edit` needs to show `text` whole at its present width, lines wrapped as the edit
// wraps them (at a '/' or a space where there is one) and room kept for a vertical scroll bar.
int NoteHeight(const QPlainTextEdit* edit, const QString& text) {
  const QTextDocument* doc = edit->document();
  const int frame = 2 * edit->frameWidth();
  const qreal width = edit->width() - frame - 2 * doc->documentMargin() -
                      edit->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, edit);
  QTextOption option(doc->defaultTextOption());
  option.setWrapMode(edit->wordWrapMode());
  int lines = 0;
  for (const QString& paragraph : text.split('\n')) {
    QTextLayout layout(paragraph, edit->font());
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(std::max<qreal>(width, 1));
      ++lines;
    }
    layout.endLayout();
  }
  // A line to spare: the edit scrolls by whole lines and wants the last one clear of the margin.
  return (std::min(lines, CFileChangesDlg::kMaxNoteLines) + 1) * edit->fontMetrics().lineSpacing() + frame +
         int(2 * doc->documentMargin());
}

}  // namespace

void CFileChangesDlg::ShowNote() {
  auto* note = Controls().ItemAs<QPlainTextEdit>(IDC_FC_NOTE);
  if (!note) return;
  // The note takes the height its lines need, up to kMaxNoteLines lines, and scrolls past that;
  // long paths wrap at their '/' (anywhere in a name longer than a line), never clipped. Without
  // a note its place goes. The lists and buttons below move with it.
  std::vector<std::string> lines = notRead;
  lines.insert(lines.end(), badNames.begin(), badNames.end());
  int noteHeight = 0;
  if (!lines.empty()) {
    Controls().SetText(IDC_FC_NOTE, NoteText(lines));
    note->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    note->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    note->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    note->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The dialog opens with the note at its first line: the focus goes to the lists, not here.
    note->setFocusPolicy(Qt::ClickFocus);
    note->moveCursor(QTextCursor::Start);
    // A note, not a field to fill: the dialog's own background.
    note->setBackgroundRole(QPalette::Window);
    note->viewport()->setBackgroundRole(QPalette::Window);
    noteHeight = std::max(note->height(), NoteHeight(note, note->toPlainText()));
  }
  const int dy = lines.empty() ? -(Controls().Item(IDC_FC_ADDED)->y() - note->y()) : noteHeight - note->height();
  note->setVisible(!lines.empty());
  std::vector<ui::LAYOUTITEM> table{{IDC_FC_NOTE, ui::kSizeY},
                                    {IDC_FC_ADDED, ui::kMoveY},
                                    {IDC_FC_REMOVED, ui::kMoveY},
                                    {IDCANCEL, ui::kMoveY},
                                    {ID_HELP, ui::kMoveY}};
  ui::CDlgLayout layout;
  layout.Init(this, &table, [this](int id) { return Controls().Item(id); });
  setFixedSize(width(), height() + dy);
  layout.OnSize(width(), height());
}

CEditTextDlg::CEditTextDlg(const std::string& t, QWidget* parent)
    : ui::TemplateDialog(Program::Kyp, IDD_EDIT_TEXT, parent), text(t) {
  // Resizable from its designed size upwards.
  setMinimumSize(size());
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  setSizeGripEnabled(true);
}

void CEditTextDlg::OnInitDialog() {
  Controls().SetText(IDC_ET_TEXT, text);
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
  text = Controls().GetText(IDC_ET_TEXT);
  accept();
}

}  // namespace kyp
