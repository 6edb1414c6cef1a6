#pragma once
// Forms place themselves once when created: (screen size - form size) div 2,
// truncating toward zero, so a form larger than the screen gets a negative
// position. The screen origin is used even when a task bar shifts the work area.

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

inline QPoint centredPosition(const QSize& screen, const QSize& form)
{
    // C++ integer division truncates toward zero, as the rule requires.
    return QPoint((screen.width() - form.width()) / 2, (screen.height() - form.height()) / 2);
}

inline void centreForm(QWidget* form)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    form->move(centredPosition(screen->geometry().size(), form->frameGeometry().size()));
}
