#include "platform/Guard.h"

#include "platform/Errors.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QtGlobal>

namespace guard {

bool run(QWidget* parent, const std::function<void()>& fn)
{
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
