// Gives 100,000 items without an identifier their identifiers with
// OnChectDBToUStaticID and prints the time it takes.

#include "cdatafile.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QTextStream>

namespace {

constexpr int kItems = 100000;
constexpr int kRounds = 3;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestSupport::KnHome home;
    QTextStream out(stdout);

    qint64 best = -1;
    for (int round = 0; round < kRounds; ++round) {
        CDataFile db(nullptr, nullptr, false);
        db.doc.lines.reserve(kItems);
        for (int k = 0; k < kItems; ++k) {
            auto *record = new CDataFile::slinedata;
            db.construcDataLine(record);
            db.doc.lines.append(record);
        }

        QElapsedTimer timer;
        timer.start();
        db.OnChectDBToUStaticID();
        const qint64 elapsed = timer.nsecsElapsed();

        QSet<qint64> ids;
        for (const CDataFile::slinedata *record : db.doc.lines)
            ids.insert(record->uid);
        if (ids.size() != kItems || ids.contains(0)) {
            out << "FAILED: " << ids.size() << " distinct identifiers for " << kItems << " items\n";
            return 1;
        }
        if (best < 0 || elapsed < best)
            best = elapsed;
        out << "round " << round + 1 << ": " << elapsed / 1000000.0 << " ms\n";
    }
    out << kItems << " items without identifier: best " << best / 1000000.0 << " ms ("
        << double(best) / kItems << " ns per item)\n";
    return 0;
}
