/*
 * Converts numbers, integers and dates to and from text by fixed rules, and throws ConvertError
 * for any text it rejects. floatToStr takes rounded significant digits and a decimal exponent from
 * decimalDigits, then lays them out as a plain number or in exponent form. formatFloat rounds to a
 * whole number, takes its exact digits from integralDigits, then pads and groups them. The three
 * parsers scan the text one character at a time before they build a value, so trailing junk makes
 * them fail. No state is kept between calls.
 */
#include "platform/Conv.h"

#include "platform/Errors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace conv {

namespace {

// 15 significant digits, the precision the general format shows.
constexpr int kPrecision = 15;

// NaN must be tested first: it compares false with 0, so without this test it would come out as
// "INF".
QString specialText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// Splits a finite, non-zero magnitude into its significant digits (rounded to
// 15, trailing zeros removed) and the decimal exponent of the first digit.
void decimalDigits(double magnitude, std::string& digits, int& exponent)
{
    // "%.14e" of a double needs at most a sign, 16 digit-and-point characters and an exponent such
    // as "e+308", well within 64 bytes.
    char buf[64];
    // "%.14e" rounds the exact binary value to 15 digits, so the carry of
    // 999999999999999.9 into 1E15 is already done here.
    std::snprintf(buf, sizeof buf, "%.*e", kPrecision - 1, magnitude);
    const char* p = buf;
    digits.clear();
    // Keeps only the digits before 'e' and drops the decimal point. For example, 1234.5 prints as
    // "1.23450000000000e+03", which gives the digits "123450000000000".
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            digits.push_back(*p);
    }
    // atoi reads the exponent's sign as well, so "e+03" gives 3 and "e-07" gives -7.
    exponent = (*p == 'e') ? std::atoi(p + 1) : 0;
    // Trailing zeros go but one digit always stays, so "123450000000000" becomes "12345".
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
}

// Puts a comma before each digit whose count of remaining digits is a multiple of 3. "1234567" (n
// 7) gets commas before index 1 and index 4, giving "1,234,567". The input must hold no sign;
// formatFloat adds the sign afterwards.
QString groupThousands(const QString& digits)
{
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out.append(QLatin1Char(','));
        out.append(digits.at(i));
    }
    return out;
}

