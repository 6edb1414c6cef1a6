#pragma once
// Forms place themselves once when created: (screen size - form size) div 2,
// truncating toward zero, so a form larger than the screen gets a negative
// position. The screen origin is used even when a task bar shifts the work area.
// The form size is the outer size, title bar and border included. A window
// manager frames a window only when it first shows it, so a form not yet
// shown is placed again as soon as its frame is known.

#include <QPoint>
#include <QSize>

class QWidget;

inline QPoint centredPosition(const QSize& screen, const QSize& form)
{
    // C++ integer division truncates toward zero, as the rule requires.
    return QPoint((screen.width() - form.width()) / 2, (screen.height() - form.height()) / 2);
}

void centreForm(QWidget* form);
