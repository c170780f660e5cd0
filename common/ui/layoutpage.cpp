/*
 * Implements the shared settings page. Its one-time set-up runs on first show or on activation,
 * and after that each resize moves the controls by the page's layout table.
 */
#include "common/ui/layoutpage.h"

#include <QKeyEvent>
#include <QResizeEvent>
#include <QShowEvent>

#include "platform/ui/help.h"

namespace kyp::ui {

CLayoutPage::CLayoutPage(Program program, uint32_t idd, QWidget* parent)
    : TemplatePage(program, idd, parent), idd_(idd) {}

void CLayoutPage::EnsureCreated() {
  if (created_) return;
  // Set before OnInitPage, so a nested call made during set-up returns at once.
  created_ = true;
  OnInitPage();
  initialRect_ = QRect(QPoint(0, 0), TemplateBuilder::ClientSize(Template()));
  if (auto* table = GetLayoutTable()) {
    // The table is captured against the designed size, then applied to the current one.
    const QSize current = size();
    // Init takes both the control rectangles and the owner size from the page itself, which is why
    // the page is resized before it.
    resize(initialRect_.size());
    layout_.Init(this, table, [this](int id) { return Controls().Item(id); });
    resize(current);
    if (!current.isEmpty()) layout_.OnSize(current.width(), current.height());
  }
}

void CLayoutPage::showEvent(QShowEvent* e) {
  EnsureCreated();
  TemplatePage::showEvent(e);
}

void CLayoutPage::resizeEvent(QResizeEvent* e) {
  TemplatePage::resizeEvent(e);
  if (created_ && !e->size().isEmpty() && !initialRect_.isEmpty() && GetLayoutTable())
    layout_.OnSize(e->size().width(), e->size().height());
}

void CLayoutPage::OnSetActive() {
  EnsureCreated();
  if (sharedActivation_) UpdateFromData();
}

void SetColumnTitles(QTreeWidget* list, const std::vector<uint32_t>& titleIds) {
  QStringList headers;
  for (uint32_t t : titleIds) headers << QString::fromStdString(ResString(t));
  list->setColumnCount(static_cast<int>(headers.size()));
  list->setHeaderLabels(headers);
  list->setRootIsDecorated(false);
}

}  // namespace kyp::ui
