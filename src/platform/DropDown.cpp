#include "platform/DropDown.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace events {
namespace {

// Sits on the list and its popup window and hands the field's keys to the combo box.
class KeysToField : public QObject {
public:
    explicit KeysToField(QComboBox* combo) : QObject(combo), m_combo(combo)
    {
        // Hangul typed while the list is shown arrives as input-method text.
        combo->view()->setAttribute(Qt::WA_InputMethodEnabled);
    }

    // Qt installs the list's own key filter again whenever it shows the list,
    // and the filter installed last sees the keys first: ours goes in after it.
    static void takeKeys(QComboBox* combo)
    {
        QObject* self = combo->property("zovKeysToField").value<QObject*>();
        if (!self) {
            self = new KeysToField(combo);
            combo->setProperty("zovKeysToField", QVariant::fromValue<QObject*>(self));
        }
        combo->view()->installEventFilter(self);
        combo->view()->window()->installEventFilter(self);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::InputMethod) {
            auto* e = static_cast<QInputMethodEvent*>(event);
            QInputMethodEvent copy(e->preeditString(), e->attributes());
            copy.setCommitString(e->commitString(), e->replacementStart(), e->replacementLength());
            QApplication::sendEvent(m_combo, &copy);
            return true;
        }
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (closesList(key))
            return false;
        // The list answers Enter already when Qt asks whether a key is a shortcut.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        // Leaving keys close the list first, so the focus can move on.
        if (isLeavingKey(key->key()))
            m_combo->hidePopup();
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                       key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count());
        QApplication::sendEvent(m_combo, &copy);
        // The list shows the entry the field now holds.
        if (m_combo->view()->isVisible())
            m_combo->view()->setCurrentIndex(m_combo->model()->index(m_combo->currentIndex(), m_combo->modelColumn()));
        return true;
    }

private:
    static bool closesList(const QKeyEvent* key)
    {
        const bool alt = key->modifiers() & Qt::AltModifier;
        return key->key() == Qt::Key_Escape || key->key() == Qt::Key_F4
               || (alt && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down));
    }

    static bool isLeavingKey(int key)
    {
        return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter;
    }

    QComboBox* m_combo;
};

} // namespace

void showDropDown(QComboBox* combo)
{
    combo->showPopup();
    KeysToField::takeKeys(combo);
}

void hideDropDown(QComboBox* combo) { combo->hidePopup(); }

} // namespace events
