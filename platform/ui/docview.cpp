/*
 * Implements the single-document model and its File-menu driver. CDocument loads and saves its
 * contents through Serialize over a CArchive, keeps a modified flag and path, and stamps the disk
 * file it last read or wrote so that a later save can tell whether the file was changed by someone
 * else. CSingleDocManager drives one CDocument: SaveModified guards New and Open, and
 * OpenDocumentFile and DoSave record the path, disk stamp and recent-file entry only after the
 * document call succeeds. The recent list is mirrored into the profile section "Recent File List"
 * under keys File1 to FileN. Title and recent-list changes reach the UI only through the
 * onTitleChanged and onRecentChanged callbacks.
 */
#include "platform/ui/docview.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/staged.h"
#include "platform/text.h"
#include "platform/ui/prompts.h"
#include "resources/shared_ids.h"

namespace kyp::ui {

void CDocument::ReportException(const std::exception& e, const std::string& fallback) {
  // A CUserException produces no message at all.
  if (dynamic_cast<const CUserException*>(&e)) return;
  std::string msg;
  if (const auto* ce = dynamic_cast<const CException*>(&e)) {
    // A CException whose GetErrorMessage returns false, and any other std::exception, shows the
    // fallback text instead.
    if (!ce->GetErrorMessage(msg)) msg = fallback;
  } else {
    msg = fallback;
  }
  Host().MessageBox(msg, mb::OK | mb::ICONERROR);
}

bool CDocument::StampOf(const std::string& path, DiskStamp& stamp) {
  struct stat st {};
  // A link is followed: the file it names is the one written.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  // Device and inode change when the file is replaced by a new one, and size or nanosecond mtime
  // change when it is rewritten in place, so either case makes the stamps compare unequal.
  stamp.path = path;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.seconds = st.st_mtim.tv_sec;
  stamp.nanoseconds = st.st_mtim.tv_nsec;
  return true;
}

void CDocument::RememberDiskFile(const std::string& path) {
  // A path that cannot be stat'ed clears the stamp, so ChangedOnDisk then reports false for every
  // path.
  if (!StampOf(path, disk_)) disk_ = {};
}

bool CDocument::ChangedOnDisk(const std::string& path) const {
  // Only the exact path last remembered is compared; a file that has since vanished also yields
  // false because StampOf fails.
  if (disk_.path.empty() || disk_.path != path) return false;
  DiskStamp now;
  return StampOf(path, now) && !(now == disk_);
}

bool CDocument::OnNewDocument() {
  disk_ = {};
  DeleteContents();
  path_.clear();
  modified_ = false;
  NotifyTitle();
  return true;
}

bool CDocument::OnOpenDocument(const std::string& path) {
  CFile file;
  int err = 0;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone, &err)) {
    // The errno from Open becomes the exception's cause, and the exception is reported without
    // being thrown.
    ReportException(CFileException(CFileException::CauseFromErrno(err), path, err), ResString(IDS_OPEN_DOC_FAILED));
    return false;
  }
  DeleteContents();
  modified_ = true;  // dirty during the load
  // The loaders' messages ("无效的文件或格式不支持。") name the file they read.
  MessagesAboutFile about(path);
  try {
    CArchive ar(&file, CArchive::load);
    Serialize(ar);
  } catch (const std::bad_alloc&) {
    // Both failure paths empty the contents and clear the flag, so a half-read document is never
    // left marked dirty.
    DeleteContents();
    modified_ = false;
    Host().MessageBox(ReplacePercentS(ResString(IDS_NO_MEMORY_TO_OPEN), {path}), mb::OK | mb::ICONERROR);
    return false;
  } catch (const std::exception& e) {
    DeleteContents();
    modified_ = false;
    ReportException(e, ResString(IDS_OPEN_DOC_FAILED));
    return false;
  }
  modified_ = false;
  NotifyTitle();
  return true;
}

bool CDocument::OnSaveDocument(const std::string& path) {
  try {
    // The new file lies beside the one it replaces and is known by its name, so relative paths
    // come out the same and errors name the file asked for.
    CStagedFile file;
    file.Create(hostpath::Absolute(path));
    CArchive ar(&file.file(), CArchive::store);
    Serialize(ar);
    // The archive is closed before Commit, so the target is replaced only after serialization
    // finished; an exception at any step skips Commit.
    ar.Close();
    file.Commit();
  } catch (const std::exception& e) {
    MessagesAboutFile about(path);
    ReportException(e, ResString(IDS_SAVE_DOC_FAILED));
    return false;
  }
  // Only the flag changes here; the path and disk stamp are set by the manager.
  modified_ = false;
  NotifyTitle();
  return true;
}

void CDocument::SetModifiedFlag(bool modified) {
  modified_ = modified;
  NotifyTitle();
}

std::string CDocument::GetTitle() const {
  // Example: the path /a/b/plan.kpj gives the title plan.kpj.
  if (!path_.empty()) return hostpath::FileName(path_);
  return defaultTitle_.empty() ? ResString(IDS_UNTITLED) : defaultTitle_;
}

CSingleDocManager::CSingleDocManager(CDocument* doc, Profile* profile, QWidget* window)
    : doc_(doc), profile_(profile), window_(window) {
  // The recent list is read at construction with the default kMaxRecent entries.
  LoadRecent();
}

