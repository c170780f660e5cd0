/*
 * Puts the application's questions to the user behind IPrompts: messages, file and folder choices,
 * colours, fonts and context menus. Prompts() hands out the object set with SetPrompts, else the
 * Qt one. BatchPrompts answers on stderr with the safe answer, and ScriptedPrompts answers from
 * queues and records every call. The Qt versions open over DialogParent's window and turn
 * Windows-style values (filter strings, COLORREF, LOGFONT, message flags and answer ids) to and
 * from Qt's.
 */
#include "platform/ui/prompts.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/host.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/fontpicker.h"
#include "platform/ui/menus.h"
#include "platform/ui/modal.h"
#include "resources/shared_ids.h"

namespace kyp::ui {

namespace {
QtPrompts g_qtPrompts;
IPrompts* g_prompts = nullptr;

QString AppTitle() {
  const QString name = QApplication::applicationDisplayName();
  return name.isEmpty() ? QApplication::applicationName() : name;
}

// A file dialog always has a title: the one asked for, else the standard one (a string id).
QString DialogTitle(const std::string& title, uint32_t standard) {
  return Q(title.empty() ? ResString(standard) : title);
}

}  // namespace

// Until a replacement is set the Qt dialogs answer, and SetPrompts(nullptr) returns to them.
IPrompts& Prompts() { return g_prompts ? *g_prompts : g_qtPrompts; }

IPrompts* SetPrompts(IPrompts* prompts) {
  IPrompts* old = g_prompts;
  g_prompts = prompts;
  return old;
}

QString QtFilter(const std::string& windowsFilter) {
  const QStringList parts = Q(windowsFilter).split('|');
  QStringList out;
  // Fields come in name and pattern pairs, and an odd last field or anything after an empty name
  // is ignored. "Text (*.txt)|*.txt;*.log|" gives "Text (*.txt *.log)"; entries are joined by
  // ";;".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QString pattern = parts[i + 1];
    pattern.replace(';', ' ');
    QString name = parts[i];
    // Qt reads the patterns from the parentheses; keep the name as shown and add them.
    out << (name.contains('(') ? name.left(name.indexOf('(')).trimmed() + " (" + pattern + ")"
                               : name + " (" + pattern + ")");
  }
  return out.join(";;");
}

// Each line goes to stderr after the program name. The answer is always the safe one for the
// flags.
int BatchPrompts::MessageBox(QWidget*, const std::string& text, unsigned flags) {
  for (const std::string& line : UnattendedAnswerLines(text, flags))
    std::fprintf(stderr, "%s: %s\n", program_.c_str(), line.c_str());
  std::fflush(stderr);
  return SafeAnswer(flags);
}

int QtPrompts::MessageBox(QWidget* parent, const std::string& text, unsigned flags) {
  QMessageBox box(DialogParent(parent));
  box.setWindowTitle(AppTitle());
  box.setText(Q(text));
  switch (flags & mb::ICON_MASK) {
    case mb::ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case mb::ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case mb::ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case mb::ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  struct B {
    QMessageBox::StandardButton button;
    int answer;
  };
  std::vector<B> buttons;
  switch (flags & mb::BUTTONS_MASK) {
    case mb::OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case mb::ABORTRETRYIGNORE:
      buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
      break;
    case mb::YESNOCANCEL:
      buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    case mb::YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case mb::RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
  }
  QMessageBox::StandardButtons set;
  for (const auto& b : buttons) set |= b.button;
  box.setStandardButtons(set);
  // DEFBUTTON2 picks the second button only when there are two or more buttons; an OK-only box
  // keeps OK as its default.
  const size_t def = (flags & mb::DEFBUTTON2) && buttons.size() > 1 ? 1 : 0;
  box.setDefaultButton(buttons[def].button);
  box.exec();
  const auto clicked = box.standardButton(box.clickedButton());
  for (const auto& b : buttons)
    if (b.button == clicked) return b.answer;
  // A box closed without one of its listed buttons, where clickedButton gives none, answers as
  // SafeAnswer does.
  return SafeAnswer(flags);
}

namespace {
// The folder a file or folder dialog starts in: the nearest existing folder of `path` (itself or
// the one above), else the home folder, never the folder an earlier dialog was left in.
QString StartFolder(const std::string& path) {
  QFileInfo at(Q(path));
  // Climbs at most 256 levels. At the root the parent path equals the path itself, and the loop
  // stops there. An empty path goes straight to the home folder.
  for (int guard = 0; !path.empty() && guard < 256; ++guard) {
    if (at.isDir()) return at.absoluteFilePath();
    const QString up = at.absolutePath();
    if (up == at.absoluteFilePath()) break;
    at = QFileInfo(up);
  }
  return QDir::homePath();
}
}  // namespace

std::unique_ptr<QFileDialog> NewFileDialog(QWidget* parent, const FileDialogOptions& o, bool save) {
  // A full path as the initial name names the folder too.
  std::string folder = o.initialFolder, name = o.initialName;
  // The folder and the file name are both split out by hostpath, and that folder replaces
  // initialFolder.
  if (name.starts_with('/')) {
    folder = hostpath::Folder(name);
    name = hostpath::FileName(name);
  }
  auto dlg = std::make_unique<QFileDialog>(DialogParent(parent),
                                           DialogTitle(o.title, save ? IDS_SAVE_AS_TITLE : IDS_OPEN_FILE_TITLE),
                                           StartFolder(folder), QtFilter(o.filter));
  dlg->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Only an open dialog can insist on an existing file; a save dialog takes any name.
  dlg->setFileMode(!save && o.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (save && !o.promptOverwrite) dlg->setOption(QFileDialog::DontConfirmOverwrite);
  if (!o.defaultExtension.empty()) dlg->setDefaultSuffix(Q(o.defaultExtension));
  if (!name.empty()) dlg->selectFile(Q(name));
  return dlg;
}

bool QtPrompts::OpenFile(QWidget* parent, const FileDialogOptions& o, std::string& path) {
  auto dlg = NewFileDialog(parent, o, false);
  // A dialog accepted with no file selected counts as cancelled, and `path` is left as it was.
  if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty()) return false;
  path = S(dlg->selectedFiles().front());
  return true;
}

bool QtPrompts::SaveFile(QWidget* parent, const FileDialogOptions& o, std::string& path) {
  auto dlg = NewFileDialog(parent, o, true);
  if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty()) return false;
  path = S(dlg->selectedFiles().front());
  return true;
}

