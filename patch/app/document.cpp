/*
 * Holds the settings of the open patch document and restores paths that moved along with the
 * settings file. A new document starts from fresh CPatchData and may run the new-settings wizard.
 * Opening loads through Serialize; RelocatePaths then rewrites missing folders and files through
 * RelocatedPath and marks the document modified when the new-version folder moved. Export and
 * import of the wizard texts use file dialogs parented to the view's window, and a successful
 * import refreshes every page.
 */
#include "patch/app/document.h"

#include <vector>

#include "common/ui/templtitles.h"
#include "patch/app/newwizard.h"
#include "patch/app/prefsdlg.h"
#include "patch/app/sheet.h"
#include "patch/app/view.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "platform/ui/unattended.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

std::string RelocatedPath(const std::string& path, const std::string& settingsPath, bool folder) {
  if (path.empty() || settingsPath.empty()) return {};
  // Splits on '/' and drops empty and '.' parts, then tries ever shorter endings beside the
  // settings file: for a/b/new it tries the settings folder plus a/b/new, then b/new, then new.
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < path.size()) {
    const size_t slash = path.find('/', start);
    const size_t end = slash == std::string::npos ? path.size() : slash;
    const std::string part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    // Steps past the slash; after the last part, start lands beyond the size and the loop ends.
    start = end + 1;
  }
  const std::string base = hostpath::Folder(hostpath::Absolute(settingsPath));
  for (size_t first = 0; first < parts.size(); ++first) {
    std::string candidate = base;
    bool usable = true;
    for (size_t i = first; i < parts.size(); ++i) {
      if (parts[i] == "..") usable = false;  // never climb out of the settings file's folder
      candidate += (i > first ? "/" : "") + parts[i];
    }
    // An ending that holds '..' is skipped, but the shorter endings after it are still tried.
    if (!usable) continue;
    if (folder ? FolderExists(candidate) : FileOpens(candidate))
      return folder ? hostpath::WithSlash(candidate) : candidate;
  }
  return {};
}

CFennickDoc::CFennickDoc() = default;

CFennickDoc::~CFennickDoc() {
  if (view_) view_->DetachDocument();
}

// Clearing leaves empty settings rather than null, so Data() stays usable.
void CFennickDoc::DeleteContents() { data_ = std::make_unique<CPatchData>(); }

bool CFennickDoc::OnNewDocument() {
  if (!ui::CDocument::OnNewDocument()) return false;
  data_ = std::make_unique<CPatchData>();
  // The wizard runs only once the main window exists, never in unattended runs, and only while the
  // wizard preference is non-zero.
  if (mainWindow && !ui::IsUnattended() && GeneralSettings().GetInt(kPrefWizard)) RunNewSettingsWizard();
  if (view_) view_->UpdateAllPages();
  return true;
}

bool CFennickDoc::RunNewSettingsWizard() {
  CWizSheet wizard(mainWindow);
  if (view_) wizard.testFile = view_->testFile;
  wizard.CreatePages();
  // A cancel leaves both the settings and the preference untouched.
  if (RunModal(wizard) != QDialog::Accepted) return false;
  if (!wizard.useWizard) {
    GeneralSettings().SetInt(kPrefWizard, 0);
    return true;
  }
  data_->Copy(*wizard.Settings());
  data_->rescan = 1;
  SetModifiedFlag(true);
  // The Files page shows the comparison (and starts the build when asked).
  if (view_) view_->Sheet()->setCurrentIndex(0);
  return true;
}

void CFennickDoc::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // Saving before any document exists writes default settings.
    if (!data_) data_ = std::make_unique<CPatchData>();
    data_->Serialize(ar);
    return;
  }
  // Each load starts from fresh settings, so nothing of the previous document survives in the
  // fields an older file does not hold.
  auto fresh = std::make_unique<CPatchData>();
  fresh->Serialize(ar);
  data_ = std::move(fresh);
}

bool CFennickDoc::RelocatePaths(const std::string& settingsPath) {
  CPatchData& d = *data_;
  // Nothing moves when the new-version folder is unset, still exists, or has no ending beside the
  // settings file; the other paths are then left alone too.
  if (d.newDir.empty() || FolderExists(d.newDir)) return false;
  const std::string moved = RelocatedPath(d.newDir, settingsPath, true);
  if (moved.empty()) return false;
  d.newDir = moved;
  // Each old folder and picture file changes only when it is missing and a replacement is found;
  // otherwise it keeps its path.
  for (std::string& dir : d.oldDirs) {
    if (dir.empty() || FolderExists(dir)) continue;
    const std::string m = RelocatedPath(dir, settingsPath, true);
    if (!m.empty()) dir = m;
  }
  for (std::string* file : {&d.wizardBitmap, &d.backgroundPattern}) {
    if (file->empty() || FileOpens(*file)) continue;
    const std::string m = RelocatedPath(*file, settingsPath, false);
    if (!m.empty()) *file = m;
  }
  return true;
}

bool CFennickDoc::OnOpenDocument(const std::string& path) {
  if (!ui::CDocument::OnOpenDocument(path)) return false;
  // Moved paths mark the document modified, except in unattended runs.
  if (RelocatePaths(path) && !ui::IsUnattended()) SetModifiedFlag(true);
  if (view_) view_->UpdateAllPages();
  return true;
}

void CFennickDoc::OnExportTexts() {
  if (!data_) return;
  const ui::FileDialogOptions o = ExportTextsDialog(IDS_EXPORT_TEXTS_TITLE, IDS_TEXT_FILTER, IDS_UNTITLED_TEXTS);
  std::string path;
  if (!ui::Prompts().SaveFile(ui::DialogParent(view_ ? view_->window() : nullptr), o, path)) return;
  MessagesAboutFile about(path);
  try {
    data_->WriteWizardTextFile(path);
  } catch (const std::exception& e) {
    // A write failure is reported against the chosen path.
    ui::CDocument::ReportException(e, path);
  }
}

void CFennickDoc::OnImportTexts() {
  if (!data_) return;
  const ui::FileDialogOptions o = ImportTextsDialog(IDS_IMPORT_TEXTS_TITLE, IDS_TEXT_FILTER);
  std::string path;
  if (!ui::Prompts().OpenFile(ui::DialogParent(view_ ? view_->window() : nullptr), o, path)) return;
  if (!FileOpens(path)) return;  // nothing was read: the settings stay as they are
  try {
    MessagesAboutFile about(path);
    data_->ReadWizardTextFile(path);
  } catch (const std::exception& e) {
    ui::CDocument::ReportException(e, path);
    return;
  }
  // Pages refresh and the document is marked modified only after a read that did not throw.
  if (view_) view_->UpdateAllPages();
  SetModifiedFlag(true);
}

}  // namespace kyp::fennick
