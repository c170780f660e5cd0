// The Install information page: the current version's INI entries, registry values and file
// strings, each in a list with add, edit and remove; registry values also from a file association.
#pragma once

#include <QStringList>

#include "installer/app/sheet.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace kyp {

class CWriteInfoPage : public CBasePage {
  Q_OBJECT
 public:
  static constexpr uint32_t IDD = IDD_PAGE_INSTALL_INFO;
  enum Kind { kIni = 0, kReg = 1, kFile = 2 };

  explicit CWriteInfoPage(CKSBSheet* sheet);

  void UpdateFromData() override;
  void OnPrefsChanged() override { UpdateFromData(); }
  bool OnInitPage() override;
  std::vector<ui::LAYOUTITEM>* GetLayoutTable() override { return &table_; }
  void OnCommand(int id, ui::Notify code) override;

  QTreeWidget* List(Kind k);
  void Add(Kind k);
  void Edit(Kind k);
  void Remove(Kind k);
  void AddExternal();
  void ContextMenu(Kind k, QPoint globalPos);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QStringList RowTexts(Kind k, size_t index) const;
  size_t Count(Kind k) const;
  // Runs the kind's editor on a copy of element `index` (a new default one when it is the
  // count); on OK the copy goes into the array. False when cancelled.
  bool RunEditor(Kind k, size_t index);
  void InsertRow(Kind k, size_t index);
  void UpdateRemoveButton(Kind k);
  void FitLastColumns();

  std::vector<ui::LAYOUTITEM> table_;
};

}  // namespace kyp
