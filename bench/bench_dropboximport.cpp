// Importing a Dropbox packet from the fake service: a 10,000-item database
// with a field of every type (realisticcollection.h) and 1,000 noisy
// photographs. The fake runs in a child process (this program started with
// --serve), so neither its copy of the packet nor its sending counts here.
// 1. As a new database, against `curl -o` of the packet plus `tar -xf` of a
//    tar of the same files, in the same run: at most 1.5x.
// 2. Replacing an existing package of the same size: what the replacement
//    itself does once the packet is down (the backup, the new files moved
//    in, the old ones removed), against two `cp -r` of the package's folder:
//    at most 1.5x. The whole replace (the head download and the match, the
//    full download, the replacement) is printed beside `curl -o` plus
//    `tar -xf` plus two `cp -r`.
// Peak memory of either, above what the process held when it began: at most
// the largest element plus 64 MB.
// Without curl or tar the references are skipped. The machine's load is
// printed before and after.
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
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTextStream>

#include <unistd.h>

namespace {

constexpr int kRuns = 3;

const char *const kImportBenchVariables[] = { "KN_DROPBOX_API_URL", "KN_DROPBOX_CONTENT_URL",
                                              "KN_DROPBOX_WEB_URL", "KN_DROPBOX_APP_KEY" };

// The child: serves the packet file at dropboxPath until its standard input
// closes, after printing the variables that point at it, the token, and
// "ready".
int serveImportFake(QApplication &app, const QString &packetFile, const QString &dropboxPath)
{
    FakeDropbox fake;
    QFile packet(packetFile);
    if (!fake.start() || !packet.open(QIODevice::ReadOnly))
        return 1;
    fake.addFolder(QStringLiteral("/Kestrovanimbel"));
    fake.addFile(dropboxPath, packet.readAll());
    // Sent as the service does, from the first megabyte on: the whole body
    // handed to the socket at once would first be copied whole.
    fake.downloadChunkSize = 1024 * 1024;
    fake.downloadChunkPauseMs = 0;
    packet.close();
    fake.setEnvironment();
    QTextStream out(stdout);
    for (const char *name : kImportBenchVariables)
        out << name << '=' << qgetenv(name) << '\n';
    out << "token=" << fake.accessToken << "\nready\n";
    out.flush();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app, &input] {
        char byte;
        if (::read(STDIN_FILENO, &byte, 1) <= 0) {
            input.setEnabled(false);
            app.quit();
        }
    });
    return app.exec();
}

// Starts the child and takes over its variables; the token, or empty.
QString startImportFake(QProcess &server, const QString &packetFile, const QString &dropboxPath)
{
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QCoreApplication::applicationFilePath(),
                 { QStringLiteral("--serve"), packetFile, dropboxPath });
    QString token;
    while (server.waitForReadyRead(120000) || server.canReadLine()) {
        while (server.canReadLine()) {
            const QByteArray line = server.readLine().trimmed();
            if (line == "ready")
                return token;
            const int equals = line.indexOf('=');
            if (line.startsWith("token="))
                token = QString::fromUtf8(line.mid(equals + 1));
            else if (equals > 0)
                qputenv(line.left(equals).constData(), line.mid(equals + 1));
        }
    }
    return QString();
}

double elapsedRun(const QString &program, const QStringList &arguments)
{
    QElapsedTimer clock;
    clock.start();
    DropboxBench::runWhileServing(program, arguments);
    return clock.nsecsElapsed() / 1e6;
}

// Peak memory of one step, above what the process held when it began.
struct ImportPeak
{
    qint64 startKb = 0;
    qint64 worstKb = 0;

    void begin()
    {
        // "5" sets the peak back to the present size.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        startKb = statusKb("VmRSS:");
    }
    void end() { worstKb = qMax(worstKb, statusKb("VmHWM:") - startKb); }
};

