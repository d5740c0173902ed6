/*
 * Turns [b]…[/b] style pairs whose letter is b, i, s or u into angle-bracket tags.
 * referenceConversion keeps calling referencePass until nothing changes. Each pass collects spans
 * whose body contains no ], which are the innermost ones, and splices the converted copies back in
 * order. For example, [b][i]x[/i][/b] needs two passes.
 */
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The bracket-code conversion as first written: one pattern search per pass
// and one pass per nesting level. The conversion in use must give the same
// text for every input.
inline QString referencePass(const QString &text, bool &found)
{
    // The body excludes ], so an outer span matches only after its inner tags have become angle
    // brackets.
    static const QRegularExpression candidatePattern(
        QStringLiteral("\\[\\D\\][^\\]]*\\[\\/\\D\\]"));
    const auto isCodeLetter = [](QChar c) {
        return c == QLatin1Char('b') || c == QLatin1Char('i') || c == QLatin1Char('s')
            || c == QLatin1Char('u');
    };
    found = false;
    QStringList candidates;
    auto matches = candidatePattern.globalMatch(text);
    while (matches.hasNext())
        candidates.append(matches.next().captured(0));
    if (candidates.isEmpty())
        return text;
    found = true;
    QString result;
    QString rest = text;
    for (QString candidate : qAsConst(candidates)) {
        // Searching the remaining text keeps matches in order even when the same span occurs
        // twice.
        const int position = rest.indexOf(candidate);
        if (position < 0)
            break;
        const int n = candidate.size();
        if (n >= 3 && candidate.at(0) == QLatin1Char('[') && candidate.at(2) == QLatin1Char(']')
            && isCodeLetter(candidate.at(1))) {
            candidate[0] = QLatin1Char('<');
            candidate[2] = QLatin1Char('>');
        }
        const int bracket = candidate.indexOf(QLatin1Char('['), 1);
        if (n >= 4 && bracket == n - 4 && isCodeLetter(candidate.at(n - 2))) {
            candidate[bracket] = QLatin1Char('<');
            candidate[n - 1] = QLatin1Char('>');
        }
        result += rest.leftRef(position) + candidate;
        rest.remove(0, position + candidate.size());
    }
    return result + rest;
}

inline QString referenceConversion(const QString &text)
{
    QString current = text;
    bool found = true;
    while (found) {
        const QString next = referencePass(current, found);
        // A span with another letter, such as [x]y[/x], sets found without changing the text, so
        // this check ends the loop.
        if (next == current)
            break;
        current = next;
    }
    return current;
}
