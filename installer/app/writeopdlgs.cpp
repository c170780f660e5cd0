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
constexpr int kHelp = 57670;
constexpr uint32_t kHelpBase = 0x20000;

void Message(QWidget* parent, const std::string& text) { ui::Prompts().MessageBox(parent, text, mb::OK); }

// The text of a multi-line edit as a Windows one returns it: every line break as CR LF.
std::string MultiLineText(ui::ControlMap& c, int id) {
  const std::string text = c.GetText(id);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}
}  // namespace

bool IsValidPosition(const std::string& text, int kind) {
  if (kind == 1) {
    bool ok = false;
    ParseByteListAll(text, &ok);
    return ok;
  }
  return IsNumberText(text);
}

std::optional<uint64_t> FindPatternInFile(const std::string& path, const std::vector<uint8_t>& pattern) {
  if (pattern.empty()) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // The window holds the pattern's length less one byte carried over plus a new piece, so every
  // start position is tested once, in file order, with the whole pattern behind it.
  constexpr size_t kPiece = 65536;
  const size_t window = std::max<size_t>(2 * kPiece, pattern.size() - 1 + kPiece);
  const std::boyer_moore_horspool_searcher searcher(pattern.begin(), pattern.end());
  std::vector<uint8_t> buf;
  uint64_t base = 0;
  for (;;) {
    const size_t have = buf.size();
    buf.resize(window);
    in.read(reinterpret_cast<char*>(buf.data() + have), static_cast<std::streamsize>(window - have));
    buf.resize(have + static_cast<size_t>(in.gcount()));
    const bool end = !in;
    auto hit = std::search(buf.begin(), buf.end(), searcher);
    if (hit != buf.end()) return base + static_cast<uint64_t>(hit - buf.begin());
    if (end) return std::nullopt;
    const size_t keep = std::min(buf.size(), pattern.size() - 1);
    base += buf.size() - keep;
    buf.erase(buf.begin(), buf.end() - static_cast<std::ptrdiff_t>(keep));
  }
}

std::string PathInSourceFolder(const std::string& name, const std::string& folder) {
  if (name.starts_with("\\\\") || (name.size() >= 2 && name[1] == ':')) return name;
  std::string rest = name;
  std::replace(rest.begin(), rest.end(), '\\', '/');
  return hostpath::Join(folder, rest);
}

// ---- string written into a file ----

namespace {
enum : int {
  kFile = 1053, kBrowse = 1099, kNumber = 1048, kPattern = 1049, kAppend = 1050, kPosition = 1051,
  kValidity = 1139, kHint = 1056, kCheck = 3, kInsert = 1114, kNewline = 1113, kText = 1131, kTextVar = 1147,
};
}  // namespace

CFileInfoDlg::CFileInfoDlg(const CFileInfo& op, const std::vector<std::string>& folders, QWidget* parent)
    : ui::TemplateDialog(Program::Kyp, IDD, parent), info(op) {
  for (std::string f : folders) {
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    sourceFolders.push_back(f);
  }
  vars_.Add(kTextVar, kText, kPopupTexts);
}

void CFileInfoDlg::OnInitDialog() {
  ui::ControlMap& c = Controls();
  c.SetText(kFile, info.file);
  const bool append = info.flags & CFileInfo::kAppend;
  c.SetCheck(kAppend, append ? 1 : 0);
  c.SetCheck(kPattern, !append && info.positionKind == 1 ? 1 : 0);
  c.SetCheck(kNumber, !append && info.positionKind != 1 ? 1 : 0);
  c.SetCheck(kNewline, (info.flags & CFileInfo::kAddNewline) ? 1 : 0);
  c.SetCheck(kInsert, (info.flags & CFileInfo::kInsert) ? 1 : 0);
  c.SetText(kPosition, info.positionText);
  c.SetText(kText, info.text);
  guard_ = false;
  Validate();
}

bool CFileInfoDlg::IsComplete() const {
  if (info.file.empty()) return false;
  if (info.flags & CFileInfo::kAppend) return true;
  return IsValidPosition(info.positionText, info.positionKind) && !info.text.empty();
}

void CFileInfoDlg::Validate() {
  ui::ControlMap& c = Controls();
  const bool append = info.flags & CFileInfo::kAppend;
  const bool valid = !append && IsValidPosition(info.positionText, info.positionKind);
  c.Enable(1, IsComplete());
  c.Enable(kCheck, valid && info.positionKind == 1);
  c.Enable(kPosition, !append);
  c.Enable(kInsert, !append);
  c.Enable(kNewline, append);
  c.SetText(kValidity, ResString(valid ? 1217 : 1216));
}

