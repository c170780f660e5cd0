// The installer builder's document: the project, new/open/save with folder repair, re-scan and
// backups of older project files, and the File-menu commands for wizard texts and templates.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "installer/model/project.h"
#include "platform/ui/docview.h"

class QWidget;

namespace kyp {

class CKSBView;

// Run-wide state of the application (set at start-up).
struct AppFlags {
  std::string testFile;
};
AppFlags& TheApp();

class CKSBDoc : public ui::CDocument {
 public:
  CKSBDoc();
  // The view, when one is attached, lets go of the document.
  ~CKSBDoc() override;

  bool OnNewDocument() override;
  // Finish of the new-project wizard: the project becomes a copy of the wizard's project with
  // its answers applied (folders scanned, icons, finish-page actions, uninstaller); answers that
  // could not be applied are shown in one message. Marks the document modified.
  void ApplyWizard(const CDataArray& wizardProject);
  bool OnOpenDocument(const std::string& path) override;
  bool OnSaveDocument(const std::string& path) override;
  void DeleteContents() override { project.Reset(); }
  void Serialize(CArchive& ar) override;
  void SetModifiedFlag(bool modified = true) override;

  // The view attaches itself and detaches when it goes; whichever of the two goes first
  // clears the other's pointer to it.
  void SetView(CKSBView* view) { view_ = view; }
  CKSBView* FirstView() const { return view_; }

  // File-menu commands (32795, 32796, 32830, 32831).
  void OnExportTexts();
  void OnImportTexts();
  void OnExportTemplate();
  void OnImportTemplate();

  // The lines the files-changed report shows for folders that were not read (each once): a
  // source folder kept its files whole, one below it only its own.
  static std::vector<std::string> NotReadReport(const std::vector<std::string>& unreadable,
                                                const std::vector<std::string>& cancelled,
                                                const std::vector<std::string>& sourceFolders);

  // Folder of the project opened last (initial folder of File > Open).
  static std::string& LastProjectFolder();

  CDataArray project;

  // The project opened next is built at once, to `outputPath` unless that is empty (kyp /B).
  void BuildOnceOpened(std::string outputPath) { buildOnOpen_ = std::move(outputPath); }
  // While the pages are filled after opening: the folders were scanned a moment ago.
  bool FoldersJustScanned() const { return foldersJustScanned_; }

 private:
  // The window the document's dialogs belong to.
  QWidget* DialogOwner() const;
  void RepairFolders(const std::string& projectPath);
  void Rescan();

  CKSBView* view_ = nullptr;
  std::optional<std::string> buildOnOpen_;
  bool foldersJustScanned_ = false;
};

}  // namespace kyp
