/*
 * Builds a two-tab dialog that edits its own copy of the bar settings: the toolbar page arranges
 * command ids (0 for separators), and the tools page edits the user tool list. Every edit changes
 * settings_ first and then rebuilds the matching list through FillButtons or FillTools, which
 * re-select a row clamped to the list. filling_ keeps the rebuild's selection and text signals
 * from writing back. UpdateEnables derives every button state from settings_ and the selections,
 * and accept drops blank tools and refuses OK while a tool lacks a command.
 */
#include "installer/app/customizedlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/help.h"
#include "platform/ui/prompts.h"

namespace kyp {

using ui::Q;
using ui::S;

namespace {
QString Text(uint32_t id) { return Q(ResString(id)); }
}  // namespace

CCustomizeDlg::CCustomizeDlg(BarSettings settings, std::vector<BarCommand> commands, QWidget* parent)
    : QDialog(parent), settings_(std::move(settings)), commands_(std::move(commands)) {
  setWindowTitle(Text(IDS_CUSTOMIZE_TITLE));
  setObjectName("CustomizeDialog");
  tabs = new QTabWidget(this);
  tabs->addTab(MakeToolbarPage(), Text(IDS_CUSTOMIZE_TOOLBAR_TAB));
  tabs->addTab(MakeToolsPage(), Text(IDS_CUSTOMIZE_TOOLS_TAB));

  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(Text(IDS_BUTTON_OK), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(Text(IDS_BUTTON_CANCEL), QDialogButtonBox::RejectRole);
  QPushButton* help = buttons->addButton(Text(IDS_BUTTON_HELP), QDialogButtonBox::HelpRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &CCustomizeDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Help of the customisation pages: the first page's context plus the page index.
  connect(help, &QPushButton::clicked, this, [this] { ui::ShowHelp(HelpContext()); });

  auto* box = new QVBoxLayout(this);
  box->addWidget(tabs);
  box->addWidget(buttons);
  // The button list starts on its first row; the tools page selects the first tool, or none (-1)
  // when there are no tools, which blanks and disables the fields.
  FillButtons(0);
  FillTools(settings_.tools.empty() ? -1 : 0);
  UpdateEnables();
  // The dialog is at least 600 x 440 even when the layout asks for less.
  resize(sizeHint().expandedTo(QSize(600, 440)));
}

uint32_t CCustomizeDlg::HelpContext() const {
  // The first page's context plus the tab index: on the Tools tab (index 1) this gives
  // kHelpFirstPage + 1.
  return ui::HelpContextOf(kHelpFirstPage + static_cast<uint32_t>(tabs->currentIndex()));
}

void CCustomizeDlg::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1) {
    ui::ShowHelp(HelpContext());
    return;
  }
  QDialog::keyPressEvent(e);
}

std::string CCustomizeDlg::CommandText(int id) const {
  // An unknown id falls back to its number as text, so a button whose command is not offered still
  // shows a row.
  for (const BarCommand& c : commands_)
    if (c.id == id) return c.text;
  return std::to_string(id);
}

QWidget* CCustomizeDlg::MakeToolbarPage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  showToolbar = new QCheckBox(Text(IDS_CUSTOMIZE_SHOW_TOOLBAR), page);
  showToolbar->setChecked(settings_.toolbarVisible);
  textLabels = new QCheckBox(Text(IDS_CUSTOMIZE_TEXT_LABELS), page);
  textLabels->setChecked(settings_.textLabels);
  // The checkboxes write straight into settings_; no other code writes these two fields.
  connect(showToolbar, &QCheckBox::toggled, this, [this](bool on) { settings_.toolbarVisible = on; });
  connect(textLabels, &QCheckBox::toggled, this, [this](bool on) { settings_.textLabels = on; });
  grid->addWidget(showToolbar, 0, 0, 1, 3);
  grid->addWidget(textLabels, 1, 0, 1, 3);