void CFileInfoDlg::OnCommand(int id, ui::Notify code) {
  if (id == kHelp && code == ui::Notify::Clicked) {
    ui::ShowHelp(kHelpBase + IDD);
    return;
  }
  if (code == ui::Notify::KillFocus && id == kPosition) {
    info.positionText = Controls().GetText(kPosition);
    Controls().SetText(kHint, "");
  } else if (code == ui::Notify::SetFocus && id == kPosition) {
    Controls().SetText(kHint, ResString(info.positionKind == 1 ? 1063 : 1062));
    return;
  } else if (code == ui::Notify::Changed && (id == kPosition || id == kText || id == kFile)) {
    if (guard_) return;
    const std::string text = id == kText ? MultiLineText(Controls(), id) : Controls().GetText(id);
    (id == kPosition ? info.positionText : id == kText ? info.text : info.file) = text;
  } else if (code == ui::Notify::Clicked && (id == kNumber || id == kPattern || id == kAppend)) {
    if (id == kAppend) {
      info.flags |= CFileInfo::kAppend;
    } else {
      info.flags &= ~CFileInfo::kAppend;
      info.positionKind = id == kPattern ? 1 : 0;
    }
  } else if (code == ui::Notify::Clicked && (id == kNewline || id == kInsert)) {
    const uint32_t bit = id == kNewline ? CFileInfo::kAddNewline : CFileInfo::kInsert;
    if (Controls().GetCheck(id) == 1) info.flags |= bit;
    else info.flags &= ~bit;
    return;
  } else if (code == ui::Notify::Clicked && id == kBrowse) {
    OnBrowse();
  } else if (code == ui::Notify::Clicked && id == kCheck) {
    OnCheck();
  } else if (code == ui::Notify::Clicked && id == kTextVar) {
    vars_.OnButton(this, Controls(), id);  // the text's change notification stores it
  } else {
    return;
  }
  Validate();
}

void CFileInfoDlg::OnBrowse() {
  ui::FileDialogOptions o;
  o.filter = ResString(1168);
  o.mustExist = true;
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
  if (!name) Message(this, ResString(1215));
  info.file = name.value_or("");
  Controls().SetText(kFile, info.file);
}

void CFileInfoDlg::OnCheck() {
  if (info.positionKind != 1) return;
  std::string found;
  for (const std::string& folder : sourceFolders) {
    const std::string path = PathInSourceFolder(info.file, folder);
    if (std::ifstream(path, std::ios::binary)) {
      found = path;
      break;
    }
  }
  if (found.empty()) {
    Message(this, ResString(1064));
    return;
  }
  bool ok = false;
  const std::vector<uint8_t> pattern = ParseByteListAll(Controls().GetText(kPosition), &ok);
  const std::optional<uint64_t> at = ok ? FindPatternInFile(found, pattern) : std::nullopt;
  if (!at) Message(this, ResString(1213));
  else Message(this, Format(ResString(1214).c_str(), static_cast<int>(*at)));
}

// Enter accepts without moving the focus: take the position as leaving the field would.
void CFileInfoDlg::OnOK() {
  info.positionText = Controls().GetText(kPosition);
  Validate();
  if (IsComplete()) accept();
}

// ---- INI entry ----

namespace {
enum : int { kIniFile = 1045, kIniSection = 1046, kIniEntry = 1047, kIniString = 1048, kIniVar = 1147, kIniKeep = 1138 };
}  // namespace

CIniInfoDlg::CIniInfoDlg(const CIniInfo& op, QWidget* parent) : ui::TemplateDialog(Program::Kyp, IDD, parent), info(op) {
  vars_.Add(kIniVar, kIniString, kPopupTexts);
}

bool CIniInfoDlg::Complete() const {
  const ui::ControlMap& c = Controls();
  return !c.GetText(kIniFile).empty() && !c.GetText(kIniSection).empty() && !c.GetText(kIniEntry).empty();
}

void CIniInfoDlg::OnInitDialog() {
  ui::ControlMap& c = Controls();
  c.SetText(kIniFile, info.file);
  c.SetText(kIniSection, info.section);
  c.SetText(kIniEntry, info.entry);
  c.SetText(kIniString, info.value);
  c.SetCheck(kIniKeep, (info.flags & CIniInfo::kNoOverwrite) ? 1 : 0);
  guard_ = false;
  c.Enable(1, Complete());
}

