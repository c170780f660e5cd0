/*
 * Hosts the patch sheet in a margin-free layout and connects it to the document. The view
 * registers with the document when it is built. It unregisters on destruction only while it is
 * still the document's first view. The frame's commands are routed here: test wizard, build, help,
 * and text export and import. The handlers that use the document check doc_. DetachDocument sets
 * doc_ to null, so after it those handlers do nothing and their commands are disabled.
 */
#include "patch/app/view.h"

#include <QVBoxLayout>

#include "patch/app/buildpage.h"
#include "patch/app/document.h"
#include "patch/app/sheet.h"
#include "patch/engine/patchbuilder.h"
#include "platform/ui/commands.h"
#include "platform/ui/help.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

CFennickView::CFennickView(CFennickDoc* doc, QWidget* parent) : QWidget(parent), doc_(doc) {
  // The sheet gets its pages before the minimum size is read from it. The document learns of the
  // view only in the last step, once the view is fully set up.
  sheet_ = new CPatchSheet(this);
  sheet_->CreatePages(doc);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(sheet_);
  // Never smaller than the sheet as first shown: the window grows instead of clipping it.
  setMinimumSize(sheet_->DesignedSize());
  doc->SetView(this);
}

CFennickView::~CFennickView() {
  // Clears the document's view only while it still points here, so a view that is no longer first
  // does not unregister the current one. After DetachDocument, doc_ is null and the document is
  // not touched at all.
  if (doc_ && doc_->FirstView() == this) doc_->SetView(nullptr);
}

void CFennickView::DetachDocument() {
  doc_ = nullptr;
  sheet_->SetDocument(nullptr);
}

void CFennickView::UpdateAllPages() { sheet_->UpdatePages(); }

void CFennickView::OnPrefsChanged() { sheet_->OnPrefsChanged(); }

void CFennickView::OnTestWizard() {
  CPatchData* data = doc_ ? doc_->Data() : nullptr;
  if (!data) return;
  // Focus moves to the top-level window before the test run starts.
  if (window()) window()->setFocus();
  CPatchBuilder builder;
  builder.TestWizard(*data, testFile, -1);
}

void CFennickView::OnBuild() { sheet_->StartBuild(); }

uint32_t CFennickView::HelpContext() const { return sheet_->HelpContext(); }

void CFennickView::BindCommands(ui::CommandTable& commands) {
  commands.SetHandler(ID_TOOLS_TEST_WIZARD, [this] { OnTestWizard(); });
  commands.SetHandler(ID_TOOLS_BUILD, [this] { OnBuild(); });
  for (int id : {ID_TOOLS_TEST_WIZARD, ID_TOOLS_BUILD})
    commands.SetUpdateHandler(id, [this](QAction* a) { a->setEnabled(doc_ && doc_->Data()); });
  commands.SetHandler(ID_HELP, [this] { ui::ShowHelp(HelpContext()); });
  commands.SetHandler(ID_FILE_EXPORT_TEXTS, [this] {
    if (doc_) doc_->OnExportTexts();
  });
  commands.SetHandler(ID_FILE_IMPORT_TEXTS, [this] {
    if (doc_) doc_->OnImportTexts();
  });
  for (int id : {ID_FILE_EXPORT_TEXTS, ID_FILE_IMPORT_TEXTS})
    commands.SetUpdateHandler(id, [this](QAction* a) { a->setEnabled(doc_ && doc_->Data()); });
}

}  // namespace kyp::fennick
