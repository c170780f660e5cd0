// Report lists of texts edited in place, one text per row, as the wizard-text pages of both
// programs and the uninstaller's pages use them.
#pragma once

#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kyp::ui {

// Makes the rows of a report list editable in place (ui::InPlaceEditDelegate): `done` gets the
// row the edit began in and the committed text, or nothing when the edit was cancelled; `began`
// hears of each edit as it opens, so the owner can remember what the rows belong to.
void WatchLabelEdits(QTreeWidget* list, std::function<void(int, std::optional<std::string>)> done,
                     std::function<void(int)> began = {});
// Opens the in-place editor of a row; an edit still open ends first, committed.
void StartLabelEdit(QTreeWidget* list, int row);
// Ends the list's open in-place edit, committed (before the rows are refilled or added to).
void EndLabelEdit(QTreeWidget* list);
// One column titled by a string id, `width` pixels wide; edits start from code only.
void OneColumn(QTreeWidget* list, uint32_t titleId, int width);
// A wizard-texts list: one column titled 1069, twice the list's width, its rows edited in place
// (WatchLabelEdits) from a click on a selected row, a double click or F2; `filter` watches the
// viewport. The same three open `inDialog`'s rows (the long texts) in `openDialog` instead, once
// the event that asked has ended.
struct DialogRows {
  std::function<bool(int row)> inDialog;
  std::function<void(int row)> openDialog;
};
void SetUpWizardTextList(QTreeWidget* list, QObject* filter, std::function<void(int, std::optional<std::string>)> done,
                         std::function<void(int)> began, DialogRows dialogRows = {});
// A row holding the text, editable in place.
QTreeWidgetItem* EditableRow(const std::string& text);
// The selected rows' indexes in list order.
std::vector<int> SelectedRowIndexes(const QTreeWidget* list);
// Ends an open edit (committed), empties the list and adds one editable row per text in its
// display form (ShownText).
void FillTextRows(QTreeWidget* list, const std::vector<std::string>& texts, std::string_view placeholder);

}  // namespace kyp::ui
