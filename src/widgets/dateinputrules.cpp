/*
 * Pure helpers for the date editor's slash-separated text. A format is normalized, checked against
 * the four known layouts, and split into blocks mapped to year, month and day. The editor uses
 * these to render a date, find the block under the cursor, decide whether typing may replace a
 * selection, and turn pasted text into a date.
 */
#include "dateinputrules.h"

namespace DateInput {

namespace {

QString padded(int value, int width)
{
    // The sign is dropped here; formatDate adds a "-" for a negative year itself.
    return QString::number(qAbs(value)).rightJustified(width, QLatin1Char('0'));
}

} // namespace

QString normalizeFormat(const QString &format)
{
    // Example: "YYYY/mm/DD" becomes "yyyy/mm/dd" and then "yyyy/MM/dd".
    QString result = format.toLower();
    result.replace(QLatin1String("mm"), QLatin1String("MM"));
    return result;
}

bool isKnownFormat(const QString &format)
{
    return format == QLatin1String("yyyy/MM/dd") || format == QLatin1String("yyyy/dd/MM")
        || format == QLatin1String("MM/dd/yyyy") || format == QLatin1String("dd/MM/yyyy");
}

Part partOfBlock(const QString &block)
{
    if (block == QLatin1String("yyyy"))
        return Part::Year;
    if (block == QLatin1String("MM"))
        return Part::Month;
    if (block == QLatin1String("dd"))
        return Part::Day;
    return Part::Unknown;
}

int blockOfPart(const QString &format, Part part)
{
    if (!isKnownFormat(format))
        return -1;
    // Example: "dd/MM/yyyy" with Part::Year gives blocks "dd", "MM", "yyyy" and returns 2.
    const QStringList blocks = format.split(QLatin1Char('/'));
    for (int i = 0; i < blocks.size(); ++i) {
        if (partOfBlock(blocks.at(i)) == part)
            return i;
    }
    return -1;
}

QString formatDate(const QStringList &blocks, const QDate &date, bool yearHidden, bool monthHidden,
                   bool dayHidden)
{
    QStringList texts;
    for (const QString &block : blocks) {
        switch (partOfBlock(block)) {
        case Part::Year:
            if (yearHidden)
                texts << QStringLiteral("-");
            else
                texts << ((date.year() < 0 ? QStringLiteral("-") : QString())
                          + padded(date.year(), 4));
            break;
        case Part::Month:
            texts << (monthHidden ? QStringLiteral("-") : padded(date.month(), 2));
            break;
        case Part::Day:
            texts << (dayHidden ? QStringLiteral("-") : padded(date.day(), 2));
            break;
        case Part::Unknown:
            // A single unrecognized block makes the whole result empty, not a partial text.
            return QString();
        }
    }
    return texts.join(QLatin1Char('/'));
}

// Example: for "2024/05/17", a = 4 and b = c = 2. Cursor 0 to 4 gives 0, 5 to 7 gives 1, 8 to 10
// gives 2, and 11 or more gives 0.
int validationBlockAt(const QStringList &parts, int cursor)
{
    const int a = parts.value(0).length();
    const int b = parts.value(1).length();
    const int c = parts.value(2).length();
    if (cursor <= a)
        return 0;
    if (cursor <= a + b + 1)
        return 1;
    if (cursor <= a + b + c + 2)
        return 2;
    return 0;
}

int advanceBlockAt(const QStringList &parts, int cursor)
{
    const int a = parts.value(0).length();
    const int b = parts.value(1).length();
    // Unlike validationBlockAt, every position past the second block counts as block 2.
    if (cursor <= a)
        return 0;
    if (cursor <= a + b + 1)
        return 1;
    return 2;
}

bool typingAllowed(const QString &text, const QString &format, int start, int end)
{
    if (start == end)
        return true;
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 3)
        return true;
    if (format == QLatin1String("yyyy/MM/dd"))
        return true;
    if (!isKnownFormat(format))
        return false;
    const int a = parts.at(0).length();
    const int b = parts.at(1).length();
    // Example: "05/17/2024" with a = 2 and b = 2. The selection [0, 2] lies inside block one and
    // is allowed. The selection [1, 4] spans two blocks, so every test below fails and the result
    // is false.
    if (start <= a && end <= a)
        return true;
    const bool startInSecond = start >= a + 1 && start <= a + b + 1;
    const bool endInSecond = end >= a + 1 && end <= a + b + 1;
    if (startInSecond && endInSecond)
        return true;
    return start > a + b + 1 && end > a + b + 1;
}

QDate clampedDate(int year, int month, int day)
{
    const QDate first(year, month, 1);
    // An invalid first day means an invalid year or month; the date passes through unchanged, so
    // QDate stays invalid.
    if (!first.isValid() || day < 1)
        return QDate(year, month, day);
    // Example: (2023, 2, 31) becomes 28 February 2023.
    return QDate(year, month, qMin(day, first.daysInMonth()));
}

QDate pastedDate(const QString &candidate, const QString &format)
{
    const QStringList parts = candidate.split(QLatin1Char('/'));
    if (parts.size() != 3 || !isKnownFormat(format))
        return QDate();
    // blockOfPart cannot return -1 here because the format was checked as known above.
    const int day = parts.at(blockOfPart(format, Part::Day)).toInt();
    const int month = parts.at(blockOfPart(format, Part::Month)).toInt();
    const int year = parts.at(blockOfPart(format, Part::Year)).toInt();
    // A day up to 9999 passes here; clampedDate then cuts it to the month's length, so
    // "99/02/2023" in dd/MM/yyyy gives 28 February 2023.
    if (day < 1 || day > 9999 || month < 1 || month > 12 || year < 1 || year > 9999)
        return QDate();
    return clampedDate(year, month, day);
}

} // namespace DateInput
