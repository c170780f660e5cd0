// Single-document framework: new, open, save, save as, the save-changes question, the modified
// flag, the document title and the recent-file list.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/archive.h"

class QWidget;

namespace kyp {
class Profile;
}

namespace kyp::ui {

class CDocument {
 public:
  virtual ~CDocument() = default;

  // A new, empty document: contents deleted, no path, not modified.
  virtual bool OnNewDocument();
  // Reads the file through Serialize. A failure is reported (nothing for a user exception)
  // and returns false; the contents are then empty.
  virtual bool OnOpenDocument(const std::string& path);
  // Writes through Serialize into a new file beside the target, then replaces the target, so
  // a failed save leaves the earlier file untouched. A failure is reported and returns false.
  virtual bool OnSaveDocument(const std::string& path);
  virtual void DeleteContents() {}
  virtual void Serialize(CArchive& ar) = 0;

  bool IsModified() const { return modified_; }
  virtual void SetModifiedFlag(bool modified = true);
  const std::string& GetPathName() const { return path_; }
  void SetPathName(const std::string& path) {
    path_ = path;
    NotifyTitle();
  }
  // The file name of the path, or the default title of a new document.
  std::string GetTitle() const;
  void SetDefaultTitle(const std::string& title) { defaultTitle_ = title; }

  // Remembers the file at `path` as the one this document has just read or written.
  void RememberDiskFile(const std::string& path);
  // Whether the file at `path` is no longer the one this document last read or wrote (another
  // window saved over it); false when the document never read or wrote it, or it is gone.
  bool ChangedOnDisk(const std::string& path) const;

  // Called whenever the title or the modified flag changes.
  std::function<void()> onTitleChanged;
  // Shows a failure of the load or save (defaults to the host's message box).
  static void ReportException(const std::exception& e, const std::string& fallback);

 protected:
  void NotifyTitle() {
    if (onTitleChanged) onTitleChanged();
  }

 private:
  // What identifies the file as this document last read or wrote it.
  struct DiskStamp {
    std::string path;
    unsigned long long device = 0, inode = 0;
    long long size = 0, seconds = 0, nanoseconds = 0;
    bool operator==(const DiskStamp&) const = default;
  };
  static bool StampOf(const std::string& path, DiskStamp& stamp);

  std::string path_;
  std::string defaultTitle_;  // empty: the table's untitled text
  bool modified_ = false;
  DiskStamp disk_;
};

// Drives one document: the File-menu operations with their questions and the recent files.
class CSingleDocManager {
 public:
  CSingleDocManager(CDocument* doc, Profile* profile, QWidget* window);

  struct FileTypes {
    std::string filter;            // "方案文件 (*.kpj)|*.kpj|所有文件 (*.*)|*.*||"
    std::string defaultExtension;  // "kpj"
  };
  void SetFileTypes(FileTypes types) { types_ = std::move(types); }

  // Asks to save a modified document (Yes/No/Cancel); false when the user cancelled or the save failed.
  bool SaveModified();
  bool FileNew();
  bool OpenDocumentFile(const std::string& path);
  bool FileSave();
  bool FileSaveAs();
  // Saves under the path, asking for one when empty. Saving over the document's own file that
  // changed on disk since it was read or written asks first (No saves nothing).
  bool DoSave(const std::string& path, bool replace = true);

  // The recent files, most recent first (at most kMaxRecent unless set otherwise).
  static constexpr int kMaxRecent = 5;
  // Keeps at most `count` files (the list is read again with that many entries).
  void SetMaxRecent(int count);
  const std::vector<std::string>& RecentFiles() const { return recent_; }
  void AddToRecentFiles(const std::string& path);
  void RemoveFromRecentFiles(const std::string& path);
  std::function<void()> onRecentChanged;

 private:
  void LoadRecent();
  void SaveRecent();

  CDocument* doc_;
  Profile* profile_;
  QWidget* window_;
  FileTypes types_;
  std::vector<std::string> recent_;
  int maxRecent_ = kMaxRecent;
};

}  // namespace kyp::ui
