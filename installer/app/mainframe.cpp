/*
 * Builds the main window's toolbar menu, standard toolbar and user Tools menu, and keeps their
 * settings in the profile under "TBSettings". The constructor creates the bars, then LoadBarState
 * may replace the default buttons, labels and toolbar layout, and always ends by setting the
 * tools, which rebuilds the Tools menu in front of its hidden anchor. The customize dialog
 * receives the current settings and the commands taken from the main menu template; on OK they are
 * applied and saved. The file also parses and restores the window placement, and runs a tool
 * through the desktop's open service, the launcher, or a direct start.
 */
#include "installer/app/mainframe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "installer/app/customizedlg.h"
#include "platform/launcher.h"
#include "platform/menutemplate.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/toolbartemplate.h"
#include "platform/ui/desktop.h"
#include "platform/ui/help.h"
#include "platform/ui/menus.h"
#include "platform/ui/modal.h"
#include "platform/ui/placement.h"
#include "platform/ui/prompts.h"
#include "platform/ui/qthost.h"
#include "platform/xdgdirs.h"
#include "resources/kyp/resource.h"

namespace kyp {

using ui::Q;
using ui::S;

namespace {

// A standard style icon for toolbar commands that have none; unknown ids get a generic one.
QStyle::StandardPixmap IconOf(int id) {
  switch (id) {
    case ID_FILE_NEW: return QStyle::SP_FileIcon;
    case ID_FILE_OPEN: return QStyle::SP_DialogOpenButton;
    case ID_FILE_SAVE: return QStyle::SP_DialogSaveButton;
    case ID_FILE_SAVE_AS: return QStyle::SP_DriveFDIcon;
    case ID_EXPORT_TEXTS:
    case ID_EXPORT_TEMPLATE: return QStyle::SP_ArrowRight;
    case ID_IMPORT_TEXTS:
    case ID_IMPORT_TEMPLATE: return QStyle::SP_ArrowLeft;
    case ID_PREFERENCES: return QStyle::SP_FileDialogDetailedView;
    case ID_APP_EXIT: return QStyle::SP_DialogCloseButton;
    case ID_VIEW_STATUS_BAR: return QStyle::SP_TitleBarNormalButton;
    case ID_TEST_WIZARD: return QStyle::SP_MediaPlay;
    case ID_BUILD: return QStyle::SP_DialogApplyButton;
    case ID_HELP: return QStyle::SP_MessageBoxQuestion;
    case ID_APP_ABOUT: return QStyle::SP_MessageBoxInformation;
    default: return QStyle::SP_CommandLink;
  }
}

// A tool's command line from the words of a desktop entry's command.
std::string CommandLine(const std::vector<std::string>& words) {
  // Words are joined by single spaces; an empty list gives an empty string, which callers treat as
  // no command.
  std::string line;
  for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
  return line;
}

}  // namespace

CMainFrame::CMainFrame(Profile* profile, ui::QtHost* host, QWidget* parent)
    : CShellFrame(Program::Kyp, kFrameTitle, IDS_READY, profile, host, parent) {
  setObjectName("MainFrame");
  CreateBars();
  LoadBarState();
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::CreateBars() {
  for (QAction* top : menuBar()->actions()) {
    QMenu* m = top->menu();
    if (!m) continue;
    QMenu* owner = nullptr;
    // Remembers the popup holding the tools placeholder; tool actions go there.
    if (FindAction(m, ID_TOOLS_PLACEHOLDER, &owner)) toolsMenu_ = owner;
    // The popup holding the toolbar placeholder shows the toolbar menu instead.
    if (QAction* placeholder = FindAction(m, ID_TOOLBAR_PLACEHOLDER, &owner)) {
      // The placeholder is removed, and the entries of the first popup of the toolbar menu
      // template are built into that same popup.
      owner->removeAction(placeholder);
      MenuTemplate bars;
      if (LoadMenuTemplate(Program::Kyp, IDR_TOOLBAR_MENU, bars) && !bars.items.empty())
        ui::BuildMenu(owner, bars.items[0].children, Commands());
    }
  }
  if (toolsMenu_) {
    // The anchor stays hidden; tool actions are inserted before it, so they appear in the order of
    // tools_.
    toolsAnchor_ = FindAction(toolsMenu_, ID_TOOLS_PLACEHOLDER, nullptr);
    if (toolsAnchor_) toolsAnchor_->setVisible(false);
  }

  toolbar_ = addToolBar(Q(ResString(IDS_TOOLBAR_STANDARD)));
  toolbar_->setObjectName("Standard");
  SetMainToolBar(toolbar_);
  // Labels start on and buttons start as the template's; LoadBarState may replace both from the
  // profile.
  SetTextLabels(true);
  SetButtons(DefaultButtons());
  toolbar_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(toolbar_, &QToolBar::customContextMenuRequested, this,
          [this](const QPoint& p) { ShowToolbarMenu(toolbar_->mapToGlobal(p)); });
  menuBar()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(menuBar(), &QMenuBar::customContextMenuRequested, this,
          [this](const QPoint& p) { ShowToolbarMenu(menuBar()->mapToGlobal(p)); });

  Commands().SetHandler(ID_TOOLBAR_CUSTOMIZE, [this] { OnCustomize(); });
  Commands().SetHandler(ID_HELP, [] { ui::ShowHelp(0); });
}

// The toolbar template's ids, where 0 is a separator as SetButtons reads it; empty when the
// template cannot be loaded.
std::vector<int> CMainFrame::DefaultButtons() {
  ToolbarTemplate bar;
  if (!LoadToolbarTemplate(Program::Kyp, IDR_MAINFRAME, bar)) return {};
  return {bar.ids.begin(), bar.ids.end()};
}

void CMainFrame::SetButtons(std::vector<int> buttons) {
  // A separator separates buttons: none at either end, none doubled (a removed button leaves one).
  buttons_.clear();
  // Example: {0, 5, 0, 0, 7, 0} becomes {5, 0, 7}.
  for (int id : buttons) {
    if (id == 0 && (buttons_.empty() || buttons_.back() == 0)) continue;
    buttons_.push_back(id);
  }
  while (!buttons_.empty() && buttons_.back() == 0) buttons_.pop_back();
  toolbar_->clear();
  for (int id : buttons_) {
    if (!id) {
      toolbar_->addSeparator();
      continue;
    }
    QAction* a = Commands().Action(id);
    // A style icon is set only when the action has no icon of its own.
    if (a->icon().isNull()) a->setIcon(style()->standardIcon(IconOf(id)));
    QString text = a->text();
    // Example: "&Open(O)..." is cut at the parenthesis, loses "&" and its dots, and becomes
    // "Open"; a parenthesis at position 0 is kept.
    const int paren = text.indexOf('(');
    if (paren > 0) text = text.left(paren);
    text.remove('&');
    if (text.endsWith("...")) text.chop(3);
    a->setIconText(text);
    a->setToolTip(text);  // Qt's default would keep the "(N)" of the menu text
    toolbar_->addAction(a);
  }
}

void CMainFrame::SetTextLabels(bool on) {
  textLabels_ = on;
  toolbar_->setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}

// Walks every popup of the main menu template and lists each command with its cleaned menu text,
// skipping separators, id 0, the two placeholders and the first recent-file entry.
std::vector<std::pair<int, std::string>> CMainFrame::ToolbarCommands() const {
  std::vector<std::pair<int, std::string>> out;
  MenuTemplate menu;
  if (!LoadMenuTemplate(Program::Kyp, IDR_MAINFRAME, menu)) return out;
  std::function<void(const std::vector<MenuItem>&)> walk = [&](const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
      if (item.popup) {
        walk(item.children);
        continue;
      }
      const int id = static_cast<int>(item.id);
      if (item.separator || !id || id == ID_TOOLBAR_PLACEHOLDER || id == ID_TOOLS_PLACEHOLDER ||
          id == ID_FILE_MRU_FIRST)
        continue;
      QString text = Q(item.text);
      if (text.indexOf('\t') >= 0) text = text.left(text.indexOf('\t'));
      // Example: "Open(&O)...\tCtrl+O" loses the shortcut, the "(&O)" mnemonic and the dots,
      // giving "Open".
      text.remove(QRegularExpression("\\(&.\\)"));
      text.remove('&');
      if (text.endsWith("...")) text.chop(3);
      out.emplace_back(id, S(text.trimmed()));
    }
  };
  walk(menu.items);
  return out;
}

void CMainFrame::OnCustomize() {
  // The dialog starts from the toolbar's visibility, labels, buttons and tools as they are now.
  BarSettings settings{!toolbar_->isHidden(), textLabels_, buttons_, tools_};
  std::vector<BarCommand> commands;
  for (auto& [id, text] : ToolbarCommands()) commands.push_back({id, text});
  CCustomizeDlg dlg(settings, commands, this);
  if (RunModal(dlg) != QDialog::Accepted) return;
  const BarSettings& s = dlg.Settings();
  SetButtons(s.buttons);
  SetTextLabels(s.textLabels);
  toolbar_->setVisible(s.toolbarVisible);
  SetTools(s.tools);
  // Saved only after every change is applied.
  SaveBarState();
}

// Reads "x,y,w,h" with an optional fifth maximized flag, which is 0 when absent. The left and top
// must lie at least 32 pixels inside the screen, and the window must reach 32 pixels into it.
// Example on a 1920x1080 screen: x 1900 fails (not below 1888), x -10 fails, and x 0 with w 20
// fails.
bool CMainFrame::ParsePlacement(const std::string& text, const QSize& screen, QRect& rect, bool& maximized) {
  int x, y, w, h, m = 0;
  const int n = std::sscanf(text.c_str(), "%d,%d,%d,%d,%d", &x, &y, &w, &h, &m);
  if (n < 4) return false;
  if (!(x >= 0 && x < screen.width() - 32 && y >= 0 && y < screen.height() - 32 && x + w >= 32 && y + h >= 32))
    return false;
  rect = QRect(x, y, w, h);
  maximized = m != 0;
  return true;
}

void CMainFrame::RestorePlacement(const QSize& screen) {
  const std::string text = StoredPlacement();
  QRect r;
  bool maximized = false;
  // Without stored text the window gets a 200 by 200 size and no set position; unreadable text
  // leaves the geometry as it is.
  if (text.empty()) {
    resize(200, 200);
  } else if (ParsePlacement(text, screen, r, maximized)) {
    // Stored on a larger screen or at another scale: the whole window stays on this one.
    setGeometry(ui::FitRect(r, QRect(QPoint(0, 0), screen)));
    if (maximized) setWindowState(windowState() | Qt::WindowMaximized);
  }
}

void CMainFrame::RestoreStoredPlacement() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) RestorePlacement(screen->size());
}

