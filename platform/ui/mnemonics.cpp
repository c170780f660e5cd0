#include "platform/ui/mnemonics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>

#include "platform/ui/dialogmanager.h"

namespace kyp::ui {

namespace {

// Label mnemonics, as the Windows dialog manager handles them: Alt and the letter after '&' in a
// static text or group box moves the focus to the next control after it that Tab reaches. The
// labels, group boxes and buttons of the outermost template page or dialog around the focus are
// searched in tab order from the control after the focus, so a letter given twice moves through
// them in turn. A button found first is left to its own mnemonic (Qt's shortcut clicks it, or moves
// the focus among buttons sharing the letter). Alt with a character is never typed into a control.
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
    QWidget* container = OutermostTemplate(w);
    if (!container) return false;
    QWidget* label = nullptr;
    QWidget* found = Find(container, w, letter);
    if (found && !qobject_cast<QAbstractButton*>(found)) label = found;
    if (e->type() == QEvent::ShortcutOverride) {
      // Taking the override keeps the key from shortcuts (a menu's or a button's with the same
      // letter): the key press that follows moves the focus.
      if (!label) return false;
      key->accept();
      return true;
    }
    if (label)
      if (QWidget* next = NextTabStop(container, label)) next->setFocus(Qt::ShortcutFocusReason);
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

  static QWidget* OutermostTemplate(QWidget* w) {
    QWidget* found = nullptr;
    for (QWidget* p = w; p; p = p->isWindow() ? nullptr : p->parentWidget())
      if (qobject_cast<TemplatePage*>(p) || qobject_cast<TemplateDialog*>(p)) found = p;
    return found;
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

  // The first visible, enabled label, group box or button with the mnemonic, in tab order from
  // the control after `from` round to `from` itself.
  static QWidget* Find(QWidget* container, QWidget* from, QChar letter) {
    QWidget* w = from;
    do {
      w = w->nextInFocusChain();
      if (w != container && !container->isAncestorOf(w)) continue;
      if (w->isVisible() && w->isEnabled() && MnemonicOf(w) == letter) return w;
    } while (w != from);
    return nullptr;
  }

  static QWidget* NextTabStop(QWidget* container, QWidget* label) {
    for (QWidget* w = label->nextInFocusChain(); w != label; w = w->nextInFocusChain()) {
      if (!container->isAncestorOf(w)) continue;
      if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isVisible() &&
          w->isEnabled())
        return w;
    }
    return nullptr;
  }
};

}  // namespace

void InstallMnemonicFilter() { MnemonicFilter::Install(); }

}  // namespace kyp::ui
