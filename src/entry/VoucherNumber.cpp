#include "entry/VoucherNumber.h"

#include "db/Query.h"
#include "platform/Conv.h"

QString nextVoucherNumber(db::Query& query, const QString& dateText)
{
    query.close();
    // A plain comparison on the date lets the (Date_Day, Serial_Zov) index
    // answer the largest number without reading the table.
    query.setSql({QStringLiteral("Select  Serial_Max = max(Serial_Zov)"), QStringLiteral("From    Account_Zov_AA"),
                  QStringLiteral("Where   Date_Day = :tbDate_Day")});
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
