#pragma once
// The two print queries of the entry form: fixed texts, only bound and reopened.

#include <QStringList>

namespace printsql {

// The voucher's rows, used for their count. Parameters tbDateDay, tbKubunBon, tbSerialZov.
QStringList printCountSql();
// The voucher's rows followed by the filler rows of Zov_Print up to tbCount.
QStringList printSql();

} // namespace printsql
