// Shared set-up of the designer's widget tests: the application, scripted prompts and modal
// runner, a project, and helpers that drive the panes with real mouse and key events.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>

#include "installer/app/document.h"
#include "installer/designer/pageoptdlg.h"
#include "installer/designer/preview.h"
#include "installer/model/project.h"
#include "platform/profile.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"
#include "tests/installer/app/dialogs_testutil.h"
#include "testutil.h"

namespace kyp::designertest {

inline QPoint Centre(const RECT& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

// Presses, moves in steps and releases the left button on a widget.
inline void Drag(QWidget* w, QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::mousePress(w, Qt::LeftButton, mods, from);
  const QPoint mid = from + (to - from) / 2;
  QMouseEvent m1(QEvent::MouseMove, mid, w->mapToGlobal(mid), Qt::NoButton, Qt::LeftButton, mods);
  QApplication::sendEvent(w, &m1);
  QMouseEvent m2(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, mods);
  QApplication::sendEvent(w, &m2);
  QTest::mouseRelease(w, Qt::LeftButton, mods, to);
}

class DesignerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialogtest::App();
    CKSBDoc doc;
    doc.OnNewDocument();
    project = doc.project;
    project.versions[0].name = "标准版";
  }
  // The designer on the project, initialised and shown with its preview (not modal).
  std::unique_ptr<designer::CPageOptDlg> Open(int startKind) {
    auto dlg = std::make_unique<designer::CPageOptDlg>(&project, &project.versions[0], startKind);
    dlg->Initialize();
    Show(*dlg);
    return dlg;
  }
  // Shows the dialog and waits for its preview, which shows once the dialog is on screen.
  static void Show(designer::CPageOptDlg& dlg) {
    dlg.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.Preview()));
  }
  // The template as bytes (the project's record of it).
  static std::string TemplateBytes(const CWizTemplate& t, const std::string& path) {
    t.SaveFile(path);
    return kyptest::ReadFile(path);
  }

  kyptest::ScratchDir dir;
  CDataArray project;
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts usePrompts{&prompts};
  std::function<int(QDialog&)> answer;
  ScopedModalRunner modal{[this](QDialog& d) {
    if (auto* t = qobject_cast<ui::TemplateDialog*>(&d)) t->Initialize();
    return answer ? answer(d) : int(QDialog::Rejected);
  }};
};

}  // namespace kyp::designertest
