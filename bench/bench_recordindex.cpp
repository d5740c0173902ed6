// Looks up records by record id in databases of growing size, and times the
// rebuild of the id index after a deletion, to show that a lookup does not
// grow with the number of items.

#include "cdatafile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>

namespace {

constexpr int kLookups = 200000;

void run(QTextStream &out, int items)
{
    CDataFile db(nullptr, nullptr, true);
    for (int k = 0; k < items; ++k) {
        auto *record = new CDataFile::slinedata;
        db.construcDataLine(record);
        if (!db.doc.lines.append(record))
            qFatal("the item list refused a change");
    }
    QRandomGenerator random(7);
    QElapsedTimer timer;
    timer.start();
    qint64 found = 0;
    for (int k = 0; k < kLookups; ++k)
        found += db.getIndex(random.bounded(items));
    const double lookupNs = double(timer.nsecsElapsed()) / kLookups;

    CDataFile::slinedata *removed = db.doc.lines.takeAt(items / 2);
    timer.restart();
    found += db.getIndex(items - 1); // the first lookup after a change rebuilds
    const double rebuildUs = double(timer.nsecsElapsed()) / 1000.0;
    CDataFile::freeDataLine(removed);
    delete removed;

    out << QStringLiteral("%1 items: %2 ns per lookup, %3 us for the first lookup after a "
                          "deletion (checksum %4)")
               .arg(items)
               .arg(lookupNs, 0, 'f', 1)
               .arg(rebuildUs, 0, 'f', 1)
               .arg(found)
        << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    for (int items : { 1000, 10000, 100000, 1000000 })
        run(out, items);
    return 0;
}
