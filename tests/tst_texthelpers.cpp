// Number, date and text conversions: the exact texts the grids, reports and
// voucher numbers depend on.

#include "text/sh_unit.h"
#include "platform/Conv.h"
#include "platform/Errors.h"
#include "TestSupport.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <functional>

using testsupport::errorOf;

namespace {

// Exact equality: the default QCOMPARE on doubles is fuzzy and would hide
// a last-digit error in large amounts.
bool sameDouble(double a, double b)
{
    // Bitwise comparison makes 0.0 and -0.0 unequal, because their sign bits differ and the second
    // clause excludes zero. So the "underflow is zero" row fails if the parser returns -0.0, and a
    // NaN matches only the same NaN bit pattern.
    return std::memcmp(&a, &b, sizeof a) == 0 || (a == b && a != 0.0);
}

// 17 significant digits are enough to tell any two doubles apart, so a failure message shows the
// last-digit difference that sameDouble caught.
QString describe(double v)
{
    return QString::number(v, 'g', 17);
}

// Builds the leading padding expected from the amount-padding helpers, for example blanks(21) +
// "1,234" for 1234.0.
QString blanks(int n)
{
    return QString(n, QLatin1Char(' '));
}

} // namespace

// Data-driven QtTest suite: each foo_data slot fills a table and QtTest runs the matching foo slot
// once per row, fetching the columns by name with QFETCH.
class TestTextHelpers : public QObject {
    Q_OBJECT

private slots:
    void floatToStr_data();
    void floatToStr();

    void formatFloat_data();
    void formatFloat();
    void formatFloatRejectsOtherPatterns();

    void strToFloat_data();
    void strToFloat();
    void strToFloatInvalid_data();
    void strToFloatInvalid();

    void strToInt_data();
    void strToInt();
    void strToIntInvalid_data();
    void strToIntInvalid();

    void strToDate_data();
    void strToDate();
    void strToDateInvalid_data();
    void strToDateInvalid();

    void dateToStr_data();
    void dateToStr();

    void blankRemoval_data();
    void blankRemoval();

    void lenientAmount_data();
    void lenientAmount();
    void lenientAmountInvalid_data();
    void lenientAmountInvalid();

    void paddedAmount_data();
    void paddedAmount();
    void paddedAmountRejectsNonNumber_data();
    void paddedAmountRejectsNonNumber();

    void amountText_data();
    void amountText();
};

// The rows show 15 significant digits, fixed notation from 1e-5 up to below 1e15, and otherwise an
// upper-case E exponent with no plus sign and no leading zeros.
void TestTextHelpers::floatToStr_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << 0.0 << "0";
    // Negative zero prints without a minus sign.
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("whole") << 100.0 << "100";
    QTest::newRow("negative whole") << -500.0 << "-500";
    QTest::newRow("fraction") << 1234.6 << "1234.6";
    QTest::newRow("negative fraction") << -1234.5 << "-1234.5";
    // 0.1 + 0.2 is 0.30000000000000004 as a double, and rounding to 15 digits leaves "0.3".
    QTest::newRow("binary noise hidden by 15 digits") << 0.1 + 0.2 << "0.3";
    QTest::newRow("one third") << 1.0 / 3.0 << "0.333333333333333";
    QTest::newRow("two thirds rounds up") << 2.0 / 3.0 << "0.666666666666667";
    QTest::newRow("16 digits rounded to 15") << 1.2345678901234567 << "1.23456789012346";
    QTest::newRow("15-digit fraction kept") << 0.123456789012345 << "0.123456789012345";
    QTest::newRow("eighths") << 123456789.125 << "123456789.125";
    QTest::newRow("largest fixed") << 999999999999999.0 << "999999999999999";
    QTest::newRow("1e14 fixed") << 1e14 << "100000000000000";
    // Rounding to 15 significant digits happens before the notation is chosen. 999999999999999.9
    // rounds to 1000000000000000, which reaches 1e15 and so takes exponent form.
    QTest::newRow("rounds up into exponent form") << 999999999999999.9 << "1E15";
    QTest::newRow("1e15") << 1e15 << "1E15";
    QTest::newRow("16 digits") << 1234567890123456.0 << "1.23456789012346E15";
    QTest::newRow("exponent with fraction") << 1.5e20 << "1.5E20";
    QTest::newRow("negative exponent form") << -1.5e20 << "-1.5E20";
    QTest::newRow("three-digit exponent") << 1e100 << "1E100";
    QTest::newRow("smallest fixed") << 0.00001 << "0.00001";
    QTest::newRow("small negative fixed") << -0.000012345 << "-0.000012345";
    // 0.000009 is below the 1e-5 limit of fixed notation, so it prints as "9E-6".
    QTest::newRow("below 1e-5") << 0.000009 << "9E-6";
    QTest::newRow("1e-7") << 1e-7 << "1E-7";
    QTest::newRow("small with fraction") << 1.5e-10 << "1.5E-10";
    QTest::newRow("small negative") << -2.25e-8 << "-2.25E-8";
}

