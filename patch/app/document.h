// Fennick's document: the patch settings it owns, new/open (moving the paths of settings whose
// folders were moved), save, and the File-menu commands for the wizard texts.
#pragma once

#include <memory>
#include <string>

#include "patch/engine/patchdata.h"
#include "platform/ui/docview.h"

class QWidget;

namespace kyp::fennick {

class CFennickView;
class CWizSheet;

// Where a path that no longer exists may have moved with its settings file: the settings file's
// folder followed by the path's last components, the longest such ending that exists first
// (`folder` asks for a folder, else a file that opens). Empty when none exists. A folder keeps
// its trailing '/'.
std::string RelocatedPath(const std::string& path, const std::string& settingsPath, bool folder);

class CFennickDoc : public ui::CDocument {
 public:
  CFennickDoc();
  // The view, when one is attached, lets go of the document.
  ~CFennickDoc() override;

  bool OnNewDocument() override;
  bool OnOpenDocument(const std::string& path) override;
  void DeleteContents() override;
  void Serialize(CArchive& ar) override;

  // The settings; null until the first new or opened document.
  CPatchData* Data() const { return data_.get(); }

  void SetView(CFennickView* view) { view_ = view; }
  CFennickView* FirstView() const { return view_; }

  // The main window, once start-up has made it: from then on a new document runs the new-settings
  // wizard when the preference asks for it.
  QWidget* mainWindow = nullptr;

  // File-menu commands 3042 and 3043.
  void OnExportTexts();
  void OnImportTexts();

  // Moves the missing paths of the settings to their place beside the settings file; true when
  // the new-version folder (and with it the others) moved.
  bool RelocatePaths(const std::string& settingsPath);

  // Runs the new-settings wizard; on Finish takes its settings (or, when the author stopped using
  // it, turns the wizard preference off). False when it was cancelled.
  bool RunNewSettingsWizard();

 private:
  std::unique_ptr<CPatchData> data_;
  CFennickView* view_ = nullptr;
};

}  // namespace kyp::fennick