  auto* commandLabel = new QLabel(Text(IDS_CUSTOMIZE_COMMANDS), page);
  auto* buttonLabel = new QLabel(Text(IDS_CUSTOMIZE_BUTTONS), page);
  grid->addWidget(commandLabel, 2, 0);
  grid->addWidget(buttonLabel, 2, 2);
  commandList = new QListWidget(page);
  for (const BarCommand& c : commands_) {
    auto* item = new QListWidgetItem(Q(c.text), commandList);
    // The command id rides on each row as user data, and AddSelectedCommand and UpdateEnables read
    // it back.
    item->setData(Qt::UserRole, c.id);
  }
  if (commandList->count() > 0) commandList->setCurrentRow(0);
  buttonList = new QListWidget(page);
  commandLabel->setBuddy(commandList);
  buttonLabel->setBuddy(buttonList);
  // Row 8, the last of the six rows the lists span (3 to 8), takes the spare height so the lists
  // grow with the dialog.
  grid->setRowStretch(8, 1);
  grid->addWidget(commandList, 3, 0, 6, 1);
  grid->addWidget(buttonList, 3, 2, 6, 1);

  auto* middle = new QVBoxLayout;
  addButton = new QPushButton(Text(IDS_CUSTOMIZE_ADD), page);
  removeButton = new QPushButton(Text(IDS_CUSTOMIZE_REMOVE), page);
  auto* separator = new QPushButton(Text(IDS_CUSTOMIZE_SEPARATOR), page);
  auto* up = new QPushButton(Text(IDS_CUSTOMIZE_UP), page);
  auto* down = new QPushButton(Text(IDS_CUSTOMIZE_DOWN), page);
  auto* reset = new QPushButton(Text(IDS_CUSTOMIZE_RESET), page);
  for (QPushButton* b : {addButton, removeButton, separator, up, down, reset}) middle->addWidget(b);
  middle->addStretch(1);
  grid->addLayout(middle, 3, 1, 6, 1);
  connect(addButton, &QPushButton::clicked, this, &CCustomizeDlg::AddSelectedCommand);
  connect(removeButton, &QPushButton::clicked, this, &CCustomizeDlg::RemoveSelectedButton);
  connect(separator, &QPushButton::clicked, this, &CCustomizeDlg::AddSeparator);
  connect(up, &QPushButton::clicked, this, [this] { MoveButton(-1); });
  connect(down, &QPushButton::clicked, this, [this] { MoveButton(1); });
  connect(reset, &QPushButton::clicked, this, &CCustomizeDlg::ResetButtons);
  connect(buttonList, &QListWidget::currentRowChanged, this, [this] { UpdateEnables(); });
  connect(commandList, &QListWidget::currentRowChanged, this, [this] { UpdateEnables(); });
  // A double-click adds the command just as the Add button does.
  connect(commandList, &QListWidget::itemDoubleClicked, this, [this] { AddSelectedCommand(); });
  return page;
}

QWidget* CCustomizeDlg::MakeToolsPage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  auto* listLabel = new QLabel(Text(IDS_CUSTOMIZE_MENU_CONTENTS), page);
  grid->addWidget(listLabel, 0, 0);
  toolList = new QListWidget(page);
  listLabel->setBuddy(toolList);
  grid->addWidget(toolList, 1, 0, 5, 1);
  auto* side = new QVBoxLayout;
  newTool = new QPushButton(Text(IDS_CUSTOMIZE_NEW), page);
  removeToolButton = new QPushButton(Text(IDS_CUSTOMIZE_DELETE), page);
  auto* up = new QPushButton(Text(IDS_CUSTOMIZE_UP), page);
  auto* down = new QPushButton(Text(IDS_CUSTOMIZE_DOWN), page);
  for (QPushButton* b : {newTool, removeToolButton, up, down}) side->addWidget(b);
  side->addStretch(1);
  grid->addLayout(side, 1, 1, 5, 1);

  auto* fields = new QGridLayout;
  toolName = new QLineEdit(page);
  toolCommand = new QLineEdit(page);
  toolArguments = new QLineEdit(page);
  const std::pair<uint32_t, QLineEdit*> rows[] = {{IDS_CUSTOMIZE_TOOL_NAME, toolName},
                                                  {IDS_CUSTOMIZE_TOOL_COMMAND, toolCommand},
                                                  {IDS_CUSTOMIZE_TOOL_ARGUMENTS, toolArguments}};
  for (int r = 0; r < 3; ++r) {
    auto* label = new QLabel(Text(rows[r].first), page);
    label->setBuddy(rows[r].second);
    fields->addWidget(label, r, 0);
    fields->addWidget(rows[r].second, r, 1);
  }
  grid->addLayout(fields, 6, 0, 1, 2);
  // Row 5, the last row the tool list spans, takes the spare height so the fields stay at the
  // bottom.
  grid->setRowStretch(5, 1);

  connect(newTool, &QPushButton::clicked, this, &CCustomizeDlg::NewTool);
  connect(removeToolButton, &QPushButton::clicked, this, &CCustomizeDlg::RemoveTool);
  connect(up, &QPushButton::clicked, this, [this] { MoveTool(-1); });
  connect(down, &QPushButton::clicked, this, [this] { MoveTool(1); });
  // Changes made while FillTools runs are skipped here, because FillTools calls SelectTool itself
  // once the list is complete.
  connect(toolList, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!filling_) SelectTool(row);
  });
  // Each keystroke in any of the three fields stores all three into the current tool.
  for (QLineEdit* e : {toolName, toolCommand, toolArguments})
    connect(e, &QLineEdit::textChanged, this, [this] { StoreToolFields(); });
  return page;
}

