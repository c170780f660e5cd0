// The page base both programs' settings sheets share: a page built from its template that is
// set up once when first shown, refreshed from the document, moves and stretches its controls by
// its layout table as it is resized, reacts to the preferences and opens its help on F1.
#pragma once

#include <QRect>
#include <QTreeWidget>
#include <cstdint>
#include <vector>

#include "common/ui/dlglayout.h"
#include "platform/resources.h"
#include "platform/ui/dialogmanager.h"

namespace kyp::ui {

class CLayoutPage : public TemplatePage {
  Q_OBJECT
 public:
  CLayoutPage(Program program, uint32_t idd, QWidget* parent);

  // Fills every control from the document's data.
  virtual void UpdateFromData() {}
  virtual void OnPrefsChanged() {}
  uint32_t GetIDD() const { return idd_; }
  // One-time set-up of the controls.
  virtual bool OnInitPage() { return true; }
  virtual std::vector<LAYOUTITEM>* GetLayoutTable() { return nullptr; }
  // Activation: pages with the shared activation refill themselves.
  virtual void OnSetActive();
  // Sets the document's modified flag.
  virtual void MarkModified() = 0;

  // The page's window counts as created once it has been initialised (first shown).
  bool HasWindow() const { return created_; }
  void EnsureCreated();

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  // Whether activation refills the page (some pages keep their own).
  bool sharedActivation_ = true;
  CDlgLayout layout_;
  QRect initialRect_;

 private:
  uint32_t idd_;
  bool created_ = false;
};

// Gives a list its columns, titled by string ids of the current program, without a root branch.
void SetColumnTitles(QTreeWidget* list, const std::vector<uint32_t>& titleIds);

}  // namespace kyp::ui
