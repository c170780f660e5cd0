// A program's settings sheet: tabbed pages over its document in a fixed order, the Build page
// among them, and the page base that ties a page to the sheet and the document. Each program
// names its document, its pages and the data its pages reach through the sheet.
#pragma once

#include <QTabWidget>
#include <cstdint>
#include <vector>

#include "common/ui/layoutpage.h"

namespace kyp::ui {

class CBuildPageBase;
class CDocument;
class CSheet;

class CSheetPage : public CLayoutPage {
  Q_OBJECT
 public:
  CSheetPage(Program program, uint32_t idd, CSheet* sheet);

  // The sheet's document is modified: every edit of its data by a page ends with it.
  void MarkModified() override;
  CSheet* Sheet() const { return sheet_; }

 private:
  CSheet* sheet_;
};

class CSheet : public QTabWidget {
  Q_OBJECT
 public:
  explicit CSheet(QWidget* parent = nullptr);
  ~CSheet() override;

  CDocument* Document() const { return doc_; }
  void AttachDocument(CDocument* doc) { doc_ = doc; }
  const std::vector<CSheetPage*>& Pages() const { return pages_; }
  CSheetPage* Page(uint32_t idd) const;
  CSheetPage* ActivePage() const;
  CBuildPageBase* BuildPageBase() const { return buildPage_; }

  // Every page with a window shows the document's data again; the Build page's log is emptied.
  void UpdatePages();
  // The preferences changed: every page with a window applies them.
  void OnPrefsChanged();
  // The help context of the page shown, 0 none.
  uint32_t HelpContext() const;
  // Shows the Build page (creating its window) and runs its Build command.
  void StartBuild();
  // Empties the Build page's log once the sheet is initialised.
  void ClearBuildOutput();
  // The sheet's first size: the tab bar and the largest page as designed.
  QSize DesignedSize() const;

 protected:
  // Adds the pages in tab order, `buildPage` among them; the sheet is then initialised.
  void AddPages(const std::vector<CSheetPage*>& pages, CBuildPageBase* buildPage);

 private:
  void OnCurrentChanged(int index);

  std::vector<CSheetPage*> pages_;
  CBuildPageBase* buildPage_ = nullptr;
  CDocument* doc_ = nullptr;
  bool initialised_ = false;
};

// A program's sheet seen through its own document type.
template <class DocT>
class CSheetOf : public CSheet {
 public:
  using CSheet::CSheet;

  DocT* GetDoc() const { return static_cast<DocT*>(Document()); }
  void SetDocument(DocT* doc) { AttachDocument(doc); }
};

}  // namespace kyp::ui
