// The last eight pages of the new-project wizard: the information and licence texts, the install
// directory and where the installer looks it up, the start-menu icon and desktop shortcut, the
// finish page's document and program, the uninstaller, further versions and the end.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "installer/app/newwizard/wizpage.h"
#include "installer/app/pathvarmenu.h"

namespace kyp {

// The state the file answers give the wizard buttons (wizbtn bits), and whether a file named by an
// answer is one the project will hold: an absolute path to a readable file that the scan of one
// of the version's source folders takes (not outside them, not in a subfolder left out).
namespace wizfiles {
bool IsScannedFile(const CData& version, const std::string& path);
// Icons page: an empty icon file asks nothing; otherwise the file must be a scanned file with a
// name for its icon, and a desktop icon, when one is named, a scanned file too.
int IconsButtons(const CData& version);
// End-page actions page: each file named must be a scanned file.
int EndOptionsButtons(const CData& version);
// Why Next is off for a file the scan does not take: a string id saying it lies outside the source
// folders or in a subfolder left out; 0 for an empty name and for a file the scan takes (one that
// is missing or unreadable there withholds Next without a word).
uint32_t NotInSourcesReason(const CData& version, const std::string& path);
// The same for the desktop icon while the shortcut is asked for: a name relative to the first
// source folder or a full path, which must lie in that folder.
uint32_t DesktopIconReason(const CData& version);
}  // namespace wizfiles

// The information text (group 1, text 2) or the licence text (group 2, text 3).
class CWizTextPage : public CWizPage {
  Q_OBJECT
 public:
  CWizTextPage(CWizSheet* owner, int index, uint32_t idd, int group, int entry, int previewKind);
  bool IsPageShown() const override;
  bool OnSetActive() override;
  void OnCommand(int id, ui::Notify code) override;

 private:
  void UpdatePreview();

  int index_, group_, entry_, previewKind_;
  bool filling_ = false;
};

class CWizInfoPage : public CWizTextPage {
  Q_OBJECT
 public:
  explicit CWizInfoPage(CWizSheet* owner);
};

class CWizLicensePage : public CWizTextPage {
  Q_OBJECT
 public:
  explicit CWizLicensePage(CWizSheet* owner);
};

class CWizInstallDirPage : public CWizPage {
  Q_OBJECT
 public:
  explicit CWizInstallDirPage(CWizSheet* owner);
  bool OnSetActive() override;
  void OnCommand(int id, ui::Notify code) override;
  // Edit IDC_NEWWIZ_INSTALL_DIR shows the version's install directory when the page's window exists.
  void RefreshInstallDir();

 private:
  CPathVarButtons vars_;
  bool filling_ = false;
};

// The base of the Icons and End-page actions pages, whose answers name files of the source folder:
// the focus on the first edit, the button state posted only when it changes, and a file chooser
// that refuses files the scan of the version's folders does not take.
class CWizFileAnswersPage : public CWizPage {
  Q_OBJECT
 public:
  CWizFileAnswersPage(CWizSheet* owner, uint32_t idd, int focusId);
  void OnInitDialog() override;

 protected:
  // Posts the state unless it was the last one posted (-1 forgets it).
  void PostButtons(int state);
  // An open-file dialog for an existing file, starting in the first source folder.
  std::optional<std::string> OpenSourceFile(uint32_t filterId, const std::string& pattern);
  // The same; a chosen file the project will not hold is refused with a message.
  std::optional<std::string> ChooseScannedFile(uint32_t filterId, const std::string& pattern);
  // Shows a text without storing it back.
  void ShowText(int id, const std::string& text);
  // The note under the fields: the first field with a reason (a string id) is named with it, as
  // its label in the template reads; empty when no field has one.
  void ShowNote(std::initializer_list<std::pair<int, uint32_t>> reasons);
  std::string FieldLabel(int id) const;

  int posted_ = -1;
  bool filling_ = false;

 private:
  int focusId_;
};

class CWizIconsPage : public CWizFileAnswersPage {
  Q_OBJECT
 public:
  explicit CWizIconsPage(CWizSheet* owner);
  bool OnSetActive() override;
  bool OnKillActive() override;
  void OnCommand(int id, ui::Notify code) override;
  void Validate();

 private:
  void BrowseDesktopIcon();
};

class CWizEndOptionsPage : public CWizFileAnswersPage {
  Q_OBJECT
 public:
  explicit CWizEndOptionsPage(CWizSheet* owner);
  bool OnSetActive() override;
  bool OnKillActive() override;
  void OnCommand(int id, ui::Notify code) override;
  void Validate();
};

class CWizUninstallPage : public CWizPage {
  Q_OBJECT
 public:
  explicit CWizUninstallPage(CWizSheet* owner);
  bool OnSetActive() override;
  void OnCommand(int id, ui::Notify code) override;
};

class CWizNextVersionPage : public CWizPage {
  Q_OBJECT
 public:
  explicit CWizNextVersionPage(CWizSheet* owner);
  bool IsPageShown() const override;
  bool OnSetActive() override;
  void OnCommand(int id, ui::Notify code) override;
};

class CWizEndPage : public CWizPage {
  Q_OBJECT
 public:
  explicit CWizEndPage(CWizSheet* owner);
  bool OnSetActive() override;
  bool OnWizardFinish() override;
};

}  // namespace kyp