// Compares the exact text, since grids and reports use this text as it stands.
void TestTextHelpers::floatToStr()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(conv::floatToStr(value), expected);
}

// Only the patterns listed here are accepted: grouped "#,##0", blank-on-zero "#,###", and runs of
// "0" that set a minimum digit count. The value is rounded to a whole number first.
void TestTextHelpers::formatFloat_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    const QString grouped = QStringLiteral("#,##0");
    QTest::newRow("grouped zero") << grouped << 0.0 << "0";
    QTest::newRow("grouped below thousand") << grouped << 999.0 << "999";
    QTest::newRow("grouped thousand") << grouped << 1000.0 << "1,000";
    QTest::newRow("grouped 7 digits") << grouped << 1234567.0 << "1,234,567";
    QTest::newRow("grouped 16 digits") << grouped << 1234567890123456.0 << "1,234,567,890,123,456";
    // Grouped output keeps every integer digit of the double, unlike floatToStr's 15-digit limit.
    QTest::newRow("grouped 17 digits exact") << grouped << 12345678901234568.0 << "12,345,678,901,234,568";
    QTest::newRow("grouped 1e17") << grouped << 1e17 << "100,000,000,000,000,000";
    QTest::newRow("grouped negative") << grouped << -1234567.0 << "-1,234,567";
    QTest::newRow("grouped negative 3 digits") << grouped << -500.0 << "-500";
    // Halves round away from zero on both signs.
    QTest::newRow("grouped half up") << grouped << 1234.5 << "1,235";
    QTest::newRow("grouped negative half away") << grouped << -1234.5 << "-1,235";
    QTest::newRow("grouped just below half") << grouped << 1234.49 << "1,234";
    // 2.5 gives 3, not 2, so halves are not rounded to even.
    QTest::newRow("grouped half of even") << grouped << 2.5 << "3";
    QTest::newRow("grouped 0.5") << grouped << 0.5 << "1";
    QTest::newRow("grouped -0.5") << grouped << -0.5 << "-1";
    QTest::newRow("grouped small positive") << grouped << 0.4 << "0";
    // -0.4 rounds to zero, and a result of zero never carries a minus sign.
    QTest::newRow("grouped small negative has no minus") << grouped << -0.4 << "0";
    QTest::newRow("grouped rounds to thousand") << grouped << 999.5 << "1,000";

    const QString blankZero = QStringLiteral("#,###");
    // With "#,###", any value that rounds to zero gives empty text instead of "0".
    QTest::newRow("blank-zero zero") << blankZero << 0.0 << "";
    QTest::newRow("blank-zero rounds to zero") << blankZero << 0.4 << "";
    QTest::newRow("blank-zero negative rounds to zero") << blankZero << -0.4 << "";
    QTest::newRow("blank-zero one") << blankZero << 0.5 << "1";
    QTest::newRow("blank-zero 7 digits") << blankZero << 1234567.0 << "1,234,567";
    QTest::newRow("blank-zero negative") << blankZero << -1000.0 << "-1,000";

    QTest::newRow("0 zero") << "0" << 0.0 << "0";
    QTest::newRow("0 no grouping") << "0" << 1234567.0 << "1234567";
    QTest::newRow("0 half up") << "0" << 7.5 << "8";
    QTest::newRow("0 negative") << "0" << -3.0 << "-3";
    QTest::newRow("0 negative rounds to zero") << "0" << -0.2 << "0";
    QTest::newRow("00 padded") << "00" << 5.0 << "05";
    QTest::newRow("00 zero") << "00" << 0.0 << "00";
    // The zero count is a minimum width; wider numbers are never cut.
    QTest::newRow("00 wider than pattern") << "00" << 123.0 << "123";
    QTest::newRow("00 rounds to two digits") << "00" << 9.5 << "10";
    // The minus sign goes in front of the zero padding and is not counted in the width.
    QTest::newRow("00 negative") << "00" << -5.0 << "-05";
    QTest::newRow("00000 padded") << "00000" << 42.0 << "00042";
    QTest::newRow("00000000 date number") << "00000000" << 20010530.0 << "20010530";
    QTest::newRow("00000000 padded") << "00000000" << 1234.0 << "00001234";
}

