// The Uninstaller page: the uninstaller's file name and icon, and below them a sheet of three
// pages for its options, its texts and the registry keys it deletes.
#pragma once

#include <QTabWidget>
#include <optional>
#include <string>
#include <vector>

#include "common/ui/layoutpage.h"
#include "installer/app/childsheet.h"
#include "installer/app/pathvarmenu.h"
#include "installer/app/sheet.h"
#include "resources/kyp/resource.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace kyp {

class CUninstPage;
class CUnOptPage;

class CUnOptSheet : public CChildSheet {
  Q_OBJECT
 public:
  explicit CUnOptSheet(CUninstPage* owner);

  void AddPages(CKSBSheet* mainSheet);
  CUninstPage* Owner() const { return owner_; }
  const std::vector<CUnOptPage*>& Pages() const { return pages_; }

 private:
  CUninstPage* owner_;
  std::vector<CUnOptPage*> pages_;
};

class CUnOptPage : public CChildSheetPage {
  Q_OBJECT
 public:
  CUnOptPage(CUnOptSheet* sheet, uint32_t idd);

 protected:
  CData* Data() const { return sheet_->GetCurrentData(); }
  CUnOptSheet* sheet_;
};

// Options (start menu, Control Panel, a program run first, a page opened after, other files).
class CUnOptOptions : public CUnOptPage {
  Q_OBJECT
 public:
  explicit CUnOptOptions(CUnOptSheet* sheet);
  bool OnInitPage() override;
  void UpdateFromData() override;
  void OnCommand(int id, ui::Notify code) override;

 private:
  void UpdateEnables();
  void OnBrowseProgram();
  CPathVarButtons vars_;
};

// The uninstaller's texts, edited in place.
class CUnOptTexts : public CUnOptPage {
  Q_OBJECT
 public:
  explicit CUnOptTexts(CUnOptSheet* sheet);
  bool OnInitPage() override;
  void UpdateFromData() override;
  std::vector<ui::LAYOUTITEM>* GetLayoutTable() override { return &table_; }
  void OnCommand(int id, ui::Notify code) override;

  QTreeWidget* List();
  // End of an in-place edit of `row`: the text, or nothing when the edit was cancelled.
  void OnEndLabelEdit(int row, const std::optional<std::string>& text);
  void ContextMenu(QPoint globalPos);
  // Resets the selected texts to the defaults (32900) or to a template language (32901...).
  void OnDefaultLanguage(int command);
  const std::vector<std::string>& Languages() const { return languages_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  std::vector<ui::LAYOUTITEM> table_{{IDC_UNOPT_TEXT_LIST, ui::kSizeX | ui::kSizeY},
                                     {IDC_UNOPT_TEXT_USAGE_GROUP, ui::kSizeX | ui::kMoveY},
                                     {IDC_UNOPT_TEXT_USAGE, ui::kSizeX | ui::kMoveY}};
  std::vector<std::string> languages_;
};

// The registry keys the uninstaller deletes.
class CUnOptKeys : public CUnOptPage {
  Q_OBJECT
 public:
  explicit CUnOptKeys(CUnOptSheet* sheet);
  bool OnInitPage() override;
  void UpdateFromData() override;
  std::vector<ui::LAYOUTITEM>* GetLayoutTable() override { return &table_; }
  void OnCommand(int id, ui::Notify code) override;

  QTreeWidget* List();
  void Add();
  void EditSelected();
  void RemoveSelected();
  void OnEndLabelEdit(int row, const std::optional<std::string>& text);
  void ContextMenu(QPoint globalPos);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void UpdateEnables();
  std::vector<ui::LAYOUTITEM> table_{{IDC_UNOPT_KEY_ADD, ui::kMoveX},
                                     {IDC_UNOPT_KEY_EDIT, ui::kMoveX},
                                     {IDC_UNOPT_KEY_REMOVE, ui::kMoveX},
                                     {IDC_UNOPT_KEY_LIST, ui::kSizeX | ui::kSizeY}};
  int listWidth_ = 0;
};

class CUninstPage : public CBasePage {
  Q_OBJECT
 public:
  static constexpr uint32_t IDD = IDD_PAGE_UNINSTALL;
  explicit CUninstPage(CKSBSheet* sheet);

  bool OnInitPage() override;
  void UpdateFromData() override;
  std::vector<ui::LAYOUTITEM>* GetLayoutTable() override { return &table_; }
  void OnCommand(int id, ui::Notify code) override;
  void UpdateIcon(bool showText);
  void UpdateEnables();
  CUnOptSheet* OptionSheet() const { return options_; }
  // Whether the preview shows an icon.
  bool HasIcon() const { return hasIcon_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  std::vector<ui::LAYOUTITEM> table_{{IDC_UNINST_OPTIONS, ui::kSizeX | ui::kSizeY}};
  CUnOptSheet* options_ = nullptr;
  bool hasIcon_ = false;
};

}  // namespace kyp
