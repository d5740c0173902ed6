// Gives items without an identifier their identifiers with
// OnChectDBToUStaticID, over 10,000 and over 100,000 items, and prints the
// medians and their ratio: one hashed pass grows with the item count, where
// a scan per item would grow with its square.

#include "cdatafile.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

constexpr int kRounds = 5;

// Median milliseconds of one pass over count items; -1 when ids repeat.
double medianPass(int count, QTextStream &out)
{
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) {
        CDataFile db(nullptr, nullptr, false);
        db.doc.lines.reserve(count);
        for (int k = 0; k < count; ++k) {
            auto *record = new CDataFile::slinedata;
            db.construcDataLine(record);
            if (!db.doc.lines.append(record))
                qFatal("the item list refused a change");
        }
        QElapsedTimer timer;
        timer.start();
        db.OnChectDBToUStaticID();
        times.push_back(timer.nsecsElapsed() / 1e6);

        QSet<qint64> ids;
        for (const CDataFile::slinedata *record : db.doc.lines)
            ids.insert(record->uid);
        if (ids.size() != count || ids.contains(0)) {
            out << "FAILED: " << ids.size() << " distinct identifiers for " << count << " items\n";
            return -1;
        }
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestSupport::KnHome home;
    QTextStream out(stdout);
    const double small = medianPass(10000, out);
    const double large = medianPass(100000, out);
    if (small < 0 || large < 0)
        return 1;
    out << "10,000 items without identifier: median " << small << " ms\n";
    out << "100,000 items without identifier: median " << large << " ms\n";
    out << "ratio: " << large / small << " (target at most 12)\n";
    return 0;
}