void TestTextHelpers::formatFloat()
{
    QFETCH(QString, pattern);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(conv::formatFloat(pattern, value), expected);
}

// A pattern with decimal places is outside the accepted set and throws ConvertError instead of
// being formatted.
void TestTextHelpers::formatFloatRejectsOtherPatterns()
{
    QVERIFY_THROWS_EXCEPTION(ConvertError, conv::formatFloat(QStringLiteral("#,##0.00"), 1.0));
}

// Strict parsing: only spaces around the number, an optional sign, digits with at most one point,
// and an optional exponent.
void TestTextHelpers::strToFloat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    QTest::newRow("zero") << "0" << 0.0;
    QTest::newRow("whole") << "1234" << 1234.0;
    QTest::newRow("fraction") << "1234.5" << 1234.5;
    QTest::newRow("tenth exact") << "0.1" << 0.1;
    // Only U+0020 blanks around the number are ignored; a tab is rejected, as the "leading tab"
    // row shows.
    QTest::newRow("surrounding blanks") << "  12.5  " << 12.5;
    QTest::newRow("plus sign") << "+7" << 7.0;
    QTest::newRow("minus sign") << "-7" << -7.0;
    QTest::newRow("trailing point") << "5." << 5.0;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("signed leading point") << "-.5" << -0.5;
    QTest::newRow("leading zeros") << "00012" << 12.0;
    QTest::newRow("exponent") << "1E3" << 1000.0;
    QTest::newRow("lower-case negative exponent") << "1e-2" << 0.01;
    QTest::newRow("signed exponent") << "2.5E+2" << 250.0;
    // Text written by floatToStr in exponent form reads back to the same double.
    QTest::newRow("exponent form of floatToStr") << "1.23456789012346E15" << 1.23456789012346e15;
    QTest::newRow("17 digits") << "12345678901234567" << 12345678901234567.0;
    // A result too small for a double becomes zero, while the "overflow" row shows that a result
    // too large is an error.
    QTest::newRow("underflow is zero") << "1e-400" << 0.0;
}

// Compared bit for bit via sameDouble, because QCOMPARE on doubles is fuzzy.
void TestTextHelpers::strToFloat()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    const double actual = conv::strToFloat(text);
    QVERIFY2(sameDouble(actual, expected), qPrintable(describe(actual) + " != " + describe(expected)));
}

void TestTextHelpers::strToFloatInvalid_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << "";
    QTest::newRow("blanks only") << "   ";
    QTest::newRow("point only") << ".";
    QTest::newRow("minus only") << "-";
    QTest::newRow("plus only") << "+";
    QTest::newRow("inner minus") << "1-2";
    QTest::newRow("two points") << "1.2.3";
    QTest::newRow("double minus") << "--5";
    QTest::newRow("trailing letter") << "12a";
    // Grouping commas are refused here; only the lenient Str_ToFloat rows accept them.
    QTest::newRow("grouping comma") << "1,234";
    QTest::newRow("blank inside") << " 1 2 ";
    QTest::newRow("leading tab") << "\t1";
    QTest::newRow("exponent without digits") << "1E";
    QTest::newRow("exponent sign without digits") << "1e+";
    QTest::newRow("exponent without mantissa") << "e5";
    QTest::newRow("overflow") << "1e400";
    // Only ASCII digits count; a full-width digit is rejected.
    QTest::newRow("full-width digit") << QStringLiteral("\uFF11");
}

