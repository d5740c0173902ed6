#pragma once

#include <QLocale>
#include <QString>

// Reads a number whose digit-group and decimal separators may come from
// another locale than the given one: 1'234 is 1234, 12'5 is 12.5 and
// 1'234.50 is 1234.5 whatever the locale's own separators are. A single
// separator three digits before the end is a group separator, any other
// single one a decimal point; a mix that cannot be read one way (1.2.3)
// gives 0. The first run of digits in the text is read; no digits give 0.
float lenientToNumber(const QString &text, const QLocale &locale);

// Reads a number written with digits, commas and points only (what is left
// of a catalogue's "1,200 pcs" once everything else is removed), the same
// in every locale. A text that reads in the C locale reads so ("12.5",
// "0.500"). Otherwise, when both a comma and a point occur, the one that
// comes last is the decimal point and the other a group separator
// ("1,234.50", "1.234,50"); with commas only, commas each followed by
// exactly three digits are group separators and one other comma, the last,
// is the decimal point ("1,200,000", "12,5"). Anything else gives 0 with ok
// false.
double lenientSeparatedNumber(const QString &text, bool *ok = nullptr);