void CCustomizeDlg::FillButtons(int select) {
  filling_ = true;
  buttonList->clear();
  for (int id : settings_.buttons) {
    // Id 0 shows the separator text instead of a command name.
    auto* item = new QListWidgetItem(id ? Q(CommandText(id)) : Text(IDS_CUSTOMIZE_SEPARATOR_ROW), buttonList);
    item->setData(Qt::UserRole, id);
  }
  // select is clamped to the last row: removing row 2 of three passes 2, which becomes 1; on an
  // empty list it becomes -1, no selection.
  if (select >= buttonList->count()) select = buttonList->count() - 1;
  buttonList->setCurrentRow(select);
  filling_ = false;
  // Enables are refreshed once, after the list is complete.
  UpdateEnables();
}

void CCustomizeDlg::AddSelectedCommand() {
  QListWidgetItem* item = commandList->currentItem();
  if (!item) return;
  const int id = item->data(Qt::UserRole).toInt();
  // A command appears on the toolbar once.
  if (std::find(settings_.buttons.begin(), settings_.buttons.end(), id) != settings_.buttons.end()) return;
  // The new button goes after the selected one, or at the end when none is selected; with row 2
  // selected it goes in at 3 and becomes the selection.
  const int at =
      buttonList->currentRow() < 0 ? static_cast<int>(settings_.buttons.size()) : buttonList->currentRow() + 1;
  settings_.buttons.insert(settings_.buttons.begin() + at, id);
  FillButtons(at);
}

void CCustomizeDlg::AddSeparator() {
  const int at =
      buttonList->currentRow() < 0 ? static_cast<int>(settings_.buttons.size()) : buttonList->currentRow() + 1;
  // 0 marks a separator; separators may repeat, unlike commands.
  settings_.buttons.insert(settings_.buttons.begin() + at, 0);
  FillButtons(at);
}

void CCustomizeDlg::RemoveSelectedButton() {
  const int row = buttonList->currentRow();
  // The row is checked against settings_, which the list mirrors row for row.
  if (row < 0 || row >= static_cast<int>(settings_.buttons.size())) return;
  settings_.buttons.erase(settings_.buttons.begin() + row);
  // Passing the same row selects the button that moved into the gap, or the new last one when the
  // last was removed.
  FillButtons(row);
}

void CCustomizeDlg::MoveButton(int delta) {
  const int row = buttonList->currentRow();
  const int to = row + delta;
  // Moves off either end are refused: up from row 0 or down from the last row does nothing.
  if (row < 0 || to < 0 || to >= static_cast<int>(settings_.buttons.size())) return;
  std::swap(settings_.buttons[row], settings_.buttons[to]);
  FillButtons(to);
}

void CCustomizeDlg::ResetButtons() {
  // Replaces the whole button list, and the selection goes back to the first row.
  settings_.buttons = CMainFrame::DefaultButtons();
  FillButtons(0);
}

void CCustomizeDlg::FillTools(int select) {
  filling_ = true;
  toolList->clear();
  // Tool rows carry no data: a row's index is the tool's index in settings_.tools.
  for (const UserTool& t : settings_.tools) new QListWidgetItem(Q(t.name), toolList);
  if (select >= toolList->count()) select = toolList->count() - 1;
  toolList->setCurrentRow(select);
  filling_ = false;
  // SelectTool is called here because the currentRowChanged handler ignores changes made while
  // filling_ is set.
  SelectTool(select);
}