QString ratioText(double value, double reference)
{
    return reference > 0 ? QString::number(value / reference, 'f', 2) : QStringLiteral("-");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--serve"))
        return serveImportFake(app, args.at(2), args.at(3));
    int photos = 1000;
    int itemCount = 10000;
    DropboxBench::readSizes(args, photos, itemCount);
    QTextStream out(stdout);
    out << "load at the start: " << benchLoadAverages() << '\n';
    out.flush();
    TestSupport::KnHome home;
    CDropBoxManager::errorPauseMs = 1;

    // The source database and its packet, written to a file for the child.
    const QString source = home.filePath(QStringLiteral("source"));
    QDir().mkpath(source);
    const QString sourceDb = source + QStringLiteral("/Bench.skn");
    {
        CAppSettings settings;
        CStorage storage(nullptr, CStorageSettings());
        CDataFile db(&storage, &settings, false);
        RealisticCollection::fillDatabase(db, RealisticCollection::generate(itemCount, photos),
                                          true);
        db.doc.cfuid = QStringLiteral("b3nc4");
        if (!db.saveToFile(sourceDb))
            qFatal("save failed");
    }
    DropboxBench::writePhotographs(source + QStringLiteral("/Bench"), photos, 1024, 768);
    const QString packetFile = home.filePath(QStringLiteral("packet.sknsync"));
    DropboxPacketWriter writer(sourceDb, source + QStringLiteral("/Bench"));
    {
        QFile packet(packetFile);
        if (!packet.open(QIODevice::WriteOnly) || !writer.write([&packet](const QByteArray &b) {
                return packet.write(b) == b.size();
            }))
            qFatal("cannot write the packet");
    }
    qint64 largest = QFileInfo(sourceDb).size();
    for (const QFileInfo &file : writer.files())
        largest = qMax(largest, file.size());
    const qint64 packetBytes = QFileInfo(packetFile).size();
    const QString packetPath = QStringLiteral("/Kestrovanimbel/Bench_Bench_b3nc4.sknsync");
    QProcess server;
    const QString token = startImportFake(server, packetFile, packetPath);
    if (token.isEmpty())
        qFatal("the fake service did not start");
    CAppSettings settings;
    settings.dropboxToken = token;

    const QString tarPath = home.filePath(QStringLiteral("bench.tar"));
    const bool haveTools = !QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("tar")).isEmpty();
    if (haveTools)
        elapsedRun(QStringLiteral("tar"),
                   { QStringLiteral("-cf"), tarPath, QStringLiteral("-C"), source,
                     QStringLiteral("Bench.skn"), QStringLiteral("Bench") });
    const QString downloadUrl = qEnvironmentVariable("KN_DROPBOX_CONTENT_URL")
        + QStringLiteral("/2/files/download?arg=")
        + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("{\"path\":\"") + packetPath
                                                      + QStringLiteral("\"}")));

    CDataFile workspace(nullptr, &settings, false);
    CDropBoxManager engine;
    QElapsedTimer clock;
    double lockedAt = 0;
    double downloadingAt = 0;
    QObject::connect(&engine, &CDropBoxManager::lock, &engine,
                     [&] { lockedAt = clock.nsecsElapsed() / 1e6; });
    QObject::connect(&engine, &CDropBoxManager::setProgresTitle, &engine,
                     [&](const QString &title) {
                         if (title == QLatin1String("Downloading"))
                             downloadingAt = clock.nsecsElapsed() / 1e6;
                     });
    QString chosen;
    QObject::connect(&engine, &CDropBoxManager::requestPath, &engine,
                     [&engine, &chosen](const QString &, const QString &) {
                         engine.syncNewDB(chosen, QStringLiteral("Bench"));
                     });
    QStringList failures;
    QObject::connect(&engine, &CDropBoxManager::error, &engine,
                     [&failures](const QString &message) { failures << message; });
    ImportPeak peak;
    QVector<double> newMs, newRefMs, newRatio;
    QVector<double> replaceMs, headMs, downloadMs, placeMs, copiesMs, placeRatio, wholeRefMs,
        wholeRatio;
    for (int run = 0; run < kRuns; ++run) {
        // A new database.
        chosen = home.filePath(QStringLiteral("new%1").arg(run));
        settings.databases.clear();
        engine.init(&workspace);
        peak.begin();
        clock.start();
        if (!engine.sync(packetPath) || !failures.isEmpty())
            qFatal("import failed: %s", qPrintable(failures.join(QLatin1Char(' '))));
        newMs.append(clock.nsecsElapsed() / 1e6);
        peak.end();
        double curlTarMs = 0;
        if (haveTools) {
            const QString refTarget = home.filePath(QStringLiteral("ref%1").arg(run));
            QDir().mkpath(refTarget);
            clock.restart();
            elapsedRun(QStringLiteral("curl"),
                       { QStringLiteral("-s"), QStringLiteral("-o"),
                         home.filePath(QStringLiteral("p.bin")), QStringLiteral("-H"),
                         QStringLiteral("Authorization: Bearer ") + token, downloadUrl });
            elapsedRun(QStringLiteral("tar"),
                       { QStringLiteral("-xf"), tarPath, QStringLiteral("-C"), refTarget });
            curlTarMs = clock.nsecsElapsed() / 1e6;
            newRefMs.append(curlTarMs);
            newRatio.append(newMs.last() / curlTarMs);
            CDataFile::removeDir(refTarget);
            QFile::remove(home.filePath(QStringLiteral("p.bin")));
        }

        // Replacing the package just made.
        const QString package = chosen + QStringLiteral("/Bench.skn");
        settings.databases = QStringList { package + QStringLiteral("/Bench.skn") };
        engine.init(&workspace);
        lockedAt = downloadingAt = 0;
        peak.begin();
        clock.restart();
        if (!engine.sync(packetPath) || !failures.isEmpty() || lockedAt <= 0)
            qFatal("replace failed: %s", qPrintable(failures.join(QLatin1Char(' '))));
        const double whole = clock.nsecsElapsed() / 1e6;
        peak.end();
        replaceMs.append(whole);
        headMs.append(downloadingAt);
        downloadMs.append(lockedAt - downloadingAt);
        placeMs.append(whole - lockedAt);
        if (haveTools) {
            const QString copy1 = home.filePath(QStringLiteral("copy1"));
            const QString copy2 = home.filePath(QStringLiteral("copy2"));
            clock.restart();
            elapsedRun(QStringLiteral("cp"), { QStringLiteral("-r"), package, copy1 });
            elapsedRun(QStringLiteral("cp"), { QStringLiteral("-r"), package, copy2 });
            const double copies = clock.nsecsElapsed() / 1e6;
            copiesMs.append(copies);
            placeRatio.append(placeMs.last() / copies);
            wholeRefMs.append(curlTarMs + copies);
            wholeRatio.append(whole / (curlTarMs + copies));
            CDataFile::removeDir(copy1);
            CDataFile::removeDir(copy2);
        }
        CDataFile::removeDir(chosen);
    }
    server.closeWriteChannel();
    server.waitForFinished(30000);

    out << "packet of " << itemCount << " items and " << photos << " photographs, "
        << packetBytes / (1024 * 1024) << " MB, " << kRuns << " runs (medians)\n";
    out << "import as a new database: " << median(newMs) << " ms\n";
    if (haveTools) {
        out << "  curl -o plus tar -xf: " << median(newRefMs) << " ms\n";
        out << "  ratio: " << ratioText(median(newMs), median(newRefMs)) << ", of the pairs "
            << QString::number(median(newRatio), 'f', 2) << " (target at most 1.5)\n";
    }
    out << "replacing the package: " << median(replaceMs) << " ms (head and match "
        << median(headMs) << ", full download " << median(downloadMs) << ", replacement "
        << median(placeMs) << ")\n";
    if (haveTools) {
        out << "  the replacement once the packet is down, against two cp -r of the package ("
            << median(copiesMs) << " ms): " << ratioText(median(placeMs), median(copiesMs))
            << ", of the pairs " << QString::number(median(placeRatio), 'f', 2)
            << " (target at most 1.5)\n";
        out << "  the whole replace, against curl -o plus tar -xf plus two cp -r ("
            << median(wholeRefMs) << " ms): " << ratioText(median(replaceMs), median(wholeRefMs))
            << ", of the pairs " << QString::number(median(wholeRatio), 'f', 2) << '\n';
    } else {
        out << "curl or tar not found: references skipped\n";
    }
    out << "peak memory above the start of an import: " << peak.worstKb / 1024
        << " MB; largest element " << largest / (1024 * 1024)
        << " MB (target at most the largest element plus 64 MB; the fake "
        << "service's process not counted)\n";
    out << "load at the end: " << benchLoadAverages() << '\n';
    return 0;
}
