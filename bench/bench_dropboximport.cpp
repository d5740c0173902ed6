// Importing a Dropbox packet from the fake service: a 10,000-item database
// with a field of every type (realisticcollection.h) and 1,000 noisy
// photographs.
// 1. As a new database, against `curl -o` of the packet plus `tar -xf` of a
//    tar of the same files, in the same run: at most 1.5x.
// 2. Replacing an existing package of the same size, against two `cp -r` of
//    its folder: at most 1.5x.
// Peak memory during either: at most the largest element plus 64 MB.
// Without curl or tar the references are skipped.
//
// Usage: bench_dropboximport [--photos N] [--items N]

#include "benchstats.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "cdropboxmanager.h"
#include "cstorage.h"
#include "dropboxbench.h"
#include "dropboxpacket.h"
#include "fakedropbox.h"
#include "noisyphotograph.h"
#include "realisticcollection.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtConcurrent>

namespace {

constexpr int kRuns = 3;

double importRun(const QString &program, const QStringList &arguments)
{
    QElapsedTimer clock;
    clock.start();
    DropboxBench::runWhileServing(program, arguments);
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    int photos = 1000;
    int itemCount = 10000;
    DropboxBench::readSizes(args, photos, itemCount);
    QTextStream out(stdout);
    TestSupport::KnHome home;
    CDropBoxManager::errorPauseMs = 1;
    FakeDropbox fake;
    if (!fake.start())
        return 1;
    fake.setEnvironment();
    CAppSettings settings;
    settings.dropboxToken = fake.accessToken;

    // The source database and its packet.
    const QString source = home.filePath(QStringLiteral("source"));
    QDir().mkpath(source);
    const QString sourceDb = source + QStringLiteral("/Bench.skn");
    {
        CStorage storage(nullptr, CStorageSettings());
        CDataFile db(&storage, &settings, false);
        RealisticCollection::fillDatabase(db, RealisticCollection::generate(itemCount, photos), true);
        db.doc.cfuid = QStringLiteral("b3nc4");
        if (!db.saveToFile(sourceDb))
            qFatal("save failed");
    }
    DropboxBench::writePhotographs(source + QStringLiteral("/Bench"), photos, 1024, 768);
    QByteArray packet;
    DropboxPacketWriter writer(sourceDb, source + QStringLiteral("/Bench"));
    writer.write([&packet](const QByteArray &b) { packet += b; return true; });
    qint64 largest = QFileInfo(sourceDb).size();
    for (const QFileInfo &file : writer.files())
        largest = qMax(largest, file.size());
    const QString packetPath = QStringLiteral("/Kestrovanimbel/Bench_Bench_b3nc4.sknsync");
    fake.addFolder(QStringLiteral("/Kestrovanimbel"));
    fake.addFile(packetPath, packet);
    const QString tarPath = home.filePath(QStringLiteral("bench.tar"));
    const bool haveTools = !QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("tar")).isEmpty();
    if (haveTools)
        importRun(QStringLiteral("tar"), { QStringLiteral("-cf"), tarPath, QStringLiteral("-C"), source,
                                           QStringLiteral("Bench.skn"), QStringLiteral("Bench") });
    packet.clear();
    const qint64 startKb = statusKb("VmRSS:");

    CDataFile workspace(nullptr, &settings, false);
    CDropBoxManager engine;
    QVector<double> newMs, newRefMs, replaceMs, replaceRefMs;
    for (int run = 0; run < kRuns; ++run) {
        const QString target = home.filePath(QStringLiteral("new%1").arg(run));
        engine.init(&workspace);
        QObject::connect(&engine, &CDropBoxManager::requestPath, &engine,
                         [&engine, target](const QString &, const QString &) {
                             engine.syncNewDB(target, QStringLiteral("Bench"));
                         });
        settings.databases.clear();
        QElapsedTimer clock;
        clock.start();
        engine.sync(packetPath);
        newMs.append(clock.nsecsElapsed() / 1e6);
        engine.disconnect(&engine);
        if (haveTools) {
            const QString refTarget = home.filePath(QStringLiteral("ref%1").arg(run));
            QDir().mkpath(refTarget);
            clock.restart();
            importRun(QStringLiteral("curl"), { QStringLiteral("-s"), QStringLiteral("-o"), home.filePath(QStringLiteral("p.bin")),
                                                QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + fake.accessToken,
                                                fake.contentOrigin() + QStringLiteral("/2/files/download?arg=")
                                                    + QString::fromLatin1(QUrl::toPercentEncoding(
                                                        QStringLiteral("{\"path\":\"") + packetPath + QStringLiteral("\"}"))) });
            importRun(QStringLiteral("tar"), { QStringLiteral("-xf"), tarPath, QStringLiteral("-C"), refTarget });
            newRefMs.append(clock.nsecsElapsed() / 1e6);
        }
        // Replacing the package just made.
        const QString package = target + QStringLiteral("/Bench.skn");
        settings.databases = QStringList{ package + QStringLiteral("/Bench.skn") };
        engine.init(&workspace);
        clock.restart();
        engine.sync(packetPath);
        replaceMs.append(clock.nsecsElapsed() / 1e6);
        if (haveTools) {
            clock.restart();
            importRun(QStringLiteral("cp"), { QStringLiteral("-r"), package, home.filePath(QStringLiteral("copy1-%1").arg(run)) });
            importRun(QStringLiteral("cp"), { QStringLiteral("-r"), package, home.filePath(QStringLiteral("copy2-%1").arg(run)) });
            replaceRefMs.append(clock.nsecsElapsed() / 1e6);
        }
    }
    const qint64 peakKb = statusKb("VmHWM:");
    out << "packet of " << itemCount << " items and " << photos << " photographs, " << kRuns << " runs\n";
    out << "import as a new database: median " << median(newMs) << " ms\n";
    if (haveTools) {
        out << "curl -o plus tar -xf: median " << median(newRefMs) << " ms\n";
        out << "ratio: " << median(newMs) / median(newRefMs) << " (target at most 1.5)\n";
    }
    out << "replacing the package: median " << median(replaceMs) << " ms\n";
    if (haveTools) {
        out << "two cp -r of the package: median " << median(replaceRefMs) << " ms\n";
        out << "ratio: " << median(replaceMs) / median(replaceRefMs) << " (target at most 1.5)\n";
    } else {
        out << "curl or tar not found: references skipped\n";
    }
    out << "peak memory above the start: " << (peakKb - startKb) / 1024 << " MB; largest element "
        << largest / (1024 * 1024) << " MB (target at most the largest element plus 64 MB)\n";
    return 0;
}
