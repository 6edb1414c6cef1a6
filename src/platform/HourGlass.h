#pragma once
// The hourglass while a list is queried or a voucher is loaded or saved;
// restored on every way out of the scope.

#include <QApplication>

class HourGlass {
public:
    HourGlass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourGlass()
    {
        if (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
    HourGlass(const HourGlass&) = delete;
    HourGlass& operator=(const HourGlass&) = delete;
};
