// An editable list of texts: entries are added and renamed in place, removed, and moved up and
// down, by buttons and keys (Insert, Delete, Alt+Up, Alt+Down). The owner reacts through hooks,
// which fire only for what the user did: a refill from code fires none.
#pragma once

#include <QListWidget>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QToolButton;

namespace kyp::ui {

// In-place editing of the rows of an item view with a line edit. Each edit ends once, in the row
// it began in, and the owner hears of it after the view has let go of the editor: `onEnd` gets
// that row (-1 when it is gone) and the committed text, or nothing when the edit was cancelled.
// Enter commits; Tab and Shift+Tab commit and then move the focus on, as from any field; Esc
// cancels; the focus leaving the editor commits. The view's model is never written: the owner
// shows what it keeps.
class InPlaceEditDelegate : public QStyledItemDelegate {
 public:
  explicit InPlaceEditDelegate(QAbstractItemView* view, QObject* parent = nullptr);

  // A new editor for `row` (to add to it, such as a browse button).
  std::function<void(QLineEdit* editor, int row)> onBegin;
  std::function<void(int row, const std::optional<std::string>& text)> onEnd;
  // While set, the editor stays open when it loses the focus (a dialog it opened has it).
  bool holdOpen = false;

  QLineEdit* Editor() const;
  // Ends the open edit from code: committed with the editor's text, or cancelled.
  void Commit();
  void Cancel();

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  QPointer<QAbstractItemView> view_;
  mutable QPointer<QLineEdit> editor_;
  mutable QPersistentModelIndex row_;
  mutable std::optional<std::string> text_;
};

// Drives in-place editing of a list widget; attach one to an existing list.
class EditList : public QObject {
  Q_OBJECT
 public:
  explicit EditList(QListWidget* list);

  // Hooks (all optional). Indexes are rows of the list at the time of the call; a hook may
  // refill the list.
  // A new entry, typed or browsed, was committed with a non-empty text (already in the list).
  std::function<void(int row, const std::string& text)> onAdd;
  // An existing entry was committed with a non-empty text (the list still shows the old text).
  std::function<void(int row, const std::string& text)> onRename;
  // Asked before an entry is removed; false keeps it.
  std::function<bool(int row)> canRemove;
  // The entry was removed from the list.
  std::function<void(int row)> onRemove;
  // The entry now at `row` was moved there from row + 1 (up) or row - 1 (down).
  std::function<void(int row)> onMovedUp;
  std::function<void(int row)> onMovedDown;
  // The user selected another entry, or none (-1); it fires once the row is both current and
  // selected, whichever of the two the view changes first.
  std::function<void(int row)> onSelectionChanged;
  // The browse button of the in-place editor: the chosen text, or nothing (cancelled). `row` is
  // the entry being edited and `text` the editor's current text; `isNew` tells a new entry.
  std::function<std::optional<std::string>(int row, const std::string& text, bool isNew)> onBrowse;
  // Asked first by New (button or Insert); true when it handled the request itself.
  std::function<bool()> onNew;
  // Whether Alt+Up and Alt+Down move entries.
  bool movable = true;

  QListWidget* List() const { return list_; }
  int Selected() const;
  void Select(int row);
  // Refill from code (no hook fires): the texts, with the row index as item data.
  void Fill(const std::vector<std::string>& texts);
  void AddItem(const std::string& text);
  std::string Text(int row) const;
  void SetText(int row, const std::string& text);
  // Removes one entry from code (no hook).
  void RemoveItem(int row);
  // Whether the list is being refilled by code (selection changes then fire no hook).
  bool Filling() const { return filling_ > 0; }

  // User actions (buttons, keys, tests).
  // A new empty entry at the end, opened for editing.
  void NewEntry();
  // Opens an existing entry for editing.
  void EditEntry(int row);
  void DeleteEntry(int row);
  void MoveUp(int row);
  void MoveDown(int row);
  // Ends the open editor: commit with its text, or cancel.
  void CommitEditor(const std::string& text);
  void CancelEditor();
  bool IsEditing() const { return editRow_ >= 0; }
  // The open in-place editor, null when none is open.
  QLineEdit* Editor() const;
  // Runs the browse hook for the open editor (its button); a chosen text is committed.
  void Browse();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnEditorClosed(int row, const std::optional<std::string>& text);
  void Commit(int row, bool isNew, const std::string& text);
  void SelectionMoved();

  QListWidget* list_;
  InPlaceEditDelegate* delegate_;
  int filling_ = 0;
  int editRow_ = -1;  // row with an open editor
  bool editIsNew_ = false;
  int selected_ = -1;  // the selection last reported (or set from code)
};

// The edit list with its caption and buttons above it, as one control.
class EditListBox : public QWidget {
  Q_OBJECT
 public:
  enum Button { kNew = 1, kDelete = 2, kUp = 4, kDown = 8 };
  struct Labels {
    std::string newEntry, deleteEntry, moveUp, moveDown;  // the buttons' tooltips
  };
  EditListBox(const std::string& caption, unsigned buttons, const Labels& labels, QWidget* parent = nullptr);

  EditList& Edit() { return *edit_; }
  QListWidget* List() const { return list_; }
  QToolButton* ButtonOf(Button b) const;

 private:
  QLabel* caption_;
  QListWidget* list_;
  EditList* edit_;
  std::vector<std::pair<Button, QToolButton*>> buttons_;
};

}  // namespace kyp::ui
