#include "platform/Guard.h"

#include "platform/Errors.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QtGlobal>

namespace guard {
namespace {

const char* const kHandlersEnded = "zovHandlersEnded";

// The widget's own window or a window that owns it is being taken apart.
bool handlersEnded(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(kHandlersEnded).toBool())
            return true;
    }
    return false;
}

} // namespace

void endHandlers(QWidget* form)
{
    if (form)
        form->setProperty(kHandlersEnded, true);
}

bool run(QWidget* parent, const std::function<void()>& fn)
{
    if (handlersEnded(parent))
        return false;
    QString message;
    try {
        fn();
        return true;
    } catch (const ZovError& e) {
        message = e.message();
    } catch (const std::exception& e) {
        message = QString::fromLocal8Bit(e.what());
    }
    // An hourglass left by the interrupted operation must not stay on.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    msg::error(parent, message);
    return false;
}

} // namespace guard
