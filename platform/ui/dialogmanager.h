// Dialogs and pages built from binary dialog templates: every item becomes a Qt widget at the
// pixel rectangle the Windows dialog manager would give it; code reaches controls by id, and
// control notifications arrive as (id, code) with Win32 semantics.
#pragma once

#include <QDialog>
#include <QFont>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dlgtemplate.h"

class QButtonGroup;

namespace kyp::ui {

// Notification codes delivered to OnCommand.
enum class Notify {
  Clicked,    // button clicked by the user (BN_CLICKED)
  Changed,    // edit text changed, by the user or by code (EN_CHANGE)
  SelChange,  // list or combo selection changed by the user (CBN_SELCHANGE, LBN_SELCHANGE)
  DblClk,     // double click in a list
  KillFocus,  // the control lost the focus
  SetFocus,
};

// Factory for controls of other window classes (colour buttons, list views...). Returns the
// widget, parented to `parent`; the item gives id, style and text.
using ControlFactory = std::function<QWidget*(const DialogItem& item, QWidget* parent)>;
void RegisterControlClass(const std::string& className, ControlFactory factory);

// The controls of one template, by id.
class ControlMap {
 public:
  QWidget* Item(int id) const;
  template <typename T>
  T* ItemAs(int id) const {
    return qobject_cast<T*>(Item(id));
  }
  bool Has(int id) const { return controls_.count(id) != 0; }
  // Texts: buttons, labels, group boxes, edits, editable combos.
  void SetText(int id, const std::string& text);
  std::string GetText(int id) const;
  // Check boxes and radio buttons (0 off, 1 on, 2 indeterminate).
  void SetCheck(int id, int state);
  int GetCheck(int id) const;
  void Enable(int id, bool enabled);
  void Show(int id, bool visible);
  // Stops focus notifications (called while the owner is being destroyed).
  void DetachWatchers();

 private:
  friend class TemplateBuilder;
  std::map<int, QWidget*> controls_;
  std::vector<QObject*> watchers_;
};

// Builds the items of a template into `parent` (whose client area is the dialog's).
class TemplateBuilder {
 public:
  // The Qt font standing in for the template's font: an installed face of the same script at the
  // pixel height Windows uses for the point size at 96 DPI.
  static QFont DialogFont(const DialogTemplate& tmpl);
  // Creates every item; ids of 0xFFFF (IDC_STATIC) and repeated ids are kept under their first id
  // only. `notify` receives the control notifications.
  static void Build(const DialogTemplate& tmpl, QWidget* parent, ControlMap& controls,
                    std::function<void(int, Notify)> notify);
  static QSize ClientSize(const DialogTemplate& tmpl);
  // One control of the item's class, style and text, not placed and sending no notifications.
  static QWidget* CreateControl(const DialogItem& item, QWidget* parent);
};

// A modal or modeless dialog made from a template. OK (id 1) and Cancel (id 2) call OnOK and
// OnCancel; Esc is Cancel; other notifications go to OnCommand.
class TemplateDialog : public QDialog {
  Q_OBJECT
 public:
  TemplateDialog(Program program, uint32_t templateId, QWidget* parent = nullptr);
  TemplateDialog(const DialogTemplate& tmpl, QWidget* parent = nullptr);
  ~TemplateDialog() override { controls_.DetachWatchers(); }

  ControlMap& Controls() { return controls_; }
  const ControlMap& Controls() const { return controls_; }
  const DialogTemplate& Template() const { return tmpl_; }
  bool IsValid() const { return valid_; }

  // Runs OnInitDialog once before the dialog is first shown (also without exec in tests).
  void Initialize();
  // The user's OK (validation may refuse by not calling accept()).
  virtual void OnOK() { accept(); }
  virtual void OnCancel() { reject(); }
  virtual void OnCommand(int /*id*/, Notify /*code*/) {}
  virtual void OnInitDialog() {}
  // What a click on a control does; tests call it as a user would.
  void Click(int id);
  // The help the Help button (ID_HELP) and F1 open: the template's own context, 0 for a dialog
  // made from a template object.
  virtual uint32_t HelpContext() const;

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void Setup();
  void Dispatch(int id, Notify code);

  uint32_t templateId_ = 0;
  DialogTemplate tmpl_;
  ControlMap controls_;
  bool valid_ = false;
  bool initialized_ = false;
};

// A child page (property page, wizard page, child dialog) made from a template.
class TemplatePage : public QWidget {
  Q_OBJECT
 public:
  TemplatePage(Program program, uint32_t templateId, QWidget* parent = nullptr);
  TemplatePage(const DialogTemplate& tmpl, QWidget* parent = nullptr);
  ~TemplatePage() override { controls_.DetachWatchers(); }

  ControlMap& Controls() { return controls_; }
  const ControlMap& Controls() const { return controls_; }
  const DialogTemplate& Template() const { return tmpl_; }
  bool IsValid() const { return valid_; }
  // The page's caption (tab text).
  QString Caption() const { return QString::fromStdString(tmpl_.caption); }
  virtual void OnCommand(int /*id*/, Notify /*code*/) {}
  void Click(int id);
  // The help F1 opens: the template's own context, 0 for a page made from a template object.
  virtual uint32_t HelpContext() const;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void Setup();

  uint32_t templateId_ = 0;
  DialogTemplate tmpl_;
  ControlMap controls_;
  bool valid_ = false;
};

// Button style helpers.
namespace bs {
constexpr uint32_t PUSHBUTTON = 0, DEFPUSHBUTTON = 1, CHECKBOX = 2, AUTOCHECKBOX = 3, RADIOBUTTON = 4, STATE3 = 5,
                   AUTO3STATE = 6, GROUPBOX = 7, AUTORADIOBUTTON = 9, OWNERDRAW = 0xB, TYPEMASK = 0xF,
                   PUSHLIKE = 0x1000, MULTILINE = 0x2000;
}
namespace es {
constexpr uint32_t CENTER = 1, RIGHT = 2, MULTILINE = 4, PASSWORD = 0x20, AUTOVSCROLL = 0x40, READONLY = 0x800,
                   WANTRETURN = 0x1000, NUMBER = 0x2000;
}
namespace ss {
constexpr uint32_t LEFT = 0, CENTER = 1, RIGHT = 2, ICON = 3, BLACKRECT = 4, GRAYRECT = 5, WHITERECT = 6,
                   BLACKFRAME = 7, GRAYFRAME = 8, WHITEFRAME = 9, SIMPLE = 0xB, LEFTNOWORDWRAP = 0xC, BITMAP = 0xE,
                   ETCHEDHORZ = 0x10, ETCHEDVERT = 0x11, ETCHEDFRAME = 0x12, TYPEMASK = 0x1F, NOPREFIX = 0x80,
                   NOTIFY = 0x100, CENTERIMAGE = 0x200, SUNKEN = 0x1000;
}
namespace cbs {
constexpr uint32_t SIMPLE = 1, DROPDOWN = 2, DROPDOWNLIST = 3, TYPEMASK = 3, SORT = 0x100;
}
namespace lbs {
constexpr uint32_t SORT = 2, MULTIPLESEL = 8, EXTENDEDSEL = 0x800;
}

}  // namespace kyp::ui
