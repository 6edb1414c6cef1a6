#include "platform/Centring.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

QPoint centredOnScreen(const QWidget* form)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? centredPosition(screen->geometry().size(), form->frameGeometry().size()) : form->pos();
}

bool hasFrame(const QWidget* form)
{
    return form->windowHandle() && !form->windowHandle()->frameMargins().isNull();
}

// Places the form once more when the window system has put its frame around
// it. The window system reports a shown window's place on its window handle,
// and may report the place it first showed it at once more after that: for a
// short while after the frame is known, every report that is off centre puts
// the form back (a few times at most: a window manager may keep a window from
// going off the screen). After that the operator may move it anywhere.
class PlaceWhenFramed : public QObject {
public:
    explicit PlaceWhenFramed(QWidget* form) : QObject(form), m_form(form) { form->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type t = event->type();
        if (watched == m_form) {
            if (t == QEvent::Show && m_form->windowHandle())
                m_form->windowHandle()->installEventFilter(this);
            return false;
        }
        if ((t != QEvent::Move && t != QEvent::Resize && t != QEvent::Expose) || !hasFrame(m_form))
            return false;
        if (!m_settling) {
            m_settling = true;
            QTimer::singleShot(kSettleMs, this, [this, watched] {
                m_form->removeEventFilter(this);
                watched->removeEventFilter(this);
                deleteLater();
            });
        }
        const QPoint target = centredOnScreen(m_form);
        if (m_form->frameGeometry().topLeft() != target && m_moves < kMaxMoves) {
            ++m_moves;
            m_form->move(target);
        }
        return false;
    }

private:
    static constexpr int kSettleMs = 500;
    static constexpr int kMaxMoves = 4;
    QWidget* m_form;
    bool m_settling = false;
    int m_moves = 0;
};

} // namespace

void centreForm(QWidget* form)
{
    form->move(centredOnScreen(form));
    if (!form->isVisible() && !hasFrame(form))
        new PlaceWhenFramed(form);
}
