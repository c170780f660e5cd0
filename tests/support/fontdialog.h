// The Qt font dialog (ui::QtPrompts::ChooseFont) driven as a person drives it: what its family,
// style and size lists show, clicks on their rows and on OK.
#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <string>

#include "realinput.h"

namespace kyptest {

class FontDialogDriver {
 public:
  // Shows the dialog and finds its parts; false when it does not look like Qt's font dialog.
  bool Attach(QDialog& dlg) {
    dlg_ = &dlg;
    dlg.show();
    if (!QTest::qWaitForWindowExposed(&dlg)) return false;
    const QList<QListView*> lists = dlg.findChildren<QListView*>();
    const QList<QLineEdit*> edits = dlg.findChildren<QLineEdit*>();
    auto* box = dlg.findChild<QDialogButtonBox*>();
    // In the order the dialog makes them: family, style, size.
    if (lists.size() < 3 || edits.size() < 3 || !box) return false;
    family_ = lists[0];
    style_ = lists[1];
    size_ = lists[2];
    sizeEdit_ = edits[2];
    ok_ = box->button(QDialogButtonBox::Ok);
    return ok_ != nullptr;
  }

  QString Family() const { return Current(family_); }
  QString Style() const { return Current(style_); }
  QString Size() const { return sizeEdit_->text(); }
  // How the shown style draws: bold (weight 600 or more) and slanted (italic or oblique).
  bool StyleIsBold() const { return StyleFont(Style()).weight() >= 600; }
  bool StyleIsSlanted() const { return StyleFont(Style()).style() != QFont::StyleNormal; }

  // Clicks the style of the shown family that is nearest to the weight with the slant asked
  // for; false when the family has no style with that slant.
  bool ClickStyle(int weight, bool slanted) {
    int best = -1, bestDistance = 0;
    for (int row = 0; row < style_->model()->rowCount(); ++row) {
      const QFont f = StyleFont(style_->model()->index(row, 0).data().toString());
      if ((f.style() != QFont::StyleNormal) != slanted) continue;
      const int distance = std::abs(f.weight() - weight);
      if (best < 0 || distance < bestDistance) {
        best = row;
        bestDistance = distance;
      }
    }
    if (best < 0) return false;
    ClickRow(style_, best);
    return true;
  }
  // Clicks the first family whose name ends with a maker in brackets ("Nimbus Sans [urw]") and
  // returns its name; empty when this machine lists none.
  QString ClickFamilyWithMaker() {
    for (int row = 0; row < family_->model()->rowCount(); ++row) {
      const QString name = family_->model()->index(row, 0).data().toString();
      if (name.endsWith(']') && name.contains(" [")) {
        ClickRow(family_, row);
        return name;
      }
    }
    return {};
  }
  // Clicks the row of that size in the size list; false when the list has none.
  bool ClickSize(int points) {
    for (int row = 0; row < size_->model()->rowCount(); ++row)
      if (size_->model()->index(row, 0).data().toString() == QString::number(points)) {
        ClickRow(size_, row);
        return true;
      }
    return false;
  }
  int PressOk() {
    QTest::mouseClick(ok_, Qt::LeftButton);
    return dlg_->result();
  }

 private:
  static QString Current(QListView* list) { return list->currentIndex().data().toString(); }
  QFont StyleFont(const QString& style) const { return QFontDatabase::font(Family(), style, 12); }

  QDialog* dlg_ = nullptr;
  QListView* family_ = nullptr;
  QListView* style_ = nullptr;
  QListView* size_ = nullptr;
  QLineEdit* sizeEdit_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace kyptest