// The same format ParsePlacement reads.
std::string CMainFrame::PlacementText(const QRect& r, bool maximized) const {
  return Format("%d,%d,%d,%d,%d", r.x(), r.y(), r.width(), r.height(), maximized ? 1 : 0);
}

void CMainFrame::SetMinimumClientSize(const QSize& size) {
  minClient_ = size;
  // Applied now only when a central widget already exists.
  if (centralWidget()) centralWidget()->setMinimumSize(size);
}

std::vector<UserTool> CMainFrame::DesktopTools() {
  // The desktop's file manager (through its open service) and its text editor, when it names one.
  std::vector<UserTool> tools = {{ResString(IDS_TOOL_FILE_MANAGER), kDesktopOpen, ""}};
  const std::string editor = CommandLine(ui::DefaultApplication("text/plain"));
  if (!editor.empty()) tools.push_back({ResString(IDS_TOOL_TEXT_EDITOR), editor, ""});
  return tools;
}

std::vector<UserTool> CMainFrame::DefaultTools() {
  std::vector<UserTool> tools = DesktopTools();
  // The patch builder tool is added only when its command can be found.
  const std::string fennick = PatchBuilderCommand();
  if (!fennick.empty()) tools.push_back({"Fennick", fennick, ""});
  return tools;
}

