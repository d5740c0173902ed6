/*
 * Two lenient number readers. lenientToNumber first tries the locale. Failing that, it takes the
 * first run of digits and separators and reads it directly if it already has the locale's
 * group-then-decimal shape. Otherwise rewriteSeparators works out which mark is which and swaps in
 * the locale's own before reading again. lenientSeparatedNumber needs no locale: it tries the
 * C-locale reading first, then rewrites the text to plain digits and at most one point, based on
 * where its commas and points fall.
 */
#include "lenientnumber.h"

#include <QRegularExpression>
#include <QVector>

namespace {

struct Separator
{
    int pos;
    QChar ch;
};

// Each non-digit of the run with its position, in order. Because the run comes from runPattern,
// these are the single marks between digit groups.
QVector<Separator> separatorsOf(const QString &run)
{
    static const QRegularExpression nonDigit(QStringLiteral("[\\D]"));
    QVector<Separator> list;
    QRegularExpressionMatchIterator it = nonDigit.globalMatch(run);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        list.append({ m.capturedStart(0), run.at(m.capturedStart(0)) });
    }
    return list;
}

// Rewrites the separators of run into the locale's own; false when the run
// is ambiguous and reads as 0.
bool rewriteSeparators(QString &run, const QLocale &locale)
{
    const QVector<Separator> seps = separatorsOf(run);
    if (seps.isEmpty())
        return true;
    // The shapes accepted are one kind of mark repeated, optionally ended by one mark of another
    // kind. A second kind anywhere but last returns false.
    const QChar a = seps.first().ch;
    int lastA = seps.first().pos;
    int bPos = -1;
    for (int k = 1; k < seps.size(); ++k) {
        if (seps.at(k).ch == a) {
            lastA = seps.at(k).pos;
        } else if (k == seps.size() - 1) {
            bPos = seps.at(k).pos;
        } else {
            return false;
        }
    }

    // In "1'234" (size 5) groupPos is 1, where the apostrophe stands, so it becomes a group
    // separator. In "12'5" the same mark becomes the decimal point.
    const int groupPos = run.size() - 4; // three digits follow a group separator
    if (seps.size() == 1) {
        run[lastA] = lastA == groupPos ? locale.groupSeparator() : locale.decimalPoint();
        return true;
    }
    if (bPos < 0) {
        // Repeated marks are only groups when the last has three digits after it. In "1.2.3" lastA
        // is 3 and groupPos is 1, so the run reads as 0.
        if (lastA != groupPos)
            return false;
        for (const Separator &s : seps)
            run[s.pos] = locale.groupSeparator();
        return true;
    }
    // In "1'234.50" lastA is 1 and bPos is 5, so the apostrophes become group marks and the point
    // the decimal. Any other gap rewrites nothing and leaves the run to the locale as it stands.
    if (bPos == lastA + 4) {
        for (const Separator &s : seps)
            run[s.pos] = s.ch == a ? locale.groupSeparator() : locale.decimalPoint();
    }
    return true;
}

} // namespace

float lenientToNumber(const QString &text, const QLocale &locale)
{
    bool ok = false;
    const float direct = locale.toFloat(text, &ok);
    if (ok)
        return direct;

    // Digit groups joined by single separators; the first such run in the text is all that is
    // read.
    static const QRegularExpression runPattern(QStringLiteral("[\\d]+(?:[,|.|`|'| ]?[\\d]+)*"));
    const QRegularExpressionMatch runMatch = runPattern.match(text);
    if (!runMatch.hasMatch())
        return 0;
    QString run = runMatch.captured(0);

    const QString group = QRegularExpression::escape(QString(locale.groupSeparator()));
    const QString point = QRegularExpression::escape(QString(locale.decimalPoint()));
    const QRegularExpression localePattern(QLatin1String("[\\d]+(?:[") + group
                                           + QLatin1String("]?[\\d]+)*(?:[") + point
                                           + QLatin1String("]?[\\d]+)?"));
    // The match must cover the whole run, so a run that only partly fits the locale's shape goes
    // on to the rewrite.
    const QRegularExpressionMatch localeMatch = localePattern.match(run);
    if (localeMatch.hasMatch() && localeMatch.capturedStart(0) == 0
        && localeMatch.capturedLength(0) == run.size()) {
        const float value = locale.toFloat(run, &ok);
        if (ok)
            return value;
    }

    if (!rewriteSeparators(run, locale))
        return 0;
    const float value = locale.toFloat(run, &ok);
    return ok ? value : 0;
}

double lenientSeparatedNumber(const QString &text, bool *ok)
{
    bool read = false;
    double value = text.toDouble(&read);
    // A text without commas has nothing to reinterpret, so its C-locale result stands, whether it
    // succeeded or not.
    if (read || !text.contains(QLatin1Char(','))) {
        if (ok)
            *ok = read;
        return read ? value : 0;
    }
    QString plain;
    plain.reserve(text.size());
    const int lastComma = text.lastIndexOf(QLatin1Char(','));
    const int lastPoint = text.lastIndexOf(QLatin1Char('.'));
    if (lastPoint >= 0) {
        // The later of the two marks is the decimal point.
        const QChar group = lastComma > lastPoint ? QLatin1Char('.') : QLatin1Char(',');
        for (const QChar c : text) {
            if (c == group)
                continue;
            plain.append(c == QLatin1Char(',') ? QLatin1Char('.') : c);
        }
    } else {
        // Commas only.
        const QStringList parts = text.split(QLatin1Char(','));
        plain = parts.first();
        for (int k = 1; k < parts.size(); ++k) {
            const bool last = k == parts.size() - 1;
            if (parts.at(k).size() == 3)
                plain += parts.at(k);
            else if (last)
                plain += QLatin1Char('.') + parts.at(k);
            else {
                plain.clear();
                break;
            }
        }
    }
    value = plain.toDouble(&read);
    if (ok)
        *ok = read;
    return read ? value : 0;
}
