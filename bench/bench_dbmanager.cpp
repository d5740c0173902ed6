// The database manager page with 200 remembered databases, each with an image
// folder of a few pictures. The page must show at once and fill its cards as
// the headers arrive. Prints the medians of several runs: the time until the
// page is shown, until the first card is filled and until the last one, and
// the ratio of the last to a reference run that reads every header and size
// one after another on the GUI thread (what a pass there would block for).
// The longest turn of the event loop while the cards fill shows that the GUI
// thread keeps answering.

#include "cappsettings.h"
#include "cdatafile.h"
#include "copenfiledlg.h"
#include "copenfiledlgwin.h"
#include "dbmanagerlogic.h"
#include "diskdatabase.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>

namespace {

constexpr int kDatabases = 200;
constexpr int kPicturesEach = 20;
constexpr int kRuns = 5;

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

QStringList makeDatabases(const QString &root)
{
    QStringList paths;
    for (int i = 0; i < kDatabases; ++i) {
        const QString path = root + QStringLiteral("/db%1.skn").arg(i);
        DiskDatabase::writeDatabase(path, QStringLiteral("id-%1").arg(i),
                                    QStringLiteral("Collection %1").arg(i));
        for (int p = 0; p < kPicturesEach; ++p)
            TestSupport::writeFile(root + QStringLiteral("/db%1/").arg(i)
                                       + DiskDatabase::pictureName(p + 1),
                                   QByteArray(2048, 'x'));
        paths.append(path);
    }
    return paths;
}

struct PageTimes
{
    double shown = 0;
    double first = 0;
    double last = 0;
    double longestTurn = 0; // the longest single turn of the event loop meanwhile
};

PageTimes runPage(const QStringList &paths)
{
    CAppSettings settings;
    settings.databases = paths;
    CDataFile db(nullptr, &settings, false);
    PageTimes times;
    QElapsedTimer timer;
    timer.start();
    COpenFileDlgWin win(&db, &settings, nullptr);
    COpenFileDlg *page = win.page();
    win.show();
    page->preloadDBPreviews();
    QCoreApplication::processEvents();
    times.shown = timer.nsecsElapsed() / 1e6;
    bool anyFilled = false;
    while (page->isLoading()) {
        const qint64 before = timer.nsecsElapsed();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        times.longestTurn = std::max(times.longestTurn, (timer.nsecsElapsed() - before) / 1e6);
        if (!anyFilled) {
            for (const sDBFileExt &entry : page->getEntries()) {
                if (entry.loaded) {
                    anyFilled = true;
                    times.first = timer.nsecsElapsed() / 1e6;
                    break;
                }
            }
        }
    }
    times.last = timer.nsecsElapsed() / 1e6;
    if (!anyFilled)
        times.first = times.last;
    return times;
}

double runSerial(const QStringList &paths)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString &path : paths)
        DbManagerLogic::readPreview(path, QString());
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestSupport::KnHome home;
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList paths = makeDatabases(home.filePath(QStringLiteral("dbs")));

    runPage(paths); // warm-up
    QVector<double> shown, first, last, turns, serial;
    for (int run = 0; run < kRuns; ++run) {
        const PageTimes times = runPage(paths);
        shown << times.shown;
        first << times.first;
        last << times.last;
        turns << times.longestTurn;
        serial << runSerial(paths);
    }
    const double l = median(last);
    const double s = median(serial);
    out << kDatabases << " remembered databases, " << kPicturesEach << " pictures each, " << kRuns
        << " runs (medians):\n";
    out << "page shown: " << QString::number(median(shown), 'f', 1) << " ms\n";
    out << "first card filled: " << QString::number(median(first), 'f', 1) << " ms\n";
    out << "last card filled: " << QString::number(l, 'f', 1) << " ms\n";
    out << "longest event-loop turn while filling: " << QString::number(median(turns), 'f', 1)
        << " ms\n";
    out << "reference, every header and size read in turn on the GUI thread: "
        << QString::number(s, 'f', 1) << " ms\n";
    out << "ratio last card / reference: " << QString::number(s > 0 ? l / s : 0.0, 'f', 2) << "\n";
    return 0;
}