std::vector<UserTool> CMainFrame::WithoutWindowsDefaults(std::vector<UserTool> tools) {
  // Earlier versions offered Windows' own Explorer, Notepad and Calculator, which cannot run here.
  const UserTool windowsTools[] = {
      {"Windows Explorer", "explorer.exe", ""}, {"Notepad", "notepad.exe", ""}, {"Calculator", "calc.exe", ""}};
  // Entries equal to one of the three Windows tools are removed. If any were removed, desktop
  // tools whose command is not already present go in front. Example: {Notepad, MyTool} becomes
  // {file manager, text editor if named, MyTool}. With nothing removed, the list is returned
  // unchanged.
  const size_t before = tools.size();
  std::erase_if(tools, [&](const UserTool& t) {
    return std::find(std::begin(windowsTools), std::end(windowsTools), t) != std::end(windowsTools);
  });
  if (tools.size() == before) return tools;
  std::vector<UserTool> out;
  for (const UserTool& t : DesktopTools())
    if (std::none_of(tools.begin(), tools.end(), [&](const UserTool& u) { return u.command == t.command; }))
      out.push_back(t);
  out.insert(out.end(), tools.begin(), tools.end());
  return out;
}

std::string CMainFrame::PatchBuilderCommand() {
  // The patch builder registers its settings type with a desktop entry under XDG_DATA_HOME; the
  // tool starts the program alone, without the entry's file placeholder.
  const std::string base = XdgDataHome();
  std::error_code ec;
  // Without the settings type file, no command is offered.
  if (!std::filesystem::exists(base + "/mime/packages/fennick-settings.xml", ec)) return {};
  return CommandLine(ui::DesktopEntryCommand(base + "/applications/fennick.desktop"));
}

