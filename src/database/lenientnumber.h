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
