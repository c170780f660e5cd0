// The new-project wizard: fifteen pages on the shared wizard frame (the wizard loops back from its
// next-version page to the source-folder page), over a project of its own that the document takes
// over on Finish.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/ui/wizframe.h"

namespace kyp {

class CDataArray;
class CData;
class CKSBDoc;
class CWizPage;

// The wizard buttons a page posts: Back, Next, Finish (Finish takes Next's place).
namespace wizbtn {
constexpr int kBack = ui::CWizardFrame::kBack, kNext = ui::CWizardFrame::kNext, kFinish = ui::CWizardFrame::kFinish;
}  // namespace wizbtn

// DoModal's result when the user finished the wizard.
constexpr int ID_WIZFINISH = 12325;

// The pages' places in the wizard.
namespace wizpage {
constexpr int kWelcome = 0, kSourceDir = 1, kTitle = 2, kVersionName = 3, kWindow = 4, kBitmap = 5, kTemplate = 6,
              kInfo = 7, kLicence = 8, kInstallDir = 9, kIcons = 10, kEndOptions = 11, kUninstall = 12,
              kNextVersion = 13, kEnd = 14;
constexpr int kCount = 15;
// The dialog of each page, in wizard order.
extern const uint32_t kDialogs[kCount];
}  // namespace wizpage

// Whether the page at `index` applies to the project as it is now: the look pages only while
// the first version is defined, the picture page only for the full-screen window, and no
// template, text or next-version page for a silent installation.
bool WizPageShownFor(int index, const CDataArray& project);

// What the title synchronisation changed.
struct TitleSync {
  bool backgroundText = false;
  bool installDir = false;
};
// After the current version's title changed from `oldTitle` to version.productTitle: the
// project's background text follows when it equals the old title and the version is the first,
// and the install directory when it ends with the old title (case-insensitive). After an empty
// old title the new one is appended to a directory that ends with "\", else nothing changes.
TitleSync SyncTitle(CDataArray& project, CData& version, const std::string& oldTitle, bool firstVersion);

// Creates the page at `index` (newwizard/wizpagefactory.cpp: the one place that knows each
// page's class).
CWizPage* CreateWizPage(class CWizSheet* sheet, int index);

// File > New through the wizard (the preference "wizard" is on and the main window shows):
// Finish hands the wizard's project with its answers to the document; Finish with "stop using
// this wizard" ticked turns the preference off and keeps the default project; Cancel changes
// nothing. True when the document took the wizard's project.
bool RunNewProjectWizard(CKSBDoc& doc, QWidget* parent);

class CWizSheet : public ui::CWizardFrame {
  Q_OBJECT
 public:
  // An empty caption shows the active page's caption in the title bar.
  CWizSheet(const std::string& caption, QWidget* parent, int startPage = 0);
  ~CWizSheet() override;

  // Creates the wizard project (one default version) and the fifteen pages. Called once.
  void CreatePages();
  // Runs the wizard: ID_WIZFINISH when it was finished, IDCANCEL (2) otherwise.
  int DoModal();

  CDataArray* GetWizardProject() const { return project_.get(); }
  // The current version of the wizard project, null when the index is outside the versions.
  CData* CurrentVersion() const;
  // False while the Welcome page's "stop using this wizard" box is ticked: nothing is applied.
  bool applyAnswers = true;

  // The pages (the frame's, as this wizard's pages).
  CWizPage* Page(int index) const;
  CWizPage* ActivePage() const { return Page(ActiveIndex()); }

  // The version loop. Another version, copied from the current one and named by string
  // IDS_VERSION_NUMBER with its number, becomes current and the source-folder page is shown; with
  // 16 versions the user is told and nothing changes (false).
  bool DefineAnotherVersion();
  // The current version (index 1 or more) is removed and the one before becomes current.
  void RemoveCurrentVersion();

  // Called by the Title page after it stored a new title into the current version; pages whose
  // window exists show what followed the title.
  void OnTitleChanged(const std::string& oldTitle);

  // Writes a file-less test installer of the wizard project and starts it at the page of kind
  // `startPageKind`.
  void Preview(int startPageKind);

 private:
  int startPage_ = 0;
  std::unique_ptr<CDataArray> project_;
};

}  // namespace kyp
