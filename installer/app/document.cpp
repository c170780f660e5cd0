#include "installer/app/document.h"

#include <QDialog>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "common/fileutil.h"
#include "common/ui/templtitles.h"
#include "installer/app/newwizard/wizsheet.h"
#include "installer/app/prefsdlg.h"
#include "installer/app/smalldlgs.h"
#include "installer/app/view.h"
#include "installer/model/wizanswers.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "platform/ui/qthost.h"
#include "platform/ui/unattended.h"
#include "resources/kyp/resource.h"

namespace kyp {

AppFlags& TheApp() {
  static AppFlags flags;
  return flags;
}

std::string& CKSBDoc::LastProjectFolder() {
  static std::string folder;
  return folder;
}

namespace {

// The folder the template export used last; the program's one document starts without one.
std::string& TemplateFolder() {
  static std::string folder;
  return folder;
}

}  // namespace

CKSBDoc::CKSBDoc() {
  project.Reset();
  TemplateFolder().clear();
}

CKSBDoc::~CKSBDoc() {
  if (view_) view_->DetachDocument();
}

void CKSBDoc::Serialize(CArchive& ar) {
  if (ar.IsLoading()) project.Reset();
  project.Serialize(ar);
}

void CKSBDoc::SetModifiedFlag(bool modified) { ui::CDocument::SetModifiedFlag(modified); }

bool CKSBDoc::OnNewDocument() {
  if (!ui::CDocument::OnNewDocument()) return false;
  project.Reset();
  project.versions.emplace_back();
  project.currentVersion = 0;
  // The wizard belongs to the main window: the first project of a run is made before it shows.
  if (view_ && view_->window()->isVisible() && GeneralSettings().GetInt(kPrefWizard))
    RunNewProjectWizard(*this, view_->window());
  if (view_) {
    view_->UpdateAllPages();
    view_->VersionBar().FillVersions(view_);
  }
  return true;
}

void CKSBDoc::ApplyWizard(const CDataArray& wizardProject) {
  project = wizardProject;
  const std::vector<CUnappliedAnswer> unapplied = ApplyWizardAnswers(project);
  if (!unapplied.empty()) {
    // The Esc that stopped a scan may still be held: its repeat would close the message.
    if (std::any_of(unapplied.begin(), unapplied.end(),
                    [](const CUnappliedAnswer& u) { return u.kind == CUnappliedAnswer::kScanCancelled; }))
      Host().AwaitEscapeRelease();
    std::string text = ResString(IDS_WIZ_UNAPPLIED);
    for (const std::string& line : UnappliedAnswersReport(project, unapplied)) text += "\n" + line;
    Host().MessageBox(text, mb::OK | mb::ICONWARNING);
  }
  SetModifiedFlag(true);
}

bool CKSBDoc::OnOpenDocument(const std::string& path) {
  const std::optional<std::string> buildTo = std::exchange(buildOnOpen_, std::nullopt);
  // The file is read into a separate project, so a damaged file leaves the open one as it was.
  CFile file;
  int err = 0;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone, &err)) {
    ReportException(CFileException(CFileException::CauseFromErrno(err), path, err), ResString(IDS_OPEN_DOC_FAILED));
    return false;
  }
  CDataArray loaded;
  loaded.automaticBuild = project.automaticBuild;
  loaded.Reset();
  // The loaders' messages ("无效的文件或格式不支持。") name the file they read.
  std::optional<MessagesAboutFile> about(std::in_place, path);
  try {
    CArchive ar(&file, CArchive::load);
    loaded.Serialize(ar);
  } catch (const std::exception& e) {
    ReportException(e, ResString(IDS_OPEN_DOC_FAILED));
    return false;
  }
  about.reset();
  project = std::move(loaded);
  ui::CDocument::SetModifiedFlag(false);
  if (buildTo) {
    if (project.currentVersion >= 0 && static_cast<size_t>(project.currentVersion) < project.versions.size())
      project.versions[project.currentVersion].answers.buildAfterWizard = 1;
    project.automaticBuild = true;
    if (!buildTo->empty()) project.outputPath = *buildTo;
  }

  if (!IsNoRescan()) RepairFolders(path);
  Rescan();
  LastProjectFolder() = hostpath::Folder(hostpath::Absolute(path));
  if (view_) {
    // The Files page shows the scan just made instead of reading the folders again.
    foldersJustScanned_ = true;
    try {
      view_->UpdateAllPages();
    } catch (...) {
      foldersJustScanned_ = false;
      throw;
    }
    foldersJustScanned_ = false;
    view_->VersionBar().FillVersions(view_);
  }
  return true;
}

