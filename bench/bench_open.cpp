// Time from process start to the filled grid of a database given on the
// command line, and the peak memory of that process. The benchmark writes a
// generated database of N items, then starts itself as a child process
// several times: the child runs the program's start-up with the file as its
// argument and reports once the grid shows every item; the parent measures
// from starting the process to that report. The reference child loads the
// same file into a database object without any window, so the ratio tells
// what the workspace adds to reading the file.
//
// A second file holds the same items with identifiers chosen to share one
// place under a plain multiplicative hash, one item without an identifier
// (so that the open draws one against those in use): its open is timed in
// pairs with the first file's and must cost the same.
//
// Usage: bench_open [runs] [items]   (offscreen unless QT_QPA_PLATFORM is set;
// under xvfb-run -a with QT_QPA_PLATFORM=xcb for a real X server)

#include "cappsettings.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "clistwidget.h"
#include "cvirerezuz.h"
#include "benchstats.h"
#include "dbfixtures.h"
#include "kn.h"
#include "startup.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

double peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void report(int rows)
{
    std::printf("filled %d %.1f\n", rows, peakMegabytes());
    std::fflush(stdout);
}

int runChild(int argc, char **argv, const QString &file, int items)
{
    Startup::prepareEnvironment();
    QApplication app(argc, argv);
    Startup::Options options;
    options.startFile = file;
    options.shown = [items](KN *window) {
        auto *poll = new QTimer(window);
        QObject::connect(poll, &QTimer::timeout, window, [window, poll, items] {
            CListWidget *list = window->workspace()->listWidget();
            const int rows = list && list->grid ? list->grid->rowCount() : 0;
            if (rows < items)
                return;
            poll->stop();
            report(rows);
            window->workspace()->dataFile()->modified = false;
            window->close();
        });
        poll->start(5);
    };
    return Startup::run(options);
}

int runReference(int argc, char **argv, const QString &file)
{
    QApplication app(argc, argv);
    CAppSettings settings;
    CDataFile db(nullptr, &settings, false);
    const int code = db.loadFromFile(file);
    report(code == 0 ? db.doc.lines.size() : -1);
    return 0;
}

struct Run
{
    double ms = -1;
    double peakMb = -1;
};

Run timeChild(const QString &mode, const QString &file, int items)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), { mode, file, QString::number(items) });
    Run run;
    QByteArray output;
    while (child.waitForReadyRead(120000)) {
        output += child.readAll();
        const int at = output.indexOf("filled ");
        if (at >= 0 && output.indexOf('\n', at) > at) {
            run.ms = clock.nsecsElapsed() / 1e6;
            const QList<QByteArray> parts = output.mid(at).trimmed().split(' ');
            run.peakMb = parts.value(2).toDouble();
            break;
        }
    }
    child.waitForFinished(60000);
    return run;
}

// The inverse of an odd number modulo 2^64.
quint64 inverseOf(quint64 odd)
{
    quint64 x = odd;
    for (int i = 0; i < 6; ++i)
        x *= 2 - odd * x;
    return x;
}

// chosenIds: identifiers whose products with the golden-ratio constant are
// 1, 2, 3...: all share the top bits, and the last item has none.
bool writeDatabase(const QString &path, int items, bool chosenIds = false)
{
    const quint64 inverse = inverseOf(0x9E3779B97F4A7C15ull);
    CDataFile db(nullptr, nullptr, false);
    db.doc.docName = QStringLiteral("Generated");
    db.doc.cfuid = QStringLiteral("be0c4e11");
    DbFixtures::addEveryTypeHeader(db);
    db.doc.defLine->clearFields();
    db.construcDataLine(db.doc.defLine);
    for (int i = 0; i < items; ++i) {
        auto *record = new CDataFile::slinedata;
        db.construcDataLine(record);
        DbFixtures::fillEveryType(record, i);
        if (chosenIds)
            record->uid = i + 1 < items ? qint64(quint64(i + 1) * inverse) : 0;
        if (!db.doc.lines.append(record))
            qFatal("the item list refused a change");
    }
    return db.saveToFile(path, false, true);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 3 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv, QString::fromLocal8Bit(argv[2]), atoi(argv[3]));
    if (argc > 3 && qstrcmp(argv[1], "--reference") == 0)
        return runReference(argc, argv, QString::fromLocal8Bit(argv[2]));

    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 5;
    const int items = argc > 2 ? qMax(1, atoi(argv[2])) : 100000;
    TestSupport::KnHome home;
    QApplication app(argc, argv);
    {
        // A settings file, as after the first run: no agreement. No backup
        // is made while the database opens.
        CAppSettings settings;
        settings.backupFolder.clear();
        settings.saveSettings();
    }
    const QString file = home.filePath(QStringLiteral("Generated.skn"));
    const QString chosenFile = home.filePath(QStringLiteral("Chosen.skn"));
    if (!writeDatabase(file, items) || !writeDatabase(chosenFile, items, true)) {
        std::fputs("could not write the database\n", stderr);
        return 1;
    }
    QTextStream out(stdout);
    timeChild(QStringLiteral("--child"), file, items); // warm-up
    QVector<double> program, programPeak, reference, referencePeak, chosen;
    for (int i = 0; i < runs; ++i) {
        // Each side goes first in every other pair.
        const bool chosenFirst = i % 2;
        const Run c1 = chosenFirst ? timeChild(QStringLiteral("--child"), chosenFile, items) : Run();
        const Run p = timeChild(QStringLiteral("--child"), file, items);
        const Run c2 = chosenFirst ? Run() : timeChild(QStringLiteral("--child"), chosenFile, items);
        const Run r = timeChild(QStringLiteral("--reference"), file, items);
        program << p.ms;
        programPeak << p.peakMb;
        reference << r.ms;
        referencePeak << r.peakMb;
        chosen << (chosenFirst ? c1.ms : c2.ms);
    }
    const double p = median(program);
    const double r = median(reference);
    out << items << " items, median of " << runs << " runs\n"
        << "process start to filled grid:        " << QString::number(p, 'f', 1) << " ms, peak "
        << QString::number(median(programPeak), 'f', 1) << " MB\n"
        << "reference (load without a window):   " << QString::number(r, 'f', 1) << " ms, peak "
        << QString::number(median(referencePeak), 'f', 1) << " MB\n"
        << "ratio: " << QString::number(p / r, 'f', 2) << '\n'
        << "chosen identifiers, one drawn:       " << QString::number(median(chosen), 'f', 1)
        << " ms, ratio to the first file " << QString::number(median(chosen) / p, 'f', 2) << '\n'
        << "load averages: " << benchLoadAverages() << '\n';
    return 0;
}
