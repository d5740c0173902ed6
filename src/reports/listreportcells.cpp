/*
 * Measures the PDF list report's cells without a printer. cutCell walks a cell's HTML against a
 * budget of lines times characters, and cuts just before the step that would overrun it. textLines
 * and textWords return references into the caller's string, so that string must outlive them.
 * columnWidths first raises each need so that floor ≤ least ≤ most, then picks a sharing rule by
 * which of the sums fits.
 */
#include "listreportcells.h"

#include <QStringList>

#include <algorithm>

namespace ListReport {

namespace {

bool isLineEnd(QChar ch)
{
    return ch == QLatin1Char('\n') || ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator;
}

// Whether the tag starting at html[from] ('<') starts a new line.
bool breaksLine(const QString &html, int from, int end)
{
    // A closing tag is judged by its name too, so "</p>" breaks like "<p>"; the name ends at the
    // first non-alphanumeric character, so "<br/>" reads as "br".
    int i = from + 1;
    if (i < end && html.at(i) == QLatin1Char('/'))
        ++i;
    int nameEnd = i;
    while (nameEnd < end && html.at(nameEnd).isLetterOrNumber())
        ++nameEnd;
    const QString name = html.mid(i, nameEnd - i).toLower();
    static const QStringList breaking = {
        QStringLiteral("br"),    QStringLiteral("p"),          QStringLiteral("div"),
        QStringLiteral("li"),    QStringLiteral("tr"),         QStringLiteral("hr"),
        QStringLiteral("h1"),    QStringLiteral("h2"),         QStringLiteral("h3"),
        QStringLiteral("h4"),    QStringLiteral("h5"),         QStringLiteral("h6"),
        QStringLiteral("table"), QStringLiteral("ul"),         QStringLiteral("ol"),
        QStringLiteral("pre"),   QStringLiteral("blockquote"),
    };
    return breaking.contains(name);
}

} // namespace

QString cutMark()
{
    return QStringLiteral(" [\u2026]");
}

QString cutCell(const QString &html, int lineChars, int lines)
{
    // Sizes below one become one, and the budget is a 64-bit product so that large arguments
    // cannot overflow: 10 characters by 3 lines gives 30.
    lineChars = std::max(lineChars, 1);
    const qint64 budget = qint64(lineChars) * std::max(lines, 1);
    const int size = html.size();
    qint64 used = 0;
    int column = 0;
    for (int i = 0; i < size;) {
        const QChar ch = html.at(i);
        int next = i + 1;
        qint64 cost = 1;
        if (ch == QLatin1Char('<')) {
            const int close = html.indexOf(QLatin1Char('>'), i);
            next = close < 0 ? size : close + 1;
            // Markup costs its length: formats are what makes laying out
            // slow.
            cost = next - i;
            if (breaksLine(html, i, next)) {
                // A breaking tag pays at least the rest of its line: at column 4 of 10, "<br>"
                // costs max(4, 6) = 6 and the column restarts.
                cost = std::max<qint64>(cost, lineChars - column);
                column = 0;
            }
        } else if (isLineEnd(ch)) {
            cost = lineChars - column;
            column = 0;
        } else {
            if (ch == QLatin1Char('&')) {
                // A character reference is one character.
                const int semicolon = html.indexOf(QLatin1Char(';'), i);
                // A reference such as "&amp;" is taken whole only when its semicolon lies within
                // 12 characters; otherwise the '&' counts as one plain character.
                if (semicolon > i && semicolon - i <= 12)
                    next = semicolon + 1;
            } else if (ch.isHighSurrogate() && next < size && html.at(next).isLowSurrogate()) {
                ++next;
            }
            // The column wraps at lineChars, so a later line end pays only for the unfilled rest
            // of the current line.
            if (++column >= lineChars)
                column = 0;
        }
        // The step that overruns is left out whole: with 28 of 30 used, a 5-character tag at i
        // yields html.left(i) plus the cut mark.
        if (used + cost > budget)
            return html.left(i) + cutMark();
        used += cost;
        i = next;
    }
    return html;
}

QVector<QStringRef> textLines(const QString &text)
{
    QVector<QStringRef> lines;
    int start = 0;
    // The pass at i == size closes the last line, so "" gives one empty line and "a\n" gives "a"
    // and "".
    for (int i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isLineEnd(text.at(i))) {
            lines.append(text.midRef(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

QVector<QStringRef> textWords(const QString &text)
{
    QVector<QStringRef> words;
    int start = -1;
    for (int i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || text.at(i).isSpace();
        if (space && start >= 0) {
            words.append(text.midRef(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return words;
}

QVector<qreal> columnWidths(const QVector<ColumnNeed> &needs, qreal available)
{
    const int columns = needs.size();
    qreal sumFloor = 0;
    qreal sumLeast = 0;
    qreal sumMost = 0;
    QVector<ColumnNeed> need = needs;
    for (ColumnNeed &n : need) {
        n.least = std::max(n.least, n.floor);
        n.most = std::max(n.most, n.least);
        sumFloor += n.floor;
        sumLeast += n.least;
        sumMost += n.most;
    }
    QVector<qreal> widths(columns);
    for (int c = 0; c < columns; ++c) {
        const ColumnNeed &n = need.at(c);
        // Each case uses the proportional formula of the first sum that fits. With least 50 and
        // 50, most 100 and 200, and 200 available, the 100 left over splits 50:150, giving 75 and
        // 125.
        if (sumMost <= available)
            widths[c] = n.most * available / std::max(sumMost, qreal(1));
        else if (sumLeast <= available)
            widths[c] = n.least
                + (n.most - n.least) * (available - sumLeast)
                    / std::max(sumMost - sumLeast, qreal(1));
        else if (sumFloor <= available)
            widths[c] = n.floor
                + (n.least - n.floor) * (available - sumFloor)
                    / std::max(sumLeast - sumFloor, qreal(1));
        else
            widths[c] = n.least * available / std::max(sumLeast, qreal(1));
    }
    return widths;
}

} // namespace ListReport
