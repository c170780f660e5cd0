// The settings sheet: four tabbed pages over the document's patch settings, and the page base
// that ties a page to the sheet and its document.
#pragma once

#include <cstdint>
#include <vector>

#include "common/ui/sheet.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

class CFennickDoc;
class CPatchData;
class CPatchSheet;
class CBuildPage;

class CPatchPage : public ui::CSheetPage {
  Q_OBJECT
 public:
  CPatchPage(CPatchSheet* sheet, uint32_t idd);

  CPatchSheet* Owner() const { return owner_; }

 protected:
  CPatchSheet* owner_;
};

// A page whose editor comes with a later part of the program: its dialog, its layout table and
// its list columns.
class CPlainPatchPage : public CPatchPage {
  Q_OBJECT
 public:
  CPlainPatchPage(CPatchSheet* sheet, uint32_t idd);
  std::vector<ui::LAYOUTITEM>* GetLayoutTable() override { return table_.empty() ? nullptr : &table_; }
  bool OnInitPage() override;

 private:
  std::vector<ui::LAYOUTITEM> table_;
  std::vector<std::pair<int, std::vector<uint32_t>>> columns_;  // list id, title string ids
};

class CPatchSheet : public ui::CSheetOf<CFennickDoc> {
  Q_OBJECT
 public:
  // Files, wizard texts, options, build.
  static constexpr uint32_t kPageIds[4] = {IDD_FILES_PAGE, IDD_TEXTS_PAGE, IDD_OPTIONS_PAGE, IDD_BUILD_PAGE};

  explicit CPatchSheet(QWidget* parent = nullptr);
  ~CPatchSheet() override;

  void CreatePages(CFennickDoc* doc);
  // The document's settings, null without a document.
  CPatchData* GetData() const;
  CBuildPage* BuildPage() const;
};

}  // namespace kyp::fennick
