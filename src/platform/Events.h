#pragma once
// The form events the handlers are written against, built on Qt's focus and
// key events:
//  - exit: the control loses the focus to another control of the same window.
//    While the handler runs, the form's focus widget is already the control
//    receiving the focus, and a setFocus() inside the handler takes effect at
//    once. Focus leaving for another window, a message box or a popup is no exit.
//  - enter: the control gets the focus from another control of its window.
//  - key press: a typed character (Enter 13, Backspace 8, Ctrl+letter 1..26);
//    the handler may set it to 0, and the control never sees the key. Text
//    committed by an input method passes the handler one character at a time.
// Every handler runs under the error guard.

#include <QString>
#include <QWidget>
#include <functional>

namespace events {

using Handler = std::function<void()>;
using KeyPressHandler = std::function<void(QWidget* sender, int& key)>;

void onExit(QWidget* control, Handler handler);
void onEnter(QWidget* control, Handler handler);
void onKeyPress(QWidget* control, KeyPressHandler handler);
// A click with the left mouse button on the control.
void onClick(QWidget* control, Handler handler);

// A handler's own focus move: the exit of the control left runs at once, and
// an error it raises ends the calling handler too (thrown from here, shown
// once by the caller's guard), with the focus where the exit left it.
void moveFocus(QWidget* to);

// Enter as Tab: the next tab stop after `from` in its window, forwards, wrapping.
void focusNextTabStop(QWidget* from);

// The name of the window's active control (the control receiving the focus
// while an exit runs), or an empty text.
QString activeControlName(const QWidget* form);

constexpr int KeyEnter = 13;
constexpr int KeyBackspace = 8;

} // namespace events
