#include "platform/ui/mnemonics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>
#include <vector>

#include "platform/ui/dialogmanager.h"

namespace kyp::ui {

namespace {

// Mnemonics as the Windows dialog manager handles them, for the outermost template page or dialog
// around the focus (or the page a sheet shows when its tabs have the focus). Alt and the letter
// after '&' in a control's text:
// - given by one control only: a button is clicked (a check box or radio button takes the focus
//   first), a static text or group box moves the focus to the next control after it that Tab
//   reaches;
// - given by several: the focus moves to the next of them after the focus, in tab order (past a
//   static text or group box, to the control after it), so repeated presses go round them.
// The page acts before the menu bar and the window's own buttons: their shortcuts never see a
// letter the page gives. Alt with a character is never typed into a control.
class MnemonicFilter : public QObject {
 public:
  static void Install() {
    static MnemonicFilter* filter = nullptr;
    if (filter || !qApp) return;
    filter = new MnemonicFilter(qApp);
    qApp->installEventFilter(filter);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyPress) return false;
    auto* w = qobject_cast<QWidget*>(o);
    auto* key = static_cast<QKeyEvent*>(e);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    if (!w || !(mods & Qt::AltModifier) || (mods & (Qt::ControlModifier | Qt::MetaModifier))) return false;
    const QChar letter = KeyLetter(*key);
    if (letter.isNull()) return false;
    QWidget* container = Container(w);
    if (!container) return false;
    const std::vector<QWidget*> owners = Owners(container, w, letter);
    if (e->type() == QEvent::ShortcutOverride) {
      // Taking the override keeps the key from every shortcut (a menu's, a button's of the
      // window): the key press that follows acts on the page.
      if (owners.empty()) return false;
      key->accept();
      return true;
    }
    if (owners.size() == 1) Activate(container, owners.front());
    else if (!owners.empty()) MoveFocusTo(container, owners.front());
    return true;
  }

 private:
  using QObject::QObject;

  // The character the key gives (upper case), null for keys that give none.
  static QChar KeyLetter(const QKeyEvent& key) {
    const int k = key.key();
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return QChar(k);
    const QString text = key.text();
    if (text.size() != 1 || !text[0].isPrint()) return {};
    return text[0].toUpper();
  }

  static bool IsTemplate(QWidget* w) { return qobject_cast<TemplatePage*>(w) || qobject_cast<TemplateDialog*>(w); }

  // The outermost template around `w`; for a sheet's tabs, the template page the sheet shows.
  static QWidget* Container(QWidget* w) {
    QWidget* found = nullptr;
    for (QWidget* p = w; p; p = p->isWindow() ? nullptr : p->parentWidget())
      if (IsTemplate(p)) found = p;
    if (found) return found;
    for (QWidget* p = w; p; p = p->isWindow() ? nullptr : p->parentWidget())
      if (auto* tabs = qobject_cast<QTabWidget*>(p))
        if (tabs->currentWidget() && IsTemplate(tabs->currentWidget())) return tabs->currentWidget();
    return nullptr;
  }

  // The letter after the first '&' that does not stand for itself ("&&"), upper case.
  static QChar Mnemonic(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
      if (text[i] != '&') continue;
      if (text[i + 1] != '&') return text[i + 1].toUpper();
      ++i;
    }
    return {};
  }

  static QChar MnemonicOf(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w)) {
      const QVariant text = l->property("winText");
      if (!text.isValid() || (l->property("ctlStyle").toUInt() & ss::NOPREFIX)) return {};
      return Mnemonic(text.toString());
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) return Mnemonic(g->title());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return Mnemonic(b->text());
    return {};
  }

  // The visible, enabled labels, group boxes and buttons of the container with the mnemonic, in
  // tab order from the control after `from` round to `from` itself.
  static std::vector<QWidget*> Owners(QWidget* container, QWidget* from, QChar letter) {
    std::vector<QWidget*> owners;
    QWidget* w = from;
    do {
      w = w->nextInFocusChain();
      if (w != container && !container->isAncestorOf(w)) continue;
      if (w->isVisible() && w->isEnabled() && MnemonicOf(w) == letter) owners.push_back(w);
    } while (w != from);
    return owners;
  }

  static bool TakesFocus(QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isVisible() && w->isEnabled();
  }

  static QWidget* NextTabStop(QWidget* container, QWidget* label) {
    for (QWidget* w = label->nextInFocusChain(); w != label; w = w->nextInFocusChain())
      if (container->isAncestorOf(w) && TakesFocus(w)) return w;
    return nullptr;
  }

  // The focus to the owner: a button itself, past a label to the control after it.
  static void MoveFocusTo(QWidget* container, QWidget* owner) {
    QWidget* target = qobject_cast<QAbstractButton*>(owner) ? owner : NextTabStop(container, owner);
    if (target && target->focusPolicy() != Qt::NoFocus) target->setFocus(Qt::ShortcutFocusReason);
  }

  // The only owner of the letter: a button is clicked, with the focus on it first (what is being
  // typed elsewhere ends as on any change of focus).
  static void Activate(QWidget* container, QWidget* owner) {
    MoveFocusTo(container, owner);
    if (auto* button = qobject_cast<QAbstractButton*>(owner))
      if (button->isVisible() && button->isEnabled()) button->click();
  }
};

}  // namespace

void InstallMnemonicFilter() { MnemonicFilter::Install(); }

}  // namespace kyp::ui
