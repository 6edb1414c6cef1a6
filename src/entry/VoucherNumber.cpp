#include "entry/VoucherNumber.h"

#include "db/Query.h"
#include "platform/Conv.h"

QString nextVoucherNumber(db::Query& query, const QString& dateText)
{
    query.close();
    // The date is compared right-trimmed, as every other read of the table
    // does, so a date stored with a trailing blank still counts; the index on
    // (rtrim(Date_Day), Serial_Zov) answers the largest number.
    query.setSql({QStringLiteral("Select  Serial_Max = max(Serial_Zov)"), QStringLiteral("From    Account_Zov_AA"),
                  QStringLiteral("Where   rtrim(Date_Day) = :tbDate_Day")});
    query.setText(QStringLiteral("tbDate_Day"), dateText);
    query.open();
    const QString largest = query.fieldAsString(QStringLiteral("Serial_Max"));
    QString result;
    if (largest.isEmpty()) {
        result = dateText + QStringLiteral("-00000001");
    } else {
        // The date part comes from the argument, not from the stored number.
        const int sequence = conv::strToInt(largest.mid(11, 8));
        result = dateText + QLatin1Char('-') + conv::formatFloat(QStringLiteral("00000000"), double(sequence) + 1);
    }
    query.close();
    return result;
}