void CMainFrame::SetTools(std::vector<UserTool> tools) {
  // At most kMaxTools tools are kept; the rest are dropped.
  if (tools.size() > static_cast<size_t>(kMaxTools)) tools.resize(kMaxTools);
  tools_ = std::move(tools);
  RebuildToolsMenu();
}

void CMainFrame::RebuildToolsMenu() {
  // The previous tool actions are taken out first so a rebuild does not show them twice.
  for (QAction* a : toolActions_) {
    if (toolsMenu_) toolsMenu_->removeAction(a);
  }
  toolActions_.clear();
  if (!toolsMenu_) return;
  for (size_t i = 0; i < tools_.size(); ++i) {
    // Tool i runs as command kFirstToolCommand + i. The handler captures only the index, so it
    // runs whatever tool holds that index when it fires.
    const int id = kFirstToolCommand + static_cast<int>(i);
    QAction* a = Commands().Action(id);
    a->setText(Q(tools_[i].name));
    Commands().SetHandler(id, [this, i] {
      std::string error;
      if (!RunTool(static_cast<int>(i), &error)) ui::Prompts().MessageBox(this, error, mb::ICONERROR);
    });
    toolsMenu_->insertAction(toolsAnchor_, a);
    toolActions_.push_back(a);
  }
}

bool CMainFrame::RunTool(int index, std::string* error) {
  // An index out of range gives false and leaves error untouched.
  if (index < 0 || index >= static_cast<int>(tools_.size())) return false;
  const UserTool& tool = tools_[index];
  std::vector<std::string> args;
  // Arguments are split at whitespace, with no quoting.
  std::istringstream words(tool.arguments);
  for (std::string w; words >> w;) args.push_back(w);
  if (tool.command == kDesktopOpen) {
    // The desktop's open service: each file or folder (the home folder when none is given) in
    // the application the desktop chose for it, a folder in its file manager.
    if (args.empty()) args.push_back(S(QDir::homePath()));
    // Every argument is opened even after one fails; the result is false if any failed. Each
    // failure message is IDS_NO_DESKTOP_OPENER with its %s replaced by that argument.
    bool ok = true;
    for (const std::string& a : args)
      ok = ui::OpenWithDesktop(QUrl::fromLocalFile(Q(a)), ReplaceFirstPercentS(ResString(IDS_NO_DESKTOP_OPENER), a)) &&
           ok;
    return ok;
  }
  // Windows programs go through the launcher; others start directly. Never through a shell.
  if (EndsWithNoCase(tool.command, ".exe") || EndsWithNoCase(tool.command, ".com") ||
      EndsWithNoCase(tool.command, ".bat"))
    return Launcher::Instance().Start(tool.command, args, error);
  std::vector<std::string> argv;
  // The command itself is split at whitespace into the program and its words, followed by the
  // tool's arguments.
  std::istringstream cmd(tool.command);
  for (std::string w; cmd >> w;) argv.push_back(w);
  argv.insert(argv.end(), args.begin(), args.end());
  return StartProgram(argv, error);
}

