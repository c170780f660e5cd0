/*
 * Builds Qt widgets from Windows dialog templates: each item's class ordinal or class name selects
 * a maker that maps its style bits onto a Qt control, and Build places it in pixels from the
 * template's base units and registers it by id in a ControlMap. Control events become Notify codes
 * sent to one callback per build, which TemplateDialog routes to OnOK, OnCancel, help or OnCommand
 * and TemplatePage sends to OnCommand. ControlMap gives Win32-like text, check, enable and show
 * access by id, and RegisterControlClass adds factories tried before the built-in class names.
 */
#include "platform/ui/dialogmanager.h"

#include <qdrawutil.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTextEdit>
#include <QTreeWidget>

#include "platform/host.h"
#include "platform/text.h"
#include "platform/ui/help.h"
#include "platform/ui/mnemonics.h"
#include "platform/ui/prompts.h"
#include "resources/shared_ids.h"

namespace kyp::ui {

namespace {

// Built on first use, so registration works from any static initialiser; keyed by exact name,
// while MakeNamed compares names ignoring case and takes the first match in map order.
std::map<std::string, ControlFactory>& Factories() {
  static std::map<std::string, ControlFactory> f;
  return f;
}

// Windows mnemonics ("&x") are Qt's too; a literal "&&" stays. Labels with SS_NOPREFIX show '&'.
QString ButtonText(const std::string& s) { return Q(s); }

// A group box drawn as the dialog manager of Windows draws it: an etched frame whose top line runs
// through the middle of the title, which sits at the box's top edge. The templates leave room for
// exactly that; a style that puts its title above the frame (Fusion does) pushes the frame's top
// line down onto the first control inside, so the box is not left to the style. Colours and font
// are the palette's and the dialog's.
class TemplateGroupBox : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QFontMetrics fm(font());
    const QString text = title();
    // With a title, the frame starts half a font height down so its top line runs through the
    // title: a 16 px font puts it at y 8.
    const QRect frame = rect().adjusted(0, text.isEmpty() ? 0 : fm.height() / 2, 0, 0);
    qDrawShadeRect(&p, frame, palette(), true, 1, 0);
    if (text.isEmpty()) return;
    const int indent = fm.averageCharWidth();
    const int gap = std::max(2, fm.averageCharWidth() / 2);
    QString shown = text;
    // Single '&' marks are removed for measuring while "&&" keeps one: "A&&B&C" measures as
    // "A&BC".
    shown.remove(QRegularExpression("&(?!&)"));
    // The title box covers the text plus a gap on each side, clipped to the box width less both
    // indents.
    const QRect titleRect(indent, 0, std::min(fm.horizontalAdvance(shown) + 2 * gap, width() - 2 * indent),
                          fm.height());
    // Filling with the background erases the frame line behind the title.
    p.fillRect(titleRect, palette().brush(backgroundRole()));
    // The written text is drawn with TextShowMnemonic, so the style hides the marks and underlines
    // as it chooses.
    style()->drawItemText(&p, titleRect.adjusted(gap, 0, -gap, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(), isEnabled(), text,
                          QPalette::WindowText);
  }
};

// A static text drawn as the dialog manager of Windows draws it: the letter after '&' underlined
// (when the style underlines a button's), "&&" as one '&'; SS_NOPREFIX texts as written. The text
// the label holds is the one shown without the marks, so its size and wrapping are the same. On
// one line the underline is drawn here, kept inside the label: the templates give a label the
// height of its font's cell, and a CJK face's descent leaves the style's own underline outside.
class TemplateLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* e) override {
    const QString written = property("winText").toString();
    // Plain QLabel painting is kept for SS_NOPREFIX, texts without '&' and image labels.
    if ((property("ctlStyle").toUInt() & ss::NOPREFIX) || !written.contains('&') || !pixmap().isNull()) {
      QLabel::paintEvent(e);
      return;
    }
    QPainter p(this);
    // Drawn here because QLabel::paintEvent is skipped, so a sunken frame still shows.
    drawFrame(&p);
    const int m = margin();
    const QRect r = contentsRect().adjusted(m, m, -m, -m);
    int flags = QStyle::visualAlignment(layoutDirection(), alignment());
    if (wordWrap()) flags |= Qt::TextWordWrap;
    const bool underline = style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, this);
    const QFontMetrics fm(font());
    const QString shown = text();
    const qsizetype at = MnemonicIndex(written);
    // The style draws the written text itself when underlines are off, there is no usable
    // mnemonic, or the text is wider than the content rectangle and may wrap.
    if (!underline || at < 0 || at >= shown.size() || fm.horizontalAdvance(shown) > r.width()) {
      style()->drawItemText(&p, r, flags | (underline ? Qt::TextShowMnemonic : Qt::TextHideMnemonic), palette(),
                            isEnabled(), written, foregroundRole());
      return;
    }
    style()->drawItemText(&p, r, flags, palette(), isEnabled(), shown, foregroundRole());
    const QRect textRect = style()->itemTextRect(fm, r, flags, isEnabled(), shown);
    const int line = std::max(1, fm.lineWidth());
    // Clamped to the last row that holds the whole line: top 0, ascent 12 and underline offset 2
    // give 14, but a bottom at 12 with a 1 px line puts it at 12.
    const int y = std::min(textRect.top() + fm.ascent() + fm.underlinePos(), r.bottom() + 1 - line);
    // Starts after the shown text before the letter and is as wide as that one letter.
    p.fillRect(textRect.left() + fm.horizontalAdvance(shown.left(at)), y, fm.horizontalAdvance(shown.at(at)), line,
               palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, foregroundRole()));
  }

 private:
  // Where the mnemonic letter stands in the text shown without the marks; -1 when there is none.
  static qsizetype MnemonicIndex(const QString& written) {
    qsizetype shownPos = 0;
    // shownPos advances once per shown character, and "&&" consumes two written characters for one
    // shown: "A&&B&C" returns 3, the C of "A&BC"; a trailing '&' counts as shown, as SetLabelText
    // keeps it.
    for (qsizetype i = 0; i < written.size(); ++i, ++shownPos) {
      if (written[i] != '&' || i + 1 >= written.size()) continue;
      if (written[i + 1] != '&') return shownPos;
      ++i;  // "&&" shows one '&'
    }
    return -1;
  }
};

