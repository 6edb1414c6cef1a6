#pragma once
// Text helpers the voucher forms share: blank trimming, lenient amount parsing
// and the right-aligned amount text shown in the grids.

#include <QString>

// Blanks here are the character 0x20 only; tabs and other white space stay.
QString Str_TrimLeft(const QString& text);
QString Str_TrimRight(const QString& text);
QString Str_RemoveSpaces(const QString& text);

// Amount typed by the operator: keeps only "-0123456789." and converts the rest
// ("" counts as 0). Throws ConvertError when what is left is no number.
double Str_ToFloat(const QString& text);

// Left-pads `formatted` with blanks so amounts line up in a fixed-width column;
// the blank count depends on the length of `plain` and the sign of its value.
// Returns "" when the plain text is too long to line up.
// Throws ConvertError when `plain` is no number.
QString Str_StrToDouble(const QString& plain, const QString& formatted);

// The shown text of an amount: Str_StrToDouble(floatToStr(v), formatFloat("#,##0", v)).
QString Str_AmountText(double value);
