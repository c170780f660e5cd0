// The first four pages of the new-project wizard: Welcome (which can switch the wizard off),
// Source folder (the one folder a version installs; Back here closes the version loop), Title
// and language, Version name.
#pragma once

#include <string>

#include "installer/app/newwizard/wizpage.h"

namespace kyp {

class CWizWelcomePage : public CWizPage {
  Q_OBJECT
 public:
  explicit CWizWelcomePage(CWizSheet* owner);
  bool OnSetActive() override;
  void OnCommand(int id, ui::Notify code) override;
};

class CWizSourceDirPage : public CWizPage {
  Q_OBJECT
 public:
  explicit CWizSourceDirPage(CWizSheet* owner);
  void OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardBack() override;
  void OnCommand(int id, ui::Notify code) override;
  void UpdateFromData();
  // The version's only source folder becomes the path (made absolute, with a trailing '/');
  // Next is offered only while it names a folder that can be listed. The current directory is
  // never changed. An empty path offers Back only and leaves the version alone.
  void SetSourceDirectory(const std::string& path);

 private:
  int posted_ = -1;
};

class CWizTitlePage : public CWizPage {
  Q_OBJECT
 public:
  explicit CWizTitlePage(CWizSheet* owner);
  void OnInitDialog() override;
  bool OnSetActive() override;
  bool OnKillActive() override;
  void OnCommand(int id, ui::Notify code) override;
  void UpdateFromData();
  // The language chosen in the list: the version's texts become the defaults overlaid with the
  // language's text file; its language-file answer names that file, or is emptied when no file
  // was read.
  void OnLanguageChosen();

 private:
  void StoreTitle();
};

class CWizVersionNamePage : public CWizPage {
  Q_OBJECT
 public:
  explicit CWizVersionNamePage(CWizSheet* owner);
  bool OnSetActive() override;
  void OnCommand(int id, ui::Notify code) override;
  void UpdateFromData();
};

}  // namespace kyp
