// A new-project wizard for widget tests: created, on its first page, with a headless host for its
// messages, a scratch templates folder and a test file for its previews; helpers that type, click
// and walk through the pages as a user would.
#pragma once

#include <QApplication>
#include <QLineEdit>
#include <filesystem>
#include <string>
#include <vector>

#include "common/fileutil.h"
#include "dialogs_testutil.h"
#include "headlessscope.h"
#include "installer/app/document.h"
#include "installer/app/newwizard/wizpage.h"
#include "installer/app/newwizard/wizsheet.h"
#include "installer/model/project.h"
#include "platform/ui/dialogmanager.h"

namespace kyp::wiztest {

class Wizard {
 public:
  Wizard() {
    std::filesystem::create_directories(dir / "Templ");
    testFile_ = TheApp().testFile;
    TheApp().testFile = dir / "test.exe";
    sheet.CreatePages();
    sheet.SetActivePage(0);
  }
  ~Wizard() { TheApp().testFile = testFile_; }

  CDataArray& Project() { return *sheet.GetWizardProject(); }
  CData& Version(size_t i) { return Project().versions.at(i); }
  CWizPage& Active() { return *sheet.ActivePage(); }
  int Index() const { return sheet.ActiveIndex(); }

  // Types into an edit of the active page (its change notifications follow, as for a user).
  void Type(int id, const std::string& text) {
    auto* edit = Active().Controls().ItemAs<QLineEdit>(id);
    ASSERT_NE(edit, nullptr) << id;
    edit->setText(QString::fromStdString(text));
  }
  void Click(int id) { Active().Click(id); }

  // Presses Next until the page at `index` is active or nothing moves; false when it got stuck.
  bool NextUntil(int index) {
    for (int guard = 0; guard < 40 && Index() != index; ++guard) {
      const int before = Index();
      sheet.PressNext();
      if (Index() == before) return false;
    }
    return Index() == index;
  }
  // The pages Next (Back) visits from the active one until it stops moving.
  std::vector<int> NextPath() { return Path(&CWizSheet::PressNext); }
  std::vector<int> BackPath() { return Path(&CWizSheet::PressBack); }
  std::vector<int> Path(void (CWizSheet::*press)()) {
    std::vector<int> path{Index()};
    for (int guard = 0; guard < 40; ++guard) {
      (sheet.*press)();
      if (Index() == path.back()) break;
      path.push_back(Index());
    }
    return path;
  }

  dialogtest::AppReady app;
  kyptest::ScratchDir dir;
  ScopedProgramDirForTemplates templates{dir.path().string() + "/"};
  kyptest::HeadlessScope host;
  CWizSheet sheet{"", nullptr};

 private:
  std::string testFile_;
};

}  // namespace kyp::wiztest
