// The settings sheet: four tabbed pages over the document's patch settings, and the page base
// that ties a page to the sheet and its document.
#pragma once

#include <QTabWidget>
#include <cstdint>
#include <vector>

#include "common/ui/layoutpage.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

class CFennickDoc;
class CPatchData;
class CPatchSheet;
class CBuildPage;

class CPatchPage : public ui::CLayoutPage {
  Q_OBJECT
 public:
  CPatchPage(CPatchSheet* sheet, uint32_t idd);

  void MarkModified() override;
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

class CPatchSheet : public QTabWidget {
  Q_OBJECT
 public:
  // Files, wizard texts, options, build.
  static constexpr uint32_t kPageIds[4] = {IDD_FILES_PAGE, IDD_TEXTS_PAGE, IDD_OPTIONS_PAGE, IDD_BUILD_PAGE};

  explicit CPatchSheet(QWidget* parent = nullptr);
  ~CPatchSheet() override;

  void CreatePages(CFennickDoc* doc);
  bool IsInitialised() const { return initialised_; }
  CFennickDoc* GetDoc() const { return doc_; }
  void SetDocument(CFennickDoc* doc) { doc_ = doc; }
  // The document's settings, null without a document.
  CPatchData* GetData() const;
  const std::vector<CPatchPage*>& Pages() const { return pages_; }
  CPatchPage* Page(uint32_t idd) const;
  CPatchPage* ActivePage() const;
  CBuildPage* BuildPage() const { return buildPage_; }

  // Shows the Build page (creating it) and runs its Build command.
  void StartBuild();
  // Empties the Build page's report once the sheet is initialised.
  void ClearBuildOutput();
  // The sheet's first size: the tab bar and the largest page as designed.
  QSize DesignedSize() const;

 private:
  void OnCurrentChanged(int index);

  std::vector<CPatchPage*> pages_;
  CBuildPage* buildPage_ = nullptr;
  CFennickDoc* doc_ = nullptr;
  bool initialised_ = false;
};

}  // namespace kyp::fennick
