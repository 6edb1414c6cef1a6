/*
 * Trims blanks, parses typed amounts leniently and builds the padded amount text for grid columns.
 * Str_AmountText passes conv's plain and grouped renderings of one value to Str_StrToDouble, which
 * picks the blank count from the plain text's length and sign.
 */
#include "text/sh_unit.h"

#include "platform/Conv.h"

namespace {

const QChar kBlank(QLatin1Char(' '));

// Blank counts by length of the plain text, index = length; -1 = no text.
// The column was laid out by hand for the grid font, hence the irregular steps.
constexpr int kPadNotNegative[] = {-1, 27, 25, 24, 21, 20, 18, 16, 14, 13, 10, 8, 7, 4, 3, 2, -1};
constexpr int kPadNegative[]    = {-1, -1, 25, 24, 22, 20, 18, 17, 14, 13, 11, 9, 7, 6, 3, 2, 0};
// Both tables must keep the same length, because Str_StrToDouble bounds an index into either one
// by the size of the first.
static_assert(sizeof kPadNotNegative == sizeof kPadNegative);

} // namespace

QString Str_TrimLeft(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == kBlank)
        ++i;
    return text.mid(i);
}

QString Str_TrimRight(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == kBlank)
        --n;
    return text.left(n);
}

QString Str_RemoveSpaces(const QString& text)
{
    QString out = text;
    out.remove(kBlank);
    return out;
}

double Str_ToFloat(const QString& text)
{
    // Digits, minus signs and dots are kept in their order, so "1,500원" becomes "1500"; repeated
    // signs or dots stay in and are handed on to conv as they are.
    static const QString kKept = QStringLiteral("-0123456789.");
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (kKept.contains(c))
            kept.append(c);
    }
    // Text with none of the kept characters, an empty one included, reads as 0 instead of reaching
    // conv.
    if (kept.isEmpty())
        kept = QStringLiteral("0");
    return conv::strToFloat(kept);
}

QString Str_StrToDouble(const QString& plain, const QString& formatted)
{
    const double value = conv::strToFloat(plain);
    const qsizetype length = plain.size();
    constexpr qsizetype kEntries = sizeof kPadNotNegative / sizeof kPadNotNegative[0];
    if (length >= kEntries)
        return QString();
    // Example: plain "1500" (length 4, not negative) gives 21 blanks; "-1500" (length 5, negative)
    // gives 20.
    const int blanks = value < 0 ? kPadNegative[length] : kPadNotNegative[length];
    // A -1 entry gives "", as for a negative plain text one character long or a non-negative one
    // 16 characters long.
    if (blanks < 0)
        return QString();
    return QString(blanks, kBlank) + formatted;
}

QString Str_AmountText(double value)
{
    return Str_StrToDouble(conv::floatToStr(value), conv::formatFloat(QStringLiteral("#,##0"), value));
}