void TestTextHelpers::strToFloatInvalid()
{
    QFETCH(QString, text);
    // The message quotes the text as given, blanks included.
    QCOMPARE(errorOf<ConvertError>([&] { conv::strToFloat(text); }),
             QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

// Unlike strToFloat, only leading blanks are allowed, as the "trailing blank" invalid row shows;
// no fraction or exponent is accepted.
void TestTextHelpers::strToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("plain") << "42" << 42;
    QTest::newRow("leading blanks") << "  42" << 42;
    QTest::newRow("minus") << "-42" << -42;
    QTest::newRow("plus") << "+42" << 42;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("int max") << "2147483647" << 2147483647;
    // The minimum is written as -2147483647 - 1 because 2147483648 is not an int literal, so
    // negating it would not give an int.
    QTest::newRow("int min") << "-2147483648" << int(-2147483647 - 1);
}

void TestTextHelpers::strToInt()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(conv::strToInt(text), expected);
}

void TestTextHelpers::strToIntInvalid_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << "";
    QTest::newRow("blanks only") << "  ";
    QTest::newRow("sign only") << "-";
    // A trailing blank fails even though leading blanks pass.
    QTest::newRow("trailing blank") << "42 ";
    QTest::newRow("fraction") << "4.2";
    QTest::newRow("exponent") << "1e3";
    QTest::newRow("hex") << "0x10";
    QTest::newRow("letter") << "12a";
    // One past INT_MAX must fail instead of wrapping to a negative value.
    QTest::newRow("above int max") << "2147483648";
    QTest::newRow("below int min") << "-2147483649";
    QTest::newRow("far too long") << "99999999999999999999";
}

// The message quotes the input unchanged.
void TestTextHelpers::strToIntInvalid()
{
    QFETCH(QString, text);
    QCOMPARE(errorOf<ConvertError>([&] { conv::strToInt(text); }),
             QStringLiteral("'%1' is not a valid integer value").arg(text));
}

// Format is a four-digit year followed by a one- or two-digit month and day, separated by '-',
// with blanks allowed around the date.
void TestTextHelpers::strToDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");

    QTest::newRow("one-digit month") << "2001-5-30" << QDate(2001, 5, 30);
    QTest::newRow("two-digit fields") << "2001-05-30" << QDate(2001, 5, 30);
    QTest::newRow("one-digit month and day") << "2001-1-1" << QDate(2001, 1, 1);
    QTest::newRow("leap day") << "2000-02-29" << QDate(2000, 2, 29);
    QTest::newRow("year end") << "1999-12-31" << QDate(1999, 12, 31);
    QTest::newRow("surrounding blanks") << " 2001-5-3 " << QDate(2001, 5, 3);
}

void TestTextHelpers::strToDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    QCOMPARE(conv::strToDate(text), expected);
}

// Parsing checks the calendar as well as the shape: February 30 and February 29 of 1900 are
// rejected.
void TestTextHelpers::strToDateInvalid_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << "";
    QTest::newRow("letters") << "abc";
    QTest::newRow("day past month end") << "2001-02-30";
    QTest::newRow("no leap day in 1900") << "1900-02-29";
    QTest::newRow("month 13") << "2001-13-01";
    QTest::newRow("month 0") << "2001-0-10";
    QTest::newRow("day 0") << "2001-5-0";
    // The year needs exactly four digits, and the month and day need one or two.
    QTest::newRow("two-digit year") << "01-5-30";
    QTest::newRow("slashes") << "2001/05/30";
    QTest::newRow("no separators") << "20010530";
    QTest::newRow("missing day") << "2001-5";
    QTest::newRow("three-digit month") << "2001-005-30";
    QTest::newRow("trailing text") << "2001-5-30x";
    QTest::newRow("extra field") << "2001-5-30-1";
}

void TestTextHelpers::strToDateInvalid()
{
    QFETCH(QString, text);
    QCOMPARE(errorOf<ConvertError>([&] { conv::strToDate(text); }),
             QStringLiteral("'%1' is not a valid date").arg(text));
}

// dateToStr always writes two-digit month and day, so "2001-5-3" parses but is written back as
// "2001-05-03".
void TestTextHelpers::dateToStr_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("expected");

    QTest::newRow("padded month and day") << QDate(2001, 5, 3) << "2001-05-03";
    QTest::newRow("two-digit fields") << QDate(2024, 12, 31) << "2024-12-31";
}

