// The new-settings wizard: eight pages that ask for the old and new version folders, the product
// title and language, the information text, the window style and background title, the wizard
// pictures and the default install directory, over settings of its own, on the shared wizard frame
// (Back, Next, Finish and Cancel, set by each page).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/ui/wizframe.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

class CPatchData;
class CWizSheet;

// Which folder the directories page allows Next for: both given and both existing.
bool IsUsableFolder(const std::string& path);

class CWizPage : public ui::CWizardPage {
  Q_OBJECT
 public:
  CWizPage(CWizSheet* wizard, uint32_t idd);

  // Activation: posts Back and Next.
  bool OnSetActive() override;
  const CDibPicture& Banner() const { return Header(); }

 protected:
  // Writes and starts the test patch of the wizard's settings at `page`.
  void Preview(int page);
  // Stores the text of an edit when it differs from the field (exactly); true when it did.
  bool StoreText(int id, std::string& field);

  CWizSheet* wizard_;
  CPatchData* data_;
};

class CWizWelcomePage : public CWizPage {
  Q_OBJECT
 public:
  explicit CWizWelcomePage(CWizSheet* w) : CWizPage(w, IDD_WIZ_WELCOME) {}
  bool OnSetActive() override;
  void OnCommand(int id, ui::Notify code) override;
};

class CWizDirsPage : public CWizPage {
  Q_OBJECT
 public:
  explicit CWizDirsPage(CWizSheet* w) : CWizPage(w, IDD_WIZ_DIRS) {}
  void OnInitDialog() override;
  bool OnSetActive() override;
  void OnCommand(int id, ui::Notify code) override;
  // Stores the folders (with a trailing separator) and posts Back, or Back + Next when both exist.
  void ValidateDirs(const std::string& oldDir, const std::string& newDir);

 private:
  void Browse(int edit);
  int lastButtons_ = -1;
};

class CWizTitlePage : public CWizPage {
  Q_OBJECT
 public:
  explicit CWizTitlePage(CWizSheet* w) : CWizPage(w, IDD_WIZ_TITLE) {}
  void OnInitDialog() override;
  bool OnKillActive() override;
  void OnCommand(int id, ui::Notify code) override;

 private:
  void StoreTitle();
  void OnLanguage();
};

class CWizInfoPage : public CWizPage {
  Q_OBJECT
 public:
  explicit CWizInfoPage(CWizSheet* w) : CWizPage(w, IDD_WIZ_INFO) {}
  void OnInitDialog() override;
  bool OnKillActive() override;
  void OnCommand(int id, ui::Notify code) override;

 private:
  void StoreInfo();
  void UpdatePreviewButton();
};

class CWizWindowPage : public CWizPage {
  Q_OBJECT
 public:
  explicit CWizWindowPage(CWizSheet* w) : CWizPage(w, IDD_WIZ_WINDOW) {}
  void OnInitDialog() override;
  bool OnKillActive() override;
  void OnCommand(int id, ui::Notify code) override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void StoreBackgroundTitle();
  void DrawStylePreview(QPainter& painter, const QRect& rect);
};

class CWizBitmapPage : public CWizPage {
  Q_OBJECT
 public:
  explicit CWizBitmapPage(CWizSheet* w) : CWizPage(w, IDD_WIZ_BITMAP) {}
  void OnInitDialog() override;
  bool OnSetActive() override;
  bool OnKillActive() override;
  void OnCommand(int id, ui::Notify code) override;

 private:
  void Browse(int edit);
};

class CWizInstallDirPage : public CWizPage {
  Q_OBJECT
 public:
  explicit CWizInstallDirPage(CWizSheet* w) : CWizPage(w, IDD_WIZ_INSTALL_DIR) {}
  void OnInitDialog() override;
  bool OnKillActive() override;
  void OnCommand(int id, ui::Notify code) override;

 private:
  void OnRegistry();
  void OnIni();
};

class CWizEndPage : public CWizPage {
  Q_OBJECT
 public:
  explicit CWizEndPage(CWizSheet* w) : CWizPage(w, IDD_WIZ_END) {}
  bool OnSetActive() override;
  bool OnWizardFinish() override;
};

class CWizSheet : public ui::CWizardFrame {
  Q_OBJECT
 public:
  explicit CWizSheet(QWidget* parent = nullptr);
  ~CWizSheet() override;

  // Creates the wizard's settings (the defaults) and the eight pages, and shows the first.
  void CreatePages();
  CPatchData* Settings() const { return settings_.get(); }
  // Keeps the background title with the product title until the author edits it.
  void OnTitleChanged();

  // The pages (the frame's, as this wizard's pages).
  CWizPage* Page(int index) const;
  CWizPage* ActivePage() const { return Page(ActiveIndex()); }

  // Cleared while the welcome page's stop box is checked.
  int useWizard = 1;
  // Set once the author edits the background title.
  int titleEdited = 0;
  // The file the previews write (the application's reserved test file).
  std::string testFile;

 private:
  std::unique_ptr<CPatchData> settings_;
};

}  // namespace kyp::fennick