bool CSingleDocManager::SaveModified() {
  if (!doc_->IsModified()) return true;
  const std::string name = doc_->GetTitle();
  // No returns true without saving, which discards the changes. Yes saves to the current path; for
  // an untitled document that path is empty, so DoSave asks for a name.
  const int answer = Prompts().MessageBox(window_, ReplacePercentS(ResString(IDS_ASK_SAVE_CHANGES), {name}),
                                          mb::YESNOCANCEL | mb::ICONWARNING);
  if (answer == IDCANCEL) return false;
  if (answer == IDYES) return DoSave(doc_->GetPathName());
  return true;
}

bool CSingleDocManager::FileNew() {
  if (!SaveModified()) return false;
  return doc_->OnNewDocument();
}

bool CSingleDocManager::OpenDocumentFile(const std::string& path) {
  if (!SaveModified()) return false;
  // Opening reads and re-reads the document's folders: nothing else runs until it is open.
  BusyScope busy;
  // The path is made absolute first, so the recent list and ChangedOnDisk see one spelling per
  // file.
  const std::string full = hostpath::Absolute(path);
  if (!doc_->OnOpenDocument(full)) {
    // A file that fails to open is dropped from the recent list.
    RemoveFromRecentFiles(full);
    return false;
  }
  doc_->RememberDiskFile(full);
  doc_->SetPathName(full);
  AddToRecentFiles(full);
  return true;
}

bool CSingleDocManager::FileSave() { return DoSave(doc_->GetPathName()); }

bool CSingleDocManager::FileSaveAs() { return DoSave({}); }

bool CSingleDocManager::DoSave(const std::string& pathIn, bool replace) {
  std::string path = pathIn;
  if (path.empty()) {
    FileDialogOptions o;
    o.title = ResString(IDS_SAVE_AS_TITLE);
    o.filter = types_.filter;
    o.defaultExtension = types_.defaultExtension;
    o.promptOverwrite = true;
    o.initialName = doc_->GetTitle();
    if (!doc_->GetPathName().empty()) o.initialFolder = hostpath::Folder(doc_->GetPathName());
    if (!Prompts().SaveFile(window_, o, path)) return false;
    // Example: with defaultExtension kpj, the name plan becomes plan.kpj, while plan.txt stays as
    // typed.
    if (!types_.defaultExtension.empty() && hostpath::Extension(path).empty()) path += "." + types_.defaultExtension;
  }
  path = hostpath::Absolute(path);
  // The question is asked only when the caller passed a path, as FileSave and SaveModified do;
  // Save As skips it even when the chosen name equals the current one.
  if (!pathIn.empty() && path == doc_->GetPathName() && doc_->ChangedOnDisk(path)) {
    const int answer = Prompts().MessageBox(window_, ReplacePercentS(ResString(IDS_ASK_OVERWRITE_CHANGED), {path}),
                                            mb::YESNO | mb::ICONWARNING);
    if (answer != IDYES) return false;
  }
  if (!doc_->OnSaveDocument(path)) return false;
  // With replace false the file is written as a copy: the document keeps its path, stamp and
  // recent entry, although OnSaveDocument has already cleared the modified flag.
  if (replace) {
    doc_->RememberDiskFile(path);
    doc_->SetPathName(path);
    AddToRecentFiles(path);
  }
  return true;
}

void CSingleDocManager::SetMaxRecent(int count) {
  // A negative count becomes 0, which empties the list; rereading with fewer keys drops the older
  // entries.
  maxRecent_ = std::max(0, count);
  LoadRecent();
}

void CSingleDocManager::LoadRecent() {
  recent_.clear();
  if (!profile_) return;
  for (int i = 1; i <= maxRecent_; ++i) {
    const std::string p = profile_->GetString("Recent File List", Format("File%d", i));
    // Empty keys are skipped, so gaps in File1..FileN close up in memory.
    if (!p.empty()) recent_.push_back(p);
  }
}

void CSingleDocManager::SaveRecent() {
  if (profile_) {
    for (int i = 1; i <= maxRecent_; ++i) {
      const std::string key = Format("File%d", i);
      // Keys past the list's length, up to maxRecent_, are deleted so that a shorter list leaves
      // no stale entries.
      if (i <= static_cast<int>(recent_.size())) profile_->WriteString("Recent File List", key, recent_[i - 1]);
      else if (profile_->Has("Recent File List", key)) profile_->DeleteKey("Recent File List", key);
    }
  }
  // The callback fires even when there is no profile.
  if (onRecentChanged) onRecentChanged();
}

void CSingleDocManager::AddToRecentFiles(const std::string& path) {
  // Example: [a, b, c] with b added gives [b, a, c]; a repeated path moves to the front instead of
  // appearing twice, and the tail beyond maxRecent_ is cut.
  std::erase(recent_, path);
  recent_.insert(recent_.begin(), path);
  if (recent_.size() > static_cast<size_t>(maxRecent_)) recent_.resize(maxRecent_);
  SaveRecent();
}

void CSingleDocManager::RemoveFromRecentFiles(const std::string& path) {
  const size_t before = recent_.size();
  std::erase(recent_, path);
  // The list is saved only when a path was actually removed.
  if (recent_.size() != before) SaveRecent();
}

}  // namespace kyp::ui