void TestTextHelpers::dateToStr()
{
    QFETCH(QDate, date);
    QFETCH(QString, expected);
    QCOMPARE(conv::dateToStr(date), expected);
}

// Only U+0020 counts as a blank for these helpers. Tabs and the ideographic space U+3000 survive
// all three.
void TestTextHelpers::blankRemoval_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmedLeft");
    QTest::addColumn<QString>("trimmedRight");
    QTest::addColumn<QString>("withoutBlanks");

    QTest::newRow("empty") << "" << "" << "" << "";
    QTest::newRow("blanks only") << "   " << "" << "" << "";
    QTest::newRow("blanks both sides") << "  ab  " << "ab  " << "  ab" << "ab";
    // TrimRight removes the padding after a voucher number and TrimLeft leaves it in place.
    QTest::newRow("voucher number with trailing blanks")
        << "20010530-0001   " << "20010530-0001   " << "20010530-0001" << "20010530-0001";
    QTest::newRow("blanks inside") << " 1 2 3 " << "1 2 3 " << " 1 2 3" << "123";
    QTest::newRow("tabs are no blanks") << "\tab\t " << "\tab\t " << "\tab\t" << "\tab\t";
    QTest::newRow("ideographic space stays")
        << QStringLiteral(" \u3000가 ") << QStringLiteral("\u3000가 ") << QStringLiteral(" \u3000가")
        << QStringLiteral("\u3000가");
}

void TestTextHelpers::blankRemoval()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmedLeft);
    QFETCH(QString, trimmedRight);
    QFETCH(QString, withoutBlanks);
    QCOMPARE(Str_TrimLeft(text), trimmedLeft);
    QCOMPARE(Str_TrimRight(text), trimmedRight);
    QCOMPARE(Str_RemoveSpaces(text), withoutBlanks);
}

// Lenient amount parsing keeps only digits, '-' and '.' and then parses what is left. Text with
// nothing left gives 0 instead of an error.
void TestTextHelpers::lenientAmount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("blanks") << "   " << 0.0;
    QTest::newRow("letters only") << "abc" << 0.0;
    QTest::newRow("grouped") << "1,234,567" << 1234567.0;
    QTest::newRow("negative with blanks") << "  -500  " << -500.0;
    QTest::newRow("currency word") << QStringLiteral("1500원") << 1500.0;
    QTest::newRow("currency sign") << QStringLiteral("₩ 3,000") << 3000.0;
    QTest::newRow("plus dropped") << "+25" << 25.0;
    QTest::newRow("fraction") << "12.5%" << 12.5;
    // The letter e is dropped, so "1e5" becomes "15", not 100000.
    QTest::newRow("exponent letter dropped") << "1e5" << 15.0;
}

void TestTextHelpers::lenientAmount()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    const double actual = Str_ToFloat(text);
    QVERIFY2(sameDouble(actual, expected), qPrintable(describe(actual) + " != " + describe(expected)));
}

// After filtering, the text that remains must still be a valid number. The error quotes the
// filtered text, not the input.
void TestTextHelpers::lenientAmountInvalid_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quoted"); // what is left after filtering

    QTest::newRow("inner minus") << "1-2" << "1-2";
    QTest::newRow("two points") << "1.2.3" << "1.2.3";
    QTest::newRow("double minus") << "--" << "--";
    QTest::newRow("minus only") << "-" << "-";
    QTest::newRow("point only") << "." << ".";
    // The comma and blanks are removed, which leaves "12-3", a minus inside the number, so it is
    // rejected.
    QTest::newRow("filtered before converting") << "1,2 - 3" << "12-3";
}

void TestTextHelpers::lenientAmountInvalid()
{
    QFETCH(QString, text);
    QFETCH(QString, quoted);
    QCOMPARE(errorOf<ConvertError>([&] { Str_ToFloat(text); }),
             QStringLiteral("'%1' is not a valid floating point value").arg(quoted));
}