bool QtPrompts::BrowseFolder(QWidget* parent, const std::string& title, std::string& folder) {
  const QString chosen = QFileDialog::getExistingDirectory(
      DialogParent(parent), DialogTitle(title, IDS_BROWSE_FOLDER_TITLE), StartFolder(folder));
  if (chosen.isEmpty()) return false;
  folder = S(chosen);
  return true;
}

bool QtPrompts::ChooseColor(QWidget* parent, uint32_t& colorref) {
  // A COLORREF holds red in the low byte, then green, then blue: 0x00FF8000 is red 0x00, green
  // 0x80, blue 0xFF. The result is packed back the same way.
  const QColor initial(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
  const QColor c = QColorDialog::getColor(initial, DialogParent(parent), Q(ResString(IDS_COLOR_TITLE)));
  if (!c.isValid()) return false;
  colorref = static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
             (static_cast<uint32_t>(c.blue()) << 16);
  return true;
}

int LogFontPixelHeight(const LOGFONT& lf) {
  // A negative height is the character height; a positive one the cell height, of which the
  // character takes about four fifths.
  if (lf.lfHeight < 0) return lf.lfHeight < -100000 ? 100000 : -lf.lfHeight;
  // A height of -13 gives 13 pixels and 20 gives 16. Both cases are capped at 100000, which also
  // keeps the negation of a huge negative height within int.
  return std::min(lf.lfHeight, 100000) * 4 / 5;
}

QFont FontDialogStart(const LOGFONT& lf) {
  // An unset weight (0) is taken as 400, and any weight is kept within 1..1000.
  const int weight = std::clamp<int>(lf.lfWeight ? lf.lfWeight : 400, 1, 1000);
  QFont asked(Q(lf.FaceName()));
  asked.setWeight(QFont::Weight(weight));
  asked.setItalic(lf.lfItalic != 0);
  // The family this machine draws for the stored face (a Windows face appears as its
  // substitute), in that family's style nearest to the stored slant, then weight.
  const QString family = QFontInfo(asked).family();
  const int px = LogFontPixelHeight(lf);
  // Pixels are read at 96 per inch, so 16 pixels are 12 points. Without a height, the size is the
  // one Qt resolves for the face.
  const double points = px > 0 ? px * 72.0 / 96.0 : QFontInfo(asked).pointSizeF();
  QFont shown = asked;
  shown.setFamilies({family});
  int best = -1;
  for (const QString& style : QFontDatabase::styles(family)) {
    const QFont candidate = QFontDatabase::font(family, style, 12);
    const bool slanted = candidate.style() != QFont::StyleNormal;
    // A wrong slant costs 10000, more than any weight gap within 1..1000. So slant decides first
    // and weight second, and the first style with the least distance wins.
    const int distance = (slanted != (lf.lfItalic != 0) ? 10000 : 0) + std::abs(candidate.weight() - weight);
    if (best < 0 || distance < best) {
      best = distance;
      shown = candidate;
    }
  }
  // A size that still comes out as zero is shown as 9 points.
  shown.setPointSizeF(points > 0 ? points : 9);
  shown.setUnderline(lf.lfUnderline != 0);
  shown.setStrikeOut(lf.lfStrikeOut != 0);
  return shown;
}

bool QtPrompts::ChooseFont(QWidget* parent, LOGFONT& font) {
  // The dialog shows the stored font as well as this machine can; what the user leaves as shown
  // keeps its stored value (a face this machine lacks, a weight between its styles).
  QFontDialog dlg(DialogParent(parent));
  dlg.setWindowTitle(Q(ResString(IDS_FONT_TITLE)));
  dlg.setCurrentFont(FontDialogStart(font));
  // The font as the dialog accepted it, after its own matching, is the base that the chosen font
  // is compared with.
  const QFont shown = dlg.currentFont();
  if (RunModal(dlg) != QDialog::Accepted) return false;
  const QFont f = dlg.selectedFont();
  LOGFONT out = font;
  // A field is written only when the user changed it from the shown font, so a stored value the
  // dialog could not show exactly survives the round trip.
  if (f.family() != shown.family()) {
    // The dialog tells apart two makers of one family by a " [maker]" suffix; Windows knows the
    // family by its name alone.
    QString face = f.family();
    face.remove(QRegularExpression(" \\[[^\\]]*\\]$"));
    try {
      out.SetFaceName(S(face));
    } catch (...) {
      // A face that SetFaceName rejects cancels the whole choice and leaves `font` unchanged.
      return false;
    }
  }
  // Points go back to a negative, character-height value at 96 per inch: 12 points become -16.
  if (f.pointSizeF() != shown.pointSizeF())
    out.lfHeight = -static_cast<int32_t>(std::lround(f.pointSizeF() * 96.0 / 72.0));
  if (f.weight() != shown.weight()) out.lfWeight = f.weight();
  if (f.italic() != shown.italic()) out.lfItalic = f.italic() ? 1 : 0;
  if (f.underline() != shown.underline()) out.lfUnderline = f.underline() ? 1 : 0;
  if (f.strikeOut() != shown.strikeOut()) out.lfStrikeOut = f.strikeOut() ? 1 : 0;
  font = out;
  return true;
}

int QtPrompts::PopupMenu(QWidget* parent, const std::vector<PopupItem>& items, QPoint globalPos) {
  QMenu menu(DialogParent(parent));
  FillPopupMenu(&menu, items);
  QAction* chosen = menu.exec(globalPos);
  // A dismissed menu gives 0, the same as an item whose command is 0.
  return chosen ? chosen->data().toInt() : 0;
}

// Answers are popped from messageAnswers in order, and once they run out the safe answer for the
// flags is given. Every call is recorded with its text, flags and parent.
int ScriptedPrompts::MessageBox(QWidget* parent, const std::string& text, unsigned flags) {
  int answer = SafeAnswer(flags);
  if (!messageAnswers.empty()) {
    answer = messageAnswers.front();
    messageAnswers.pop_front();
  }
  calls.push_back({"message", text, flags, parent, {}});
  return answer;
}

bool ScriptedPrompts::NextPath(const std::string& kind, const std::string& title, std::string& path, QWidget* parent,
                               const FileDialogOptions& options) {
  calls.push_back({kind, title, 0, parent, options});
  if (paths.empty()) return false;
  auto next = paths.front();
  paths.pop_front();
  // A queued empty entry answers as a cancelled dialog and still uses up its place, so the later
  // entries keep their order.
  if (!next) return false;
  path = *next;
  return true;
}

bool ScriptedPrompts::OpenFile(QWidget* parent, const FileDialogOptions& o, std::string& path) {
  return NextPath("open", o.title, path, parent, o);
}

bool ScriptedPrompts::SaveFile(QWidget* parent, const FileDialogOptions& o, std::string& path) {
  return NextPath("save", o.title, path, parent, o);
}

bool ScriptedPrompts::BrowseFolder(QWidget* parent, const std::string& title, std::string& folder) {
  return NextPath("folder", title, folder, parent, {});
}

bool ScriptedPrompts::ChooseColor(QWidget*, uint32_t& colorref) {
  calls.push_back({"color", {}, 0, nullptr, {}});
  if (colors.empty()) return false;
  auto c = colors.front();
  colors.pop_front();
  if (!c) return false;
  colorref = *c;
  return true;
}

bool ScriptedPrompts::ChooseFont(QWidget*, LOGFONT& font) {
  calls.push_back({"font", {}, 0, nullptr, {}});
  if (fonts.empty()) return false;
  auto f = fonts.front();
  fonts.pop_front();
  if (!f) return false;
  font = *f;
  return true;
}

// Pops the next queued command; an empty queue answers 0, as a dismissed menu would.
int ScriptedPrompts::PopupMenu(QWidget*, const std::vector<PopupItem>&, QPoint) {
  calls.push_back({"popup", {}, 0, nullptr, {}});
  if (popupCommands.empty()) return 0;
  const int c = popupCommands.front();
  popupCommands.pop_front();
  return c;
}

}  // namespace kyp::ui
