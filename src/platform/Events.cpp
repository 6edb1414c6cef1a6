#include "platform/Events.h"

#include "platform/Guard.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <exception>
#include <utility>

namespace events {
namespace {

// Focus moves made by moveFocus() that are still under way, and the first
// error an exit raised during them: it ends the handler that moved the focus.
int g_focusMovesUnderWay = 0;
std::exception_ptr g_exitError;

void runExit(QWidget* window, const Handler& exit)
{
    if (g_focusMovesUnderWay == 0) {
        guard::run(window, exit);
        return;
    }
    try {
        exit();
    } catch (...) {
        if (!g_exitError)
            g_exitError = std::current_exception();
    }
}

// One filter per control, holding that control's handlers.
class ControlFilter : public QObject {
public:
    explicit ControlFilter(QWidget* control) : QObject(control), m_control(control)
    {
        control->installEventFilter(this);
        m_hadFocus = control->hasFocus();
    }

    static ControlFilter* of(QWidget* control)
    {
        // The control keeps a pointer to its filter (it has no meta-object of its own to find it by).
        auto* f = static_cast<ControlFilter*>(control->property("zovControlFilter").value<QObject*>());
        if (!f) {
            f = new ControlFilter(control);
            control->setProperty("zovControlFilter", QVariant::fromValue<QObject*>(f));
        }
        return f;
    }

    Handler exit;
    Handler enter;
    Handler click;
    KeyPressHandler keyPress;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_control)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn: {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            const bool fromOtherControl = !m_hadFocus && reason != Qt::ActiveWindowFocusReason
                                          && reason != Qt::PopupFocusReason;
            m_hadFocus = true;
            if (fromOtherControl && enter)
                guard::run(m_control->window(), enter);
            break;
        }
        case QEvent::FocusOut: {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
                break;
            // Qt also sends FocusOut to a control that was only about to get
            // the focus when a handler redirected it; that is no exit.
            if (!m_hadFocus)
                break;
            m_hadFocus = false;
            QWidget* receiver = QApplication::focusWidget();
            if (receiver && receiver->window() != m_control->window())
                break;
            if (exit)
                runExit(m_control->window(), exit);
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (click && e->button() == Qt::LeftButton && m_control->rect().contains(e->position().toPoint()))
                guard::run(m_control->window(), click);
            break;
        }
        case QEvent::KeyPress: {
            if (!keyPress)
                break;
            int key = characterOf(static_cast<QKeyEvent*>(event));
            if (key == 0)
                break;
            bool consumed = false;
            guard::run(m_control->window(), [&] {
                keyPress(m_control, key);
                consumed = key == 0;
            });
            return consumed;
        }
        case QEvent::InputMethod:
            // Text an input method commits (Hangul, for one) is typed text
            // too: every character passes the key handler as a key press would.
            if (keyPress)
                filterCommittedText(static_cast<QInputMethodEvent*>(event));
            break;
        default:
            break;
        }
        return false;
    }

private:
    void filterCommittedText(QInputMethodEvent* e)
    {
        const QList<uint> typed = e->commitString().toUcs4();
        if (typed.isEmpty())
            return;
        QString kept;
        guard::run(m_control->window(), [&] {
            for (uint c : typed) {
                int key = int(c);
                keyPress(m_control, key);
                if (key != 0) {
                    const char32_t k = char32_t(key);
                    kept += QString::fromUcs4(&k, 1);
                }
            }
        });
        e->setCommitString(kept, e->replacementStart(), e->replacementLength());
    }

    // The character a key press types, as the form's key handlers see it;
    // 0 for keys that type nothing (Tab, arrows, Delete, function keys).
    static int characterOf(QKeyEvent* e)
    {
        const int k = e->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter)
            return KeyEnter;
        if (k == Qt::Key_Backspace)
            return KeyBackspace;
        if (k == Qt::Key_Escape)
            return 27;
        if ((e->modifiers() & Qt::ControlModifier) && k >= Qt::Key_A && k <= Qt::Key_Z)
            return k - Qt::Key_A + 1;
        if (k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Delete)
            return 0;
        const QString text = e->text();
        if (text.isEmpty())
            return 0;
        const char16_t c = text.at(0).unicode();
        if (c < 0x20 || c == 0x7f)
            return 0;
        return c;
    }

    QWidget* m_control;
    bool m_hadFocus = false;
};

bool isTabStop(QWidget* w, QWidget* window)
{
    return w->window() == window && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()
           && w->isEnabled() && w->isVisibleTo(window);
}

} // namespace

void onExit(QWidget* control, Handler handler) { ControlFilter::of(control)->exit = std::move(handler); }
void onEnter(QWidget* control, Handler handler) { ControlFilter::of(control)->enter = std::move(handler); }
void onClick(QWidget* control, Handler handler) { ControlFilter::of(control)->click = std::move(handler); }
void onKeyPress(QWidget* control, KeyPressHandler handler)
{
    ControlFilter::of(control)->keyPress = std::move(handler);
}

void focusNextTabStop(QWidget* from)
{
    QWidget* window = from->window();
    for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if (isTabStop(w, window)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void moveFocus(QWidget* to)
{
    ++g_focusMovesUnderWay;
    to->setFocus(Qt::OtherFocusReason);
    --g_focusMovesUnderWay;
    if (g_exitError)
        std::rethrow_exception(std::exchange(g_exitError, nullptr));
}

QString activeControlName(const QWidget* form)
{
    QWidget* w = form->window()->focusWidget();
    return w ? w->objectName() : QString();
}

} // namespace events