// Str_StrToDouble returns its formatted argument after a number of blanks taken from the table
// below. A count of -1 means the result is empty.
void TestTextHelpers::paddedAmount_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<int>("expectedBlanks"); // -1: empty result

    // Blank count per plain-text length: {length, not negative, negative}.
    struct Row {
        int length;
        int notNegative;
        int negative;
    };
    // Values are used exactly as listed; a negative text is looked up in the third column.
    const Row rows[] = {
        {1, 27, -1},  {2, 25, 25},  {3, 24, 24},  {4, 21, 22},  {5, 20, 20},  {6, 18, 18},
        {7, 16, 17},  {8, 14, 14},  {9, 13, 13},  {10, 10, 11}, {11, 8, 9},   {12, 7, 7},
        {13, 4, 6},   {14, 3, 3},   {15, 2, 2},   {16, -1, 0},  {17, -1, -1}, {18, -1, -1},
    };
    // left(n) takes the first n of these 18 digits. The negative rows use n-1 digits after '-', so
    // "-123" is the negative row of length 4 and expects 22 blanks.
    const QString digits = QStringLiteral("123456789012345678");
    for (const Row& r : rows) {
        QTest::addRow("length %d", r.length) << digits.left(r.length) << r.notNegative;
        // "-" alone is no number, so a negative text starts at length 2.
        if (r.length >= 2)
            QTest::addRow("length %d negative", r.length) << "-" + digits.left(r.length - 1) << r.negative;
    }

    // Only the length counts, not the digits, and zero is not negative.
    QTest::newRow("fraction length 4") << "-1.5" << 22;
    // "-0.0" is zero, so it uses the not-negative count for length 4, which is 21 and not 22.
    QTest::newRow("negative zero length 4") << "-0.0" << 21;
    QTest::newRow("zero length 1") << "0" << 27;
    // The length includes the surrounding blanks: this text is 7 characters, and as a negative
    // value it takes 17 blanks.
    QTest::newRow("padded by blanks length 7") << "  -1.5 " << 17;
}

// The formatted text comes back unchanged after the blanks, so the blank count depends only on
// plain.
void TestTextHelpers::paddedAmount()
{
    QFETCH(QString, plain);
    QFETCH(int, expectedBlanks);
    const QString formatted = QStringLiteral("X,YZ");
    const QString expected = expectedBlanks < 0 ? QString() : blanks(expectedBlanks) + formatted;
    QCOMPARE(Str_StrToDouble(plain, formatted), expected);
}

// plain must parse as a number. Even the grouped "1,234" that Str_ToFloat accepts is rejected
// here.
void TestTextHelpers::paddedAmountRejectsNonNumber_data()
{
    QTest::addColumn<QString>("plain");

    QTest::newRow("length 0") << "";
    QTest::newRow("letters") << "abc";
    QTest::newRow("grouped text") << "1,234";
}

void TestTextHelpers::paddedAmountRejectsNonNumber()
{
    QFETCH(QString, plain);
    // The message quotes plain as given.
    QCOMPARE(errorOf<ConvertError>([&] { Str_StrToDouble(plain, QStringLiteral("1")); }),
             QStringLiteral("'%1' is not a valid floating point value").arg(plain));
}

// The expected padding matches the paddedAmount table, with floatToStr text as plain and the
// grouped "#,##0" form after it. For example, 1234.6 gives "1234.6" of length 6, so 18 blanks
// precede "1,235".
void TestTextHelpers::amountText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("1234") << 1234.0 << blanks(21) + "1,234";
    QTest::newRow("zero") << 0.0 << blanks(27) + "0";
    QTest::newRow("7 digits") << 1234567.0 << blanks(16) + "1,234,567";
    QTest::newRow("negative") << -500.0 << blanks(22) + "-500";
    QTest::newRow("fraction counts in the length") << 1234.6 << blanks(18) + "1,235";
    // "-1234.5" is 7 characters and negative, so 17 blanks are used, and half away from zero gives
    // "-1,235".
    QTest::newRow("negative fraction") << -1234.5 << blanks(17) + "-1,235";
    // floatToStr gives "0.123456789012345", which is 17 characters, and the table gives -1 for
    // that length, so the result is empty.
    QTest::newRow("17-character plain text") << 0.123456789012345 << "";
    // The exponent form "1.23456789012346E15" is 19 characters, longer than any row in the table,
    // and the expected result is empty.
    QTest::newRow("exponent plain text") << 1234567890123456.0 << "";
}

void TestTextHelpers::amountText()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(Str_AmountText(value), expected);
}

// Creates no QApplication; main runs every private slot against its data rows.
QTEST_APPLESS_MAIN(TestTextHelpers)
#include "tst_texthelpers.moc"
