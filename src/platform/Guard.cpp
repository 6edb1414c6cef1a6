#include "platform/Guard.h"

#include "platform/Errors.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QtGlobal>

namespace guard {

bool run(QWidget* parent, const std::function<void()>& fn)
{
    try {
        fn();
        return true;
    } catch (const ZovError& e) {
        // An hourglass left by the interrupted operation must not stay on.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        msg::error(parent, e.message());
    } catch (const std::exception& e) {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        msg::error(parent, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace guard
