// Colnect sync without the network: the filter of a sync of the realistic
// collection (100,000 records of every field type, their links in a String
// field) against 100,000 online ids, 1,000 missing each way, measured against
// building a QHash<QString,int> of the same 200,000 keys (at most 3x); and
// 1,000 fetched items appended to databases of 10,000 and of 100,000 records
// (the time per item at 100,000 at most 1.5x the time at 10,000). The items
// are handed to the window as the host hands them over. Each repeat measures
// a pair, in turns one or the other first; the medians and the median of the
// pairs' ratios are printed with the machine's load beside them.
//
// The collections are saved once and each repeat opens one, as the program
// holds a database a user opened; --generated keeps the collection as the
// generator leaves it in memory instead (its freed scratch scattered between
// the records).
//
// Usage: bench_colnectsync [--runs N] [--records N] [--part filter|append]
//                          [--generated]

#include "benchstats.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "cgetmycollectiondlg.h"
#include "dbfolderpaths.h"
#include "parserfixtures.h"
#include "realisticcollection.h"
#include "testsupport.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTextStream>

#include <memory>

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

// The collections of the repeats: saved once per size and opened for each
// repeat, or (generated) made anew in memory for each.
class ColnectSyncCollections
{
public:
    ColnectSyncCollections(CAppSettings *settings, const QString &folder, bool generated)
        : m_settings(settings)
        , m_folder(folder)
        , m_generated(generated)
    {
    }

    std::unique_ptr<CDataFile> make(int count)
    {
        auto db = std::make_unique<CDataFile>(nullptr, m_settings, false);
        if (m_generated) {
            colnectSyncFill(*db, count, 0);
            return db;
        }
        const QString path = m_folder + QStringLiteral("/Colnect%1.skn").arg(count);
        if (!QFile::exists(path)) {
            colnectSyncFill(*db, count, 0);
            if (!db->saveToFile(path))
                qFatal("cannot save %s", qPrintable(path));
            db = std::make_unique<CDataFile>(nullptr, m_settings, false);
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot open %s", qPrintable(path));
        QDataStream in(&file);
        if (db->load(in, m_folder, path, nullptr) != 0 || db->doc.lines.size() != count)
            qFatal("cannot load %s", qPrintable(path));
        return db;
    }

private:
    CAppSettings *m_settings;
    QString m_folder;
    bool m_generated;
};

// Appends items fetched: each a title, a country and its link; the time per
// item in microseconds.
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

void colnectSyncPrint(QTextStream &out, const char *what, const QVector<double> &values)
{
    out << "  " << what << ": median " << median(values) << ", range "
        << *std::min_element(values.cbegin(), values.cend()) << " .. "
        << *std::max_element(values.cbegin(), values.cend()) << "\n";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = qMax(1, benchOption(args, "--runs", 11));
    const int records = benchOption(args, "--records", 100000);
    const int partAt = args.indexOf(QStringLiteral("--part"));
    const QString part = partAt > 0 ? args.value(partAt + 1) : QString();

    TestSupport::KnHome home;
    CAppSettings settings;
    settings.localDataPath = home.filePath(QStringLiteral("data")) + QLatin1Char('/');
    TestSupport::writeFile(
        DbFolderPaths::localParserFile(home.filePath(QStringLiteral("data"))),
        parserFileBytes({ { "Init", { "ROdozo.setParserListColnect({'Varozo':'stamps'});" } },
                          { "Colnect", { "" } } }));
    QDir().mkpath(home.filePath(QStringLiteral("Docs")));
    ColnectSyncCollections collections(&settings, home.filePath(QStringLiteral("Docs")),
                                       args.contains(QStringLiteral("--generated")));
    const int linksField = 1;
    QTextStream out(stdout);
    int sink = 0;

    if (part.isEmpty() || part == QLatin1String("filter")) {
        // Online: items 1,000 .. records + 999; stored: 0 .. records - 1.
        QStringList online;
        online.reserve(records);
        for (int k = 0; k < records; ++k)
            online.append(QString::number(1000 + k));
        QStringList storedKeys;
        storedKeys.reserve(records);
        for (int k = 0; k < records; ++k)
            storedKeys.append(QString::number(k));

        const QString loadBefore = benchLoadAverages();
        QVector<double> filters, hashes, ratios;
        for (int run = 0; run < runs; ++run) {
            const std::unique_ptr<CDataFile> db = collections.make(records);
            CGetMyCollectionDlgWin window(db.get(), CGetMyCollectionDlg::SyncMode, nullptr);
            window.mainWidget->setLinksField(linksField);
            double filter = 0;
            double hash = 0;
            for (int turn = 0; turn < 2; ++turn) {
                QElapsedTimer timer;
                if ((turn == 0) == (run % 2 == 0)) {
                    timer.start();
                    const QStringList wanted = window.mainWidget->onlineItemsToFetch(online);
                    filter = timer.nsecsElapsed() / 1e6;
                    sink += wanted.size() + db->doc.lines.size();
                } else {
                    timer.start();
                    QHash<QString, int> keys;
                    keys.reserve(2 * records);
                    for (const QString &key : qAsConst(storedKeys))
                        ++keys[key];
                    for (const QString &id : qAsConst(online))
                        ++keys[id];
                    hash = timer.nsecsElapsed() / 1e6;
                    sink += keys.size();
                }
            }
            filters.append(filter);
            hashes.append(hash);
            ratios.append(hash > 0 ? filter / hash : 0);
        }
        out << "sync filter, " << records << " records against " << records
            << " online ids, against a QHash<QString,int> of the same " << 2 * records << " keys; "
            << runs << " pairs, load " << loadBefore << " -> " << benchLoadAverages() << "\n";
        colnectSyncPrint(out, "filter ms", filters);
        colnectSyncPrint(out, "QHash ms", hashes);
        colnectSyncPrint(out, "ratio (target at most 3)", ratios);
    }

    if (part.isEmpty() || part == QLatin1String("append")) {
        const int items = 1000;
        const QString loadBefore = benchLoadAverages();
        QVector<double> small, large, ratios;
        for (int run = 0; run < runs; ++run) {
            double perItem[2] = { 0, 0 };
            for (int turn = 0; turn < 2; ++turn) {
                const bool isLarge = (turn == 0) == (run % 2 == 1);
                const int size = isLarge ? records : 10000;
                const std::unique_ptr<CDataFile> db = collections.make(size);
                // An import of only new items: the filter runs first, as in a
                // run, then the fetched items come one by one.
                CGetMyCollectionDlgWin window(db.get(), CGetMyCollectionDlg::ImportMode, nullptr);
                window.mainWidget->setLinksField(linksField);
                sink += window.mainWidget->onlineItemsToFetch(QStringList()).size();
                perItem[isLarge ? 1 : 0] = colnectSyncAppendPerItem(window.mainWidget, items, size);
                sink += db->doc.lines.size();
            }
            small.append(perItem[0]);
            large.append(perItem[1]);
            ratios.append(perItem[0] > 0 ? perItem[1] / perItem[0] : 0);
        }
        out << items << " fetched items appended at 10000 and at " << records << " records; "
            << runs << " pairs, load " << loadBefore << " -> " << benchLoadAverages() << "\n";
        colnectSyncPrint(out, "us per item at 10000", small);
        colnectSyncPrint(
            out, QStringLiteral("us per item at %1").arg(records).toLatin1().constData(), large);
        colnectSyncPrint(out, "ratio (target at most 1.5)", ratios);
    }
    return sink > 0 ? 0 : 1;
}