// Forwards focus changes of a control as notifications.
class FocusWatcher : public QObject {
 public:
  FocusWatcher(QObject* parent, int id, std::function<void(int, Notify)> notify)
      : QObject(parent), id_(id), notify_(std::move(notify)) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::FocusOut) notify_(id_, Notify::KillFocus);
    else if (e->type() == QEvent::FocusIn) notify_(id_, Notify::SetFocus);
    // Never consumes the event, so the control still gets its focus change.
    return QObject::eventFilter(o, e);
  }

 private:
  int id_;
  std::function<void(int, Notify)> notify_;
};

// radioGroup is shared by reference across calls, so consecutive radio buttons join the group
// Build keeps open.
QWidget* MakeButton(const DialogItem& item, QWidget* parent, QButtonGroup*& radioGroup,
                    const std::function<void(int, Notify)>& notify) {
  const uint32_t type = item.style & bs::TYPEMASK;
  const int id = static_cast<int>(item.id);
  QAbstractButton* button = nullptr;
  switch (type) {
    case bs::CHECKBOX:
    case bs::AUTOCHECKBOX:
    case bs::STATE3:
    case bs::AUTO3STATE: {
      if (item.style & bs::PUSHLIKE) {
        auto* b = new QPushButton(ButtonText(item.Text()), parent);
        b->setCheckable(true);
        button = b;
      } else {
        auto* b = new QCheckBox(ButtonText(item.Text()), parent);
        b->setTristate(type == bs::STATE3 || type == bs::AUTO3STATE);
        button = b;
      }
      if (type == bs::CHECKBOX || type == bs::STATE3) {
        // Non-automatic boxes change only under program control.
        QObject::connect(button, &QAbstractButton::clicked, button, [button](bool checked) {
          // Qt has already toggled the box; toggling it back with signals blocked leaves the state
          // to SetCheck, while the Clicked notification connected below still follows.
          button->blockSignals(true);
          button->setChecked(!checked);
          button->blockSignals(false);
        });
      }
      break;
    }
    case bs::RADIOBUTTON:
    case bs::AUTORADIOBUTTON: {
      auto* b = new QRadioButton(ButtonText(item.Text()), parent);
      // Exclusivity comes from the QButtonGroup instead: a new one starts at WS_GROUP or when none
      // is open, and only automatic radio buttons get an exclusive group.
      b->setAutoExclusive(false);
      if ((item.style & ws::GROUP) || !radioGroup) {
        radioGroup = new QButtonGroup(parent);
        radioGroup->setExclusive(type == bs::AUTORADIOBUTTON);
      }
      radioGroup->addButton(b);
      if (type == bs::RADIOBUTTON) {
        QObject::connect(b, &QAbstractButton::clicked, b, [b](bool checked) {
          b->blockSignals(true);
          b->setChecked(!checked);
          b->blockSignals(false);
        });
      }
      button = b;
      break;
    }
    case bs::GROUPBOX: {
      auto* g = new TemplateGroupBox(ButtonText(item.Text()), parent);
      // Clicks pass through the box, and it returns before the Clicked connection, so it never
      // notifies.
      g->setAttribute(Qt::WA_TransparentForMouseEvents);
      return g;
    }
    default: {
      auto* b = new QPushButton(ButtonText(item.Text()), parent);
      // Auto-default is off so only a DEFPUSHBUTTON is the default button, not whichever push
      // button has the focus.
      b->setAutoDefault(false);
      if (type == bs::DEFPUSHBUTTON) b->setDefault(true);
      button = b;
      break;
    }
  }
  // Every button kind but the group box reports Clicked with its id.
  QObject::connect(button, &QAbstractButton::clicked, button, [notify, id] { notify(id, Notify::Clicked); });
  return button;
}