void CMainFrame::ShowToolbarMenu(const QPoint& globalPos) {
  MenuTemplate bars;
  if (!LoadMenuTemplate(Program::Kyp, IDR_TOOLBAR_MENU, bars) || bars.items.empty()) return;
  // States are refreshed first so that enabled and checked reflect the moment the menu opens.
  Commands().UpdateAll();
  std::vector<ui::PopupItem> items;
  for (const MenuItem& item : bars.items[0].children) {
    ui::PopupItem p;
    // A default PopupItem stands for a separator.
    if (item.separator) {
      items.push_back(p);
      continue;
    }
    p.command = static_cast<int>(item.id);
    p.text = item.text;
    QAction* a = Commands().Action(p.command);
    p.enabled = a->isEnabled();
    p.checked = a->isCheckable() && a->isChecked();
    items.push_back(p);
  }
  const int chosen = ui::Prompts().PopupMenu(this, items, globalPos);
  if (chosen) Commands().Execute(chosen);
}

void CMainFrame::SaveBarState() {
  if (!profile_) return;
  // The toolbar layout is stored as base64 and restored by LoadBarState.
  profile_->WriteString("TBSettings", "State", saveState().toBase64().toStdString());
  std::string buttons;
  for (int id : buttons_) {
    if (!buttons.empty()) buttons += ',';
    buttons += std::to_string(id);
  }
  // "-" stands for an empty button list: on load it is skipped, leaving an empty list and so an
  // empty toolbar.
  profile_->WriteString("TBSettings", "Buttons", buttons.empty() ? "-" : buttons);
  profile_->WriteInt("TBSettings", "TextLabels", textLabels_ ? 1 : 0);
  profile_->WriteInt("TBSettings", "ToolCount", static_cast<int>(tools_.size()));
  for (size_t i = 0; i < tools_.size(); ++i) {
    // Each tool gets its own section, TBSettings\Tool0, TBSettings\Tool1 and so on.
    const std::string section = Format("TBSettings\\Tool%d", static_cast<int>(i));
    profile_->WriteString(section, "Name", tools_[i].name);
    profile_->WriteString(section, "Command", tools_[i].command);
    profile_->WriteString(section, "Arguments", tools_[i].arguments);
  }
}

void CMainFrame::LoadBarState() {
  std::vector<UserTool> tools;
  // Buttons, labels and layout are read only when ToolCount is stored; otherwise the defaults and
  // the current layout remain.
  if (profile_ && profile_->Has("TBSettings", "ToolCount")) {
    // The stored count is capped at kMaxTools.
    const int n = std::min(profile_->GetInt("TBSettings", "ToolCount", 0), kMaxTools);
    for (int i = 0; i < n; ++i) {
      const std::string section = Format("TBSettings\\Tool%d", i);
      tools.push_back({profile_->GetString(section, "Name"), profile_->GetString(section, "Command"),
                       profile_->GetString(section, "Arguments")});
    }
    if (profile_->Has("TBSettings", "Buttons")) {
      // Known commands only; a damaged list leaves the built-in buttons.
      const std::set<int> known = [this] {
        std::set<int> ids;
        for (const auto& c : ToolbarCommands()) ids.insert(c.first);
        return ids;
      }();
      std::vector<int> buttons;
      bool ok = true;
      std::istringstream list(profile_->GetString("TBSettings", "Buttons"));
      for (std::string word; std::getline(list, word, ',');) {
        if (word == "-") continue;
        char* end = nullptr;
        const long id = std::strtol(word.c_str(), &end, 10);
        // A word that is not a whole number, or a nonzero id missing from the main menu, rejects
        // the whole list; 0 is allowed as a separator. Example: "5,0,abc" is rejected.
        if (end == word.c_str() || *end || (id != 0 && !known.count(static_cast<int>(id)))) {
          ok = false;
          break;
        }
        buttons.push_back(static_cast<int>(id));
      }
      if (ok) SetButtons(buttons);
    }
    // Text labels default to on.
    SetTextLabels(profile_->GetInt("TBSettings", "TextLabels", 1) != 0);
    const std::string state = profile_->GetString("TBSettings", "State");
    if (!state.empty()) restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)));
  }
  // With no stored tools (including a stored count of 0) the defaults are used; otherwise the
  // stored Windows tools are replaced by the desktop ones.
  SetTools(tools.empty() ? DefaultTools() : WithoutWindowsDefaults(tools));
}

}  // namespace kyp