// Decimal digits of an integral double, exact for every magnitude.
QString integralDigits(double rounded)
{
    const double magnitude = std::fabs(rounded);
    // Below 9e18 the value fits in qint64, and because it is already integral the cast is exact.
    // Larger values print through "%.0f", which shows the double's exact decimal value; 400 bytes
    // hold the largest double's 309 digits.
    if (magnitude < 9.0e18)
        return QString::number(static_cast<qint64>(magnitude));
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", magnitude);
    return QString::fromLatin1(buf);
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

[[noreturn]] void badFloat(const QString& text)
{
    throw ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

} // namespace

QString floatToStr(double value)
{
    if (!std::isfinite(value))
        return specialText(value);
    if (value == 0.0)
        return QStringLiteral("0");

    std::string digits;
    int exponent = 0;
    decimalDigits(std::fabs(value), digits, exponent);

    std::string out;
    if (value < 0)
        out.push_back('-');

    // Exponent form starts at 1e15 (exponent 15) and below 1e-5 (exponent -6 or lower). So 1e15
    // gives "1E15", 1.5e-7 gives "1.5E-7", and 0.00001 (exponent -5) stays "0.00001".
    if (exponent >= kPrecision || exponent < -5) {
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out.push_back('.');
            out.append(digits, 1, std::string::npos);
        }
        out.push_back('E');
        // to_string writes a negative exponent with its '-' and writes no '+' and no leading
        // zeros.
        out.append(std::to_string(exponent));
    } else if (exponent >= 0) {
        // The exponent plus 1 is the number of digits before the point. For 1200 the digits are
        // "12" with exponent 3, so intLen is 4 and two zeros are padded on. For 3.25 the digits
        // are "325" with exponent 0, giving "3.25".
        const std::size_t intLen = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= intLen) {
            out.append(digits);
            out.append(intLen - digits.size(), '0');
        } else {
            out.append(digits, 0, intLen);
            out.push_back('.');
            out.append(digits, intLen, std::string::npos);
        }
    } else {
        // For 0.00123 the digits are "123" with exponent -3, so -exponent-1 = 2 zeros follow "0.",
        // giving "0.00123".
        out.append("0.");
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out.append(digits);
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

QString formatFloat(const QString& pattern, double value)
{
    bool grouped = false;
    bool blankZero = false;
    int minDigits = 1;
    // The pattern is checked before the value, so an unsupported pattern throws even for INF or
    // NaN. An all-zero pattern sets the minimum digit count: "00000" turns 42 into "00042".
    if (pattern == QLatin1String("#,##0")) {
        grouped = true;
    } else if (pattern == QLatin1String("#,###")) {
        grouped = true;
        blankZero = true;
    } else if (!pattern.isEmpty() && pattern.count(QLatin1Char('0')) == pattern.size()) {
        minDigits = static_cast<int>(pattern.size());
    } else {
        throw ConvertError(QStringLiteral("Unsupported number format '%1'").arg(pattern));
    }

    if (!std::isfinite(value))
        return specialText(value);

    // std::round sends 2.5 to 3 and -2.5 to -3.
    const double rounded = std::round(value); // half away from zero
    // Only "#,###" blanks zero, and this covers any value from -0.5 to 0.5, not including either
    // end.
    if (rounded == 0.0 && blankZero)
        return QString();

    QString digits = integralDigits(rounded);
    if (digits.size() < minDigits)
        digits = QString(minDigits - digits.size(), QLatin1Char('0')) + digits;
    // Grouping runs after padding, so padding zeros would be grouped too.
    if (grouped)
        digits = groupThousands(digits);
    // A value that rounds to 0 shows no sign.
    if (rounded < 0.0)
        digits.prepend(QLatin1Char('-'));
    return digits;
}

double strToFloat(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only spaces are trimmed here; a tab or any other blank makes the parse fail.
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;

    // Validate the whole text ourselves: from_chars would stop early and accept
    // a prefix such as "12" of "12a".
    std::string number;
    number.reserve(static_cast<std::size_t>(end - begin));
    bool negative = false;
    qsizetype i = begin;
    // The sign is kept out of `number` and applied at the end, because std::from_chars rejects a
    // leading '+'.
    if (i < end && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int intDigits = 0;       // significant integer digits (leading zeros skipped)
    int leadFracZeros = 0;   // fraction zeros before the first non-zero digit
    bool seenNonZero = false;
    int mantissaDigits = 0;
    // intDigits skips leading zeros, so "007.5" counts one integer digit.
    for (; i < end && isDigit(text.at(i)); ++i, ++mantissaDigits) {
        if (text.at(i) != QLatin1Char('0'))
            seenNonZero = true;
        if (seenNonZero)
            ++intDigits;
        number.push_back(static_cast<char>(text.at(i).unicode()));
    }
    // leadFracZeros grows only while no nonzero digit has been seen, so "0.0012" counts 2 and
    // "1.05" counts 0.
    if (i < end && text.at(i) == QLatin1Char('.')) {
        number.push_back('.');
        for (++i; i < end && isDigit(text.at(i)); ++i, ++mantissaDigits) {
            if (text.at(i) != QLatin1Char('0'))
                seenNonZero = true;
            else if (!seenNonZero)
                ++leadFracZeros;
            number.push_back(static_cast<char>(text.at(i).unicode()));
        }
    }
    // At least one mantissa digit is needed on either side of the point. "5." and ".5" pass, while
    // "", "+" and "." fail.
    if (mantissaDigits == 0)
        badFloat(text);
    long long exponent = 0;
    if (i < end && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        number.push_back('e');
        ++i;
        bool expNegative = false;
        if (i < end && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
            expNegative = text.at(i) == QLatin1Char('-');
            number.push_back(expNegative ? '-' : '+');
            ++i;
        }
        int expDigits = 0;
        for (; i < end && isDigit(text.at(i)); ++i, ++expDigits) {
            number.push_back(static_cast<char>(text.at(i).unicode()));
            // Saturate: only the sign of a huge exponent matters below.
            exponent = std::min(exponent * 10 + (text.at(i).unicode() - '0'), 1000000000LL);
        }
        // An 'e' with no digits after it, as in "1e", fails.
        if (expDigits == 0)
            badFloat(text);
        if (expNegative)
            exponent = -exponent;
    }
    // Anything left over, such as a letter or an inner space, fails the whole text.
    if (i != end)
        badFloat(text);

    double value = 0.0;
    const auto res = std::from_chars(number.data(), number.data() + number.size(), value);
    if (res.ec == std::errc::result_out_of_range) {
        // Too small to represent is zero; too large is no value at all.
        const long long magnitude = intDigits > 0 ? exponent + intDigits : exponent - leadFracZeros;
        if (magnitude > 0)
            badFloat(text);
        value = 0.0;
    } else if (res.ec != std::errc() || res.ptr != number.data() + number.size()) {
        badFloat(text);
    }
    return negative ? -value : value;
}

int strToInt(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Only leading spaces are skipped; trailing spaces reach the digit loop and fail.
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    const auto fail = [&text]() {
        return ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    };
    // Empty text, spaces alone, or a lone sign fail.
    if (i == n)
        throw fail();
    // Accumulate in 64 bits; the int limit is checked on every digit.
    long long value = 0;
    for (; i < n; ++i) {
        if (!isDigit(text.at(i)))
            throw fail();
        value = value * 10 + (text.at(i).unicode() - '0');
        // The cap of 2147483648 lets the magnitude of INT_MIN through while keeping long digit
        // runs from overflowing.
        if (value > 2147483648LL)
            throw fail();
    }
    if (negative)
        value = -value;
    // "-2147483648" gives INT_MIN, while "2147483648" fails here.
    if (value > 2147483647LL)
        throw fail();
    return static_cast<int>(value);
}

QDate strToDate(const QString& text)
{
    const auto fail = [&text]() {
        return ConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    };
    qsizetype i = 0;
    qsizetype n = text.size();
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;
    while (n > i && text.at(n - 1) == QLatin1Char(' '))
        --n;

    // Reads a run of digits of allowed length; -1 when the run does not fit.
    const auto field = [&](int minLen, int maxLen) {
        int value = 0;
        int len = 0;
        // Reading up to maxLen+1 digits shows up an over-long run: a five-digit year gets length 5
        // and is refused. The value stays small enough that int cannot overflow.
        while (i < n && isDigit(text.at(i)) && len < maxLen + 1) {
            value = value * 10 + (text.at(i).unicode() - '0');
            ++i;
            ++len;
        }
        return (len >= minLen && len <= maxLen) ? value : -1;
    };
    const auto dash = [&]() {
        if (i < n && text.at(i) == QLatin1Char('-')) {
            ++i;
            return true;
        }
        return false;
    };

    const int year = field(4, 4);
    if (year < 0 || !dash())
        throw fail();
    const int month = field(1, 2);
    if (month < 0 || !dash())
        throw fail();
    const int day = field(1, 2);
    if (day < 0 || i != n)
        throw fail();
    // QDate checks the calendar, so a day past the month's end, or month 13, fails.
    const QDate date(year, month, day);
    if (!date.isValid())
        throw fail();
    return date;
}

QString dateToStr(const QDate& date)
{
    // An invalid date gives empty text. Otherwise years 1 to 9999 give exactly 10 characters.
    if (!date.isValid())
        return QString();
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

} // namespace conv