void CKSBDoc::RepairFolders(const std::string& /*projectPath*/) {
  QWidget* parent = view_ ? view_->window() : nullptr;
  for (auto& version : project.versions) {
    for (auto& folder : version.sourceFolders) {
      if (folder.empty() || FolderExists(folder)) continue;
      // Nobody can answer: the folder stays, its group keeps its items, and the re-scan reports
      // it as not read.
      if (ui::IsUnattended()) continue;
      CDirNotFoundDlg dlg(folder, parent);
      // Cancel ends the check for every remaining folder; the project opens as it is.
      if (RunModal(dlg) != QDialog::Accepted) return;
      folder = hostpath::WithSlash(dlg.folder);
      SetModifiedFlag(true);
    }
  }
}

std::vector<std::string> CKSBDoc::NotReadReport(const std::vector<std::string>& unreadable,
                                                const std::vector<std::string>& cancelled,
                                                const std::vector<std::string>& sourceFolders) {
  std::vector<std::string> lines;
  auto add = [&lines](uint32_t id, const std::string& folder) {
    const std::string line = ReplaceFirstPercentS(ResString(id), folder);
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
  };
  // A source folder kept all its files; one below it only its own, the rest was read.
  const auto isSource = [&sourceFolders](const std::string& folder) {
    return std::any_of(sourceFolders.begin(), sourceFolders.end(), [&folder](const std::string& source) {
      return !source.empty() && hostpath::WithSlash(source) == hostpath::WithSlash(folder);
    });
  };
  for (const std::string& f : unreadable) add(isSource(f) ? IDS_FOLDER_NOT_READ : IDS_SUBFOLDER_NOT_READ, f);
  for (const std::string& f : cancelled) add(IDS_RESCAN_CANCELLED, f);
  return lines;
}

void CKSBDoc::Rescan() {
  std::vector<std::string> added, removed, cancelled;
  // Versions that share a folder find its names each: the notes hold each once.
  ScanNotes notes;
  std::vector<std::string> sourceFolders;
  // Nobody reads the added and removed files of an unattended run: they are not collected.
  const bool report = !ui::IsUnattended();
  {
    ui::PacedPumps paced;
    for (auto& version : project.versions) {
      const std::vector<std::string> folders = version.sourceFolders;
      sourceFolders.insert(sourceFolders.end(), folders.begin(), folders.end());
      const CFileGroupArray groups = version.fileGroups;
      version.RescanFolders(folders, groups, report ? &added : nullptr, report ? &removed : nullptr, &notes,
                            &cancelled);
    }
  }
  Host().SetStatusText({});
  // The Esc that stopped a scan may still be held: its repeat would close the report.
  if (!cancelled.empty()) Host().AwaitEscapeRelease();
  // Folders that were not read keep their files: the report says so, or the next build would
  // be the first to notice.
  const std::vector<std::string> notRead = NotReadReport(notes.unreadable, cancelled, sourceFolders);
  // So do names that a Windows machine cannot take, before a build stops on them.
  const std::vector<std::string> badNames = NameFindingLines(notes.findings);
  if (ui::IsUnattended()) {
    // The build that follows names those it stops on; the scan says the rest, once.
    std::vector<NameFinding> leftOut;
    for (const NameFinding& f : notes.findings)
      if (!f.StopsBuild()) leftOut.push_back(f);
    for (const auto& lines : {notRead, NameFindingLines(leftOut)})
      for (const std::string& line : lines) Host().MessageBox(line, mb::OK | mb::ICONWARNING);
    return;
  }
  if (added.empty() && removed.empty() && badNames.empty()) {
    // Nothing changed in the lists: what was not read is a note of its own, not a report.
    if (!notRead.empty()) Host().MessageBox(CFileChangesDlg::NoteText(notRead), mb::OK | mb::ICONWARNING);
    return;
  }
  CFileChangesDlg dlg(added, removed, view_ ? view_->window() : nullptr);
  dlg.notRead = notRead;
  dlg.badNames = badNames;
  RunModal(dlg);
  if (!added.empty() || !removed.empty()) SetModifiedFlag(true);
}

