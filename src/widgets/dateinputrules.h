#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The rules of the date editor's text, free of any widget: the three blocks
// of a display format, their text, which block a cursor position lies in, the
// typing guard and the pasted date. CDateEdit calls them.
namespace DateInput {

enum class Part { Year, Month, Day, Unknown };

// "yyyy/MM/dd" from any spelling: lower case, then "mm" becomes "MM".
QString normalizeFormat(const QString &format);

// True for the four formats the editor knows: "yyyy/MM/dd", "yyyy/dd/MM",
// "MM/dd/yyyy" and "dd/MM/yyyy".
bool isKnownFormat(const QString &format);

// What the block of a format holds: "yyyy" year, "MM" month, "dd" day.
Part partOfBlock(const QString &block);

// The block (0 to 2) that holds the part in a known format; -1 otherwise.
int blockOfPart(const QString &format, Part part);

// The display text of a date through the blocks of a format: a four-digit
// year (with "-" in front when negative), two-digit month and day, "-" for a
// hidden part. An empty string when a block is not "yyyy", "MM" or "dd".
QString formatDate(const QStringList &blocks, const QDate &date, bool yearHidden, bool monthHidden,
                   bool dayHidden);

// The block of a cursor position while validating: up to the end of the
// first part 0, up to the end of the second 1, up to the end of the text 2,
// beyond it 0. parts: the text split at "/", three parts.
int validationBlockAt(const QStringList &parts, int cursor);

// The block of a cursor position while auto-advancing: the first block
// covers 0 to a, the second a + 1 to a + b + 1, the third the rest (a and b
// the lengths of the first two parts).
int advanceBlockAt(const QStringList &parts, int cursor);

// Whether a digit may replace the selection [start, end) of text shown in
// format: always without a selection or when the text is not three parts,
// any selection in "yyyy/MM/dd", only a selection inside one block in the
// other known formats, never in an unknown format.
bool typingAllowed(const QString &text, const QString &format, int start, int end);

// The day clamped to the length of its month; the date as given when the
// year or the month cannot hold any day or the day is below 1.
QDate clampedDate(int year, int month, int day);

// A pasted date in the display format: three parts whose day lies in 1 to
// 9999, month in 1 to 12 and year in 1 to 9999; the day is cut to the length
// of the month. An invalid date when the candidate is not such a date.
QDate pastedDate(const QString &candidate, const QString &format);

} // namespace DateInput
