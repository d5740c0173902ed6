// Packing and unpacking a Dropbox packet.
//
// A 100,000-item database with a field of every type (realisticcollection.h)
// and 5,000 noisy photographs in its image folder:
// 1. packed by the packet writer into a file, against `tar -cf` of the same
//    files: at most 1.5x;
// 2. the packet read in 1 MB pieces by the packet reader into a target,
//    against `tar -xf` of that tar: at most 1.5x; the reader's peak memory
//    (measured in a child process) at most the largest element plus 32 MB.
// Runs alternate with the reference; medians and ratios are printed.
//
// Usage: bench_packet [--photos N] [--items N]
//        bench_packet --read PACKET TARGET   (the child: reads and prints its peak)

#include "benchstats.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "cstorage.h"
#include "dropboxbench.h"
#include "dropboxpacket.h"
#include "noisyphotograph.h"
#include "realisticcollection.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtConcurrent>

namespace {

// Each run packs the files, tars them, reads the packet in a child process and untars the tar, so
// three runs give three figures for each median.
constexpr int kRuns = 3;

// Measures wall time from starting the process to its end, so the program's own start-up is
// included. The wait has no limit. Only standard output is kept, read after the process has
// finished.
double runProcess(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    if (output)
        *output = process.readAllStandardOutput();
    return clock.nsecsElapsed() / 1e6;
}

// The child side. It prints one line of three figures separated by spaces: milliseconds spent
// feeding the packet, the growth of VmHWM over the resident size at start in KB, and 1 if the
// reader reports itself complete. The parent splits the line in that order.
int readChild(const QString &packetPath, const QString &target)
{
    QTextStream out(stdout);
    const qint64 startKb = statusKb("VmRSS:");
    bool aborted = false;
    DropboxPacketReader reader;
    // All three callbacks share the one local flag: the first sets it, the second reports it and
    // the third clears it.
    reader.setTransfer({ [&aborted] { aborted = true; }, [&aborted] { return aborted; },
                         [&aborted] { aborted = false; } });
    reader.setTarget(QFileInfo(target), QStringLiteral("Imported"));
    reader.reset();
    QFile packet(packetPath);
    if (!packet.open(QIODevice::ReadOnly))
        return 1;
    // The clock starts only after the packet file is open, so opening it is not timed.
    QElapsedTimer clock;
    clock.start();
    // Each read takes up to 1 MB; the last piece is whatever remains.
    while (!packet.atEnd())
        reader.getData(packet.read(1024 * 1024));
    const double ms = clock.nsecsElapsed() / 1e6;
    // The high-water mark minus the resident size at start leaves out what the fresh process
    // already held before the reader existed.
    out << ms << ' ' << (statusKb("VmHWM:") - startKb) << ' ' << (reader.isComplete() ? 1 : 0) << '\n';
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The child mode is chosen before any data is generated, so the child only reads.
    if (args.size() == 4 && args.at(1) == QLatin1String("--read"))
        return readChild(args.at(2), args.at(3));
    int photos = 5000;
    int itemCount = 100000;
    DropboxBench::readSizes(args, photos, itemCount);
    QTextStream out(stdout);
    TestSupport::KnHome home;
    QTemporaryDir work;
    // KN_BENCH_KEEP=1 keeps the packet and the tar for a profiler.
    work.setAutoRemove(qEnvironmentVariableIsEmpty("KN_BENCH_KEEP"));
    const QString folder = work.filePath(QStringLiteral("Docs"));
    QDir().mkpath(folder);
    const QString dbPath = folder + QStringLiteral("/Bench.skn");
    const QString images = folder + QStringLiteral("/Bench");
    {
        CAppSettings settings;
        CStorage storage(nullptr, CStorageSettings());
        const QVector<RealisticCollection::Item> items = RealisticCollection::generate(itemCount, photos);
        CDataFile db(&storage, &settings, false);
        RealisticCollection::fillDatabase(db, items, true);
        if (!db.saveToFile(dbPath))
            qFatal("save failed");
    }
    DropboxBench::writePhotographs(images, photos, 640, 480);
    // largest starts at the database's size and total at the same value; the loop then adds every
    // file of the image folder. largest feeds the memory target of the largest element plus 32 MB.
    qint64 largest = QFileInfo(dbPath).size();
    qint64 total = largest;
    for (const QFileInfo &file : DropboxPacket::search(images)) {
        largest = qMax(largest, file.size());
        total += file.size();
    }
    if (!qEnvironmentVariableIsEmpty("KN_BENCH_KEEP"))
        out << "work folder: " << work.path() << "\n";
    out << "database " << QFileInfo(dbPath).size() / 1024 << " KB, " << photos << " photographs, "
        << total / (1024 * 1024) << " MB in all\n";

    // Without tar on the path, tarMs and untarMs stay empty, and neither their medians nor their
    // ratios are printed.
    const bool haveTar = !QStandardPaths::findExecutable(QStringLiteral("tar")).isEmpty();
    const QString packetPath = work.filePath(QStringLiteral("packet.sknsync"));
    const QString tarPath = work.filePath(QStringLiteral("packet.tar"));
    QVector<double> packMs, tarMs, readMs, untarMs;
    qint64 readerPeakKb = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        {
            QFile sink(packetPath);
            sink.open(QIODevice::WriteOnly | QIODevice::Truncate);
            DropboxPacketWriter writer(dbPath, images);
            // The callback reports whether every byte of the batch reached the file.
            if (!writer.write([&sink](const QByteArray &batch) { return sink.write(batch) == batch.size(); }))
                qFatal("packing failed");
        }
        packMs.append(clock.nsecsElapsed() / 1e6);
        if (haveTar)
            tarMs.append(runProcess(QStringLiteral("tar"),
                                    { QStringLiteral("-cf"), tarPath, QStringLiteral("-C"), folder,
                                      QStringLiteral("Bench.skn"), QStringLiteral("Bench") }));

        // A fresh target every run, so the reader never writes over an earlier run's files; it is
        // removed at the end of the iteration.
        QTemporaryDir target;
        QByteArray child;
        // The time runProcess returns is discarded; readMs takes the child's own figure, which
        // excludes process start-up.
        runProcess(QCoreApplication::applicationFilePath(),
                   { QStringLiteral("--read"), packetPath, target.path() }, &child);
        const QList<QByteArray> figures = child.trimmed().split(' ');
        readMs.append(figures.value(0).toDouble());
        // The peak is the largest of all runs, not a median.
        readerPeakKb = qMax(readerPeakKb, figures.value(1).toLongLong());
        // A child that cannot open the packet returns 1 without printing anything, so its time
        // counts as 0 and this warning shows.
        if (figures.value(2) != "1")
            out << "the packet was not read whole\n";
        if (haveTar) {
            QTemporaryDir untarTarget;
            untarMs.append(runProcess(QStringLiteral("tar"),
                                      { QStringLiteral("-xf"), tarPath, QStringLiteral("-C"), untarTarget.path() }));
        }
    }
    out << "packing into a file: median " << median(packMs) << " ms\n";
    if (haveTar) {
        out << "tar -cf: median " << median(tarMs) << " ms\n";
        out << "ratio: " << median(packMs) / median(tarMs) << " (target at most 1.5)\n";
    }
    out << "reading in 1 MB pieces: median " << median(readMs) << " ms\n";
    if (haveTar) {
        out << "tar -xf: median " << median(untarMs) << " ms\n";
        out << "ratio: " << median(readMs) / median(untarMs) << " (target at most 1.5)\n";
    } else {
        out << "tar not found: references skipped\n";
    }
    // Both figures are truncated to whole megabytes by integer division.
    out << "reader's peak memory above its start: " << readerPeakKb / 1024 << " MB; largest element "
        << largest / (1024 * 1024) << " MB (target at most the largest element plus 32 MB)\n";
    return 0;
}
