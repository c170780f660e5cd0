// The new-settings wizard: eight pages that ask for the old and new version folders, the product
// title and language, the information text, the window style and background title, the wizard
// pictures and the default install directory, over settings of its own. Its frame is a page stack
// with Back, Next, Finish and Cancel buttons set by each page as a property-sheet wizard's are.
#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "common/ui/dibpicture.h"
#include "platform/ui/dialogmanager.h"
#include "resources/fennick/resource.h"

class QPushButton;

namespace kyp::fennick {

class CPatchData;
class CWizSheet;

// Which folder the directories page allows Next for: both given and both existing.
bool IsUsableFolder(const std::string& path);

class CWizPage : public ui::TemplatePage {
  Q_OBJECT
 public:
  CWizPage(CWizSheet* wizard, uint32_t idd);

  uint32_t GetIDD() const { return idd_; }
  // The page's one-time set-up, on its first activation: the banner, then the page's controls.
  virtual bool OnInitDialog();
  // Activation: posts the page's buttons.
  virtual void OnSetActive();
  // Leaving the page by Back, Next or Finish: the fields are stored as if they lost the focus.
  virtual void OnKillActive() {}
  // Finish on this page; false keeps the wizard open.
  virtual bool OnWizardFinish() { return true; }

  void EnsureInitialised();
  bool HasWindow() const { return initialised_; }
  const CDibPicture& Banner() const { return banner_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  // Paints the banner into the area to repaint.
  void PaintHeader(QPainter& painter, const QRect& update);
  // Writes and starts the test patch of the wizard's settings at `page`.
  void Preview(int page);
  // Stores the text of an edit when it differs from the field (exactly); true when it did.
  bool StoreText(int id, std::string& field);

  CWizSheet* wizard_;
  CPatchData* data_;
  CDibPicture banner_;
  bool filling_ = false;

 private:
  uint32_t idd_;
  bool initialised_ = false;
};

class CWizWelcomePage : public CWizPage {
  Q_OBJECT
 public:
  explicit CWizWelcomePage(CWizSheet* w) : CWizPage(w, IDD_WIZ_WELCOME) {}
  void OnSetActive() override;
  void OnCommand(int id, ui::Notify code) override;
};

class CWizDirsPage : public CWizPage {
  Q_OBJECT
 public:
  explicit CWizDirsPage(CWizSheet* w) : CWizPage(w, IDD_WIZ_DIRS) {}
  bool OnInitDialog() override;
  void OnSetActive() override;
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
  bool OnInitDialog() override;
  void OnKillActive() override;
  void OnCommand(int id, ui::Notify code) override;
  // The language list: the built-in language and the title of every text file of the templates
  // folder, sorted.
  std::vector<std::string> Languages() const;

 private:
  void StoreTitle();
  void OnLanguage();
};

class CWizInfoPage : public CWizPage {
  Q_OBJECT
 public:
  explicit CWizInfoPage(CWizSheet* w) : CWizPage(w, IDD_WIZ_INFO) {}
  bool OnInitDialog() override;
  void OnKillActive() override;
  void OnCommand(int id, ui::Notify code) override;

 private:
  void StoreInfo();
  void UpdatePreviewButton();
};

class CWizWindowPage : public CWizPage {
  Q_OBJECT
 public:
  explicit CWizWindowPage(CWizSheet* w) : CWizPage(w, IDD_WIZ_WINDOW) {}
  bool OnInitDialog() override;
  void OnKillActive() override;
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
  bool OnInitDialog() override;
  void OnSetActive() override;
  void OnKillActive() override;
  void OnCommand(int id, ui::Notify code) override;

 private:
  void Browse(int edit);
};

class CWizInstallDirPage : public CWizPage {
  Q_OBJECT
 public:
  explicit CWizInstallDirPage(CWizSheet* w) : CWizPage(w, IDD_WIZ_INSTALL_DIR) {}
  bool OnInitDialog() override;
  void OnKillActive() override;
  void OnCommand(int id, ui::Notify code) override;

 private:
  void OnRegistry();
  void OnIni();
};

class CWizEndPage : public CWizPage {
  Q_OBJECT
 public:
  explicit CWizEndPage(CWizSheet* w) : CWizPage(w, IDD_WIZ_END) {}
  void OnSetActive() override;
  bool OnWizardFinish() override;
};

class CWizSheet : public QDialog {
  Q_OBJECT
 public:
  // Wizard buttons.
  enum : int { kBack = 1, kNext = 2, kFinish = 4 };

  explicit CWizSheet(QWidget* parent = nullptr);
  ~CWizSheet() override;

  // Creates the wizard's settings (the defaults) and the eight pages, and shows the first.
  void CreatePages();
  CPatchData* Settings() const { return settings_.get(); }
  // Keeps the background title with the product title until the author edits it.
  void OnTitleChanged();

  // Sets the buttons Back, Next and Finish (Finish takes Next's place).
  void SetWizardButtons(int buttons);
  int WizardButtons() const { return buttons_; }
  // A press of Back, Next or Finish as the user makes it; false when that button is not offered.
  bool PressButton(int button);

  int PageCount() const { return int(pages_.size()); }
  CWizPage* Page(int index) const { return pages_.at(size_t(index)); }
  int ActiveIndex() const { return active_; }
  CWizPage* ActivePage() const { return active_ >= 0 ? Page(active_) : nullptr; }
  // Activates the page (creating it first).
  void SetActivePage(int index);

  // Cleared while the welcome page's stop box is checked.
  int useWizard = 1;
  // Set once the author edits the background title.
  int titleEdited = 0;
  // The file the previews write (the application's reserved test file).
  std::string testFile;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  std::unique_ptr<CPatchData> settings_;
  std::vector<CWizPage*> pages_;
  QWidget* pageArea_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* finish_ = nullptr;
  QPushButton* cancel_ = nullptr;
  int buttons_ = 0;
  int active_ = -1;
};

}  // namespace kyp::fennick