bool CKSBDoc::OnSaveDocument(const std::string& path) {
  if (IsOldFormatFile(path)) {
    const std::string candidate = BackupCandidate(path);
    const std::string question =
        ReplaceFirstPercentS(ResString(IDS_OLD_FORMAT_OVERWRITE), hostpath::FileName(candidate));
    const int answer = Host().MessageBox(question, mb::YESNOCANCEL | mb::ICONQUESTION);
    if (answer == IDCANCEL) return false;
    if (answer == IDYES) {
      std::error_code ec;
      std::filesystem::copy_file(path, candidate, std::filesystem::copy_options::overwrite_existing, ec);
      if (ec) {
        // Without its backup the old file is not replaced.
        Host().MessageBox(ReplacePercentS(ResString(IDS_BACKUP_FAILED), {candidate, SystemErrorText(ec.value())}),
                          mb::OK | mb::ICONERROR);
        return false;
      }
    }
  }
  return ui::CDocument::OnSaveDocument(path);
}

QWidget* CKSBDoc::DialogOwner() const { return ui::DialogParent(view_ ? view_->window() : nullptr); }

void CKSBDoc::OnExportTexts() {
  CData* data = nullptr;
  if (project.currentVersion >= 0 && static_cast<size_t>(project.currentVersion) < project.versions.size())
    data = &project.versions[project.currentVersion];
  if (!data) return;
  const ui::FileDialogOptions o = ExportTextsDialog(IDS_EXPORT_TEXTS_TITLE, IDS_TEXT_FILTER, IDS_TEXTS_UNTITLED);
  std::string path;
  if (!ui::Prompts().SaveFile(DialogOwner(), o, path)) return;
  MessagesAboutFile about(path);
  try {
    ExportTexts(data->texts, path);
  } catch (const std::exception& e) {
    ReportException(e, ResString(IDS_CANNOT_WRITE_FILE));
  }
}

void CKSBDoc::OnImportTexts() {
  if (project.currentVersion < 0 || static_cast<size_t>(project.currentVersion) >= project.versions.size()) return;
  const ui::FileDialogOptions o = ImportTextsDialog(IDS_IMPORT_TEXTS_TITLE, IDS_TEXT_FILTER);
  std::string path;
  if (!ui::Prompts().OpenFile(DialogOwner(), o, path)) return;
  {
    MessagesAboutFile about(path);
    try {
      if (!ImportTexts(project.versions[project.currentVersion].texts, path)) return;
    } catch (const std::exception& e) {
      ReportException(e, ResString(IDS_CANNOT_READ_FILE));
      return;
    }
  }
  if (view_) view_->UpdateAllPages();
  SetModifiedFlag(true);
}

void CKSBDoc::OnExportTemplate() {
  ui::FileDialogOptions o;
  o.title = ResString(IDS_EXPORT_TEMPLATE_TITLE);
  o.filter = ResString(IDS_TEMPLATE_FILTER);
  o.defaultExtension = "ktm";
  o.initialName = ResString(IDS_TEMPLATE_UNTITLED);
  // The folder used last by this command, at first the templates folder.
  o.initialFolder = TemplateFolder().empty() ? GetTemplatesDir() : TemplateFolder();
  o.promptOverwrite = true;
  std::string path;
  if (!ui::Prompts().SaveFile(DialogOwner(), o, path)) return;
  TemplateFolder() = hostpath::Folder(path);
  MessagesAboutFile about(path);
  try {
    project.wizTemplate.SaveFile(path);
  } catch (const std::exception& e) {
    ReportException(e, ResString(IDS_CANNOT_WRITE_FILE));
  }
}

void CKSBDoc::OnImportTemplate() {
  ui::FileDialogOptions o;
  o.title = ResString(IDS_IMPORT_TEMPLATE_TITLE);
  o.filter = ResString(IDS_TEMPLATE_FILTER);
  o.defaultExtension = "ktm";
  o.initialFolder = GetTemplatesDir();
  o.mustExist = true;
  std::string path;
  if (!ui::Prompts().OpenFile(DialogOwner(), o, path)) return;
  {
    // A template that cannot be read leaves the project as it was (the loader reports why).
    MessagesAboutFile about(path);
    if (!project.LoadTemplateFile(path)) return;
  }
  if (view_) view_->UpdateAllPages();
  SetModifiedFlag(true);
}

}  // namespace kyp