QWidget* MakeEdit(const DialogItem& item, QWidget* parent, const std::function<void(int, Notify)>& notify) {
  const int id = static_cast<int>(item.id);
  const bool readOnly = item.style & es::READONLY;
  if (item.style & es::MULTILINE) {
    auto* e = new QPlainTextEdit(parent);
    e->setPlainText(Q(item.Text()));
    e->setReadOnly(readOnly);
    e->setVerticalScrollBarPolicy((item.style & ws::VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    // WS_HSCROLL means no wrapping with a permanent horizontal bar; without it lines wrap at the
    // widget width and no horizontal bar shows.
    e->setHorizontalScrollBarPolicy((item.style & ws::HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    e->setLineWrapMode((item.style & ws::HSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    QObject::connect(e, &QPlainTextEdit::textChanged, e, [notify, id] { notify(id, Notify::Changed); });
    return e;
  }
  auto* e = new QLineEdit(Q(item.Text()), parent);
  e->setReadOnly(readOnly);
  if (item.style & es::PASSWORD) e->setEchoMode(QLineEdit::Password);
  if (item.style & es::CENTER) e->setAlignment(Qt::AlignCenter);
  else if (item.style & es::RIGHT) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (item.style & es::NUMBER) {
    // Only ASCII digits are accepted, and empty text is allowed.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
  }
  // textChanged also fires for SetText, so a change made by the program notifies Changed too.
  QObject::connect(e, &QLineEdit::textChanged, e, [notify, id] { notify(id, Notify::Changed); });
  return e;
}

// Labels keep the text as written (what GetText returns) and show it as Windows does: '&' before
// a mnemonic letter hidden and "&&" shown as '&', unless SS_NOPREFIX.
void SetLabelText(QLabel* l, const std::string& utf8, uint32_t style) {
  l->setProperty("winText", Q(utf8));
  QString text = Q(utf8);
  if (!(style & ss::NOPREFIX)) {
    QString shown;
    for (int i = 0; i < text.size(); ++i) {
      // Each '&' with a following character is dropped and that character kept: "&&" gives '&',
      // "&File" gives "File"; a trailing '&' stays.
      if (text[i] == '&' && i + 1 < text.size()) ++i;
      shown += text[i];
    }
    text = shown;
  }
  l->setText(text);
}

QWidget* MakeStatic(const DialogItem& item, QWidget* parent) {
  const uint32_t type = item.style & ss::TYPEMASK;
  switch (type) {
    case ss::BLACKRECT:
    case ss::GRAYRECT:
    case ss::WHITERECT:
    case ss::BLACKFRAME:
    case ss::GRAYFRAME:
    case ss::WHITEFRAME:
    case ss::ETCHEDFRAME: {
      auto* f = new QFrame(parent);
      // Relies on the style values' order: types from ss::BLACKFRAME on draw a box outline, the
      // filled rectangles before it a panel; only the etched frame is sunken.
      f->setFrameShape(type >= ss::BLACKFRAME ? QFrame::Box : QFrame::Panel);
      f->setFrameShadow(type == ss::ETCHEDFRAME ? QFrame::Sunken : QFrame::Plain);
      return f;
    }
    case ss::ETCHEDHORZ:
    case ss::ETCHEDVERT: {
      auto* f = new QFrame(parent);
      f->setFrameShape(type == ss::ETCHEDHORZ ? QFrame::HLine : QFrame::VLine);
      f->setFrameShadow(QFrame::Sunken);
      return f;
    }
    default: break;
  }
  auto* l = new TemplateLabel(parent);
  l->setTextFormat(Qt::PlainText);
  // Icon and bitmap statics get only an alignment, no text.
  if (type == ss::ICON || type == ss::BITMAP) {
    l->setAlignment((item.style & ss::CENTERIMAGE) ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
    return l;
  }
  SetLabelText(l, item.Text(), item.style);
  const bool wrap = type != ss::LEFTNOWORDWRAP && type != ss::SIMPLE;
  l->setWordWrap(wrap);
  Qt::Alignment align = Qt::AlignTop;
  align |= type == ss::CENTER ? Qt::AlignHCenter : type == ss::RIGHT ? Qt::AlignRight : Qt::AlignLeft;
  // CENTERIMAGE swaps top alignment for vertical centring and keeps the horizontal choice.
  if (item.style & ss::CENTERIMAGE) align = (align & ~Qt::AlignTop) | Qt::AlignVCenter;
  l->setAlignment(align);
  if (item.style & ss::SUNKEN) {
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
  }
  return l;
}

QWidget* MakeCombo(const DialogItem& item, QWidget* parent, const std::function<void(int, Notify)>& notify) {
  const int id = static_cast<int>(item.id);
  auto* c = new QComboBox(parent);
  const uint32_t type = item.style & cbs::TYPEMASK;
  // Only the DROPDOWN and SIMPLE types take typed text; any other type is a fixed list.
  c->setEditable(type == cbs::DROPDOWN || type == cbs::SIMPLE);
  // activated fires on the user's choice only, so a selection made by the program sends no
  // SelChange.
  QObject::connect(c, &QComboBox::activated, c, [notify, id] { notify(id, Notify::SelChange); });
  if (c->isEditable())
    QObject::connect(c, &QComboBox::editTextChanged, c, [notify, id] { notify(id, Notify::Changed); });
  return c;
}

QWidget* MakeList(const DialogItem& item, QWidget* parent, const std::function<void(int, Notify)>& notify) {
  const int id = static_cast<int>(item.id);
  auto* l = new QListWidget(parent);
  if (item.style & lbs::EXTENDEDSEL) l->setSelectionMode(QAbstractItemView::ExtendedSelection);
  else if (item.style & lbs::MULTIPLESEL) l->setSelectionMode(QAbstractItemView::MultiSelection);
  l->setSortingEnabled(item.style & lbs::SORT);
  QObject::connect(l, &QListWidget::itemSelectionChanged, l, [notify, id] { notify(id, Notify::SelChange); });
  QObject::connect(l, &QListWidget::itemDoubleClicked, l, [notify, id] { notify(id, Notify::DblClk); });
  return l;
}

QWidget* MakeNamed(const DialogItem& item, QWidget* parent, const std::function<void(int, Notify)>& notify) {
  const std::string cls = item.ClassName();
  // Registered classes win over the built-in names; their widgets get no notifications wired here.
  for (const auto& [name, factory] : Factories())
    if (EqualsNoCase(name, cls)) return factory(item, parent);
  const int id = static_cast<int>(item.id);
  if (EqualsNoCase(cls, "SysListView32") || EqualsNoCase(cls, "SysTreeView32")) {
    auto* t = new QTreeWidget(parent);
    // List views show a header unless the no-column-header bit is set and draw no root decoration;
    // tree views hide the header and allow one selection.
    const bool list = EqualsNoCase(cls, "SysListView32");
    t->setRootIsDecorated(!list);
    t->setHeaderHidden(!list || (item.style & 0x4000) /* LVS_NOCOLUMNHEADER */);
    t->setSelectionMode((item.style & 0x4) /* LVS_SINGLESEL */ || !list ? QAbstractItemView::SingleSelection
                                                                        : QAbstractItemView::ExtendedSelection);
    QObject::connect(t, &QTreeWidget::itemSelectionChanged, t, [notify, id] { notify(id, Notify::SelChange); });
    QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [notify, id] { notify(id, Notify::DblClk); });
    return t;
  }
  if (EqualsNoCase(cls, "msctls_progress32")) {
    auto* p = new QProgressBar(parent);
    p->setTextVisible(false);
    return p;
  }
  if (EqualsNoCase(cls, "msctls_trackbar32")) return new QSlider(Qt::Horizontal, parent);
  if (EqualsNoCase(cls, "SysTabControl32")) return new QTabBar(parent);
  // Any class name containing "RichEdit" in that case, or equal to "RICHEDIT" ignoring case,
  // becomes a rich text edit.
  if (cls.find("RichEdit") != std::string::npos || EqualsNoCase(cls, "RICHEDIT")) {
    auto* e = new QTextEdit(parent);
    e->setReadOnly(item.style & es::READONLY);
    QObject::connect(e, &QTextEdit::textChanged, e, [notify, id] { notify(id, Notify::Changed); });
    return e;
  }
  if (EqualsNoCase(cls, "ComboBoxEx32")) return MakeCombo(item, parent, notify);
  auto* f = new QFrame(parent);  // an unknown class keeps its place
  f->setFrameShape(QFrame::StyledPanel);
  return f;
}

}  // namespace

void RegisterControlClass(const std::string& className, ControlFactory factory) {
  Factories()[className] = std::move(factory);
}

QWidget* ControlMap::Item(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

void ControlMap::DetachWatchers() {
  // Deleting a watcher removes its event filter, so focus notifications stop for every registered
  // control.
  for (QObject* w : watchers_) delete w;
  watchers_.clear();
}

void ControlMap::SetText(int id, const std::string& text) {
  QWidget* w = Item(id);
  if (!w) return;
  const QString t = Q(text);
  // Tried in this order by widget type; an id with no control or a type not listed is ignored.
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(t);
  else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setPlainText(t);
  else if (auto* r = qobject_cast<QTextEdit*>(w)) r->setPlainText(t);
  else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(t);
  else if (auto* l = qobject_cast<QLabel*>(w)) SetLabelText(l, text, w->property("ctlStyle").toUInt());
  else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(t);
  else if (auto* c = qobject_cast<QComboBox*>(w)) {
    // A fixed list selects the item with that text; findText gives -1 when none matches, which
    // leaves no item current.
    if (c->isEditable()) c->setEditText(t);
    else c->setCurrentIndex(c->findText(t));
  }
}

std::string ControlMap::GetText(int id) const {
  QWidget* w = Item(id);
  if (!w) return {};
  if (auto* e = qobject_cast<QLineEdit*>(w)) return S(e->text());
  if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return S(p->toPlainText());
  if (auto* r = qobject_cast<QTextEdit*>(w)) return S(r->toPlainText());
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return S(b->text());
  // Labels return the text as written, with its '&' marks, not the one shown.
  if (auto* l = qobject_cast<QLabel*>(w)) return S(l->property("winText").toString());
  if (auto* g = qobject_cast<QGroupBox*>(w)) return S(g->title());
  if (auto* c = qobject_cast<QComboBox*>(w)) return S(c->currentText());
  return {};
}

void ControlMap::SetCheck(int id, int state) {
  if (auto* c = ItemAs<QCheckBox>(id)) {
    // Checked before QAbstractButton since a check box is one too: 2 is partial, any other
    // non-zero value checked.
    c->setCheckState(state == 2 ? Qt::PartiallyChecked : state ? Qt::Checked : Qt::Unchecked);
  } else if (auto* b = ItemAs<QAbstractButton>(id)) {
    QButtonGroup* g = b->group();
    const bool exclusive = g && g->exclusive();
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted around
    // unchecking.
    if (exclusive && !state) g->setExclusive(false);
    b->setChecked(state != 0);
    if (exclusive && !state) g->setExclusive(true);
  }
}

int ControlMap::GetCheck(int id) const {
  // 1 for checked, 2 for partial, and 0 for unchecked, unknown ids and controls that are not
  // buttons.
  if (auto* c = ItemAs<QCheckBox>(id)) return c->checkState() == Qt::PartiallyChecked ? 2 : c->isChecked() ? 1 : 0;
  if (auto* b = ItemAs<QAbstractButton>(id)) return b->isChecked() ? 1 : 0;
  return 0;
}

void ControlMap::Enable(int id, bool enabled) {
  if (QWidget* w = Item(id)) w->setEnabled(enabled);
}

void ControlMap::Show(int id, bool visible) {
  if (QWidget* w = Item(id)) w->setVisible(visible);
}

QFont TemplateBuilder::DialogFont(const DialogTemplate& tmpl) {
  QFont f;
  // The first installed family of this list is used; with none, Qt's default family stays.
  static const QStringList cjk = {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Noto Sans SC"};
  const QStringList families = QFontDatabase::families();
  for (const auto& name : cjk)
    if (families.contains(name)) {
      f.setFamily(name);
      break;
    }
  // The template's size when it names a font with a positive size, else 9 points.
  const int points = tmpl.hasFont && tmpl.pointSize > 0 ? tmpl.pointSize : 9;
  // Windows: height in pixels = MulDiv(points, 96, 72).
  f.setPixelSize(std::max(8, MulDiv(points, 96, 72)));
  if (tmpl.weight >= 600) f.setBold(true);
  f.setItalic(tmpl.italic);
  return f;
}

QSize TemplateBuilder::ClientSize(const DialogTemplate& tmpl) {
  // Uses the same base units as Build, so the client area matches the control rectangles.
  const PixelRect r = DialogClientRect(BaseUnitsOf(tmpl), tmpl);
  return {r.width(), r.height()};
}

namespace {
QWidget* MakeControl(const DialogItem& item, QWidget* parent, QButtonGroup*& radioGroup,
                     const std::function<void(int, Notify)>& notify) {
  switch (item.ClassOrdinal()) {
    case dlgclass::Button: return MakeButton(item, parent, radioGroup, notify);
    case dlgclass::Edit: return MakeEdit(item, parent, notify);
    case dlgclass::Static: return MakeStatic(item, parent);
    case dlgclass::ListBox: return MakeList(item, parent, notify);
    case dlgclass::ComboBox: return MakeCombo(item, parent, notify);
    // Style bit 1 set gives a vertical bar.
    case dlgclass::ScrollBar: return new QScrollBar((item.style & 1) ? Qt::Vertical : Qt::Horizontal, parent);
    default: return MakeNamed(item, parent, notify);
  }
}
}  // namespace

QWidget* TemplateBuilder::CreateControl(const DialogItem& item, QWidget* parent) {
  QButtonGroup* group = nullptr;
  // A lone control: its own radio group, notifications discarded, and no ControlMap entry.
  return MakeControl(item, parent, group, [](int, Notify) {});
}

void TemplateBuilder::Build(const DialogTemplate& tmpl, QWidget* parent, ControlMap& controls,
                            std::function<void(int, Notify)> notify) {
  // Base units are computed once and used for every item's pixel rectangle.
  const DialogBaseUnits units = BaseUnitsOf(tmpl);
  QButtonGroup* radioGroup = nullptr;
  for (const DialogItem& item : tmpl.items) {
    QWidget* w = MakeControl(item, parent, radioGroup, notify);
    // A radio group ends at the next item that starts a group or is not a radio button.
    const uint32_t type = item.style & bs::TYPEMASK;
    if (item.ClassOrdinal() != dlgclass::Button || (type != bs::RADIOBUTTON && type != bs::AUTORADIOBUTTON))
      radioGroup = nullptr;
    const PixelRect r = ItemRectPixels(units, item);
    int height = r.height();
    // A drop-down combo box's template height is its open list; the closed box keeps its own.
    if (qobject_cast<QComboBox*>(w) && (item.style & 0x3) != 0x1 /* CBS_SIMPLE */)
      height = std::min(height, w->sizeHint().height());
    // Position and width always come from the template; only a closed combo's height may shrink.
    w->setGeometry(r.left, r.top, r.width(), height);
    // Named "ctl" plus the id, e.g. "ctl1001"; the style property is read back by SetText and
    // TemplateLabel.
    w->setObjectName(QString("ctl%1").arg(item.id));
    w->setProperty("ctlId", item.id);
    w->setProperty("ctlStyle", item.style);
    w->setVisible(item.style & ws::VISIBLE);
    w->setEnabled(!(item.style & ws::DISABLED));
    // Without WS_TABSTOP, Tab skips the control but a click still focuses it; single- and
    // multi-line edits keep their own policy.
    if (!(item.style & ws::TABSTOP) && !qobject_cast<QLineEdit*>(w) && !qobject_cast<QPlainTextEdit*>(w))
      w->setFocusPolicy(Qt::ClickFocus);
    const int id = static_cast<int>(item.id);
    // Ids 0xFFFF and -1 and repeats of an id already registered are created and shown but not
    // registered: they get no focus notifications and cannot be reached by id.
    if (id != 0xFFFF && id != -1 && !controls.controls_.count(id)) {
      controls.controls_[id] = w;
      // The watcher is a child of the control, so it is deleted with it; the list lets
      // DetachWatchers remove it sooner.
      auto* watcher = new FocusWatcher(w, id, notify);
      w->installEventFilter(watcher);
      controls.watchers_.push_back(watcher);
    }
  }
}

TemplateDialog::TemplateDialog(Program program, uint32_t templateId, QWidget* parent)
    : QDialog(parent), templateId_(templateId) {
  // valid_ records whether loading succeeded; Setup runs either way.
  valid_ = LoadDialogTemplate(program, templateId, tmpl_);
  Setup();
}

TemplateDialog::TemplateDialog(const DialogTemplate& tmpl, QWidget* parent) : QDialog(parent), tmpl_(tmpl) {
  valid_ = true;
  Setup();
}

void TemplateDialog::Setup() {
  // The font is set before Build, so the combo height taken from sizeHint uses the dialog font;
  // the fixed size then follows the template.
  InstallMnemonicFilter();
  setWindowTitle(Q(tmpl_.caption));
  setFont(TemplateBuilder::DialogFont(tmpl_));
  TemplateBuilder::Build(tmpl_, this, controls_, [this](int id, Notify code) { Dispatch(id, code); });
  setFixedSize(TemplateBuilder::ClientSize(tmpl_));
}

void TemplateDialog::Dispatch(int id, Notify code) {
  // OK, Cancel and Help clicks are handled here and never reach OnCommand; every other
  // notification, including focus changes of those ids, does.
  if (code == Notify::Clicked && id == IDOK) {
    OnOK();
    return;
  }
  if (code == Notify::Clicked && id == IDCANCEL) {
    OnCancel();
    return;
  }
  if (code == Notify::Clicked && id == ID_HELP) {
    ShowHelp(HelpContext());
    return;
  }
  OnCommand(id, code);
}

uint32_t TemplateDialog::HelpContext() const { return templateId_ ? HelpContextOf(templateId_) : 0; }

void TemplateDialog::Initialize() {
  // Guarded so OnInitDialog runs once however often the dialog is shown.
  if (initialized_) return;
  initialized_ = true;
  OnInitDialog();
}

void TemplateDialog::showEvent(QShowEvent* e) {
  // Runs before the base show handling, so OnInitDialog fills the controls before the dialog first
  // appears.
  Initialize();
  QDialog::showEvent(e);
}

void TemplateDialog::keyPressEvent(QKeyEvent* e) {
  // Escape goes to OnCancel rather than QDialog's reject, and F1 to the template's help.
  if (e->key() == Qt::Key_Escape) {
    OnCancel();
    return;
  }
  if (e->key() == Qt::Key_F1) {
    ShowHelp(HelpContext());
    return;
  }
  QDialog::keyPressEvent(e);
}

void TemplateDialog::Click(int id) {
  // An existing button is clicked only when enabled, reaching Dispatch through its Clicked
  // notification; an id with no button is dispatched directly, so Click(IDOK) reaches OnOK even
  // without an OK button.
  if (auto* b = controls_.ItemAs<QAbstractButton>(id)) {
    if (b->isEnabled()) b->click();
  } else {
    Dispatch(id, Notify::Clicked);
  }
}

TemplatePage::TemplatePage(Program program, uint32_t templateId, QWidget* parent)
    : QWidget(parent), templateId_(templateId) {
  valid_ = LoadDialogTemplate(program, templateId, tmpl_);
  Setup();
}

TemplatePage::TemplatePage(const DialogTemplate& tmpl, QWidget* parent) : QWidget(parent), tmpl_(tmpl) {
  valid_ = true;
  Setup();
}

void TemplatePage::Setup() {
  InstallMnemonicFilter();
  setFont(TemplateBuilder::DialogFont(tmpl_));
  // A page has no OK, Cancel or Help routing: every notification goes to OnCommand.
  TemplateBuilder::Build(tmpl_, this, controls_, [this](int id, Notify code) { OnCommand(id, code); });
  const QSize size = TemplateBuilder::ClientSize(tmpl_);
  // Unlike a dialog, the template size is only a minimum and the page may grow.
  setMinimumSize(size);
  resize(size);
}

uint32_t TemplatePage::HelpContext() const { return templateId_ ? HelpContextOf(templateId_) : 0; }

void TemplatePage::keyPressEvent(QKeyEvent* e) {
  // Only F1 is taken here; Escape and other keys go on to QWidget.
  if (e->key() == Qt::Key_F1) {
    ShowHelp(HelpContext());
    return;
  }
  QWidget::keyPressEvent(e);
}

void TemplatePage::Click(int id) {
  // As in TemplateDialog::Click, but an id without a button goes straight to OnCommand.
  if (auto* b = controls_.ItemAs<QAbstractButton>(id)) {
    if (b->isEnabled()) b->click();
  } else {
    OnCommand(id, Notify::Clicked);
  }
}

}  // namespace kyp::ui
