// Folds 10 MB of mixed-script text with replaceModifiedCharacters and prints
// the throughput.

#include "charfolding.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>

namespace {

constexpr int kTextBytes = 10 * 1024 * 1024; // UTF-16, so 5 Mi characters
constexpr int kRounds = 5;

// Words of the scripts collectors' records mix: plain and accented Latin,
// Cyrillic, Greek, symbols, digits and some text that folds not at all.
QString mixedText()
{
    const QStringList words = {
        QStringLiteral("Briefmarke"),   QStringLiteral("Straße"),
        QStringLiteral("Jönköping"),    QStringLiteral("Łódź"),
        QStringLiteral("São Paulo"),    QStringLiteral("Москва"),
        QStringLiteral("марка"),        QStringLiteral("Ελλάδα"),
        QStringLiteral("γραμματόσημο"), QStringLiteral("£12.50"),
        QStringLiteral("€3"),           QStringLiteral("1984"),
        QStringLiteral("切手"),         QStringLiteral("우표"),
        QStringLiteral("Zürich"),       QStringLiteral("perforation 14½"),
        QStringLiteral("überdruck"),    QStringLiteral("Ⓐⓑⓒ"),
    };
    QRandomGenerator random(42);
    QString text;
    const int characters = kTextBytes / int(sizeof(QChar));
    text.reserve(characters + 32);
    while (text.size() < characters) {
        text += words.at(random.bounded(words.size()));
        text += QLatin1Char(' ');
    }
    text.truncate(characters);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    QString warmUp = QStringLiteral("é");
    QElapsedTimer clock;
    clock.start();
    replaceModifiedCharacters(warmUp, QString()); // builds the table once
    out << "table built in " << clock.nsecsElapsed() / 1000 << " us\n";

    const QString text = mixedText();
    qint64 best = std::numeric_limits<qint64>::max();
    for (int round = 0; round < kRounds; ++round) {
        QString work = text; // shared until folding writes to it
        clock.restart();
        replaceModifiedCharacters(work, QString());
        best = qMin(best, clock.nsecsElapsed());
        if (work.size() != text.size())
            return 1;
    }
    const double megabytes = double(kTextBytes) / (1024.0 * 1024.0);
    out << "folded " << megabytes << " MB of UTF-16 text, best of " << kRounds << ": "
        << double(best) / 1e6 << " ms, " << megabytes / (double(best) / 1e9) << " MB/s\n";
    return 0;
}
