// The Wizard texts page: the wizard's page order (the first pages can be moved), the pages
// hidden, the page titles, the product title and every wizard text of the current version, with
// the default and language texts of the templates folder, the page designer and a test run.
#pragma once

#include <QPoint>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "installer/app/sheet.h"
#include "installer/model/wiztexts.h"
#include "platform/ui/editlist.h"
#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"

class QTreeWidget;

namespace kyp {

class CWizardPagesPage;

// ---- what the page shows, apart from the widgets ----

// Rows of the page list: 10 page kinds. Position i shows page-order entry i while the order has
// one, otherwise the default kind of that position.
constexpr int kPageListRows = 10;
std::vector<int> PageListKinds(const std::vector<uint8_t>& order);
// The name of a page kind (its string), the kind's number when it has none.
std::string PageKindName(int kind);
// Whether the row at `position` showing `kind` may move up or down. Only the first four positions
// take part, only kinds 0, 1, 2 and 10 move, and a move exchanges two entries of the stored order,
// so both must exist.
bool CanMovePage(const std::vector<uint8_t>& order, int position, int kind, bool up);

// Which of Hide (IDC_TEXTS_HIDE) and Preview (IDC_TEXTS_PREVIEW) are enabled for a page kind (-1: none selected).
struct PageKindEnables {
  bool hide = false;
  bool preview = false;
};
PageKindEnables EnablesForKind(int kind, bool hidden);
// Whether a page kind can be hidden (IDC_TEXTS_HIDE shows its bit).
bool IsHideableKind(int kind);
// The two long texts, edited in the text editor dialog: group 1 text 2 and group 2 text 3.
bool IsLongText(int kind, int row);

// Titles of the language text files of the templates folder (the "*.txt" files, sorted as the
// new-project wizard lists them) without the built-in language.
std::vector<std::string> TemplateLanguages();
// The texts menu of a text list: "编辑" and "默认" with the default language and, after a
// separator, one item per template language (ID_TEXTS_LANGUAGE_FIRST on). Without a selected
// row its commands are greyed.
std::vector<ui::PopupItem> TextsMenu(const std::vector<std::string>& languages, bool rowSelected);
// The texts that a command of that menu applies: the defaults (ID_TEXTS_DEFAULT) or a language of
// `languages`. Nothing for another command, or when the language file is damaged (the author is
// told).
std::optional<CWizTextArray> CommandTexts(int command, const std::vector<std::string>& languages);
// For each selected row r of the list: text r of the group := from's text r, the row shows its
// display form. True when a text changed.
bool ApplySelectedTexts(CData& version, int group, QTreeWidget* list, const CWizTextArray& from);

// ---- the page ----

// The page list: moves only, by Up and Down; entries are neither added, removed nor renamed.
class CPageOrderList : public ui::EditListBox {
  Q_OBJECT
 public:
  CPageOrderList(CWizardPagesPage* page, const std::string& caption, QWidget* parent);
  CWizardPagesPage* Page() const { return page_; }

 private:
  CWizardPagesPage* page_;
};

class CWizardPagesPage : public CBasePage {
  Q_OBJECT
 public:
  static constexpr uint32_t IDD = IDD_PAGE_TEXTS;
  explicit CWizardPagesPage(CKSBSheet* sheet);

  bool OnInitPage() override;
  void UpdateFromData() override;
  std::vector<ui::LAYOUTITEM>* GetLayoutTable() override { return &table_; }
  void OnCommand(int id, ui::Notify code) override;

  // The selected row's kind, negative when none is selected.
  int GetSelectedPageType() const;
  void FillPageList();
  void FillTextList();

  CPageOrderList* PageList() const { return pageList_; }
  QTreeWidget* TextList();
  // Selects a row of the page list as the user would.
  void SelectPage(int position);
  // The list's hooks: a row was selected, or moved to `position`.
  void OnPageSelected();
  void OnPageMoved(int position, bool up);
  // End of an in-place edit of text `row`: the typed text, or nothing when it was cancelled.
  void OnEndLabelEdit(int row, const std::optional<std::string>& text);
  void EditText(int row);
  void ContextMenu(QPoint globalPos);
  // Default (ID_TEXTS_DEFAULT) or language texts for the selected rows.
  void OnDefaultLanguage(int command);
  const std::vector<std::string>& Languages() const { return languages_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void UpdateMoveButtons();
  // Rows again from the project's page order when they differ from it (another project, another
  // order); the selected position stays.
  void SyncPageRows();
  std::vector<int> RowKinds() const;

  std::vector<ui::LAYOUTITEM> table_{{IDC_TEXTS_LIST, ui::kSizeX | ui::kSizeY},
                                     {IDC_TEXTS_USAGE_GROUP, ui::kSizeX | ui::kMoveY},
                                     {IDC_TEXTS_USAGE, ui::kSizeX | ui::kMoveY}};
  std::vector<std::string> languages_;
  CPageOrderList* pageList_ = nullptr;
  int refilling_ = 0;
  int editKind_ = -1;  // the page kind of the text being edited in place
};

}  // namespace kyp
