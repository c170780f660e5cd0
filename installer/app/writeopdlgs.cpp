/*
 * Edits three kinds of write operation, each in its own dialog working on a copy held in `info`: a
 * string written into a file at a number, after a byte pattern or at the end; an INI entry; and a
 * registry value. Each dialog fills its controls in OnInitDialog and only then clears guard_, so
 * that later change notifications copy the control text into `info`. OK is enabled only while the
 * entry is complete, and OnOK checks again before accept. The file dialog also resolves its file
 * against the source folders, both to browse for it and to search a pattern in it.
 */
#include "installer/app/writeopdlgs.h"

#include <QComboBox>
#include <algorithm>
#include <fstream>
#include <functional>

#include "common/ui/instdirsrc.h"
#include "installer/app/filespage.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/help.h"
#include "platform/ui/prompts.h"

namespace kyp {

namespace {
// Help topics are numbered by adding the dialog's template id to this base.
constexpr uint32_t kHelpBase = 0x20000;

void Message(QWidget* parent, const std::string& text) { ui::Prompts().MessageBox(parent, text, mb::OK); }

// The text of a multi-line edit as a Windows one returns it: every line break as CR LF.
std::string MultiLineText(ui::ControlMap& c, int id) {
  const std::string text = c.GetText(id);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A CR is added only before a bare LF: "a\nb" becomes "a\r\nb", while "a\r\nb" stays as it is.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}
}  // namespace

bool IsValidPosition(const std::string& text, int kind) {
  // Kind 1 is a byte pattern, which must parse completely; every other kind is a number.
  if (kind == 1) {
    bool ok = false;
    ParseByteListAll(text, &ok);
    return ok;
  }
  return IsNumberText(text);
}

std::optional<uint64_t> FindPatternInFile(const std::string& path, const std::vector<uint8_t>& pattern) {
  // An empty pattern or a file that cannot be opened gives nothing, the same as no match.
  if (pattern.empty()) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // The window holds the pattern's length less one byte carried over plus a new piece, so every
  // start position is tested once, in file order, with the whole pattern behind it.
  constexpr size_t kPiece = 65536;
  // Example for a 3-byte pattern: the window is 131072 bytes; when the first 131072 bytes hold no
  // match, the last 2 are kept, base becomes 131070, and the next read adds up to 131070 bytes
  // behind them, so a match across the boundary is found at its file offset.
  const size_t window = std::max<size_t>(2 * kPiece, pattern.size() - 1 + kPiece);
  const std::boyer_moore_horspool_searcher searcher(pattern.begin(), pattern.end());
  std::vector<uint8_t> buf;
  uint64_t base = 0;
  for (;;) {
    const size_t have = buf.size();
    buf.resize(window);
    in.read(reinterpret_cast<char*>(buf.data() + have), static_cast<std::streamsize>(window - have));
    // The buffer is trimmed to what was actually read; at end of file gcount is smaller than
    // requested.
    buf.resize(have + static_cast<size_t>(in.gcount()));
    // The final short piece is still searched before end stops the loop.
    const bool end = !in;
    auto hit = std::search(buf.begin(), buf.end(), searcher);
    if (hit != buf.end()) return base + static_cast<uint64_t>(hit - buf.begin());
    if (end) return std::nullopt;
    // Only the last pattern-length-less-one bytes can begin a match not yet tested; fewer are kept
    // when the buffer is shorter than that.
    const size_t keep = std::min(buf.size(), pattern.size() - 1);
    base += buf.size() - keep;
    buf.erase(buf.begin(), buf.end() - static_cast<std::ptrdiff_t>(keep));
  }
}

std::string PathInSourceFolder(const std::string& name, const std::string& folder) {
  // A name starting with two backslashes, or with a drive letter and colon, is taken as absolute
  // and returned unchanged.
  if (name.starts_with("\\\\") || (name.size() >= 2 && name[1] == ':')) return name;
  std::string rest = name;
  // Relative names may use backslashes; they become slashes before joining, so sub\a.txt in folder
  // /src is joined as sub/a.txt.
  std::replace(rest.begin(), rest.end(), '\\', '/');
  return hostpath::Join(folder, rest);
}

// ---- string written into a file ----

CFileInfoDlg::CFileInfoDlg(const CFileInfo& op, const std::vector<std::string>& folders, QWidget* parent)
    : ui::TemplateDialog(Program::Kyp, IDD, parent), info(op) {
  // Trailing slashes are removed, but a lone "/" is kept: "/src//" becomes "/src".
  for (std::string f : folders) {
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    sourceFolders.push_back(f);
  }
  vars_.Add(IDC_FILEINFO_TEXT_VARS, IDC_FILEINFO_TEXT, kPopupTexts);
}

void CFileInfoDlg::OnInitDialog() {
  ui::ControlMap& c = Controls();
  c.SetText(IDC_FILEINFO_FILE, info.file);
  const bool append = info.flags & CFileInfo::kAppend;
  c.SetCheck(IDC_FILEINFO_APPEND, append ? 1 : 0);
  // Append excludes both position kinds, so neither radio is checked then.
  c.SetCheck(IDC_FILEINFO_PATTERN, !append && info.positionKind == 1 ? 1 : 0);
  c.SetCheck(IDC_FILEINFO_NUMBER, !append && info.positionKind != 1 ? 1 : 0);
  c.SetCheck(IDC_FILEINFO_NEWLINE, (info.flags & CFileInfo::kAddNewline) ? 1 : 0);
  c.SetCheck(IDC_FILEINFO_INSERT, (info.flags & CFileInfo::kInsert) ? 1 : 0);
  c.SetText(IDC_FILEINFO_POSITION, info.positionText);
  c.SetText(IDC_FILEINFO_TEXT, info.text);
  // guard_ is cleared only after the controls are filled, so the change notifications raised by
  // SetText do not copy text back into info.
  guard_ = false;
  Validate();
}

bool CFileInfoDlg::IsComplete() const {
  // Appending needs only the file; writing at a position needs a valid position and non-empty
  // text.
  if (info.file.empty()) return false;
  if (info.flags & CFileInfo::kAppend) return true;
  return IsValidPosition(info.positionText, info.positionKind) && !info.text.empty();
}

void CFileInfoDlg::Validate() {
  ui::ControlMap& c = Controls();
  const bool append = info.flags & CFileInfo::kAppend;
  const bool valid = !append && IsValidPosition(info.positionText, info.positionKind);
  c.Enable(IDOK, IsComplete());
  // The pattern search is offered only for a valid pattern position when not appending.
  c.Enable(IDC_FILEINFO_CHECK, valid && info.positionKind == 1);
  c.Enable(IDC_FILEINFO_POSITION, !append);
  c.Enable(IDC_FILEINFO_INSERT, !append);
  // The added newline applies only when appending, insertion only when writing at a position.
  c.Enable(IDC_FILEINFO_NEWLINE, append);
  c.SetText(IDC_FILEINFO_VALIDITY, ResString(valid ? IDS_FILEINFO_VALID : IDS_FILEINFO_INVALID));
}

void CFileInfoDlg::OnCommand(int id, ui::Notify code) {
  if (id == ID_HELP && code == ui::Notify::Clicked) {
    ui::ShowHelp(kHelpBase + IDD);
    return;
  }
  if (code == ui::Notify::KillFocus && id == IDC_FILEINFO_POSITION) {
    info.positionText = Controls().GetText(IDC_FILEINFO_POSITION);
    Controls().SetText(IDC_FILEINFO_HINT, "");
  } else if (code == ui::Notify::SetFocus && id == IDC_FILEINFO_POSITION) {
    Controls().SetText(IDC_FILEINFO_HINT,
                       ResString(info.positionKind == 1 ? IDS_FILEINFO_PATTERN_HINT : IDS_FILEINFO_NUMBER_HINT));
    // Returns without Validate, since showing the hint changes no data.
    return;
  } else if (code == ui::Notify::Changed &&
             (id == IDC_FILEINFO_POSITION || id == IDC_FILEINFO_TEXT || id == IDC_FILEINFO_FILE)) {
    if (guard_) return;
    // The text edit is stored with CR LF line breaks; the other edits are stored as typed.
    const std::string text = id == IDC_FILEINFO_TEXT ? MultiLineText(Controls(), id) : Controls().GetText(id);
    (id == IDC_FILEINFO_POSITION ? info.positionText : id == IDC_FILEINFO_TEXT ? info.text : info.file) = text;
  } else if (code == ui::Notify::Clicked &&
             (id == IDC_FILEINFO_NUMBER || id == IDC_FILEINFO_PATTERN || id == IDC_FILEINFO_APPEND)) {
    if (id == IDC_FILEINFO_APPEND) {
      info.flags |= CFileInfo::kAppend;
    } else {
      info.flags &= ~CFileInfo::kAppend;
      // Choosing a kind turns appending off; 1 is the pattern, 0 the number.
      info.positionKind = id == IDC_FILEINFO_PATTERN ? 1 : 0;
    }
  } else if (code == ui::Notify::Clicked && (id == IDC_FILEINFO_NEWLINE || id == IDC_FILEINFO_INSERT)) {
    const uint32_t bit = id == IDC_FILEINFO_NEWLINE ? CFileInfo::kAddNewline : CFileInfo::kInsert;
    if (Controls().GetCheck(id) == 1) info.flags |= bit;
    else info.flags &= ~bit;
    // These two flags do not affect completeness, so Validate is skipped.
    return;
  } else if (code == ui::Notify::Clicked && id == IDC_FILEINFO_BROWSE) {
    OnBrowse();
  } else if (code == ui::Notify::Clicked && id == IDC_FILEINFO_CHECK) {
    OnCheck();
  } else if (code == ui::Notify::Clicked && id == IDC_FILEINFO_TEXT_VARS) {
    vars_.OnButton(this, Controls(), id);  // the text's change notification stores it
  } else {
    return;
  }
  Validate();
}

void CFileInfoDlg::OnBrowse() {
  ui::FileDialogOptions o;
  o.filter = ResString(IDS_WIZ_ALL_FILES_FILTER);
  o.mustExist = true;
  // Browsing starts in the first source folder, at the current file's folder and name when one is
  // set.
  if (info.file.empty()) {
    if (!sourceFolders.empty()) o.initialFolder = sourceFolders.front();
  } else if (!sourceFolders.empty()) {
    const std::string full = PathInSourceFolder(info.file, sourceFolders.front());
    o.initialFolder = hostpath::Folder(full);
    o.initialName = hostpath::FileName(full);
  }
  std::string path;
  if (!ui::Prompts().OpenFile(this, o, path)) return;
  std::optional<std::string> name = NameInSourceFolders(sourceFolders, path);
  // A file outside all source folders is reported, and the file name is cleared rather than kept.
  if (!name) Message(this, ResString(IDS_FOPT_NOT_IN_SOURCES));
  info.file = name.value_or("");
  Controls().SetText(IDC_FILEINFO_FILE, info.file);
}

void CFileInfoDlg::OnCheck() {
  if (info.positionKind != 1) return;
  std::string found;
  // The source folders are tried in order; the first one where the file opens is searched.
  for (const std::string& folder : sourceFolders) {
    const std::string path = PathInSourceFolder(info.file, folder);
    if (std::ifstream(path, std::ios::binary)) {
      found = path;
      break;
    }
  }
  if (found.empty()) {
    Message(this, ResString(IDS_FILEINFO_NO_FILE));
    return;
  }
  bool ok = false;
  // The pattern is read from the edit itself rather than from info.
  const std::vector<uint8_t> pattern = ParseByteListAll(Controls().GetText(IDC_FILEINFO_POSITION), &ok);
  const std::optional<uint64_t> at = ok ? FindPatternInFile(found, pattern) : std::nullopt;
  // A pattern that does not parse is reported the same way as one that is not in the file.
  if (!at) Message(this, ResString(IDS_FILEINFO_NOT_FOUND));
  else Message(this, Format(ResString(IDS_FILEINFO_FOUND_AT).c_str(), static_cast<int>(*at)));
}

// Enter accepts without moving the focus: take the position as leaving the field would.
void CFileInfoDlg::OnOK() {
  info.positionText = Controls().GetText(IDC_FILEINFO_POSITION);
  // Validate refreshes the enables before the completeness check decides whether to close.
  Validate();
  if (IsComplete()) accept();
}

// ---- INI entry ----

CIniInfoDlg::CIniInfoDlg(const CIniInfo& op, QWidget* parent)
    : ui::TemplateDialog(Program::Kyp, IDD, parent), info(op) {
  vars_.Add(IDC_INIINFO_VARS, IDC_INIINFO_STRING, kPopupTexts);
}

bool CIniInfoDlg::Complete() const {
  const ui::ControlMap& c = Controls();
  // Completeness is read from the controls, not from info, so it holds before the file is stored.
  return !c.GetText(IDC_INIINFO_FILE).empty() && !c.GetText(IDC_INIINFO_SECTION).empty() &&
         !c.GetText(IDC_INIINFO_ENTRY).empty();
}

void CIniInfoDlg::OnInitDialog() {
  ui::ControlMap& c = Controls();
  c.SetText(IDC_INIINFO_FILE, info.file);
  c.SetText(IDC_INIINFO_SECTION, info.section);
  c.SetText(IDC_INIINFO_ENTRY, info.entry);
  c.SetText(IDC_INIINFO_STRING, info.value);
  c.SetCheck(IDC_INIINFO_KEEP, (info.flags & CIniInfo::kNoOverwrite) ? 1 : 0);
  guard_ = false;
  c.Enable(IDOK, Complete());
}

void CIniInfoDlg::StoreFile() {
  const std::string typed = Controls().GetText(IDC_INIINFO_FILE);
  // The file is given the INI extension; the edit is rewritten only when that changed the name.
  const std::string file = ui::WithIniExtension(typed);
  if (file != typed) Controls().SetText(IDC_INIINFO_FILE, file);
  info.file = file;
}

void CIniInfoDlg::OnCommand(int id, ui::Notify code) {
  ui::ControlMap& c = Controls();
  if (id == IDC_INIINFO_FILE && code == ui::Notify::KillFocus) {
    StoreFile();
  } else if (code == ui::Notify::Changed && id >= IDC_INIINFO_FILE && id <= IDC_INIINFO_STRING && !guard_) {
    info.section = c.GetText(IDC_INIINFO_SECTION);
    info.entry = c.GetText(IDC_INIINFO_ENTRY);
    info.value = c.GetText(IDC_INIINFO_STRING);
    c.Enable(IDOK, Complete());
  } else if (id == IDC_INIINFO_KEEP && code == ui::Notify::Clicked) {
    if (c.GetCheck(IDC_INIINFO_KEEP) == 1) info.flags |= CIniInfo::kNoOverwrite;
    else info.flags &= ~CIniInfo::kNoOverwrite;
  } else if (id == IDC_INIINFO_VARS && code == ui::Notify::Clicked) {
    vars_.OnButton(this, c, id);
  } else if (id == ID_HELP && code == ui::Notify::Clicked) {
    ui::ShowHelp(kHelpBase + IDD);
  }
}

void CIniInfoDlg::OnOK() {
  // The file is stored first, since the focus may not have left its edit.
  StoreFile();
  if (Complete()) accept();
}

// ---- registry value ----

CRegInfoDlg::CRegInfoDlg(const CRegInfo& op, QWidget* parent)
    : ui::TemplateDialog(Program::Kyp, IDD, parent), info(op) {
  vars_.Add(IDC_REGINFO_DATA_VARS, IDC_REGINFO_DATA, kPopupTexts);
}

void CRegInfoDlg::OnInitDialog() {
  ui::ControlMap& c = Controls();
  if (auto* roots = c.ItemAs<QComboBox>(IDC_REGINFO_ROOT)) {
    roots->clear();
    for (const std::string& name : ui::RegistryRootChoices()) roots->addItem(ui::Q(name));
    // A root outside the list's range leaves no entry selected.
    roots->setCurrentIndex(info.root >= 0 && info.root < roots->count() ? info.root : -1);
  }
  // Filling stores nothing: opening the dialog leaves the value as it was.
  c.SetText(IDC_REGINFO_KEY, info.key);
  c.SetText(IDC_REGINFO_NAME, info.valueName);
  c.SetText(IDC_REGINFO_DATA, info.data);
  c.SetCheck(IDC_REGINFO_KEEP, (info.flags & CRegInfo::kNoOverwrite) ? 1 : 0);
  c.SetCheck(IDC_REGINFO_DWORD, (info.flags & CRegInfo::kDword) ? 1 : 0);
  c.SetCheck(IDC_REGINFO_DELETE, (info.flags & CRegInfo::kDelete) ? 1 : 0);
  // OK needs a key; the other fields may stay empty.
  c.Enable(IDOK, !info.key.empty());
  guard_ = false;
}

void CRegInfoDlg::OnCommand(int id, ui::Notify code) {
  ui::ControlMap& c = Controls();
  if (code == ui::Notify::Changed) {
    if (guard_) return;
    if (id == IDC_REGINFO_KEY) {
      info.key = c.GetText(IDC_REGINFO_KEY);
      c.Enable(IDOK, !info.key.empty());
    } else if (id == IDC_REGINFO_NAME) {
      info.valueName = c.GetText(IDC_REGINFO_NAME);
    } else if (id == IDC_REGINFO_DATA) {
      // The data may span lines, so its breaks are stored as CR LF like the file text's.
      info.data = MultiLineText(c, IDC_REGINFO_DATA);
    }
  } else if (code == ui::Notify::SelChange && id == IDC_REGINFO_ROOT) {
    // An empty selection (index -1) leaves the stored root unchanged.
    if (auto* roots = c.ItemAs<QComboBox>(IDC_REGINFO_ROOT); roots && roots->currentIndex() >= 0)
      info.root = roots->currentIndex();
  } else if (code == ui::Notify::Clicked) {
    if (id == IDC_REGINFO_KEEP || id == IDC_REGINFO_DWORD || id == IDC_REGINFO_DELETE) {
      const uint32_t bit = id == IDC_REGINFO_KEEP    ? CRegInfo::kNoOverwrite
                           : id == IDC_REGINFO_DWORD ? CRegInfo::kDword
                                                     : CRegInfo::kDelete;
      if (c.GetCheck(id) == 1) info.flags |= bit;
      else info.flags &= ~bit;
    } else if (id == IDC_REGINFO_DATA_VARS) {
      vars_.OnButton(this, c, id);
    } else if (id == ID_HELP) {
      ui::ShowHelp(kHelpBase + IDD);
    }
  }
}

void CRegInfoDlg::OnOK() {
  // The key is the only requirement for accepting, matching the OK button's enable state.
  if (!info.key.empty()) accept();
}

}  // namespace kyp
