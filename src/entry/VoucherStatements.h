#pragma once
// The entry form's writing and loading statements on the voucher table, as the
// form sends them (before the dialect is adapted). The form, the tests and the
// concurrency workers all use these, so every caller runs the same text.

#include <QStringList>

namespace vouchersql {

// One voucher row: the 29 columns, parameters tbSerial .. tbEnd_Day.
QStringList insertSql();
// The changeable columns of one row, found by date, number, line and side
// joined (tbSerial).
QStringList updateSql();
// Both rows of a line pair, by number and line joined (tbSerial).
QStringList deleteSql();
// Rows still carrying a voucher number (tbSerial), as the column "Serial".
QStringList remainingRowsSql();
// Rows of the voucher number tbSerial_Zov with the row key tbSerial written at
// the moment tbEnd_Day, counted as the column "Found".
QStringList writtenRowSql();
// Every row of a voucher of this form kind: tbDayBon (date and branch code
// joined), tbSerial_zov; ordered by line and side.
QStringList panelLoadSql(const QString& formKind);
// The voucher's distinct line numbers: tbSerial_zov, tbSerial_day.
QStringList lineNumbersSql(const QString& formKind);

} // namespace vouchersql
