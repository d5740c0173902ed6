// Sending a database to the fake Dropbox: a 10,000-item database with a
// field of every type (realisticcollection.h) and 1,000 noisy photographs,
// sent by the engine, against curl sending the same packet bytes through the
// same start, append and finish requests with the same batches, in the same
// run: at most 1.3x; peak memory at most one batch plus the largest file
// plus 64 MB. Without curl the reference is skipped.
//
// Usage: bench_dropboxsend [--photos N] [--items N]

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
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtConcurrent>

namespace {

constexpr int kRuns = 3;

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
    FakeDropbox fake;
    if (!fake.start())
        return 1;
    fake.setEnvironment();
    fake.keepContent = false;
    fake.contentServer().setKeepBodies(false);
    fake.allocated = 1ULL << 40;
    fake.addFolder(QStringLiteral("/Kestrovanimbel"));

    CAppSettings settings;
    settings.dropboxToken = fake.accessToken;
    settings.dropboxTokenSecret = fake.accessToken;
    CStorage storage(nullptr, CStorageSettings());
    CDataFile db(&storage, &settings, false);
    const QString folder = home.filePath(QStringLiteral("Docs"));
    QDir().mkpath(folder);
    const QString dbPath = folder + QStringLiteral("/Bench.skn");
    RealisticCollection::fillDatabase(db, RealisticCollection::generate(itemCount, photos), true);
    db.doc.cfuid = QStringLiteral("b3nc4");
    db.doc.docName = QStringLiteral("Bench");
    if (!db.saveToFile(dbPath))
        qFatal("save failed");
    db.setCFilePath(folder);
    db.setCFileName(QStringLiteral("Bench.skn"));
    const QString images = folder + QStringLiteral("/Bench");
    DropboxBench::writePhotographs(images, photos, 1024, 768);
    qint64 largest = QFileInfo(dbPath).size();
    for (const QFileInfo &file : DropboxPacket::search(images))
        largest = qMax(largest, file.size());

    // The packet bytes cut into the same batches, for curl.
    QTemporaryDir pieces;
    QStringList piecePaths;
    {
        DropboxPacketWriter writer(dbPath, images);
        int n = 0;
        writer.write([&](const QByteArray &batch) {
            const QString path = pieces.filePath(QString::number(n++));
            piecePaths.append(path);
            return TestSupport::writeFile(path, batch);
        }, CDropBoxManager::sendBatchBytes);
    }
    const bool haveCurl = !QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty();
    const qint64 startKb = statusKb("VmRSS:");
    QVector<double> engineMs, curlMs;
    CDropBoxManager engine;
    for (int run = 0; run < kRuns; ++run) {
        engine.init(&db);
        bool ok = false;
        QObject::connect(&engine, &CDropBoxManager::complite, [&ok] { ok = true; });
        QElapsedTimer clock;
        clock.start();
        engine.msterSyncCyrBD();
        engineMs.append(clock.nsecsElapsed() / 1e6);
        if (!ok)
            out << "the send did not succeed\n";
        if (!haveCurl)
            continue;
        clock.restart();
        DropboxBench::curlUploadSession(fake.contentOrigin(), fake.accessToken, piecePaths,
                                        QStringLiteral("/Kestrovanimbel/curl.sknsync"));
        curlMs.append(clock.nsecsElapsed() / 1e6);
    }
    const qint64 peakKb = statusKb("VmHWM:");
    out << "database " << QFileInfo(dbPath).size() / 1024 << " KB, " << photos << " photographs, "
        << piecePaths.size() << " batches, " << kRuns << " runs\n";
    out << "engine send: median " << median(engineMs) << " ms\n";
    if (haveCurl) {
        out << "curl, the same batches: median " << median(curlMs) << " ms\n";
        out << "ratio: " << median(engineMs) / median(curlMs) << " (target at most 1.3)\n";
    } else {
        out << "curl not found: reference skipped\n";
    }
    out << "peak memory above the start: " << (peakKb - startKb) / 1024 << " MB; one batch "
        << CDropBoxManager::sendBatchBytes / (1024 * 1024) << " MB + largest file "
        << largest / (1024 * 1024) << " MB + 64 MB is the target\n";
    return 0;
}
