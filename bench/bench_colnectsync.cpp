// Colnect sync without the network: the filter of a sync of the realistic
// collection (100,000 records of every field type, their links in a String
// field) against 100,000 online ids, 1,000 missing each way, measured against
// building a QHash<QString,int> of the same 200,000 keys (at most 3x); and
// 1,000 fetched items appended to databases of 10,000 and of 100,000 records
// (the time per item at 100,000 at most 1.5x the time at 10,000). The items
// are handed to the window as the host hands them over. Prints medians.
//
// Usage: bench_colnectsync [--runs N] [--records N]

#include "benchstats.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "cgetmycollectiondlg.h"
#include "dbfolderpaths.h"
#include "parserfixtures.h"
#include "realisticcollection.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTextStream>

namespace {

QString colnectSyncLink(int id)
{
    return QStringLiteral("https://colnect.com/en/stamps/stamp/%1-Item").arg(id);
}

// The realistic collection of count records whose "id" field holds the
// catalogue link of item first + k.
void colnectSyncFill(CDataFile &db, int count, int first)
{
    db.clearDoc();
    db.doc.defLine = new CDataFile::slinedata;
    RealisticCollection::fillDatabase(db, RealisticCollection::generate(count, 1), true);
    for (int k = 0; k < count; ++k)
        db.doc.lines.at(k)->setStringValue(1, colnectSyncLink(first + k), CDataFile::TypeString,
                                           QStringLiteral("id"));
    db.doc.props.insert(QStringLiteral("parserSetting"), QStringLiteral("2[,]Links[,]id"));
    db.modified = false;
}

// Appends items fetched: each a title, a country and its link.
double colnectSyncAppendPerItem(CGetMyCollectionDlg *dlg, int items, int first)
{
    QElapsedTimer timer;
    timer.start();
    for (int k = 0; k < items; ++k) {
        dlg->itemResult.values = { { QStringLiteral("Title"), QStringLiteral("Item %1").arg(k) },
                                   { QStringLiteral("Country"), QStringLiteral("France") },
                                   { QStringLiteral("Links"), colnectSyncLink(first + k) } };
        dlg->getFields();
    }
    return timer.nsecsElapsed() / 1e3 / items;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = benchOption(args, "--runs", 5);
    const int records = benchOption(args, "--records", 100000);

    TestSupport::KnHome home;
    CAppSettings settings;
    settings.localDataPath = home.filePath(QStringLiteral("data")) + QLatin1Char('/');
    TestSupport::writeFile(
        DbFolderPaths::localParserFile(home.filePath(QStringLiteral("data"))),
        parserFileBytes({ { "Init", { "ROdozo.setParserListColnect({'Varozo':'stamps'});" } },
                          { "Colnect", { "" } } }));
    CDataFile db(nullptr, &settings, false);
    const int linksField = 1;

    // Online: items 1,000 .. records + 999; stored: 0 .. records - 1.
    QStringList online;
    online.reserve(records);
    for (int k = 0; k < records; ++k)
        online.append(QString::number(1000 + k));

    QVector<double> filters, hashes;
    int sink = 0;
    for (int run = 0; run < runs; ++run) {
        colnectSyncFill(db, records, 0);
        CGetMyCollectionDlgWin window(&db, CGetMyCollectionDlg::SyncMode, nullptr);
        window.mainWidget->setLinksField(linksField);
        QElapsedTimer timer;
        timer.start();
        const QStringList wanted = window.mainWidget->onlineItemsToFetch(online);
        filters.append(timer.nsecsElapsed() / 1e6);
        sink += wanted.size() + db.doc.lines.size();

        QStringList storedKeys;
        storedKeys.reserve(records);
        for (int k = 0; k < records; ++k)
            storedKeys.append(QString::number(k));
        timer.restart();
        QHash<QString, int> keys;
        keys.reserve(2 * records);
        for (const QString &key : qAsConst(storedKeys))
            ++keys[key];
        for (const QString &id : qAsConst(online))
            ++keys[id];
        hashes.append(timer.nsecsElapsed() / 1e6);
        sink += keys.size();
    }

    QVector<double> small, large;
    for (int run = 0; run < runs; ++run) {
        for (const int size : { 10000, records }) {
            colnectSyncFill(db, size, 0);
            // An import of only new items: the filter runs first, as in a
            // run, then the fetched items come one by one.
            CGetMyCollectionDlgWin window(&db, CGetMyCollectionDlg::ImportMode, nullptr);
            window.mainWidget->setLinksField(linksField);
            sink += window.mainWidget->onlineItemsToFetch(QStringList()).size();
            (size == records ? large : small)
                .append(colnectSyncAppendPerItem(window.mainWidget, 1000, size));
            sink += db.doc.lines.size();
        }
    }

    QTextStream out(stdout);
    const double filter = median(filters);
    const double hash = median(hashes);
    out << "sync filter, " << records << " records against " << records << " online ids: " << filter
        << " ms\n";
    out << "QHash of the same " << 2 * records << " keys: " << hash << " ms\n";
    out << "ratio: " << (hash > 0 ? filter / hash : 0) << " (target at most 3)\n";
    out << "append per item at 10,000: " << median(small) << " us, at " << records << ": "
        << median(large) << " us\n";
    out << "ratio: " << (median(small) > 0 ? median(large) / median(small) : 0)
        << " (target at most 1.5)\n";
    return sink > 0 ? 0 : 1;
}
