#pragma once
// Number, text and date conversions with the exact results the forms rely on.
// Every failing conversion throws ConvertError with the platform's message.

#include <QDate>
#include <QString>

namespace conv {

// General format: up to 15 significant digits, no grouping, "-" before a negative
// value, a decimal point only when there is a fraction, exponent form ("1E15",
// "1.5E-7") when the magnitude is 1e15 or more, or not zero and below 1e-5.
QString floatToStr(double value);

// Pattern formats used by the system: "#,##0", "#,###", "0", "00", "00000",
// "00000000". Rounds half away from zero; "#,###" gives an empty text for 0.
QString formatFloat(const QString& pattern, double value);

// Text to number, decimal point ".", surrounding blanks allowed.
// Throws ConvertError("'<text>' is not a valid floating point value").
double strToFloat(const QString& text);

// Text to integer. Throws ConvertError("'<text>' is not a valid integer value").
int strToInt(const QString& text);

// Short date format yyyy-MM-dd; month and day may have one or two digits.
// Throws ConvertError("'<text>' is not a valid date").
QDate strToDate(const QString& text);

// Today's date (or any date) in the short date format, always 10 characters.
QString dateToStr(const QDate& date);

} // namespace conv
