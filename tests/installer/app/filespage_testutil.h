// A document, its view and the Files page over a scratch folder, for the page and option tests.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTreeWidget>
#include <memory>

#include "dialogs_testutil.h"
#include "installer/app/document.h"
#include "installer/app/fileopts.h"
#include "installer/app/filespage.h"
#include "installer/app/sheet.h"
#include "installer/app/smalldlgs.h"
#include "installer/app/view.h"
#include "platform/host.h"
#include "platform/text.h"
#include "platform/ui/editlist.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "platform/ui/qthost.h"
#include "realinput.h"
#include "resources/kyp/resource.h"

namespace kyp::filestest {

// Scripted prompts that also keep the items of the last popup menu.
class Prompts : public ui::ScriptedPrompts {
 public:
  std::vector<ui::PopupItem> lastPopup;
  int PopupMenu(QWidget* parent, const std::vector<ui::PopupItem>& items, QPoint pos) override {
    lastPopup = items;
    return ui::ScriptedPrompts::PopupMenu(parent, items, pos);
  }
};

class FilesPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheApp() = AppFlags{};
    ASSERT_TRUE(doc.OnNewDocument());
    view = std::make_unique<CKSBView>(&doc);
    view->resize(900, 640);
    files = view->Sheet()->FilesPage();
    files->EnsureCreated();
    QApplication::processEvents();
    doc.SetModifiedFlag(false);
  }
  void TearDown() override {
    view.reset();
    TheApp() = AppFlags{};
  }
  CData& Data() { return doc.project.versions[size_t(doc.project.currentVersion)]; }
  ui::EditList& Folders() { return *files->Folders(); }
  QTreeWidget* FileList() { return files->FileList(); }
  COptSheet* Sheet() { return files->OptionSheet(); }

  void Write(const std::string& relative, const std::string& bytes = "x") {
    std::filesystem::create_directories(std::filesystem::path(dir / relative).parent_path());
    kyptest::WriteFile(dir / relative, bytes);
  }
  // The version's folders, then the page filled as after opening a project.
  void UseFolders(const std::vector<std::string>& folders) {
    Data().sourceFolders = folders;
    Data().fileGroups.assign(folders.size(), CFileGroup());
    files->UpdateFromData();
    doc.SetModifiedFlag(false);
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (int i = 0; i < FileList()->topLevelItemCount(); ++i)
      out.push_back(ui::S(FileList()->topLevelItem(i)->text(0)));
    return out;
  }
  QTreeWidgetItem* Row(const std::string& name) {
    for (int i = 0; i < FileList()->topLevelItemCount(); ++i)
      if (ui::S(FileList()->topLevelItem(i)->text(0)) == name) return FileList()->topLevelItem(i);
    return nullptr;
  }
  std::string RowSummary(const std::string& name) {
    QTreeWidgetItem* r = Row(name);
    return r ? ui::S(r->text(1)) : std::string("<no row>");
  }
  CFileItem& File(const std::string& name) {
    for (CFileGroup& g : Data().fileGroups)
      if (CFileItem* i = g.Find(name)) return *i;
    throw std::runtime_error("no file " + name);
  }
  // Selects exactly these rows and refills the active option page, as the timer would.
  void Select(const std::vector<std::string>& names) {
    FileList()->clearSelection();
    for (const std::string& n : names)
      if (QTreeWidgetItem* r = Row(n)) r->setSelected(true);
    files->OnRefreshTimer();
    Sheet()->UpdateActivePage();
  }
  // The option page with that dialog id, made the active tab.
  COptPage* Page(uint32_t idd) {
    COptPage* p = Sheet()->Page(idd);
    Sheet()->setCurrentWidget(p);
    p->EnsureCreated();
    p->UpdateFromData();
    return p;
  }
  // The user picks entry `index` of a drop-down list with the arrow keys.
  static void Choose(COptPage* page, int id, int index) {
    auto* c = page->Controls().ItemAs<QComboBox>(id);
    ASSERT_NE(c, nullptr);
    kyptest::ChooseWithArrows(c, index);
  }
  static int Shown(COptPage* page, int id) { return page->Controls().ItemAs<QComboBox>(id)->currentIndex(); }
  static bool Enabled(COptPage* page, int id) { return page->Controls().Item(id)->isEnabled(); }

  dialogtest::AppReady ready;
  kyptest::ScratchDir dir;
  dialogtest::ScratchProfile profile;
  Prompts prompts;
  CKSBDoc doc;
  ui::ScopedPrompts usePrompts{&prompts};
  std::unique_ptr<ui::QtHost> host = std::make_unique<ui::QtHost>();
  ScopedHost useHost{host.get()};
  int dialogsShown = 0;
  // Modal dialogs are closed at once and counted.
  ScopedModalRunner modal{[this](QDialog&) {
    ++dialogsShown;
    return int(QDialog::Accepted);
  }};
  std::unique_ptr<CKSBView> view;
  CFilesPage* files = nullptr;
};

}  // namespace kyp::filestest
