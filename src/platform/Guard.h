#pragma once
// Every event handler runs under this guard: an error of the database layer or
// of a conversion ends the handler where it occurred and is shown in the error
// box; the forms keep the state reached. No exception crosses Qt's event loop.

#include <QWidget>
#include <functional>
#include <type_traits>

namespace guard {

// Runs fn; returns false when it ended with an error (already shown), or
// when it did not run because `parent`'s handlers have ended.
bool run(QWidget* parent, const std::function<void()>& fn);

// A form being taken apart runs no handler. Qt still delivers events and
// signals from inside the form's destructor (a combo box that holds the focus
// reports its typed text as chosen when the window goes away), when the form's
// own part is already gone: nothing of that may reach the database or open a
// box. Ends the handlers of `form` and of every window it owns, for good.
void endHandlers(QWidget* form);

// Wraps a handler so it can be connected to a signal.
template <typename F>
auto wrap(QWidget* parent, F fn)
{
    // Signals may carry arguments the handler does not take.
    return [parent, fn](auto&&... args) {
        if constexpr (std::is_invocable_v<F, decltype(args)...>)
            run(parent, [&] { fn(args...); });
        else
            run(parent, [&] { fn(); });
    };
}

} // namespace guard
