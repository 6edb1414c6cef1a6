#pragma once
// Voucher numbers: the date text, "-" and an eight-digit sequence per date over
// the whole voucher table (every branch, form kind and program), so the next
// number is the largest stored number of the date plus one.

#include <QString>

namespace db {
class Query;
}

// Reads the largest number of the date with `query` and returns the next one.
// A stored number without digits at positions 12 to 19 is a ConvertError.
// Unique only when the caller holds the date's allotment (db::AllotmentTransaction).
QString nextVoucherNumber(db::Query& query, const QString& dateText);
