// Bracket-code conversion of deeply nested codes: the median time of the
// conversion at 21 KB and at 168 KB (linear time gives a ratio near 8), and
// the pass-by-pass conversion it replaced at 21 KB as the reference.

#include "cdatafile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

// With 7 runs, the middle of the sorted times is element 3, which medianMs returns.
constexpr int kRuns = 7;

QString nested(int bytes)
{
    // Each nesting level adds "[b]" and "[/b]", 7 characters of 2 bytes each. For example, 21 KB
    // gives 21504 / 2 / 7 = 1536 levels, and 168 KB gives 12288.
    const int depth = bytes / int(sizeof(QChar)) / 7;
    return QString(QStringLiteral("[b]")).repeated(depth) + QLatin1Char('x')
        + QString(QStringLiteral("[/b]")).repeated(depth);
}

// The conversion as first written: one pattern search per pass, one pass per
// nesting level.
QString passByPass(QString text)
{
    // "[^\]]*" cannot cross a closing bracket, so on text like "[b][b]x[/b][/b]" only the
    // innermost "[b]x[/b]" matches. Each pass therefore converts one nesting level, and the work
    // grows quadratically with depth.
    static const QRegularExpression candidatePattern(
        QStringLiteral("\\[\\D\\][^\\]]*\\[\\/\\D\\]"));
    const auto isCodeLetter = [](QChar c) {
        return c == QLatin1Char('b') || c == QLatin1Char('i') || c == QLatin1Char('s')
            || c == QLatin1Char('u');
    };
    for (;;) {
        QStringList candidates;
        auto matches = candidatePattern.globalMatch(text);
        while (matches.hasNext())
            candidates.append(matches.next().captured(0));
        if (candidates.isEmpty())
            return text;
        QString result;
        QString rest = text;
        for (QString candidate : qAsConst(candidates)) {
            const int position = rest.indexOf(candidate);
            if (position < 0)
                break;
            const int n = candidate.size();
            // The opening code is converted only when it is a single letter b, i, s or u, such as
            // "[b]" becoming "<b>".
            if (candidate.at(2) == QLatin1Char(']') && isCodeLetter(candidate.at(1))) {
                candidate[0] = QLatin1Char('<');
                candidate[2] = QLatin1Char('>');
            }
            const int bracket = candidate.indexOf(QLatin1Char('['), 1);
            // The closing code must be "[/" plus a letter plus "]" at the end of the candidate, so
            // its '[' sits at n - 4.
            if (bracket == n - 4 && isCodeLetter(candidate.at(n - 2))) {
                candidate[bracket] = QLatin1Char('<');
                candidate[n - 1] = QLatin1Char('>');
            }
            // The replacements keep the candidate's length, so removing position + size drops
            // exactly the text up to and including the matched candidate.
            result += rest.leftRef(position) + candidate;
            rest.remove(0, position + candidate.size());
        }
        result += rest;
        // The loop stops when a pass changes nothing, for example when every candidate uses a
        // letter outside b, i, s and u, which would otherwise match forever.
        if (result == text)
            return text;
        text = result;
    }
}

template<typename F> double medianMs(F &&run)
{
    std::vector<double> times;
    QElapsedTimer clock;
    for (int k = 0; k < kRuns; ++k) {
        clock.start();
        run();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QString small = nested(21 * 1024);
    const QString large = nested(168 * 1024);
    // The benchmark exits 1 unless both conversions give the same text, so the timings compare
    // equal work.
    if (CDataFile::replaceBBcodesByTags(small) != passByPass(small))
        return 1;

    const double reference = medianMs([&] { passByPass(small); });
    const double smallMs = medianMs([&] { CDataFile::replaceBBcodesByTags(small); });
    const double largeMs = medianMs([&] { CDataFile::replaceBBcodesByTags(large); });
    out << "nested codes, median of " << kRuns << " runs:\n";
    out << "  pass by pass, 21 KB (reference): " << reference << " ms\n";
    out << "  one conversion, 21 KB: " << smallMs << " ms (" << reference / smallMs
        << "x faster than the reference)\n";
    out << "  one conversion, 168 KB: " << largeMs << " ms (" << largeMs / smallMs
        << "x the 21 KB time for 8x the text)\n";
    return 0;
}