void CIniInfoDlg::StoreFile() {
  const std::string typed = Controls().GetText(kIniFile);
  const std::string file = ui::WithIniExtension(typed);
  if (file != typed) Controls().SetText(kIniFile, file);
  info.file = file;
}

void CIniInfoDlg::OnCommand(int id, ui::Notify code) {
  ui::ControlMap& c = Controls();
  if (id == kIniFile && code == ui::Notify::KillFocus) {
    StoreFile();
  } else if (code == ui::Notify::Changed && id >= kIniFile && id <= kIniString && !guard_) {
    info.section = c.GetText(kIniSection);
    info.entry = c.GetText(kIniEntry);
    info.value = c.GetText(kIniString);
    c.Enable(1, Complete());
  } else if (id == kIniKeep && code == ui::Notify::Clicked) {
    if (c.GetCheck(kIniKeep) == 1) info.flags |= CIniInfo::kNoOverwrite;
    else info.flags &= ~CIniInfo::kNoOverwrite;
  } else if (id == kIniVar && code == ui::Notify::Clicked) {
    vars_.OnButton(this, c, id);
  } else if (id == kHelp && code == ui::Notify::Clicked) {
    ui::ShowHelp(kHelpBase + IDD);
  }
}

void CIniInfoDlg::OnOK() {
  StoreFile();
  if (Complete()) accept();
}

// ---- registry value ----

namespace {
enum : int { kRoot = 1037, kKey = 1044, kName = 1048, kData = 1130, kDataVar = 1147, kKeep = 1138, kDword = 1139,
             kDelete = 1140 };
}  // namespace

CRegInfoDlg::CRegInfoDlg(const CRegInfo& op, QWidget* parent) : ui::TemplateDialog(Program::Kyp, IDD, parent), info(op) {
  vars_.Add(kDataVar, kData, kPopupTexts);
}

void CRegInfoDlg::OnInitDialog() {
  ui::ControlMap& c = Controls();
  if (auto* roots = c.ItemAs<QComboBox>(kRoot)) {
    roots->clear();
    for (const std::string& name : ui::RegistryRootChoices()) roots->addItem(ui::Q(name));
    roots->setCurrentIndex(info.root >= 0 && info.root < roots->count() ? info.root : -1);
  }
  // Filling stores nothing: opening the dialog leaves the value as it was.
  c.SetText(kKey, info.key);
  c.SetText(kName, info.valueName);
  c.SetText(kData, info.data);
  c.SetCheck(kKeep, (info.flags & CRegInfo::kNoOverwrite) ? 1 : 0);
  c.SetCheck(kDword, (info.flags & CRegInfo::kDword) ? 1 : 0);
  c.SetCheck(kDelete, (info.flags & CRegInfo::kDelete) ? 1 : 0);
  c.Enable(1, !info.key.empty());
  guard_ = false;
}

void CRegInfoDlg::OnCommand(int id, ui::Notify code) {
  ui::ControlMap& c = Controls();
  if (code == ui::Notify::Changed) {
    if (guard_) return;
    if (id == kKey) {
      info.key = c.GetText(kKey);
      c.Enable(1, !info.key.empty());
    } else if (id == kName) {
      info.valueName = c.GetText(kName);
    } else if (id == kData) {
      info.data = MultiLineText(c, kData);
    }
  } else if (code == ui::Notify::SelChange && id == kRoot) {
    if (auto* roots = c.ItemAs<QComboBox>(kRoot); roots && roots->currentIndex() >= 0) info.root = roots->currentIndex();
  } else if (code == ui::Notify::Clicked) {
    if (id == kKeep || id == kDword || id == kDelete) {
      const uint32_t bit = id == kKeep ? CRegInfo::kNoOverwrite : id == kDword ? CRegInfo::kDword : CRegInfo::kDelete;
      if (c.GetCheck(id) == 1) info.flags |= bit;
      else info.flags &= ~bit;
    } else if (id == kDataVar) {
      vars_.OnButton(this, c, id);
    } else if (id == kHelp) {
      ui::ShowHelp(kHelpBase + IDD);
    }
  }
}

void CRegInfoDlg::OnOK() {
  if (!info.key.empty()) accept();
}

}  // namespace kyp