void CCustomizeDlg::SelectTool(int row) {
  // An invalid row (-1 on an empty list) blanks all three fields.
  const bool valid = row >= 0 && row < static_cast<int>(settings_.tools.size());
  // Without filling_, the first setText would run StoreToolFields and copy the previous tool's
  // command and arguments into this tool.
  filling_ = true;
  toolName->setText(valid ? Q(settings_.tools[row].name) : QString());
  toolCommand->setText(valid ? Q(settings_.tools[row].command) : QString());
  toolArguments->setText(valid ? Q(settings_.tools[row].arguments) : QString());
  filling_ = false;
  UpdateEnables();
}

void CCustomizeDlg::StoreToolFields() {
  if (filling_) return;
  const int row = toolList->currentRow();
  if (row < 0 || row >= static_cast<int>(settings_.tools.size())) return;
  UserTool& t = settings_.tools[row];
  t.name = S(toolName->text());
  t.command = S(toolCommand->text());
  t.arguments = S(toolArguments->text());
  // The list shows only names, so the row text follows the name field.
  if (QListWidgetItem* item = toolList->item(row)) item->setText(toolName->text());
}

void CCustomizeDlg::NewTool() {
  // No tool is added past kMaxTools; UpdateEnables also disables New at that count.
  if (settings_.tools.size() >= static_cast<size_t>(CMainFrame::kMaxTools)) return;
  // The new tool gets a default name and an empty command, and its name is selected so typing
  // replaces it.
  settings_.tools.push_back({ResString(IDS_CUSTOMIZE_NEW_TOOL_NAME), "", ""});
  FillTools(static_cast<int>(settings_.tools.size()) - 1);
  toolName->setFocus();
  toolName->selectAll();
}

void CCustomizeDlg::RemoveTool() {
  const int row = toolList->currentRow();
  if (row < 0 || row >= static_cast<int>(settings_.tools.size())) return;
  settings_.tools.erase(settings_.tools.begin() + row);
  // Re-selecting the same row moves the selection to the next tool, or to the new last one.
  FillTools(row);
}

void CCustomizeDlg::MoveTool(int delta) {
  const int row = toolList->currentRow();
  const int to = row + delta;
  if (row < 0 || to < 0 || to >= static_cast<int>(settings_.tools.size())) return;
  std::swap(settings_.tools[row], settings_.tools[to]);
  FillTools(to);
}

void CCustomizeDlg::UpdateEnables() {
  // Returns early when the page widgets do not exist yet.
  if (!addButton || !toolList) return;
  const QListWidgetItem* cmd = commandList->currentItem();
  const bool onBar = cmd && std::find(settings_.buttons.begin(), settings_.buttons.end(),
                                      cmd->data(Qt::UserRole).toInt()) != settings_.buttons.end();
  // Add is off for a command already on the bar, matching the once-only rule in
  // AddSelectedCommand.
  addButton->setEnabled(cmd && !onBar);
  removeButton->setEnabled(buttonList->currentRow() >= 0);
  newTool->setEnabled(settings_.tools.size() < static_cast<size_t>(CMainFrame::kMaxTools));
  const bool tool = toolList->currentRow() >= 0;
  removeToolButton->setEnabled(tool);
  // With no tool selected the fields are disabled, since StoreToolFields would have no tool to
  // write to.
  for (QLineEdit* e : {toolName, toolCommand, toolArguments}) e->setEnabled(tool);
}

void CCustomizeDlg::accept() {
  // Blank new entries go; a tool needs a command to be started, its name defaults to the command.
  std::erase_if(settings_.tools, [](const UserTool& t) { return t.name.empty() && t.command.empty(); });
  for (size_t i = 0; i < settings_.tools.size(); ++i) {
    UserTool& t = settings_.tools[i];
    // The first tool without a command is selected, the Tools tab is shown and the dialog stays
    // open; the tool's name fills the message's first %s.
    if (t.command.empty()) {
      FillTools(static_cast<int>(i));
      tabs->setCurrentIndex(1);
      ui::Prompts().MessageBox(this, ReplaceFirstPercentS(ResString(IDS_TOOL_WITHOUT_COMMAND), t.name),
                               mb::ICONWARNING);
      toolCommand->setFocus();
      return;
    }
    if (t.name.empty()) t.name = t.command;
  }
  QDialog::accept();
}

}  // namespace kyp
